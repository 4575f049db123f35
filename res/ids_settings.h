// Resource ids of the camera and image settings dialogs.
#pragma once

// Image-settings host and its camera feature parts (one template per part).
#define IDD_IMAGE_SET_VISIBLE     10001
#define IDD_PARTS_SOFTFILTER_BW   10003
#define IDD_PARTS_EXPOSURE        10004
#define IDD_PARTS_LONGEXPOSURE    10005
#define IDD_PARTS_GAIN            10006
#define IDD_PARTS_PELTIER_VOLTAGE 10007
#define IDD_PARTS_MASKFILTER      10008
#define IDD_PARTS_HISTOGRAM       10009
#define IDD_PARTS_MIRROR          10010
#define IDD_PARTS_HDRMODE         10011
#define IDD_PARTS_PELTIER         10013
#define IDD_PARTS_SHUTTER_MODE    10014
#define IDD_PARTS_EXPOSURE_SET    10015
#define IDD_PARTS_GLOBAL_RESET    10016
#define IDD_PARTS_EXPOSURE_SELECT 10017
#define IDD_PARTS_SENSOR_TEMP     10018
#define IDD_PARTS_EXPOSURE_UNIT   10019
#define IDD_PARTS_FPGA_TEMP       10020
#define IDD_PARTS_SHORT_EXPOSURE  10021
#define IDD_PARTS_BLACK_LEVEL     10022
#define IDD_PARTS_GAIN_PGA        10023
#define IDD_PARTS_BAYER_CONVERT   10024
#define IDD_PARTS_SOFTFILTER_COLOR 10025
#define IDD_PARTS_GAIN_GROUPBOX   10026
#define IDD_PARTS_COLOR_GAIN      10027
#define IDD_PARTS_INI             10028
#define IDD_PARTS_FRAMERATE       10029
#define IDD_PARTS_DEFECT_PIXEL    10030

// Host buttons.
#define IDC_IMAGE_SET_DEFAULT     11000

// Controls of the parts.
#define IDC_PARTS_AWB             11001
#define IDC_PARTS_INI_SAVE        11002
#define IDC_PARTS_INI_LOAD        11003
#define IDC_PARTS_PELTIER_TEXT    11004
#define IDC_PARTS_MASK_DARK       11005
#define IDC_PARTS_MASK_SAVE       11006
#define IDC_PARTS_MASK_LOAD       11007
#define IDC_PARTS_MASK_BRIGHT     11008
#define IDC_PARTS_LONGEXP_CHECK   11009
#define IDC_PARTS_HIST_FRAME      11010
#define IDC_PARTS_HIST_AUTO       11011
#define IDC_PARTS_EXPOSURE_TIME   11012
#define IDC_PARTS_MASK_DEFECT     11013
#define IDC_PARTS_HDR_LIST        11014
#define IDC_PARTS_PELTIER_CHECK   11015
#define IDC_PARTS_SHUTTER_LIST    11016
#define IDC_PARTS_MASK_RAW        11017
#define IDC_PARTS_EXPOSURE_SET_BTN 11018
#define IDC_PARTS_GLOBAL_RESET    11019
#define IDC_PARTS_EXPOSURE_LIST   11020
#define IDC_PARTS_HIST_FOLLOW     11021
#define IDC_PARTS_SENSOR_TEMP     11022
#define IDC_PARTS_TARGET_TEMP     11023
#define IDC_PARTS_SENSOR_TEMP_EXTRA 11024
#define IDC_PARTS_EXPOSURE_UNIT   11025
#define IDC_PARTS_FPGA_TEMP       11026
#define IDC_PARTS_EXPOSURE_RANGE  11027
#define IDC_PARTS_MASK_LEVEL_EDIT 11028
#define IDC_PARTS_MASK_LEVEL_RANGE 11029
#define IDC_PARTS_MASK_LEVEL_LIST 11030
#define IDC_PARTS_HIST_LOW        11031
#define IDC_PARTS_HIST_HIGH       11032

// Bayer conversion: phase radio buttons 14000..14003, then the blue, green and red triplets.
#define IDC_PARTS_BAYER_PHASE0    14000
#define IDC_PARTS_BAYER_PHASE1    14001
#define IDC_PARTS_BAYER_PHASE2    14002
#define IDC_PARTS_BAYER_PHASE3    14003
#define IDC_PARTS_BAYER_B_SLIDER  14004
#define IDC_PARTS_BAYER_B_EDIT    14005
#define IDC_PARTS_BAYER_B_SPIN    14006
#define IDC_PARTS_BAYER_G_SLIDER  14007
#define IDC_PARTS_BAYER_G_EDIT    14008
#define IDC_PARTS_BAYER_G_SPIN    14009
#define IDC_PARTS_BAYER_R_SLIDER  14010
#define IDC_PARTS_BAYER_R_EDIT    14011
#define IDC_PARTS_BAYER_R_SPIN    14012
#define IDC_PARTS_BAYER_AREA      14051

// Software filter rows: brightness, contrast, hue, saturation, sharpness, gamma; each a slider,
// edit and spin from the first id.
#define IDC_PARTS_BRIGHTNESS      14013
#define IDC_PARTS_CONTRAST        14016
#define IDC_PARTS_HUE             14019
#define IDC_PARTS_SATURATION      14022
#define IDC_PARTS_SHARPNESS       14025
#define IDC_PARTS_GAMMA           14028
#define IDC_PARTS_SOFT_GROUP      14063
#define IDC_PARTS_SOFT_BRIGHTNESS_LABEL 14064
#define IDC_PARTS_SOFT_CONTRAST_LABEL 14065
#define IDC_PARTS_SOFT_SHARPNESS_LABEL 14068
#define IDC_PARTS_SOFT_GAMMA_LABEL 14069

// Global gain triplet of the gain parts.
#define IDC_PARTS_GAIN_SLIDER     14031
#define IDC_PARTS_GAIN_EDIT       14032
#define IDC_PARTS_GAIN_SPIN       14033
#define IDC_PARTS_GAIN_LABEL      14070

// Colour gains: G1, R, B, G2 triplets, each a slider, edit and spin from the first id.
#define IDC_PARTS_COLOR_G1        14034
#define IDC_PARTS_COLOR_R         14037
#define IDC_PARTS_COLOR_B         14040
#define IDC_PARTS_COLOR_G2        14043

// Exposure, mirror, shading, histogram, cooling, black level, PGA and defect correction.
#define IDC_PARTS_EXPOSURE_SLIDER 14046
#define IDC_PARTS_EXPOSURE_EDIT   14047
#define IDC_PARTS_EXPOSURE_SPIN   14048
#define IDC_PARTS_EXPOSURE_LABEL  14076
#define IDC_PARTS_MIRROR_V        14049
#define IDC_PARTS_MIRROR_H        14050
#define IDC_PARTS_MASK_SHADING    14052
#define IDC_PARTS_MASK_GROUP      14078
#define IDC_PARTS_LONGEXP_EDIT    14053
#define IDC_PARTS_LONGEXP_SPIN    14054
#define IDC_PARTS_PELTIER_SLIDER  14055
#define IDC_PARTS_PELTIER_EDIT    14056
#define IDC_PARTS_PELTIER_SPIN    14057
#define IDC_PARTS_PELTIER_LABEL   14079
#define IDC_PARTS_HIST_CORRECTION 14058
#define IDC_PARTS_SHORT_EXPOSURE  14080
#define IDC_PARTS_BLACK_LABEL     14081
#define IDC_PARTS_BLACK_EDIT      14082
#define IDC_PARTS_BLACK_RANGE     14083
#define IDC_PARTS_BLACK_AUTO      14084
#define IDC_PARTS_PGA_LOW         14085
#define IDC_PARTS_FRAMERATE_LABEL 14086
#define IDC_PARTS_FRAMERATE_EDIT  14087
#define IDC_PARTS_FRAMERATE_RANGE 14088
#define IDC_PARTS_DEFECT_CHECK    14089
#define IDC_PARTS_DEFECT_LIST     14090
#define IDC_PARTS_DEFECT_EDIT     14091
#define IDC_PARTS_DEFECT_RANGE    14092
#define IDC_PARTS_PGA_HIGH        14093

// Camera settings dialog (114) and its compact popup (115).
#define IDD_CAMERA_SET            114
#define IDD_CAMERA_SET_S          115
#define IDC_CAMSET_COLOR          4500
#define IDC_CAMSET_SIZE           4501
#define IDC_CAMSET_X              4502
#define IDC_CAMSET_Y              4503
#define IDC_CAMSET_WIDTH          4504
#define IDC_CAMSET_HEIGHT         4505
#define IDC_CAMSET_TOTAL_WIDTH    4506
#define IDC_CAMSET_TOTAL_HEIGHT   4507
#define IDC_CAMSET_SUBSAMPLE      4508
#define IDC_CAMSET_MODEL          4509
#define IDC_CAMSET_CHANGE         4510
#define IDC_CAMSET_TIMER          4511
#define IDC_CAMSET_CLOCK          4512
#define IDC_CAMSET_DEVICE         4513
#define IDC_CAMSET_APPLY          3004
#define IDC_CAMSET_FIRMWARE       3006

// Image filter dialog (116): phase radio buttons 4000..4003, rows of slider, edit and spin from
// 4004 (Bayer gains), 4013 (picture controls), 4031 (global gain), 4034 (colour gains) and 4046
// (exposure), three ids each.
#define IDD_IMAGE_FILTER          116
#define IDC_FILTER_PHASE0         4000
#define IDC_FILTER_BAYER_B        4004
#define IDC_FILTER_BRIGHTNESS     4013
#define IDC_FILTER_GAIN           4031
#define IDC_FILTER_COLOR_G1       4034
#define IDC_FILTER_EXPOSURE       4046
#define IDC_FILTER_MIRROR_V       4049
#define IDC_FILTER_MIRROR_H       4050
#define IDC_FILTER_AREA           4051
#define IDC_FILTER_AWB            1103
#define IDC_FILTER_SAVE           1151
#define IDC_FILTER_LOAD           1152
#define IDC_FILTER_TIME           1199
// The Default button of the filter, converter and monitor output dialogs.
#define IDC_DIALOG_DEFAULT        1095

// Video converter image settings (136): channels 1124..1129, sample rate, sampling format; the
// decoder and software rows as in 116.
#define IDD_IMAGE_SET_CNV         136
#define IDC_CNV_CHANNEL1          1124
#define IDC_CNV_CHANNEL6          1129
#define IDC_CNV_SQUARE            1172
#define IDC_CNV_BT601             1173
#define IDC_CNV_NTSC              1175
#define IDC_CNV_PAL               1176
#define IDC_CNV_PAL_M             1177
#define IDC_CNV_SECAM             1178

// Monitor output dialogs (118, 6231): rows of slider, edit and spin from 4004 (white-balance
// gains), 4031 (gain), 4046 (shutter), 1501 (mark 1) and 1601 (mark 2), three ids each.
#define IDD_IMAGE_SET_VGA         118
#define IDD_IMAGE_SET_VGA2        6231
#define IDC_VGA_SAVE              1089
#define IDC_VGA_PIXEL_CLOCK       1096
#define IDC_VGA_SNAPSHOT          1099
#define IDC_VGA_VIDEO             1100
#define IDC_VGA_LINE1             1117
#define IDC_VGA_LINE2             1118
#define IDC_VGA_COLOR1            1119
#define IDC_VGA_COLOR2            1120
#define IDC_VGA_AUTO_GAIN         1122
#define IDC_VGA_AUTO_SHUTTER      1123
#define IDC_VGA_TOLERANCE_LOW     4013
#define IDC_VGA_TOLERANCE_LOW_SPIN 4014
#define IDC_VGA_TOLERANCE_HIGH    4015
#define IDC_VGA_TOLERANCE_HIGH_SPIN 4016
#define IDC_VGA_COLOR             4500
#define IDC_VGA_RESOLUTION        4501
#define IDC_VGA_AWB               4514
#define IDC_VGA_AWB_LOCK          4515
#define IDC_VGA_MARK1             1501
#define IDC_VGA_MARK2             1601

// Texts of the camera settings dialogs.
#define IDS_CAMSET_MONO8          3105
#define IDS_CAMSET_MONO16         3106
#define IDS_CAMSET_COLOR24        3107
#define IDS_CAMSET_CUSTOM         3108
#define IDS_CAMSET_CLOCK_NORMAL   3109
#define IDS_CAMSET_CLOCK_HALF     3110
#define IDS_CAMSET_CLOCK_FAST     3111
#define IDS_CAMSET_BAD_WIDTH      3190
#define IDS_CAMSET_BAD_HEIGHT     3191
#define IDS_CAMSET_STEP_WIDTH     3192
#define IDS_CAMSET_STEP_HEIGHT    3193
#define IDS_CAMSET_STEP_X         3194
#define IDS_CAMSET_STEP_Y         3195
#define IDS_CAMSET_NO_DEVICE      3188
#define IDS_VGA_SAVE_CONFIRM      3228
#define IDS_VGA_SAVE_IN_STILL     3229

// Range text of the parts, formatted with minimum, unit, maximum, unit.
#define IDS_SETTINGS_RANGE        16000
// Settings export file prompts.
#define IDS_SETTINGS_SELECT_FILE  16001
#define IDS_SETTINGS_FILE_FILTER  16002
#define IDS_SETTINGS_SAVE_TITLE   16003
#define IDS_SETTINGS_FILE_NAME    16004
// Exposure time units.
#define IDS_SETTINGS_UNIT_US      16005
#define IDS_SETTINGS_UNIT_MS      16006
#define IDS_SETTINGS_UNIT_NS      16007
#define IDS_SETTINGS_UNIT_S       16008
// Shutter modes.
#define IDS_SETTINGS_GLOBAL_SHUTTER 16009
#define IDS_SETTINGS_ROLLING_SHUTTER 16010
// The image filter dialog's settings file prompts.
#define IDS_FILTER_SELECT_FILE    3139
#define IDS_FILTER_FILE_FILTER    3217
#define IDS_FILTER_SAVE_TITLE     3218
#define IDS_FILTER_FILE_NAME      3219

// The histogram part's range marker: a 16 x 16 RGBA up-arrow (PNG).
#define IDB_PARTS_HIST_MARKER     17000
