// The life cycle the control panel's popups share: placed at the cursor when they open, ended as
// with OK when the cursor leaves the window (polled every 50 ms, with a tolerance per popup) or on
// a right click; Escape destroys the window, so DoModal returns IDCANCEL.
#pragma once
#include "mfc/Mfc.h"

constexpr UINT_PTR kPopupTimer = 1224;
constexpr UINT kPopupTimerMs = 50;

class CToolPopupDlg : public CDialog {
public:
    // `tolerance`: pixels added on every side of the window rectangle before the cursor counts
    // as gone.
    CToolPopupDlg(UINT templateId, CWnd* parent, int tolerance);

    // Whether `cursor` lies outside `window` grown by `tolerance` on every side.
    static bool CursorLeft(const RECT& window, POINT cursor, int tolerance);

    int m_nTolerance = 0;

protected:
    BOOL OnInitDialog() override;
    // Where the popup appears; the default centres it on the cursor.
    virtual void PlaceAtCursor();
    void OnTimer(UINT_PTR id) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override;
    void OnCancel() override;
};
