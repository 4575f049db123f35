// Resource ids of the image window and the live pipeline.
#pragma once
#define IDD_IMAGE                 102
#define IDC_IMAGE_PICTURE         1000

// Messages of the capture start.
#define IDS_VIEW_BAD_IMAGE_SIZE   3189
#define IDS_VIEW_MONO_CAMERA      3197
#define IDS_VIEW_START_REFUSED    3967

// Texts drawn into pictures: the recording text and the scale bar's units.
#define IDS_VIEW_RECORDING        3198
#define IDS_VIEW_RETIMING         3199
#define IDS_VIEW_UNIT_UM          3094
#define IDS_VIEW_UNIT_MM          3095
#define IDS_VIEW_UNIT_CM          3096
#define IDS_VIEW_UNIT_M           3097

// The still save: the save dialog's file types ('|'-separated pairs) and a failed write.
#define IDS_VIEW_SAVE_FILTER      3067
#define IDS_VIEW_SAVE_TITLE       3133
#define IDS_VIEW_SAVE_FAILED      3200
// A picture the user opened (dropped or double-clicked) that cannot be read.
#define IDS_VIEW_OPEN_FAILED      3975

// Recording: a frame that could not be written, a re-encoding that failed.
#define IDS_VIEW_RECORD_WRITE_FAILED 3961
#define IDS_VIEW_RETIME_FAILED       3962
// Status pane 0 while a live camera's device is gone and the window waits for it to come back.
#define IDS_VIEW_WAITING_CAMERA      3976

// Help texts of status pane 0 over the picture (left button, then right button), and the panning
// cursor. The text for placing items has its own id: 3058 is the panel's export message.
#define IDS_VIEW_HELP_LEFT_DRAW       3965
#define IDS_VIEW_HELP_LEFT_NONE       3059
#define IDS_VIEW_HELP_LEFT_PAN        3060
#define IDS_VIEW_HELP_RIGHT_FINISH    3061
#define IDS_VIEW_HELP_RIGHT_NONE      3062
#define IDS_VIEW_HELP_RIGHT_EDIT_END  3063
#define IDS_VIEW_HELP_RIGHT_EDIT      3064
#define IDS_VIEW_HELP_RIGHT_NONE2     3065
#define IDS_VIEW_HELP_LEFT_PROFILE    3196
#define IDC_VIEW_PAN_CURSOR           165

// The movie settings dialog. "None" of the text position list has its own id: 3200 is the still
// save's message.
#define IDD_REC_SETTINGS          6233
#define IDC_REC_BROWSE            1001
#define IDC_REC_FOLDER            1014
#define IDC_REC_CODEC             1036
#define IDC_REC_CODEC_NAME        1037
#define IDC_REC_SAME_FOLDER       1200
#define IDC_REC_OWN_FOLDER        1201
#define IDC_REC_TEXT_POS          1202
#define IDS_REC_POS_NONE          3963
#define IDS_REC_UNCOMPRESSED      3964

// The thumbnail pane: its template, the four buttons, their skin (type "Png") and help texts, the
// hover help of the strip and the delete confirmation. Its cursor is the panel's hand (162).
#define IDD_THUMBNAIL             104
#define IDR_THUMB_SKIN            158
#define IDC_THUMB_DIR             1001
#define IDC_THUMB_SS              1002
#define IDC_THUMB_DEL             1003
#define IDC_THUMB_RE              1004
#define IDS_THUMB_HELP_DIR        3086
#define IDS_THUMB_HELP_SS         3087
#define IDS_THUMB_HELP_DEL        3088
#define IDS_THUMB_HELP_RE         3089
#define IDS_THUMB_HELP_ITEM       3090
#define IDS_THUMB_HELP_EMPTY      3091
#define IDS_THUMB_DELETE_CONFIRM  3966

// The slide show: the questions at either end of the list and the control bar.
#define IDS_SLIDE_LAST_SHOWN      3068
#define IDS_SLIDE_FIRST_SHOWN     3069
#define IDD_SLIDESHOW             134
#define IDC_SLIDE_PLAY_BACK       2400
#define IDC_SLIDE_SKIP_PREV       2401
#define IDC_SLIDE_PREV            2402
#define IDC_SLIDE_PAUSE           2403
#define IDC_SLIDE_PLAY            2404
#define IDC_SLIDE_SKIP_NEXT       2405
#define IDC_SLIDE_NEXT            2406

// The line-profile window.
#define IDD_PROFILE               6232
#define IDC_PROFILE_GRAPH         1000
#define IDC_PROFILE_CSV           1202
#define IDC_PROFILE_PICTURE       1203
#define IDC_PROFILE_SHOW_L        1204
#define IDC_PROFILE_SHOW_R        1205
#define IDC_PROFILE_SHOW_G        1206
#define IDC_PROFILE_SHOW_B        1207
#define IDC_PROFILE_WHITE         1208
#define IDC_PROFILE_PAUSE         1209
#define IDS_PROFILE_SAVE_TITLE    3230
#define IDS_PROFILE_CSV_FILTER    3231

// The multi-focus popup.
#define IDD_MULTIFOCUS            124
#define IDC_MULTIFOCUS_START      1088
#define IDC_MULTIFOCUS_SAVE       1089

// The tone curve popup: the curve list, the reset button and the plot (its control shrunk by one
// pixel on each side is the 256 x 256 graph).
#define IDD_TONE_CURVE            125
#define IDC_TONE_PLOT             1000
#define IDC_TONE_RESET            1089
#define IDC_TONE_CURVE_BOX        4500

// The tool popups of the picture: binarisation, automatic exposure, focus assist, histogram.
#define IDD_BINARY                119
#define IDD_AUTO_IRIS             120
#define IDD_FOCUS                 121
#define IDD_HISTOGRAM             122
#define IDC_TOOL_AI_EXPOSURE      1010
#define IDC_TOOL_AI_GAIN          1011
#define IDC_TOOL_AI_SLIDER        1105
#define IDC_TOOL_AI_EDIT          2512
#define IDC_TOOL_AI_SPIN          2513
#define IDS_TOOL_AI_EXPOSURE      3126
#define IDS_TOOL_AI_GAIN          3127
#define IDC_TOOL_BIN_SLIDER       1005
#define IDC_TOOL_BIN_EDIT         1006
#define IDC_TOOL_BIN_SPIN         1007
#define IDC_TOOL_BIN_SHOW         1008
#define IDC_TOOL_BIN_TYPE         1009
#define IDS_TOOL_BIN_BRIGHTNESS   3128
#define IDS_TOOL_BIN_RED          3129
#define IDS_TOOL_BIN_GREEN        3130
#define IDS_TOOL_BIN_BLUE         3131
#define IDS_TOOL_BIN_DIFFERENCE   3132
#define IDC_TOOL_FOCUS_BAR        1012
#define IDC_TOOL_FOCUS_RANGE      1013
#define IDC_TOOL_FOCUS_SLIDER     1195
#define IDC_TOOL_FOCUS_AUTO       1196
#define IDC_TOOL_FOCUS_ALWAYS     1197
#define IDC_TOOL_FOCUS_OFFSET     1198
