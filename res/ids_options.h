// Resource ids of the options dialog (template 108) and its five pages.
#pragma once
// IDD_OPTION_SET is the host. The page templates 109 to 113 run design, save, slide show,
// two-camera, thumbnail, which differs from the title strings 3112 to 3116 (save, thumbnail, slide
// show, design, two-camera).
#define IDD_OPTION_SET            108
#define IDD_OPTION_DESIGN         109
#define IDD_OPTION_SAVE           110
#define IDD_OPTION_SSHOW          111
#define IDD_OPTION_2CAM           112
#define IDD_OPTION_THUMB          113

#define IDC_OPTION_TREE           1018

// Design page.
#define IDC_DESIGN_MENU_LEFT      1015
#define IDC_DESIGN_TN_TOP         1016
#define IDC_DESIGN_TN_PRIORITY    1017
#define IDC_DESIGN_LANGUAGE       1096
#define IDC_DESIGN_LOGIN          1114
#define IDC_DESIGN_GROUPS         1115
// 1116 is also the two-camera page's run check; the two sit on different page templates.
#define IDC_DESIGN_UP             1116
#define IDC_DESIGN_DOWN           1117
#define IDC_DESIGN_RESET          1196

// Two-camera page.
#define IDC_2CAM_RUN              1116
#define IDC_2CAM_CAMERA           2300
#define IDC_2CAM_SCALE            2301
#define IDC_2CAM_SAVE             2302
#define IDC_2CAM_CAMSET           2303
#define IDC_2CAM_FILTER           2304
#define IDC_2CAM_BINARY           1008
#define IDC_2CAM_AI               2305
// 2204 appears on three pages: here, as the file-save page's measure check and as the slide-show
// page's measure check.
#define IDC_2CAM_MEASURE          2204

// File-save page.
#define IDC_SAVE_AUTO             2200
// The file-save ids 2200 to 2207 are the same numbers as the save popup's IDC_SAVESET_* controls.
#define IDC_SAVE_BY_TIME          2201
#define IDC_SAVE_BY_NUMBER        2202
#define IDC_SAVE_BASE             2203
#define IDC_SAVE_MEASURE          2204
#define IDC_SAVE_MEASURE_DRAW     2205
#define IDC_SAVE_MEASURE_EMBED    2206
#define IDC_SAVE_MEASURE_APART    2207
#define IDC_SAVE_FILE_TYPE        2217
// The JPEG quality slider and its edit are a pair at 2215 and 2216.
#define IDC_SAVE_JPEG_SLIDER      2215
#define IDC_SAVE_JPEG_EDIT        2216
#define IDC_SAVE_AUTO_SAVE        2212
// The timer edit 4511 is not next to its spin 2213, unlike the other pairs here; 4511 is also the
// camera dialog's timer id.
#define IDC_SAVE_TIMER_EDIT       4511
#define IDC_SAVE_TIMER_SPIN       2213
#define IDC_SAVE_REDRAW           2214

// Thumbnail page.
#define IDC_THUMB_TIME_EDIT       1089
// Thumbnail edits pair with spins at the next id: time 1089 and 1090, folder 1091 and 1092.
#define IDC_THUMB_TIME_SPIN       1090
#define IDC_THUMB_FOLDER_EDIT     1091
#define IDC_THUMB_FOLDER_SPIN     1092
#define IDC_THUMB_SHOW            1093
#define IDC_THUMB_FOLDER_CHECK    1094

// Slide-show page.
#define IDC_SSHOW_TIMER_EDIT      1019
// Slide-show edits pair the same way: timer 1019 and 1020, skip 1021 and 1022.
#define IDC_SSHOW_TIMER_SPIN      1020
#define IDC_SSHOW_SKIP_EDIT       1021
#define IDC_SSHOW_SKIP_SPIN       1022
#define IDC_SSHOW_CONTROLLER      1023
#define IDC_SSHOW_MEASURE         2204
// Click selectors 0 to 3 take the consecutive ids 1024 to 1027.
#define IDC_SSHOW_CLICK0          1024
#define IDC_SSHOW_CLICK1          1025
#define IDC_SSHOW_CLICK2          1026
#define IDC_SSHOW_CLICK3          1027

// Page titles and tree items, the band's first title and its face.
#define IDS_OPTION_SAVE_TITLE     3112
#define IDS_OPTION_THUMB_TITLE    3113
#define IDS_OPTION_SSHOW_TITLE    3114
#define IDS_OPTION_DESIGN_TITLE   3115
#define IDS_OPTION_2CAM_TITLE     3116
#define IDS_OPTION_FIRST_TITLE    3117
#define IDS_OPTION_TITLE_FACE     3118
// Slide-show click actions 0..6.
#define IDS_SSHOW_ACTION_0        3119
// Language lines.
#define IDS_LANGUAGE_JAPANESE     3142
#define IDS_LANGUAGE_ENGLISH      3143
// Control-panel group names 0..6.
#define IDS_GROUP_NAME_0          3169
// Settings reset.
#define IDS_RESET_QUESTION        5043
// The reset and base-name texts run consecutively from 5043 to 5047.
#define IDS_RESET_CALIBRATION     5044
#define IDS_RESET_DONE            5045
#define IDS_RESET_FAILED          5046
#define IDS_SAVE_BASE_INVALID     5047
