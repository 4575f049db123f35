// Resource ids of the image window and the live pipeline.
#pragma once
#define IDD_IMAGE                 102
#define IDC_IMAGE_PICTURE         1000

// Messages of the capture start.
#define IDS_VIEW_BAD_IMAGE_SIZE   3189
#define IDS_VIEW_MONO_CAMERA      3197
