// Resource ids of the control panel's save, zoom, white-balance and gain popups.
#pragma once
// Each popup has its own template, so its control ids are scoped to that popup.
#define IDD_SCALE_SET                 105
#define IDD_WB_SET                    106
#define IDD_SAVE_SET                  107
#define IDD_IMAGE_SET_S               117

// Save popup.
#define IDC_SAVESET_AUTO              2200
// 2200 to 2207 match the options' file-save page ids; 2208 to 2211 are the four file-type choices,
// and 2212 is also the options' auto-save check.
#define IDC_SAVESET_BY_TIME           2201
#define IDC_SAVESET_BY_NUMBER         2202
#define IDC_SAVESET_BASE              2203
#define IDC_SAVESET_MEASURE           2204
#define IDC_SAVESET_MEASURE_DRAW      2205
#define IDC_SAVESET_MEASURE_EMBED     2206
#define IDC_SAVESET_MEASURE_APART     2207
#define IDC_SAVESET_BMP               2208
#define IDC_SAVESET_JPG               2209
#define IDC_SAVESET_TIFF              2210
#define IDC_SAVESET_PNG               2211
#define IDC_SAVESET_AREA              2212

// Zoom popup.
#define IDC_SCALESET_SLIDER           1013
// The zoom slider's down and up buttons are consecutive at 1165 and 1166.
#define IDC_SCALESET_DOWN             1165
#define IDC_SCALESET_UP               1166

// White-balance popup: phase radios, then slider, edit and up-down of B, G and R.
#define IDC_WBSET_PHASE0              4000
// These numbers match the image filter dialog's phase radios 4000 to 4003 and Bayer rows from
// 4004, and lie 10000 below the Bayer part's 14000 to 14012.
#define IDC_WBSET_PHASE1              4001
#define IDC_WBSET_PHASE2              4002
#define IDC_WBSET_PHASE3              4003
#define IDC_WBSET_B_SLIDER            4004
#define IDC_WBSET_B                   4005
#define IDC_WBSET_B_SPIN              4006
#define IDC_WBSET_G_SLIDER            4007
#define IDC_WBSET_G                   4008
#define IDC_WBSET_G_SPIN              4009
#define IDC_WBSET_R_SLIDER            4010
#define IDC_WBSET_R                   4011
#define IDC_WBSET_R_SPIN              4012

// Gain popup.
#define IDC_GAINSET_GAIN_SLIDER       4031
// Gain 4031 to 4033 and shutter 4046 to 4048 use the same numbers as the image filter dialog's
// gain and exposure rows.
#define IDC_GAINSET_GAIN              4032
#define IDC_GAINSET_GAIN_SPIN         4033
#define IDC_GAINSET_SHUTTER_SLIDER    4046
#define IDC_GAINSET_SHUTTER           4047
#define IDC_GAINSET_SHUTTER_SPIN      4048
