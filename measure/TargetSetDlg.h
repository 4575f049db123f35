// The sight-circle dialog (template 163), modeless, opened from the drawing picker.
// STANDIN: only what the drawing picker needs to open it; the dialog's controls, its settings and
// its closing (WM_APP_TARGET_SET_CLOSED) come with the grid, sight-circle and text popups.
#pragma once
#include "mfc/Mfc.h"

class CTargetSetDlg : public CDialog {
public:
    enum { IDD = 163 };
    CTargetSetDlg() = default;
};
