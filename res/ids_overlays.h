// Resource ids of the overlay popups: the grid popup, the sight-circle dialog and the text popup.
// Control ids are the dialogs' own; some numbers recur in other dialogs (1151, 1152 in the
// filter settings), which is harmless between separate templates.
#pragma once
#define IDD_LINE_SET               130
#define IDD_TEXT_ENTRY             131
#define IDD_TARGET_SET             163

// Grid popup.
#define IDC_GRID_DEFAULTS          3
#define IDC_GRID_COLOR             1130
#define IDC_GRID_SAVE              1132
#define IDC_GRID_INTERVAL_SLIDER   5016
#define IDC_GRID_INTERVAL          5017
#define IDC_GRID_INTERVAL_SPIN     5018
#define IDC_GRID_SHOW              5019
#define IDC_GRID_OFFSET_X_SLIDER   5020
#define IDC_GRID_OFFSET_X          5021
#define IDC_GRID_OFFSET_X_SPIN     5022
#define IDC_GRID_OFFSET_Y_SLIDER   5023
#define IDC_GRID_OFFSET_Y          5024
#define IDC_GRID_OFFSET_Y_SPIN     5025
#define IDC_GRID_WIDTH             5026
#define IDC_GRID_WIDTH_SPIN        5027

// Sight-circle dialog.
#define IDC_TARGET_SHOW_LINE       1138
#define IDC_TARGET_SHOW_CIRCLE     1139
#define IDC_TARGET_LINE_STYLE      1140
#define IDC_TARGET_CIRCLE_STYLE    1141
#define IDC_TARGET_NO_CENTRE       1142
#define IDC_TARGET_SHOW_PITCH      1143
#define IDC_TARGET_COUNT           1144
#define IDC_TARGET_COUNT_SPIN      1145
#define IDC_TARGET_PITCH           1146
#define IDC_TARGET_SHOW_TEXT       1147
#define IDC_TARGET_LINE_COLOR      1148
#define IDC_TARGET_CIRCLE_COLOR    1149
#define IDC_TARGET_X               1150
#define IDC_TARGET_Y               1151
#define IDC_TARGET_X_SPIN          1152
#define IDC_TARGET_Y_SPIN          1153
#define IDC_TARGET_SAVE            1154
#define IDC_TARGET_UNIT            5032

// Text popup.
#define IDC_TEXT_ENTRY_EDIT        1014

// Pen styles 0-4 of the sight-circle lists.
#define IDS_PEN_SOLID              3208
#define IDS_PEN_DASH               3209
#define IDS_PEN_DOT                3210
#define IDS_PEN_DASHDOT            3211
#define IDS_PEN_DASHDOTDOT         3212
