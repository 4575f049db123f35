/*
 * Base of the panel popups. OnInitDialog places the window and starts the 50 ms timer, and OnTimer
 * calls OnOK once the cursor is outside the window grown by m_nTolerance. OnOK and OnCancel both
 * kill the timer before ending the dialog.
 */
#include "measure/ToolPopupDlg.h"

#include "measure/PopupPlacement.h"

CToolPopupDlg::CToolPopupDlg(UINT templateId, CWnd* parent, int tolerance)
    : CDialog(templateId, parent), m_nTolerance(tolerance) {}

bool CToolPopupDlg::CursorLeft(const RECT& window, POINT cursor, int tolerance) {
    // Example: window (100, 100)-(200, 200) with tolerance 50 grows to (50, 50)-(250, 250), so a
    // cursor at (240, 120) has not left.
    RECT grown = window;
    ::InflateRect(&grown, tolerance, tolerance);
    return !::PtInRect(&grown, cursor);
}

BOOL CToolPopupDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    PlaceAtCursor();
    SetTimer(kPopupTimer, kPopupTimerMs);
    return TRUE;
}

void CToolPopupDlg::PlaceAtCursor() { PlacePopupAtCursor(*this); }

void CToolPopupDlg::OnTimer(UINT_PTR id) {
    if (id != kPopupTimer) {
        CDialog::OnTimer(id);
        return;
    }
    RECT window = {};
    GetWindowRect(&window);
    POINT cursor = {};
    ::GetCursorPos(&cursor);
    if (CursorLeft(window, cursor, m_nTolerance)) OnOK();
}

BOOL CToolPopupDlg::PreTranslateMessage(MSG* msg) {
    const bool inPopup = msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd);
    if (inPopup && msg->message == WM_RBUTTONDOWN) return TRUE;  // the click ends on its release
    if (inPopup && msg->message == WM_RBUTTONUP) {
        OnOK();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

void CToolPopupDlg::OnOK() {
    KillTimer(kPopupTimer);
    EndDialog(IDOK);
}

void CToolPopupDlg::OnCancel() {
    KillTimer(kPopupTimer);
    DestroyWindow();
}
