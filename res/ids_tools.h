// Resource ids of the tool pickers and the calibration dialog.
#pragma once
// Tool pickers and their skin (type "Png", one per language).
#define IDD_LENGTH_SELECT          126
// The picker dialog templates run 126 to 129, one each for length, area, angle and line tools, and
// all four share the picker skin below.
#define IDD_AREA_SELECT            127
#define IDD_ANGLE_SELECT           128
#define IDD_LINE_SELECT            129
#define IDR_PICKER_SKIN            169
// The picker button ids run without a gap from 5000 to 5015, with the four reserved ids first. The
// two-circle and sight pickers below sit outside that run, at 1155 and 1137.
#define IDC_PICK_RESERVED0         5000
#define IDC_PICK_RESERVED1         5001
#define IDC_PICK_RESERVED2         5002
#define IDC_PICK_RESERVED3         5003
#define IDC_PICK_LINE              5004
#define IDC_PICK_CIRCLE            5005
#define IDC_PICK_PERPENDICULAR     5006
#define IDC_PICK_POLYLINE          5007
#define IDC_PICK_RECTANGLE         5008
#define IDC_PICK_QUADRILATERAL     5009
#define IDC_PICK_ANGLE3            5010
#define IDC_PICK_ANGLE4            5011
#define IDC_PICK_CROSSLINE         5012
#define IDC_PICK_GRID              5013
#define IDC_PICK_SCALE             5014
#define IDC_PICK_TEXT              5015
#define IDC_PICK_TWO_CIRCLES       1155
#define IDC_PICK_SIGHT             1137

// Calibration dialog and its two pages.
#define IDD_CALIB_SET              6222
// These are the two page templates that the calibration tab control switches between.
#define IDD_TAB_CALIBRATION        6229
#define IDD_TAB_CALIB_SCALE        6230
#define IDC_CALIB_SET_LIST         6200
#define IDC_CALIB_NEW              6201
#define IDC_CALIB_DELETE           6202
#define IDC_CALIB_TAB              6203
#define IDC_CALIB_SHOW_CROSS       6204
#define IDC_CALIB_X                6205
#define IDC_CALIB_Y                6206
#define IDC_CALIB_UNIT             6207
#define IDC_CALIB_DECIMALS         6208
#define IDC_CALIB_DECIMALS_SPIN    6209
#define IDC_CALIB_X_UNIT           6210
#define IDC_CALIB_Y_UNIT           6211
#define IDC_CALIB_LINK_X           6212
#define IDC_CALIB_LINK_Y           6213
#define IDC_CALIB_X_TEXT           6214
#define IDC_CALIB_Y_TEXT           6215
#define IDC_SCALE_X                6215
#define IDC_SCALE_X_UNIT           6216
#define IDC_SCALE_Y                6217
#define IDC_SCALE_Y_UNIT           6218
#define IDC_SCALE_TYPE             6219
#define IDC_SCALE_POSITION         6220
#define IDC_SCALE_SHOW             6221

// The five scale positions take a contiguous run, 3100 to 3104, after the two scale type texts.
#define IDS_SCALE_TYPE_X           3098
#define IDS_SCALE_TYPE_XY          3099
#define IDS_SCALE_POS_TOP_LEFT     3100
#define IDS_SCALE_POS_BOTTOM_LEFT  3101
#define IDS_SCALE_POS_TOP_RIGHT    3102
#define IDS_SCALE_POS_BOTTOM_RIGHT 3103
#define IDS_SCALE_POS_CENTRE       3104
// These are the calibration list's messages: the delete question and the clash of a new name with
// an existing one.
#define IDS_CALIB_DELETE_ASK       3206
#define IDS_CALIB_NAME_EXISTS      3207
