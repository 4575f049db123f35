/*
 * Builds and runs the program's main window. OnInitDialog makes and subclasses the status bar,
 * then creates the image windows, control panel and thumbnail pane (its own, unless SetParts
 * supplied them). It then subclasses the child windows present for keys, starts the cameras on a
 * worker thread behind a modal loading box, and finally starts the timers. Other code reaches the
 * dialog through g_pMainDlg. On destroy it stops its timers, saves the placement, closes the
 * modeless setting dialogs through the static function pointers, and restores the window
 * procedures it replaced.
 */
#include "app/MainDlg.h"

#include "app/AppMessages.h"
#include "app/AboutDlg.h"
#include "app/ControlDlg.h"
#include "app/ImageWindowPart.h"
#include "app/LoadingDlg.h"
#include "app/MainDlgPaintCounts.h"
#include "app/MainDlgStandIns.h"
#include "app/ThumbnailPanePart.h"
#include "app/MeasureApp.h"
#include "PhaseMarks.h"
#include "ThreadRoles.h"
#include "res/resource.h"

using namespace dv::app;

// Set by the constructor and again in OnInitDialog; the destructor clears it only while it still
// points at this dialog.
CMainDlg* g_pMainDlg = nullptr;

// These stay null unless assigned elsewhere; CloseModelessDialogs calls each one only when it is
// set.
void (*CMainDlg::s_pfnCloseMeasureSet)(CMeasureApp&) = nullptr;
void (*CMainDlg::s_pfnCloseCalibSet)(CMeasureApp&) = nullptr;
void (*CMainDlg::s_pfnCloseTargetSet)(CMeasureApp&) = nullptr;
void (*CMainDlg::s_pfnCloseCounterSet)(CMeasureApp&) = nullptr;
void (*CMainDlg::s_pfnCalibImageSize)(CMeasureApp&, int, int) = nullptr;

namespace {

// Widths of panes 1..11 at 96 dpi (pane 0 stretches).
constexpr size_t kPaneTextCap = 256;
// Scaled by the screen dpi in CreateStatusBar; e.g. 100 at 144 dpi becomes 150.
constexpr int kPaneWidths[kStatusPaneCount] = {0, 100, 70, 70, 30, 50, 50, 50, 35, 35, 35, 60};

// Texts a pane shows in turn: it is made wide enough for each from the start, so that it keeps
// its width when they change. Other texts widen their pane when they are set.
struct PaneTextIds {
    int pane;
    UINT ids[2];
};
constexpr PaneTextIds kPaneTextIds[] = {
    {kPaneMenu, {IDS_PANE_MENU_ON, IDS_PANE_MENU_OFF}},
    {kPaneThumbnail, {IDS_PANE_THUMBNAIL_ON, IDS_PANE_THUMBNAIL_OFF}},
    {kPaneFullScreen, {IDS_PANE_FULL_SCREEN, IDS_PANE_WINDOW}},
};
struct PaneSample {
    int pane;
    const wchar_t* text;
};
// The widest texts expected in these panes, measured before any of them is shown.
constexpr PaneSample kPaneSamples[] = {
    {kPaneCamera, L"Cam2"},
    {kPaneDisplayRate, L"100.0 fps"},
    {kPaneCameraRate, L"100.0 fps"},
    {kPaneZoom, L"1600%"},
};

}  // namespace

// A function-local static, made on first call and shared by every caller.
dv::app::PaintCounts& dv::app::ProgramPaintCounts() {
    static PaintCounts counts;
    return counts;
}

CMainDlg::CMainDlg(CWnd* parent) : CDialog(IDD_MAIN, parent) {
    m_hIcon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_MAINFRAME));
    g_pMainDlg = this;
    m_bWindowed = 1;
}

CMainDlg::~CMainDlg() {
    if (g_pMainDlg == this) g_pMainDlg = nullptr;
}

void CMainDlg::SetParts(IImageWindow* image0, IImageWindow* image1, IControlPanel* panel, IThumbnailPane* thumbnail) {
    m_pImage[0] = image0;
    m_pImage[1] = image1;
    m_pPanel = panel;
    m_pThumbnail = thumbnail;
    m_bPartsGiven = true;
}

// Any camera index other than 1 selects window 0.
IImageWindow* CMainDlg::CurrentImageWindow() const { return m_pImage[theApp.m_nCurCamera == 1 ? 1 : 0]; }

void CMainDlg::CreateParts() {
    // Without SetParts the dialog owns its parts through the unique pointers, which free them
    // together with the dialog.
    if (!m_bPartsGiven) {
        for (int i = 0; i < 2; ++i) {
            m_ownImage[i] = std::make_unique<CImageWindowPart>();
            m_pImage[i] = m_ownImage[i].get();
        }
        m_ownPanel = std::make_unique<CControlDlg>();
        m_ownThumbnail = std::make_unique<CThumbnailPanePart>();
        m_pPanel = m_ownPanel.get();
        m_pThumbnail = m_ownThumbnail.get();
    }
    // Window 1 is created only in two-camera mode; m_bCreated records whether each creation
    // succeeded.
    const int windows = theApp.m_bTwoCameras ? 2 : 1;
    for (int i = 0; i < windows; ++i)
        if (m_pImage[i]) m_bCreated[i] = m_pImage[i]->CreateChild(this, i);
    if (m_pPanel) m_pPanel->CreateChild(this);
    if (m_pThumbnail) m_pThumbnail->CreateChild(this);
}

BOOL CMainDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    dv::NameCurrentThread(L"user interface");  // the thread of every window of the program

    wchar_t about[kPaneTextCap] = {};
    LoadText(about, IDS_ABOUTBOX);
    // The About entry is added only when its string loaded.
    if (CMenu* sys = GetSystemMenu(FALSE); sys && about[0]) {
        sys->AppendMenu(MF_SEPARATOR);
        sys->AppendMenu(MF_STRING, kAboutCommand, about);
    }
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    CreateStatusBar();
    // The replaced procedure is kept so that StatusBarProc can pass messages on and UnhookAll can
    // put it back.
    m_pfnStatusProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(m_statusBar.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CMainDlg::StatusBarProc)));
    m_hStatusWnd = m_statusBar.m_hWnd;
    InitPaneTexts();

    // Parts are made before the layout, which places them.
    CreateParts();
    RecalcLayout();

    theApp.m_singleInstance.MarkWindow(m_hWnd);
    SetWindowText(theApp.m_szTitle);

    g_pMainDlg = this;
    // Runs after the parts exist, so their windows are among those that get the key hook.
    HookChildren();
    MakeFirstPrimaryView();
    dv::PhaseMark("main window made");
    // Returns only once the capture start of both cameras has ended; the loading box is modal
    // meanwhile.
    StartCaptureThread();
    EnableAutoReconnect();
    dv::PhaseMark("capture started");

    // The main dialog's own timers start last, after the capture start.
    StartTimers();
    return TRUE;
}

// The main dialog's timers, and the panel's and the image windows' 100 ms timers started anew
// beside them (same periods). Timers of one thread that fall due together are fetched in one wake
// of it; started apart, each tick woke the thread, and each wake costs round trips to the Wine
// server, which was most of what an idle program cost.
void CMainDlg::StartTimers() {
    SetTimer(kMainTimerPeek, 100);
    if (m_pPanel) m_pPanel->RestartTickTimer();
    for (dv::app::IImageWindow* image : m_pImage)
        if (image) image->RestartTickTimer();
    SetTimer(kMainTimerSecond, 1000);
}

void CMainDlg::CreateStatusBar() {
    m_statusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR);
    RECT client, bar;
    GetClientRect(&client);
    m_statusBar.GetWindowRect(&bar);
    const int h = bar.bottom - bar.top;
    // The bar is moved to the bottom of the client area, keeping its own height.
    m_statusBar.MoveWindow(0, client.bottom - h, client.right, h);
    UINT ids[kStatusPaneCount] = {};
    // The zero ids leave every pane's text to SetPaneText.
    m_statusBar.SetIndicators(ids, kStatusPaneCount);
    m_statusBar.SetPaneInfo(0, 0, SBPS_STRETCH, 0);
    for (int i = 1; i < kStatusPaneCount; ++i)
        m_statusBar.SetPaneInfo(i, i, SBPS_NORMAL, theApp.m_dpi.ScaleX(kPaneWidths[i]));
    wchar_t text[kPaneTextCap];
    for (const auto& p : kPaneTextIds)
        for (UINT id : p.ids) FitPaneToText(p.pane, LoadText(text, id));
    for (const auto& p : kPaneSamples) FitPaneToText(p.pane, p.text);
}

void CMainDlg::FitPaneToText(int pane, const wchar_t* text) {
    // Pane 0 and out-of-range panes are ignored.
    if (pane <= 0 || pane >= kStatusPaneCount) return;  // pane 0 stretches
    UINT id = 0, style = 0;
    int width = 0;
    m_statusBar.GetPaneInfo(pane, id, style, width);
    const int needed = m_statusBar.PaneWidthFor(text);
    // Panes only grow: a shorter text keeps the wider pane.
    if (needed > width) m_statusBar.SetPaneInfo(pane, id, style, needed);
}

void CMainDlg::InitPaneTexts() {
    // Positions the scale chain at the selected entry; with no current entry the calibration pane
    // shows an empty text.
    theApp.m_scaleChain.SetPos(theApp.m_Scale.Select);
    const SCALEPARAM* entry = theApp.m_scaleChain.m_pCur;
    SetPaneText(kPaneCalibration, entry ? entry->Name : L"");
    wchar_t text[kPaneTextCap];
    SetPaneText(kPaneMenu, LoadText(text, theApp.m_bShowMenu ? IDS_PANE_MENU_ON : IDS_PANE_MENU_OFF));
    SetPaneText(kPaneThumbnail,
                LoadText(text, theApp.m_bShowThumbnail ? IDS_PANE_THUMBNAIL_ON : IDS_PANE_THUMBNAIL_OFF));
    SetZoomPaneText();
    // Camera index 0 shows as "Cam1".
    FormatText(text, L"Cam%d", theApp.m_nCurCamera + 1);
    SetPaneText(kPaneCamera, text);
    SetPaneText(kPaneFullScreen, LoadText(text, IDS_PANE_FULL_SCREEN));
}

void CMainDlg::SetPaneText(int pane, const wchar_t* text) {
    if (pane < 0 || pane >= kStatusPaneCount || !m_statusBar.IsWindow()) return;
    // The rates come every second whether they moved or not: the same text again is neither
    // measured nor drawn.
    if (m_statusBar.GetPaneText(pane) == (text ? text : L"")) return;
    FitPaneToText(pane, text);
    m_statusBar.SetPaneText(pane, text ? text : L"", TRUE);
}

CString CMainDlg::PaneText(int pane) const {
    if (pane < 0 || pane >= kStatusPaneCount || !m_statusBar.IsWindow()) return CString();
    return m_statusBar.GetPaneText(pane);
}

void CMainDlg::SetZoomPaneText() {
    const int zoom = theApp.m_nZoom[theApp.m_nCurCamera == 1 ? 1 : 0];
    wchar_t text[32];
    // A zoom of 0 shows "Fit"; 150 shows "150%".
    if (zoom == 0)
        FormatText(text, L"Fit");
    else
        FormatText(text, L"%d%%", zoom);
    SetPaneText(kPaneZoom, text);
}

void CMainDlg::HookChildren() {
    m_nChildWnd = 0;
    EnumChildWindows(
        m_hWnd,
        [](HWND child, LPARAM lp) WINAPI -> BOOL {
            auto* self = reinterpret_cast<CMainDlg*>(lp);
            // At kMaxHookedChildren the enumeration stops, and any later window keeps its own
            // procedure.
            if (self->m_nChildWnd >= kMaxHookedChildren) return FALSE;
            const int i = self->m_nChildWnd++;
            self->m_hChildWnd[i] = child;
            // The replaced procedure is stored at the same index, for ChildKeyProc and UnhookAll
            // to find.
            self->m_pfnChildProc[i] = reinterpret_cast<WNDPROC>(
                ::SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CMainDlg::ChildKeyProc)));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(this));
}

// The hooks are taken off again before the windows go, so that no procedure of ours outlives
// the dialog (the layer's own subclassing expects to find its procedure back in place).
void CMainDlg::UnhookAll() {
    // Restored in reverse order, and only where our procedure is still installed, since writing
    // over a later subclass would remove that subclass.
    for (int i = m_nChildWnd - 1; i >= 0; --i) {
        if (::IsWindow(m_hChildWnd[i]) &&
            ::GetWindowLongPtrW(m_hChildWnd[i], GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&CMainDlg::ChildKeyProc))
            ::SetWindowLongPtrW(m_hChildWnd[i], GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnChildProc[i]));
    }
    m_nChildWnd = 0;
    if (m_hStatusWnd && ::IsWindow(m_hStatusWnd) &&
        ::GetWindowLongPtrW(m_hStatusWnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&CMainDlg::StatusBarProc))
        ::SetWindowLongPtrW(m_hStatusWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnStatusProc));
    m_hStatusWnd = nullptr;
}

void CMainDlg::MakeFirstPrimaryView() {
    // Applies only to window 0 once it is created, and only when it is not already the primary
    // view.
    if (!m_pImage[0] || !m_bCreated[0]) return;
    if (theApp.m_pPrimaryView == m_pImage[0]->ViewIdentity()) return;
    m_pImage[0]->SetPrimaryView();
}

void CMainDlg::EnableAutoReconnect() {
    int cameras[2];
    const int n = LinkedCameras(kTwoCamCamera, cameras);
    // Each camera index that LinkedCameras returns for kTwoCamCamera gets reconnection switched
    // on.
    for (int i = 0; i < n; ++i)
        if (m_pImage[cameras[i]]) m_pImage[cameras[i]]->SetAutoReconnect(1);
}

// ---------------------------------------------------------------------------------------------
// Capture start

UINT CMainDlg::CameraStartThreadProc(LPVOID param) {
    auto* self = static_cast<CMainDlg*>(param);
    if (!self) return 1;
    dv::PhaseMark("capture worker running");
    // Camera 0 starts first, then camera 1 in two-camera mode, one after the other on this thread.
    if (self->m_pImage[0]) self->m_pImage[0]->StartCapture();
    if (theApp.m_bTwoCameras && self->m_pImage[1]) self->m_pImage[1]->StartCapture();
    // In the inline path the event is null, so neither Finish nor SetEvent runs there.
    if (self->m_hStartDoneEvent) {
        // The done flag is the last write to the loading dialog: the user-interface thread deletes
        // it once the dialog has ended and the event is set.
        if (self->m_pLoadingDlg) self->m_pLoadingDlg->Finish();
        SetEvent(self->m_hStartDoneEvent);
    }
    return 1;
}

void CMainDlg::StartCaptureThread() {
    // Manual-reset and unsignalled; if creation fails, the start runs inline.
    m_hStartDoneEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_pLoadingDlg = new CLoadingDlg(nullptr);
    // Over the pictures, not the screen's centre: the panel's labels stay free for the next click.
    RECT area{};
    // The union, in screen coordinates, of the visible image windows; with none visible the area
    // stays empty and MoveIntoArea leaves the box where it was created.
    for (IImageWindow* window : m_pImage) {
        RECT r{};
        if (window && window->Hwnd() && ::IsWindowVisible(window->Hwnd()) && ::GetWindowRect(window->Hwnd(), &r))
            ::UnionRect(&area, &area, &r);
    }
    m_pLoadingDlg->PlaceOver(area);
    // Without an event or a thread the work runs here, so the start neither hangs nor is skipped.
    CWinThread* worker = m_hStartDoneEvent ? AfxBeginThread(&CMainDlg::CameraStartThreadProc, this) : nullptr;
    if (worker) {
        m_pLoadingDlg->DoModal();
        // DoModal returns once Finish's message has closed the box; waiting for the event then
        // ensures the worker's last touch of the dialog is over before the dialog is deleted.
        WaitForSingleObject(m_hStartDoneEvent, INFINITE);
    } else {
        // The event is hidden while the procedure runs here, so the procedure neither calls Finish
        // on a box that was never shown nor sets the event.
        HANDLE event = m_hStartDoneEvent;
        m_hStartDoneEvent = nullptr;
        CameraStartThreadProc(this);
        m_hStartDoneEvent = event;
    }
    if (m_hStartDoneEvent) CloseHandle(m_hStartDoneEvent);
    m_hStartDoneEvent = nullptr;
    delete m_pLoadingDlg;
    m_pLoadingDlg = nullptr;
}

void CMainDlg::RelaunchCameras() {
    int cameras[2];
    const int n = LinkedCameras(kTwoCamCamera, cameras);
    for (int i = 0; i < n; ++i) {
        IImageWindow* window = m_pImage[cameras[i]];
        if (!window) continue;
        // Each linked camera's window restarts capture and recomputes its layout; the panel is
        // repainted afterwards.
        window->StartCapture();
        window->UpdateViewLayout();
    }
    RepaintPanel(TRUE);
}

// ---------------------------------------------------------------------------------------------
// Timers, painting, system menu

void CMainDlg::OnTimer(UINT_PTR id) {
    // Only the peek timer is counted, but PeekTick runs on every timer of this dialog.
    if (id == kMainTimerPeek) ProgramPaintCounts().mainTicks.fetch_add(1);
    PeekTick();
    CDialog::OnTimer(id);
}

void CMainDlg::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    RecalcLayout();
}

void CMainDlg::OnPaint() {
    ProgramPaintCounts().otherPaints.fetch_add(1);
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
    RECT rc;
    GetClientRect(&rc);
    // Adding 1 before halving rounds the centred position up.
    const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    ::DrawIcon(dc.m_hDC, (rc.right - cx + 1) / 2, (rc.bottom - cy + 1) / 2, m_hIcon);
}

HCURSOR CMainDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CMainDlg::OnSysCommand(UINT id, LPARAM lp) {
    // Windows reserves the low four bits of a system command, so they are masked off before
    // comparing.
    if ((id & 0xFFF0) == kAboutCommand) {
        CAboutDlg about(this);
        about.DoModal();
        return;
    }
    CDialog::OnSysCommand(id, lp);
}

void CMainDlg::RepaintPanel(BOOL erase) {
    // Skipped when the part or its window is gone.
    if (m_pPanel && ::IsWindow(m_pPanel->Hwnd())) ::InvalidateRect(m_pPanel->Hwnd(), nullptr, erase);
}

void CMainDlg::RepaintThumbnail(BOOL erase) {
    if (m_pThumbnail && ::IsWindow(m_pThumbnail->Hwnd())) ::InvalidateRect(m_pThumbnail->Hwnd(), nullptr, erase);
}

void CMainDlg::OnClose() {
    dv::PhaseMark("WM_CLOSE");
    CDialog::OnClose();
}

void CMainDlg::OnDestroy() {
    CDialog::OnDestroy();
    // The timers stop before the placement is saved and the dialogs and hooks are taken down.
    KillTimer(kMainTimerPeek);
    KillTimer(kMainTimerSecond);
    // PLACEMENT: written before the modeless dialogs close.
    SaveWindowPlacement();
    CloseModelessDialogs();
    UnhookAll();
    dv::PhaseMark("main dialog destroyed");
}

void CMainDlg::CloseModelessDialogs() {
    // Each setting dialog is closed only when it is open and its close function is set, in the
    // order target, measure, counter, calibration.
    if (theApp.m_pTargetSetDlg && s_pfnCloseTargetSet) s_pfnCloseTargetSet(theApp);
    if (theApp.m_pMeasureSetDlg && s_pfnCloseMeasureSet) s_pfnCloseMeasureSet(theApp);
    if (theApp.m_pCounterSetDlg && s_pfnCloseCounterSet) s_pfnCloseCounterSet(theApp);
    if (theApp.m_pCalibSetDlg && s_pfnCloseCalibSet) s_pfnCloseCalibSet(theApp);
}
