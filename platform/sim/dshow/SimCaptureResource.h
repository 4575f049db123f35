// Resource ids of the simulated capture server's property pages.
#pragma once
#define IDD_SIM_DEVICE_PAGE 101
#define IDD_SIM_FORMAT_PAGE 102
#define IDC_SIM_NAME 1001
#define IDC_SIM_FRAMES 1002
#define IDC_SIM_MOVING 1003
#define IDC_SIM_FORMATS 1004
#define IDC_SIM_FPS 1005
#define IDC_SIM_GAIN 1006
#define IDC_SIM_EXPOSURE 1007
