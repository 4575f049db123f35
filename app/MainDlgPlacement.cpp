// Layout of the main dialog's windows, the splitter drag, full screen and the window placement
// kept in section "Window" of the settings file.
#include "app/MainDlg.h"

#include <algorithm>

#include "app/AppMessages.h"
#include "app/MeasureApp.h"
#include "app/ProfileBatch.h"
#include "app/ProfileKeys.h"
#include "res/resource.h"

using namespace dv::app;

// Static, so the saved placement is read only once per process, at the first show of any main
// dialog.
int CMainDlg::s_bPlacementRead = 0;

namespace {

const wchar_t kWindowSection[] = L"Window";

}  // namespace

// ---------------------------------------------------------------------------------------------
// Layout

MainLayoutInput CMainDlg::LayoutInput() const {
    MainLayoutInput in;
    // A failed GetClientRect leaves a zero rectangle, which lays everything out at zero size.
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    in.clientWidth = client.right;
    in.clientHeight = client.bottom;
    // Without a status bar the height stays 0, and the layout gives the bar no room.
    if (m_statusBar.IsWindow()) {
        RECT bar;
        m_statusBar.GetWindowRect(&bar);
        in.statusHeight = bar.bottom - bar.top;
    }
    CDpiScale& dpi = theApp.m_dpi;
    // The panel is at least the dpi-scaled 200, and wider when its texts need more; for example, a
    // preferred width of 260 against a scaled 200 gives 260. The gap is that width plus the scaled
    // 10.
    in.panelWidth = std::max(dpi.ScaleX(200), m_pPanel ? m_pPanel->PreferredWidth() : 0);
    in.panelWidthGap = in.panelWidth + dpi.ScaleX(10);
    in.thumbHeight = dpi.ScaleY(130);
    in.thumbHeightGap = dpi.ScaleY(140);
    in.showPanel = theApp.m_bShowMenu;
    in.showThumbnail = theApp.m_bShowThumbnail;
    in.panelLeft = theApp.m_Design.MenuLR;
    in.thumbnailTop = theApp.m_Design.TNTB;
    in.thumbnailFullWidth = theApp.m_Design.TNPriority;
    in.twoCameras = theApp.m_bTwoCameras;
    in.sideBySide = theApp.m_Design.Flg;
    in.splitPos = theApp.m_Design.SplitPos;
    return in;
}

void CMainDlg::Place(HWND wnd, const Placement& p) {
    // Null or destroyed handles are ignored. HWND_TOP with SWP_SHOWWINDOW also brings the window
    // to the front and shows it, so a panel hidden earlier reappears here.
    if (!wnd || !::IsWindow(wnd)) return;
    ::SetWindowPos(wnd, HWND_TOP, p.x, p.y, p.cx, p.cy, SWP_SHOWWINDOW);
}

void CMainDlg::RecalcLayout() {
    // Nothing is laid out until image window 0 exists, since the layout always places it.
    if (!m_hWnd || !m_pImage[0] || !::IsWindow(m_pImage[0]->Hwnd())) return;
    const MainLayout layout = ComputeMainLayout(LayoutInput());
    if (m_statusBar.IsWindow()) Place(m_statusBar.m_hWnd, layout.status);
    if (m_pPanel) {
        // A window the layout leaves out is hidden and keeps its old position.
        if (layout.panelShown)
            Place(m_pPanel->Hwnd(), layout.panel);
        else if (::IsWindow(m_pPanel->Hwnd()))
            ::ShowWindow(m_pPanel->Hwnd(), SW_HIDE);
    }
    if (m_pThumbnail) {
        if (layout.thumbnailShown)
            Place(m_pThumbnail->Hwnd(), layout.thumbnail);
        else if (::IsWindow(m_pThumbnail->Hwnd()))
            ::ShowWindow(m_pThumbnail->Hwnd(), SW_HIDE);
    }
    Place(m_pImage[0]->Hwnd(), layout.image[0]);
    if (theApp.m_bTwoCameras && m_pImage[1]) Place(m_pImage[1]->Hwnd(), layout.image[1]);
}

// ---------------------------------------------------------------------------------------------
// Splitter

LRESULT CMainDlg::OnSplitterMove(WPARAM, LPARAM) {
    POINT p;
    ::GetCursorPos(&p);
    ::ScreenToClient(m_hWnd, &p);
    // The layout is recomputed so the split is measured against the current image area.
    const MainLayout layout = ComputeMainLayout(LayoutInput());
    const SplitResult split = ComputeSplit(layout.imageArea, theApp.m_ptSplitDrag, p, theApp.m_Design.Flg);
    theApp.m_Design.Flg = split.sideBySide;
    theApp.m_Design.SplitPos = split.splitPos;
    // The current point becomes the next move's start, so each move is compared with the last one.
    theApp.m_ptSplitDrag = p;
    RecalcLayout();
    return 1;
}

bool CMainDlg::InSplitterRect(POINT pt) const {
    // The hit rectangle spans from image window 0's top-left to image window 1's bottom-right, so
    // it exists only with two cameras.
    if (!theApp.m_bTwoCameras) return false;
    const MainLayout layout = ComputeMainLayout(LayoutInput());
    const RECT hit = SplitterHitRect(layout.image[0], layout.image[1]);
    return PtInRect(&hit, pt) != FALSE;
}

void CMainDlg::SetSplitterCursor() const {
    ::SetCursor(::LoadCursorW(nullptr, theApp.m_Design.Flg ? IDC_SIZEWE : IDC_SIZENS));
}

void CMainDlg::OnLButtonDown(UINT flags, CPoint pt) {
    // A drag starts only when none is running and the press lands in the hit rectangle; the base
    // handler still runs.
    if (!theApp.m_Design.Move && InSplitterRect(pt)) {
        theApp.m_Design.Move = 1;
        SetSplitterCursor();
    }
    CDialog::OnLButtonDown(flags, pt);
}

void CMainDlg::OnMouseMove(UINT flags, CPoint pt) {
    if (theApp.m_Design.Move) {
        if (flags & MK_LBUTTON) {
            // The drag point is stored before OnSplitterMove, which compares it with the cursor's
            // position at that moment.
            theApp.m_ptSplitDrag = pt;
            OnSplitterMove();
        } else {
            // The drag ends at the first move seen without the left button held.
            theApp.m_Design.Move = 0;
        }
    }
    if (InSplitterRect(pt)) SetSplitterCursor();
    CDialog::OnMouseMove(flags, pt);
}

BOOL CMainDlg::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    // During a drag, the splitter cursor replaces any other, and TRUE stops further cursor
    // handling.
    if (theApp.m_Design.Move) {
        SetSplitterCursor();
        return TRUE;
    }
    return CDialog::OnSetCursor(wnd, hitTest, message);
}

// ---------------------------------------------------------------------------------------------
// Full screen

void CMainDlg::ToggleFullScreen() {
    wchar_t text[256];
    if (m_bWindowed) {
        POINT cursor;
        ::GetCursorPos(&cursor);
        // The monitor under the cursor is chosen, or index 0 when none holds it.
        m_nFullScreenMonitor = MonitorIndexAt(theApp.m_pMonitorRects, theApp.m_nMonitors, cursor);
        // When there is no monitor table or the index is out of range, the primary screen's size
        // is used.
        RECT monitor = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (theApp.m_pMonitorRects && m_nFullScreenMonitor < theApp.m_nMonitors)
            monitor = theApp.m_pMonitorRects[m_nFullScreenMonitor];
        WINDOWPLACEMENT wp = {};
        GetWindowPlacement(&wp);
        // The normal rectangle is what SaveWindowPlacement writes while full screen. The window
        // rectangle and style are what leaving full screen restores.
        m_rcSavedNormal = wp.rcNormalPosition;
        GetWindowRect(&m_rcSavedWindow);
        m_dwSavedStyle = GetStyle();
        ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, WS_POPUP);
        RECT barClient = {};
        if (m_statusBar.IsWindow()) m_statusBar.GetClientRect(&barClient);
        // The status bar's client height lets FullScreenPlacement push the bar just below the
        // monitor's bottom edge.
        const Placement p = FullScreenPlacement(monitor, barClient.bottom, GetSystemMetrics(SM_CYMENU));
        ::SetWindowPos(m_hWnd, nullptr, p.x, p.y, p.cx, p.cy, SWP_NOZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
        ShowWindow(SW_SHOW);
        m_bWindowed = 0;
        m_bStatusPeek = 0;
        // 1 and -1 record the flag as it was, so a nonzero value means a state was saved. Clearing
        // both flags then gives the images the whole screen.
        m_nRestoreMenu = theApp.m_bShowMenu ? 1 : -1;
        m_nRestoreThumbnail = theApp.m_bShowThumbnail ? 1 : -1;
        theApp.m_bShowMenu = 0;
        theApp.m_bShowThumbnail = 0;
        // The full-screen pane names what the next toggle does, so in full screen it offers the
        // windowed mode.
        SetPaneText(kPaneFullScreen, LoadText(text, IDS_PANE_WINDOW));
    } else {
        ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, m_dwSavedStyle);
        const RECT& r = m_rcSavedWindow;
        ::SetWindowPos(m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
        ShowWindow(SW_SHOW);
        m_bWindowed = 1;
        // Flags are put back only when entering full screen recorded them.
        if (m_nRestoreMenu) theApp.m_bShowMenu = m_nRestoreMenu == 1 ? 1 : 0;
        if (m_nRestoreThumbnail) theApp.m_bShowThumbnail = m_nRestoreThumbnail == 1 ? 1 : 0;
        SetPaneText(kPaneFullScreen, LoadText(text, IDS_PANE_FULL_SCREEN));
    }
    // The panes 2 and 3 follow the flags again.
    SetPaneText(kPaneMenu, LoadText(text, theApp.m_bShowMenu ? IDS_PANE_MENU_ON : IDS_PANE_MENU_OFF));
    SetPaneText(kPaneThumbnail,
                LoadText(text, theApp.m_bShowThumbnail ? IDS_PANE_THUMBNAIL_ON : IDS_PANE_THUMBNAIL_OFF));
    // The layout follows the changed flags, then the frame and all children are redrawn.
    RecalcLayout();
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void CMainDlg::PeekTick() {
    if (m_bWindowed) return;
    // The same monitor choice as on entry, with an added check that the index is not negative.
    RECT monitor = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (theApp.m_pMonitorRects && m_nFullScreenMonitor >= 0 && m_nFullScreenMonitor < theApp.m_nMonitors)
        monitor = theApp.m_pMonitorRects[m_nFullScreenMonitor];
    POINT cursor;
    ::GetCursorPos(&cursor);
    // PeekHeightChange updates m_bStatusPeek. With the top kept in place, shrinking the window by
    // 20 lifts the bottom-anchored status bar 20 pixels into view, and growing it by 20 hides the
    // bar again.
    const int change = PeekHeightChange(monitor, cursor, m_bStatusPeek);
    if (!change) return;
    RECT wr;
    GetWindowRect(&wr);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, wr.right - wr.left, wr.bottom - wr.top + change,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------------------------
// Window placement

RECT CMainDlg::DefaultWindowRect(const RECT& cur) { return {cur.left, cur.top, cur.right + 1, cur.bottom}; }

// Each key falls back to the default rectangle, which is the current one made one pixel wider.
// Window_Max falls back to 0.
void CMainDlg::ReadWindowSection(const wchar_t* ini, const RECT& cur, RECT& rect, int& maximized) {
    const RECT def = DefaultWindowRect(cur);
    rect.left = static_cast<int>(GetPrivateProfileIntW(kWindowSection, L"Window_Left", def.left, ini));
    rect.right = static_cast<int>(GetPrivateProfileIntW(kWindowSection, L"Window_Right", def.right, ini));
    rect.top = static_cast<int>(GetPrivateProfileIntW(kWindowSection, L"Window_Top", def.top, ini));
    rect.bottom = static_cast<int>(GetPrivateProfileIntW(kWindowSection, L"Window_Bottom", def.bottom, ini));
    maximized = static_cast<int>(GetPrivateProfileIntW(kWindowSection, L"Window_Max", 0, ini));
}

bool CMainDlg::UsableWindowRect(const RECT& rect) {
    // An empty or inverted rectangle is rejected outright.
    if (rect.right <= rect.left || rect.bottom <= rect.top) return false;
    const int caption = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    const RECT titleBar = {rect.left, rect.top, rect.right, rect.top + caption};
    // MONITOR_DEFAULTTONULL gives null when the title-bar strip touches no monitor, rather than
    // falling back to the nearest one.
    HMONITOR monitor = ::MonitorFromRect(&titleBar, MONITOR_DEFAULTTONULL);
    if (!monitor) return false;
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    if (!::GetMonitorInfoW(monitor, &info)) return false;
    const RECT& work = info.rcWork;
    if (rect.right - rect.left > work.right - work.left || rect.bottom - rect.top > work.bottom - work.top) return false;
    // The whole height of the title bar and a grip's width of it inside the work area.
    RECT onWork;
    if (!::IntersectRect(&onWork, &titleBar, &work)) return false;
    // For example, with caption 30 the grip is min(width, 60). A title bar with only 40 pixels
    // inside the work area passes only for a window at most 40 wide.
    const int grip = std::min<int>(rect.right - rect.left, 2 * caption);
    return onWork.bottom - onWork.top == caption && onWork.right - onWork.left >= grip;
}

bool CMainDlg::WriteWindowSection(const wchar_t* ini, const RECT& rect, int maximized) {
    const struct {
        const wchar_t* key;
        int value;
    } values[] = {
        {L"Window_Max", maximized}, {L"Window_Left", rect.left},  {L"Window_Right", rect.right},
        {L"Window_Top", rect.top},  {L"Window_Bottom", rect.bottom},
    };
    // The settings file the start could not read is the user's: nothing of this run goes into it
    // (and nothing failed).
    if (theApp.m_bIniNotRead && _wcsicmp(ini, theApp.m_szIniPath) == 0) return true;
    // One write of the file rather than five, and only whole: should it fail, the file keeps the
    // placement it had (written again one by one, a full disk would cut the file short).
    ProfileBatch batch(ini);
    // Sixteen characters hold any int written with %d.
    wchar_t text[16];
    for (const auto& v : values) WriteProfileText(kWindowSection, v.key, FormatText(text, L"%d", v.value), ini);
    // Commit's result is what the caller sees; a skipped write also returns true.
    return batch.Commit();
}

void CMainDlg::OnShowWindow(BOOL show, UINT status) {
    CDialog::OnShowWindow(show, status);
    // Later show and hide notifications leave the window where the user put it.
    if (s_bPlacementRead) return;
    s_bPlacementRead = 1;
    RECT cur, rect;
    GetWindowRect(&cur);
    int maximized = 0;
    ReadWindowSection(theApp.m_szIniPath, cur, rect, maximized);
    // A rectangle saved on a monitor that is gone (or never was), larger than the screen or with
    // its title bar out of sight would put the window out of reach, and it would be saved there
    // again: the default place is taken instead.
    if (!UsableWindowRect(rect)) rect = DefaultWindowRect(cur);
    ::SetWindowPos(m_hWnd, HWND_TOP, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0);
    // The rectangle is applied first as the restored size, then the window is maximized over it.
    if (maximized) ShowWindow(SW_MAXIMIZE);
}

void CMainDlg::SaveWindowPlacement() {
    // No settings file named (a main dialog made before the settings were read): nothing to
    // save, and nothing to tell the user.
    if (!theApp.m_szIniPath[0]) return;
    RECT rect;
    int maximized;
    // The normal position is saved, so a maximized window keeps its restored size for the next
    // run.
    if (m_bWindowed) {
        WINDOWPLACEMENT wp = {};
        GetWindowPlacement(&wp);
        rect = wp.rcNormalPosition;
        maximized = (wp.showCmd & 3) == SW_SHOWMAXIMIZED ? 1 : 0;
    } else {
        // In full screen, the normal rectangle and style saved on entry describe the window, and
        // the cleared menu and thumbnail flags are put back as they were.
        rect = m_rcSavedNormal;
        maximized = (m_dwSavedStyle & WS_MAXIMIZE) ? 1 : 0;
        if (m_nRestoreMenu) theApp.m_bShowMenu = m_nRestoreMenu == 1 ? 1 : 0;
        if (m_nRestoreThumbnail) theApp.m_bShowThumbnail = m_nRestoreThumbnail == 1 ? 1 : 0;
    }
    // A failed write is reported with the settings file's path; the file keeps the placement it
    // had.
    if (!WriteWindowSection(theApp.m_szIniPath, rect, maximized)) theApp.ReportSettingsNotSaved({theApp.m_szIniPath});
}
