// Resource ids of the automatic counter dialog.
#pragma once
#define IDD_COUNTER_SET               133
#define IDC_COUNTER_METHOD            1009
#define IDC_COUNTER_COLOR             5023
#define IDC_COUNTER_LEVEL_LABEL       1161
// Each number edit has its up-down control at the next id: level 2512 and 2513, minimum 2508 and
// 2509, maximum 2510 and 2511, rows 5027 and 5028.
#define IDC_COUNTER_LEVEL             2512
#define IDC_COUNTER_LEVEL_SPIN        2513
#define IDC_COUNTER_MIN               2508
#define IDC_COUNTER_MIN_SPIN          2509
#define IDC_COUNTER_MAX               2510
#define IDC_COUNTER_MAX_SPIN          2511
#define IDC_COUNTER_ROWS              5027
#define IDC_COUNTER_ROWS_SPIN         5028
#define IDC_COUNTER_MARK_COLOR        1164
#define IDC_COUNTER_PREVIEW           1158
#define IDC_COUNTER_RESULT            1163
// The test button has id 3, the same number as the grid popup's defaults button, which is harmless
// between separate templates.
#define IDC_COUNTER_TEST              3

#define IDS_COUNTER_BY_COLOR          3092
#define IDS_COUNTER_BY_BRIGHTNESS     3093
#define IDS_COUNTER_TOLERANCE         3226
#define IDS_COUNTER_BRIGHTNESS_LEVEL  3227
#define IDS_COUNTER_TOO_SMALL         3236
