// Resource ids of the window layer's test dialogs.
#pragma once
#define IDD_MFC_TEST 900
#define IDC_T_EDIT 901
#define IDC_T_CHECK 902
#define IDC_T_PUSH 903
#define IDC_T_RADIO1 904
#define IDC_T_RADIO2 905
#define IDC_T_RADIO3 906
#define IDC_T_LISTBOX 907
#define IDC_T_COMBO 908
#define IDC_T_PROGRESS 909
#define IDC_T_SLIDER 910
#define IDC_T_SPIN 911
#define IDC_T_SPINEDIT 912
#define IDC_T_LISTCTRL 913
#define IDC_T_TREE 914
#define IDC_T_LABEL 915
#define IDC_T_CHILDHOST 916

#define IDD_MFC_CHILD 920
#define IDC_C_EDIT 921
#define IDC_C_BUTTON 922

// The same dialog id as the English library's about box, with other contents here.
#define IDD_MFC_SWITCH 100
#define IDC_S_EXEONLY 930
#define IDM_MFC_TEST 940
#define IDM_MFC_ITEM 941
#define IDS_MFC_SWITCH 3156
