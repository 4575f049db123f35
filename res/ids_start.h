// Resource ids of the camera start at start-up.
#pragma once
#define IDD_LOADING               170
#define IDC_LOADING_PROGRESS      1210
#define IDC_LOADING_TEXT          1211

// A monochrome camera that the program cannot show: the text is in the image window's table.
#define IDS_START_MONO_CAMERA     3197
// Title of the configuration file prompt; formatted with the camera's device number + 1.
#define IDS_START_SELECT_CONFIG   3205

// The camera selection dialog.
#define IDD_LOGINSET              135
#define IDC_LOGIN_REFRESH         1089
#define IDC_LOGIN_LIST1           1108
#define IDC_LOGIN_TWO_CAMERAS     1110
#define IDC_LOGIN_LIST2           1111
#define IDC_LOGIN_HIDE            1112
#define IDS_LOGIN_ERROR           3201
#define IDS_LOGIN_NO_CAMERA       3202
#define IDS_LOGIN_NO_CAMERA2      3203
#define IDS_LOGIN_SAME_CAMERA     3204
