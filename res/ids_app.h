// Resource ids of the application shell.
#pragma once
#define IDD_ABOUTBOX      100
#define IDD_MAIN          101
#define IDI_MAINFRAME     150
#define IDC_ABOUT_TITLE   1107
