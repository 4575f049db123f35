// Resource ids of the image window and the live pipeline.
#pragma once
#define IDD_IMAGE                 102
#define IDC_IMAGE_PICTURE         1000

// Messages of the capture start.
#define IDS_VIEW_BAD_IMAGE_SIZE   3189
#define IDS_VIEW_MONO_CAMERA      3197

// Texts drawn into pictures: the recording text and the scale bar's units.
#define IDS_VIEW_RECORDING        3198
#define IDS_VIEW_RETIMING         3199
#define IDS_VIEW_UNIT_UM          3094
#define IDS_VIEW_UNIT_MM          3095
#define IDS_VIEW_UNIT_CM          3096
#define IDS_VIEW_UNIT_M           3097

// The still save: the save dialog's file types ('|'-separated pairs) and a failed write.
#define IDS_VIEW_SAVE_FILTER      3067
#define IDS_VIEW_SAVE_FAILED      3200
