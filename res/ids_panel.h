// Resource ids of the control panel (template 103): its group headers, frames, lists and labels.
// A label's control id is also the string id of its help text.
#pragma once
#define IDD_CONTROL               103
#define IDB_PANEL_ICONS           157   // icon strip, type "Png"
#define IDC_PANEL_HAND            162   // hand cursor of the header buttons and usable labels

// Group headers, frames and lists.
#define IDC_GROUP_MODE            3000
#define IDC_FRAME_MODE            3001
#define IDC_GROUP_OPERATION       3002
#define IDC_FRAME_OPERATION       3003
#define IDC_GROUP_SETTINGS        3004
#define IDC_FRAME_SETTINGS        3005
#define IDC_GROUP_SPECIAL         3007
#define IDC_FRAME_SPECIAL         3008
#define IDC_GROUP_MEASURE         3009
#define IDC_FRAME_MEASURE         3010
#define IDC_RESULT_LIST           3011
#define IDC_GROUP_COUNTER         3012
#define IDC_FRAME_COUNTER         3013
#define IDC_COUNTER_LIST          3014
#define IDC_GROUP_NAVIGATOR       3046
#define IDC_FRAME_NAVIGATOR       3048

// Labels (and their help texts).
#define IDC_LABEL_LIVE            3015
#define IDC_LABEL_STILL           3016
#define IDC_LABEL_TRIGGER         3017
#define IDC_LABEL_ZOOM            3018
#define IDC_LABEL_WHITE_BALANCE   3019
#define IDC_LABEL_SAVE            3020
#define IDC_LABEL_OPTIONS         3021
#define IDC_LABEL_CAMERA_SET      3022
#define IDC_LABEL_FILTER_SET      3023
#define IDC_LABEL_MONITOR_SET     3024
#define IDC_LABEL_BINARY          3025
#define IDC_LABEL_AUTO_IRIS       3026
#define IDC_LABEL_FOCUS           3027
#define IDC_LABEL_HISTOGRAM       3028
#define IDC_LABEL_MULTI_FOCUS     3029
#define IDC_LABEL_TONE_CURVE      3030
#define IDC_LABEL_RECORD          3031
#define IDC_LABEL_PROFILE         3032
#define IDC_LABEL_PSEUDO_COLOR    3033
#define IDC_LABEL_DISTANCE        3034
#define IDC_LABEL_AREA            3035
#define IDC_LABEL_ANGLE           3036
#define IDC_LABEL_DRAW            3037
#define IDC_LABEL_MEASURE_SET     3038
#define IDC_LABEL_MEASURE_DELETE  3039
#define IDC_LABEL_MEASURE_SAVE    3040
#define IDC_LABEL_MANUAL_COUNT    3041
#define IDC_LABEL_AUTO_COUNT      3042
#define IDC_LABEL_COUNTER_DELETE  3043
#define IDC_LABEL_COUNTER_SAVE    3044
#define IDC_LABEL_CALIBRATION     3225

// Column headings of the result lists.
#define IDS_COLUMN_ITEM           3045
#define IDS_COLUMN_VALUE          3047
#define IDS_COLUMN_UNIT           3049
#define IDS_COLUMN_COUNT_VALUE    3050

// Texts of the label actions and the result lists' exports.
#define IDS_AI_EXPOSURE           3051
#define IDS_AI_GAIN               3052
#define IDS_DELETE_ALL_ITEMS      3053
#define IDS_CONFIRM               3054
#define IDS_SAVE_DESTINATION      3055
#define IDS_MEASURE_SAVE_FILTER   3056
#define IDS_COUNTER_SAVE_FILTER   3057
#define IDS_EXPORT_FAILED         3058
#define IDS_FUSION_FAILED         3066
