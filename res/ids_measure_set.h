// Resource ids of the measurement settings dialog and its six pages. Control ids are the pages'
// own; some numbers recur between pages (6009, 6010), which is harmless between separate templates.
#pragma once
// IDD_MEASURE_SET is the host. The six page templates take the consecutive ids 6129 to 6134, in
// the order Measure, CrossLine, Grid, Scale, Circle, Counter.
#define IDD_MEASURE_SET               6102
#define IDD_TAB_RESULT                6129
#define IDD_TAB_CROSSLINE             6130
#define IDD_TAB_GRID                  6131
#define IDD_TAB_SCALE                 6132
#define IDD_TAB_CIRCLE                6133
#define IDD_TAB_COUNTER               6134

#define IDC_MSET_TAB                  6001
#define IDC_MSET_PREVIEW              1159

// Measure page.
#define IDC_MSET_RESULT_COLOR         6002
#define IDC_MSET_RESULT_WIDTH         6003
// The width edits have their up-down controls at the next id: 6003 and 6004 here, 6010 and 6011,
// 6017 and 6018, 6023 and 6024, 6030 and 6031, and the circle line's 6036 and 6037. The count pair
// is 6008 and 6009.
#define IDC_MSET_RESULT_WIDTH_SPIN    6004
#define IDC_MSET_RESULT_FONT          6005
#define IDC_MSET_RESULT_FONT_CHANGE   6006
#define IDC_MSET_RESULT_SAVE          6007
#define IDC_MSET_RESULT_COUNT         6008
#define IDC_MSET_RESULT_COUNT_SPIN    6009
// 6009 and 6010 name the CrossLine page's colour and width as well, so an id alone does not tell
// which page's control is meant.
#define IDC_MSET_RESULT_NUMBER        6010
#define IDC_MSET_RESULT_SHOW_XY       1193

// CrossLine page.
#define IDC_MSET_CROSS_COLOR          6009
#define IDC_MSET_CROSS_WIDTH          6010
#define IDC_MSET_CROSS_WIDTH_SPIN     6011
#define IDC_MSET_CROSS_FONT           6012
#define IDC_MSET_CROSS_FONT_CHANGE    6013
#define IDC_MSET_CROSS_SAVE           6014
#define IDC_MSET_CROSS_SHOW_POS       6015

// Grid page.
#define IDC_MSET_GRID_COLOR           6016
#define IDC_MSET_GRID_WIDTH           6017
#define IDC_MSET_GRID_WIDTH_SPIN      6018
// The Grid page uses no 6019 or 6020, so its save check sits at 6021.
#define IDC_MSET_GRID_SAVE            6021

// Scale page.
#define IDC_MSET_SCALE_COLOR          6022
#define IDC_MSET_SCALE_WIDTH          6023
#define IDC_MSET_SCALE_WIDTH_SPIN     6024
#define IDC_MSET_SCALE_FONT           6025
#define IDC_MSET_SCALE_FONT_CHANGE    6026
#define IDC_MSET_SCALE_SAVE           6027
#define IDC_MSET_SCALE_LIST           6028

// Circle page.
#define IDC_MSET_CIRCLE_COLOR         6029
#define IDC_MSET_CIRCLE_WIDTH         6030
#define IDC_MSET_CIRCLE_WIDTH_SPIN    6031
// The Circle page skips 6032, 6033 and 6041, and its text check 1160 lies outside the 60xx run,
// like the Measure page's 1193.
#define IDC_MSET_CIRCLE_STYLE         6034
#define IDC_MSET_CIRCLE_LINE_COLOR    6035
#define IDC_MSET_CIRCLE_LINE_WIDTH    6036
#define IDC_MSET_CIRCLE_LINE_SPIN     6037
#define IDC_MSET_CIRCLE_FONT          6038
#define IDC_MSET_CIRCLE_FONT_CHANGE   6039
#define IDC_MSET_CIRCLE_LINE_STYLE    6040
#define IDC_MSET_CIRCLE_SAVE          6042
#define IDC_MSET_CIRCLE_SHOW_TEXT     1160

// Counter page.
#define IDC_MSET_COUNTER_COLOR        6043
#define IDC_MSET_COUNTER_SAVE         6048
// The Counter page defines only three controls: its colour 6043, save 6048 and mark 6049.
#define IDC_MSET_COUNTER_MARK         6049
