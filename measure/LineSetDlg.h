// The grid popup (template 130), run modally from the drawing picker.
// STANDIN: only what the drawing picker needs to run it; the popup's controls and settings come
// with the grid, sight-circle and text popups.
#pragma once
#include "measure/ToolPopupDlg.h"

class CLineSetDlg : public CToolPopupDlg {
public:
    enum { IDD = 130 };
    static constexpr int kTolerance = 150;
    explicit CLineSetDlg(CWnd* parent = nullptr) : CToolPopupDlg(IDD, parent, kTolerance) {}
};
