/*
 * Runs the loading box. It centres itself over the area given to PlaceOver, spins a marquee, and
 * closes once m_bDone is set. It notices the flag either through the message Finish posts or
 * through its 100 ms poll.
 */
#include "app/LoadingDlg.h"

#include <algorithm>

#include "res/resource.h"

CLoadingDlg::CLoadingDlg(CWnd* parent) : CDialog(IDD_LOADING, parent) {}

void CLoadingDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_LOADING_PROGRESS, m_progress);
}

void CLoadingDlg::PlaceOver(const RECT& area) { m_area = area; }

void CLoadingDlg::MoveIntoArea() {
    if (::IsRectEmpty(&m_area)) return;
    RECT box{};
    GetWindowRect(&box);
    const int w = box.right - box.left, h = box.bottom - box.top;
    int x = (m_area.left + m_area.right - w) / 2;
    // Clamped sideways only: an area 0..800 and a box 300 wide give x 250, and a box wider than
    // the area starts at the area's left edge.
    x = std::max(static_cast<int>(m_area.left), std::min(x, static_cast<int>(m_area.right) - w));
    const int y = (m_area.top + m_area.bottom - h) / 2;
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CLoadingDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    MoveIntoArea();
    m_progress.SetMarquee(TRUE, kMarqueeMs);
    m_progress.UpdateWindow();
    m_nTimer = SetTimer(m_nTimer, kPollMs);
    // The window is published before the flag is read: a worker that finished meanwhile either
    // saw the window and posted, or left the flag for this look.
    m_hShown.store(m_hWnd);
    if (m_bDone.load()) PostMessage(WM_TIMER, m_nTimer, 0);
    return TRUE;
}

void CLoadingDlg::Finish() {
    m_bDone.store(1);
    if (const HWND shown = m_hShown.load()) ::PostMessageW(shown, WM_TIMER, m_nTimer, 0);
}

void CLoadingDlg::OnTimer(UINT_PTR id) {
    // Timer messages posted by Finish and real ticks both end here; without the flag neither
    // closes the box.
    if (id == m_nTimer && m_bDone.load()) EndDialog(IDCANCEL);
    CDialog::OnTimer(id);
}

void CLoadingDlg::OnOK() {
    if (m_bDone.load()) CDialog::OnOK();
}

void CLoadingDlg::OnCancel() {
    if (m_bDone.load()) CDialog::OnCancel();
}
