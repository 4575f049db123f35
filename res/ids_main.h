// Resource ids of the main dialog and the about box (templates 100 and 101 are in ids_app.h).
#pragma once
#define IDS_ABOUTBOX              1
// The program's name, the caption of its message boxes (read by the application object).
#ifndef AFX_IDS_APP_TITLE
#define AFX_IDS_APP_TITLE         0xE000
#endif
#define IDC_ABOUT_LINK            151
#define IDC_ABOUT_MAKER           1176

// Status bar texts and the help texts of its panes.
#define IDS_HELP_DESCRIPTION      3070
#define IDS_HELP_MENU             3071
#define IDS_HELP_THUMBNAIL        3072
#define IDS_HELP_CAMERA           3073
#define IDS_HELP_AUTO_IRIS        3074
#define IDS_HELP_DISPLAY_RATE     3075
#define IDS_HELP_CURSOR_X         3076
#define IDS_HELP_CURSOR_Y         3077
#define IDS_HELP_ZOOM             3078
#define IDS_PANE_MENU_ON          3079
#define IDS_PANE_MENU_OFF         3080
#define IDS_PANE_THUMBNAIL_ON     3081
#define IDS_PANE_THUMBNAIL_OFF    3082
#define IDS_PANE_FULL_SCREEN      3083
#define IDS_PANE_WINDOW           3084
#define IDS_HELP_FULL_SCREEN      3085
#define IDS_HELP_CAMERA_RATE      3216
