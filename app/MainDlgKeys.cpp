// The two window-procedure hooks of the main dialog: the status bar (help texts, pane clicks,
// zoom steps) and every child window (function keys F5, F12 and Delete).
#include "app/MainDlg.h"

#include "app/AppMessages.h"
#include "app/MainDlgPaintCounts.h"
#include "app/MeasureApp.h"
#include "res/resource.h"

using namespace dv::app;

namespace {

// Help text of each pane, shown in pane 0 while the cursor is over the pane (0: none).
constexpr UINT kPaneHelpIds[kStatusPaneCount] = {
    IDS_HELP_DESCRIPTION, 0, IDS_HELP_MENU, IDS_HELP_THUMBNAIL, IDS_HELP_CAMERA, IDS_HELP_AUTO_IRIS,
    IDS_HELP_DISPLAY_RATE, IDS_HELP_CAMERA_RATE, IDS_HELP_CURSOR_X, IDS_HELP_CURSOR_Y, IDS_HELP_ZOOM,
    IDS_HELP_FULL_SCREEN,
};

// The casts to short keep the sign of coordinates left of or above the window, so a low word of
// 0xFFFB gives -5.
POINT PointOf(LPARAM lp) { return POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))}; }

// True for the pane itself or any descendant of it; a null or destroyed pane holds nothing.
bool Holds(HWND pane, HWND target) {
    return pane && ::IsWindow(pane) && (pane == target || ::IsChild(pane, target));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Status bar

LRESULT CALLBACK CMainDlg::StatusBarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Returns -1 when there is no main dialog. It returns 0 without forwarding for any window
    // other than the hooked status bar, or when no previous procedure is saved.
    CMainDlg* self = g_pMainDlg;
    if (!self) return -1;
    if (hwnd != self->m_hStatusWnd || !self->m_pfnStatusProc) return 0;
    // The previous procedure is copied before the handlers run, so the message goes on to the
    // procedure that was hooked when it arrived.
    const WNDPROC previous = self->m_pfnStatusProc;
    switch (msg) {
    case WM_SYSCOMMAND:
        // While not windowed (full screen), system commands from the status bar are swallowed.
        if (!self->m_bWindowed) return 1;
        break;
    case WM_MOUSEMOVE:
        self->OnStatusMouseMove(PointOf(lp));
        break;
    case WM_MOUSELEAVE:
        self->OnStatusMouseLeave();
        break;
    case WM_LBUTTONDOWN:
        self->OnStatusClick(PointOf(lp), false);
        break;
    case WM_RBUTTONDOWN:
        self->OnStatusClick(PointOf(lp), true);
        break;
    default:
        break;
    }
    // Mouse messages handled above still reach the bar's own procedure.
    return ::CallWindowProcW(previous, hwnd, msg, wp, lp);
}

int CMainDlg::PaneAt(POINT pt) const {
    // Returns the first pane whose rectangle holds the point, so a point between or beyond the
    // panes gives -1.
    for (int i = 0; i < m_statusBar.GetCount(); ++i) {
        RECT rc;
        m_statusBar.GetItemRect(i, &rc);
        if (PtInRect(&rc, pt)) return i;
    }
    return -1;
}

void CMainDlg::OnStatusMouseMove(POINT pt) {
    // The table is loaded on every move. A pane with help id 0 keeps an empty string, and pane 0
    // then falls back to the standing text.
    wchar_t help[kStatusPaneCount][kHelpTextLength] = {};
    for (int i = 0; i < kStatusPaneCount; ++i)
        if (kPaneHelpIds[i]) LoadText(help[i], kPaneHelpIds[i]);
    const int pane = PaneAt(pt);
    // This is kept so that leaving the bar ends only the help the bar itself showed.
    m_szStatusPaneHelp = pane >= 0 ? help[pane] : L"";
    ShowHoverHelp(m_szStatusPaneHelp);
    // Leave tracking is asked for on each move so that WM_MOUSELEAVE reaches OnStatusMouseLeave.
    m_statusBar.TrackMouseLeave();
}

void CMainDlg::OnStatusMouseLeave() { EndHoverHelp(m_szStatusPaneHelp); }

void CMainDlg::ShowHoverHelp(const wchar_t* help) {
    m_szHoverHelp = help ? help : L"";
    SetPaneText(kPaneDescription, (m_szHoverHelp.IsEmpty() ? m_szStandingDescription : m_szHoverHelp).GetString());
}

void CMainDlg::EndHoverHelp(const wchar_t* help) {
    // If another window's help replaced this one, for example an image window's help after the
    // bar's, the newer help stays.
    if (!help || !help[0] || m_szHoverHelp != help) return;
    ShowHoverHelp(nullptr);
}

void CMainDlg::SetStandingDescription(const wchar_t* text) {
    m_szStandingDescription = text ? text : L"";
    // While hover help shows, the new standing text is only stored; it appears once the help ends.
    if (m_szHoverHelp.IsEmpty()) SetPaneText(kPaneDescription, m_szStandingDescription);
}

void CMainDlg::OnStatusClick(POINT pt, bool right) {
    const int pane = PaneAt(pt);
    wchar_t text[256];
    // A right click acts only on the zoom pane, stepping it down; left clicks toggle the menu or
    // thumbnail, step the zoom up, or switch full screen.
    if (right) {
        if (pane == kPaneZoom) StepZoom(false);
        return;
    }
    switch (pane) {
    case kPaneMenu:
        theApp.m_bShowMenu = !theApp.m_bShowMenu;
        RecalcLayout();
        SetPaneText(kPaneMenu, LoadText(text, theApp.m_bShowMenu ? IDS_PANE_MENU_ON : IDS_PANE_MENU_OFF));
        m_nRestoreMenu = 0;
        break;
    case kPaneThumbnail:
        theApp.m_bShowThumbnail = !theApp.m_bShowThumbnail;
        RecalcLayout();
        SetPaneText(kPaneThumbnail,
                    LoadText(text, theApp.m_bShowThumbnail ? IDS_PANE_THUMBNAIL_ON : IDS_PANE_THUMBNAIL_OFF));
        m_nRestoreThumbnail = 0;
        break;
    case kPaneZoom:
        StepZoom(true);
        break;
    case kPaneFullScreen:
        ToggleFullScreen();
        break;
    default:
        break;
    }
}

void CMainDlg::StepZoom(bool up) {
    // Any camera index other than 1 counts as camera 0.
    const int cur = theApp.m_nCurCamera == 1 ? 1 : 0;
    const int zoom = up ? ZoomStepUp(theApp.m_nZoom[cur]) : ZoomStepDown(theApp.m_nZoom[cur]);
    theApp.m_nZoom[cur] = zoom;
    if (m_pImage[cur]) m_pImage[cur]->UpdateViewLayout();
    // With two cameras and the Scale link on, the other camera takes the same zoom value rather
    // than its own step.
    if (theApp.m_bTwoCameras && theApp.m_TwoCamMode[kTwoCamScale]) {
        const int other = 1 - cur;
        theApp.m_nZoom[other] = zoom;
        if (m_pImage[other]) m_pImage[other]->UpdateViewLayout();
    }
    SetZoomPaneText();
    // The m_hWnd check lets this run before the dialog has a window.
    if (m_hWnd) Invalidate(FALSE);
}

// ---------------------------------------------------------------------------------------------
// Child windows

LRESULT CALLBACK CMainDlg::ChildKeyProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    CMainDlg* self = g_pMainDlg;
    if (!self) return -1;
    // WM_GETDLGCODE is answered here and never reaches the child's procedure, so the child gets
    // every key rather than the dialog's navigation.
    if (msg == WM_GETDLGCODE) return DLGC_WANTARROWS | DLGC_WANTALLKEYS;
    int index = -1;
    // A window not in the table keeps a null previous procedure: its keys and paints are still
    // handled, but the message returns 0.
    for (int i = 0; i < self->m_nChildWnd; ++i)
        if (self->m_hChildWnd[i] == hwnd) index = i;
    const WNDPROC previous = index >= 0 ? self->m_pfnChildProc[index] : nullptr;
    if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) self->HandleKey(hwnd, static_cast<UINT>(wp), lp);
    if (msg == WM_PAINT) self->CountPaint(hwnd);
    if (!previous) return 0;
    return ::CallWindowProcW(previous, hwnd, msg, wp, lp);
}

void CMainDlg::CountPaint(HWND child) const {
    PaintCounts& counts = ProgramPaintCounts();
    // Groups are tried in order (status bar, panel, created image windows), and a paint matching
    // none counts as other.
    if (Holds(m_hStatusWnd, child)) {
        counts.statusPaints.fetch_add(1);
        return;
    }
    if (m_pPanel && Holds(m_pPanel->Hwnd(), child)) {
        counts.panelPaints.fetch_add(1);
        return;
    }
    for (int i = 0; i < 2; ++i)
        if (m_pImage[i] && m_bCreated[i] && Holds(m_pImage[i]->Hwnd(), child)) {
            counts.imagePaints.fetch_add(1);
            return;
        }
    counts.otherPaints.fetch_add(1);
}

void CMainDlg::HandleKey(HWND target, UINT vk, LPARAM lp) {
    // Bit 30 marks an autorepeat. F5 and F12 ignore repeats, while a held Delete keeps deleting.
    const bool repeat = (lp & (1L << 30)) != 0;
    switch (vk) {
    case VK_DELETE:
        // Only the pane that has the keyboard deletes: an item in an image window, or the marked
        // files in the thumbnail pane (after the pane's own confirmation).
        if (m_pThumbnail && Holds(m_pThumbnail->Hwnd(), target)) {
            m_pThumbnail->OnDelete();
            return;
        }
        // The thumbnail pane is tried before the image windows; a target in neither leaves Delete
        // doing nothing.
        for (int i = 0; i < 2; ++i) {
            if (m_pImage[i] && m_bCreated[i] && Holds(m_pImage[i]->Hwnd(), target)) {
                m_pImage[i]->DeleteItemAtCursor();
                return;
            }
        }
        return;
    case VK_F5: {
        if (repeat || !m_pPanel) return;
        // Display mode 0 calls LiveItem and 1 calls StillItem; any other mode does nothing.
        const int mode = theApp.m_Camera[theApp.m_nCurCamera == 1 ? 1 : 0].m_DisplayMode;
        if (mode == 0)
            m_pPanel->LiveItem();
        else if (mode == 1)
            m_pPanel->StillItem();
        return;
    }
    case VK_F12:
        if (!repeat && m_pPanel) m_pPanel->SaveItem();
        return;
    default:
        return;
    }
}
