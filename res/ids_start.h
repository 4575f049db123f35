// Resource ids of the camera start at start-up.
#pragma once
#define IDD_LOADING               170
#define IDC_LOADING_PROGRESS      1210
#define IDC_LOADING_TEXT          1211

// A monochrome camera that the program cannot show: the text is in the image window's table.
#define IDS_START_MONO_CAMERA     3197
// Title of the configuration file prompt; formatted with the camera's device number + 1.
#define IDS_START_SELECT_CONFIG   3205
