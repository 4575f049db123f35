// Resource ids of the application shell.
#pragma once
#define IDD_ABOUTBOX      100
#define IDD_MAIN          101
#define IDI_MAINFRAME     150
#define IDC_ABOUT_TITLE   1107

// Unit suffixes and names of the measurement kinds (the measurement text table).
#define IDS_MTEXT_AREA_UNIT_FMT            3154
#define IDS_MTEXT_DEGREE                   3155
#define IDS_MTEXT_AREA_UNIT                3156
#define IDS_MTEXT_ANGLE_3POINTS            3157
#define IDS_MTEXT_ANGLE_2LINES             3158
#define IDS_MTEXT_LENGTH_2POINTS           3159
#define IDS_MTEXT_CIRCLE_CIRCUMFERENCE     3160
#define IDS_MTEXT_CIRCLE_DIAMETER          3161
#define IDS_MTEXT_CIRCLE_AREA              3162
#define IDS_MTEXT_LENGTH_PERPENDICULAR     3163
#define IDS_MTEXT_LENGTH_POLYLINE          3164
#define IDS_MTEXT_LENGTH_POLYLINE_TOTAL    3165
#define IDS_MTEXT_AREA_POLYGON             3166
#define IDS_MTEXT_AREA_RECTANGLE           3167
#define IDS_MTEXT_AREA_PARALLELOGRAM       3168
#define IDS_MTEXT_AREA_CIRCLE              3176
#define IDS_MTEXT_LENGTH_CIRCLE            3177
#define IDS_MTEXT_DRAW_CROSSLINE           3220
#define IDS_MTEXT_DRAW_SCALE               3221
#define IDS_MTEXT_DRAW_TEXT                3222
#define IDS_MTEXT_LENGTH_2CIRCLES          3223
#define IDS_MTEXT_CIRCLE_RADIUS            3224

// The settings file could not be written whole ("%s": its path).
#define IDS_SETTINGS_NOT_SAVED             5090
// The cross-line file held more cross lines than were loaded ("%s": its path; "%d": the cross
// lines it holds, then those loaded).
#define IDS_CROSS_LINES_NOT_LOADED         5091
// The settings file, or the cross-line file, was there at the start and could not be read, not even
// after the wait for a program holding it; the close leaves it as it is ("%s": its path).
#define IDS_SETTINGS_NOT_READ              5092
#define IDS_CROSS_LINES_NOT_READ           5093
