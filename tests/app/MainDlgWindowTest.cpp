// The main dialog as a real window with recording fakes in place of its image windows, panel and
// thumbnail pane: its layout, the status bar panes, the keys, full screen, and section "Window"
// of the settings file written on close and restored on the next start.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "app/AppMessages.h"
#include "app/ControlDlg.h"
#include "app/MainDlg.h"
#include "app/MainDlgStandIns.h"
#include "app/MeasureApp.h"
#include "MainDlgFakes.h"
#include "res/ids_app.h"
#include "res/ids_main.h"
#include "measure/MeasureBase.h"
#include "res/ids_panel.h"
#include "res/ids_start.h"
#include "res/ids_view.h"
#include "support/TextFit.h"
#include "support/WaitUntil.h"
#include "support/WindowHarness.h"
#include "view/CursorHelp.h"

using namespace main_dlg_test;
using namespace dv::app;

namespace {

// The rectangle in screen coordinates, or all zeros if the call fails.
RECT RectOf(HWND hwnd) {
    RECT r = {};
    ::GetWindowRect(hwnd, &r);
    return r;
}

// The window's rectangle in its parent's client coordinates.
Placement PlacementOf(HWND hwnd) {
    // MapWindowPoints treats the RECT as two POINTs, so both corners move from screen coordinates
    // into the parent's client area. The result is turned into x, y, width and height so it can be
    // compared with the layout's Placement.
    RECT r = RectOf(hwnd);
    ::MapWindowPoints(nullptr, ::GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// Loads from the test executable's own module and not from the current MFC resource handle. Texts
// longer than 255 characters are cut, and an unknown id gives an empty string.
std::wstring Text(UINT id) {
    wchar_t buf[256] = {};
    ::LoadStringW(::GetModuleHandleW(nullptr), id, buf, 256);
    return buf;
}

// Returns -12345 when the key is missing; the tests use this to tell that no section Window was
// written.
int IniInt(const std::wstring& ini, const wchar_t* key) {
    return static_cast<int>(GetPrivateProfileIntW(L"Window", key, -12345, ini.c_str()));
}

// The work area of the primary monitor, which leaves out the taskbar.
RECT PrimaryWorkArea() {
    RECT work = {};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// Writes a whole section Window, with Window_Max always 0 and every value written as a decimal
// string.
void WriteWindowKeys(const std::wstring& ini, int left, int top, int right, int bottom) {
    const struct { const wchar_t* key; int value; } keys[] = {
        {L"Window_Left", left}, {L"Window_Top", top}, {L"Window_Right", right}, {L"Window_Bottom", bottom},
        {L"Window_Max", 0}};
    for (const auto& k : keys)
        WritePrivateProfileStringW(L"Window", k.key, std::to_wstring(k.value).c_str(), ini.c_str());
}

// Creates the main dialog as a real window on the test thread, with recording fakes as its parts
// and a settings file of its own in a scratch folder.
class MainDlgWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The whole design block is copied, because tests set SplitPos, Flg and Move on it.
        saved_ = theApp.m_Design;
        // The order here must match the indices 0 to 5 that TearDown reads back.
        const int values[] = {theApp.m_bShowMenu, theApp.m_bShowThumbnail, theApp.m_bTwoCameras,
                              theApp.m_nCurCamera, theApp.m_nZoom[0], theApp.m_nZoom[1]};
        std::copy(std::begin(values), std::end(values), savedShow_);
        // Strings and dialog templates come from the test executable unless a test switches the
        // MFC resource handle.
        theApp.m_hResExe = ::GetModuleHandleW(nullptr);
        theApp.m_nLanguage = 0;
        theApp.m_bShowMenu = 1;
        theApp.m_bShowThumbnail = 1;
        theApp.m_bTwoCameras = 0;
        theApp.m_nCurCamera = 0;
        theApp.m_nZoom[0] = theApp.m_nZoom[1] = 0;
        // Every test starts from the default design values.
        theApp.m_Design = DesignSettings{};
        // Each test writes section Window to a file in its own scratch folder.
        dir_ = testing_support::MakeScratchDir(L"main_dlg_window");
        ini_ = dir_ + L"\\Dravion.ini";
        wcscpy_s(theApp.m_szIniPath, ini_.c_str());
        // Zero makes the next first show read section Window, as it does on a new start of the
        // program.
        CMainDlg::s_bPlacementRead = 0;
    }
    // Close runs first, so the window writes its close-time settings while the ini path is still
    // set. The globals are restored only after that.
    void TearDown() override {
        Close();
        theApp.m_Design = saved_;
        theApp.m_bShowMenu = savedShow_[0];
        theApp.m_bShowThumbnail = savedShow_[1];
        theApp.m_bTwoCameras = savedShow_[2];
        theApp.m_nCurCamera = savedShow_[3];
        theApp.m_nZoom[0] = savedShow_[4];
        theApp.m_nZoom[1] = savedShow_[5];
        theApp.m_szIniPath[0] = 0;
        // Cleared together with the path, so no later test starts with a primary view left over
        // from this one.
        theApp.m_pPrimaryView = nullptr;
    }
    // The dialog with its parts, created but not shown: one image window, or two.
    void MakeDialog(bool twoWindows) {
        // The fakes exist before SetParts and Create, so the dialog can place and hook them while
        // it is being created.
        dlg_ = std::make_unique<CMainDlg>();
        w0_ = std::make_unique<FakeImageWindow>(log_, "w0");
        // Without a second window w1_ stays null, and the dialog is given null for it.
        if (twoWindows) w1_ = std::make_unique<FakeImageWindow>(log_, "w1");
        panel_ = std::make_unique<FakePanel>(log_);
        thumb_ = std::make_unique<FakeThumbnails>(log_);
        dlg_->SetParts(w0_.get(), twoWindows ? w1_.get() : nullptr, panel_.get(), thumb_.get());
        // The ASSERT only ends this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(dlg_->Create(IDD_MAIN));
    }
    // Always passes a second fake. Whether it gets a window depends on theApp.m_bTwoCameras, as
    // the start-up test shows. The pump then handles what the first show posted.
    void Open() {
        ASSERT_NO_FATAL_FAILURE(MakeDialog(true));
        dlg_->ShowWindow(SW_SHOW);
        Pump();
    }
    // Destroys the window while the fakes it was given still exist, and frees them only
    // afterwards.
    void Close() {
        if (dlg_ && dlg_->IsWindow()) dlg_->DestroyWindow();
        dlg_.reset();
        w0_.reset();
        w1_.reset();
        panel_.reset();
        thumb_.reset();
    }
    // Handles every message already queued for this thread and returns without waiting for new
    // ones.
    static void Pump() {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    // Finds the bar by its MFC control id.
    HWND StatusBar() const { return ::GetDlgItem(dlg_->m_hWnd, AFX_IDW_STATUS_BAR); }
    // SB_GETRECT returns the pane in the bar's client coordinates; for a pane from 100 to 170 the
    // centre x is 135.
    POINT PaneCentre(int pane) const {
        RECT r = {};
        ::SendMessageW(StatusBar(), SB_GETRECT, pane, reinterpret_cast<LPARAM>(&r));
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Sends the press and release synchronously. The right-button variant uses MK_RBUTTON and
    // WM_RBUTTONUP.
    void ClickPane(int pane, UINT msg = WM_LBUTTONDOWN) {
        const POINT p = PaneCentre(pane);
        ::SendMessageW(StatusBar(), msg, msg == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON, MAKELPARAM(p.x, p.y));
        ::SendMessageW(StatusBar(), msg == WM_LBUTTONDOWN ? WM_LBUTTONUP : WM_RBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    }
    // Reads the text the dialog keeps for the pane, not the text drawn on the bar.
    std::wstring Pane(int pane) const { return std::wstring(dlg_->PaneText(pane).GetString()); }
    // lParam has a repeat count of 1. For a repeat, bit 30 (the key was already down) is set too.
    void Key(HWND target, UINT vk, bool repeat = false) {
        log_.clear();
        ::SendMessageW(target, WM_KEYDOWN, vk, repeat ? (1L << 30) | 1 : 1);
    }

    DesignSettings saved_;
    int savedShow_[6] = {};
    std::wstring dir_, ini_;
    Log log_;
    // Declared before the fakes, so by default it would be destroyed after them; Close resets it
    // first instead.
    std::unique_ptr<CMainDlg> dlg_;
    std::unique_ptr<FakeImageWindow> w0_, w1_;
    std::unique_ptr<FakePanel> panel_;
    std::unique_ptr<FakeThumbnails> thumb_;
};

}  // namespace

namespace {

// Skips hidden windows and windows without a loading-text child. The first match is stored, and
// returning FALSE ends the enumeration.
BOOL CALLBACK NoteLoadingBox(HWND w, LPARAM out) {
    if (!::IsWindowVisible(w) || !::GetDlgItem(w, IDC_LOADING_TEXT)) return TRUE;
    *reinterpret_cast<HWND*>(out) = w;
    return FALSE;
}

// The visible loading box ("初期化中です") among the top-level windows of `thread`, else nullptr.
HWND LoadingBoxOf(DWORD thread) {
    // Stays null when the thread has no such window.
    HWND found = nullptr;
    ::EnumThreadWindows(thread, NoteLoadingBox, reinterpret_cast<LPARAM>(&found));
    return found;
}

}  // namespace

// The loading box of a start in live mode lies over the picture, never over the control panel: a
// click on the panel's labels right after the mode switch reaches them. The start is held in the
// image window's StartCapture until the box has been seen; in both languages.
TEST_F(MainDlgWindow, LoadingBoxOfALiveStartLeavesThePanelFree) {
    // Loaded only as data, so its strings and templates can be used without running any of its
    // code.
    HMODULE english = ::LoadLibraryExW((testing_support::BinDir() + L"\\ResourceEng.dll").c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(english, nullptr);
    for (int language : {0, 1}) {
        SCOPED_TRACE(language ? "English" : "Japanese");
        // Switched before Open, so the dialog and its loading box load their templates from the
        // language's module.
        AfxSetResourceHandle(language ? english : ::GetModuleHandleW(nullptr));
        Open();
        dlg_->MoveWindow(0, 0, 1000, 700);
        Pump();
        // The loading box is a top-level window of this thread, which is why the enumeration is
        // limited to it.
        const DWORD ui = ::GetCurrentThreadId();
        RECT box{};
        bool seen = false;
        // Runs inside the fake's StartCapture while the start waits, so the box is still up when
        // it is looked for.
        w0_->onStart = [&] {
            HWND found = nullptr;
            // found is set inside the predicate, so once the wait ends it holds the box that was
            // found.
            seen = testing_support::WaitUntil([&] { return (found = LoadingBoxOf(ui)) != nullptr; });
            // Leaves seen false, which the ASSERT below reports.
            if (!found) return;
            box = RectOf(found);
            // Painted before the shot: the box's thread handles the paint before this returns.
            ::RedrawWindow(found, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            testing_support::SaveScreenshot(dlg_->m_hWnd, testing_support::ArtefactDir(L"test_app") +
                                                              (language ? L"\\loading_box_en.bmp" : L"\\loading_box_ja.bmp"));
        };
        ::PostMessageW(dlg_->m_hWnd, WM_APP_START_CAMERA, 0, 0);
        Pump();  // the start runs its box modally until the worker is done
        // Cleared so that no later StartCapture runs this lambda after the locals it captures are
        // gone.
        w0_->onStart = nullptr;
        ASSERT_TRUE(seen) << "no loading box while the start ran";
        const RECT panel = RectOf(panel_->Hwnd());
        const RECT picture = RectOf(w0_->Hwnd());
        RECT both{};
        // IntersectRect returns zero when the two rectangles do not overlap.
        EXPECT_FALSE(::IntersectRect(&both, &box, &panel))
            << "box " << box.left << "," << box.top << "-" << box.right << "," << box.bottom << ", panel " << panel.left
            << "," << panel.top << "-" << panel.right << "," << panel.bottom;
        // Horizontally the box stays inside the image window.
        EXPECT_GE(box.left, picture.left);
        EXPECT_LE(box.right, picture.right);
        // Closed inside the loop, so the second language starts with a new dialog.
        Close();
    }
    // Puts the exe back as the resource module before the DLL is freed.
    AfxSetResourceHandle(::GetModuleHandleW(nullptr));
    ::FreeLibrary(english);
}

TEST_F(MainDlgWindow, StartUpBuildsTheWindowAndStartsTheCapture) {
    Open();
    // The order of the start: the primary view is set, the capture started, and only then is
    // reconnection switched on.
    EXPECT_EQ(log_, (Log{"w0.SetPrimaryView", "w0.StartCapture", "w0.SetAutoReconnect(1)"}));
    EXPECT_EQ(w1_->Hwnd(), nullptr) << "no second window in one-camera mode";
    EXPECT_EQ(dlg_->m_statusBar.GetCount(), kStatusPaneCount);
    EXPECT_EQ(Pane(kPaneMenu), Text(IDS_PANE_MENU_ON));
    EXPECT_EQ(Pane(kPaneThumbnail), Text(IDS_PANE_THUMBNAIL_ON));
    // The camera pane counts from 1, so camera 0 is shown as "Cam1".
    EXPECT_EQ(Pane(kPaneCamera), L"Cam1");
    // A zoom of 0 is shown as "Fit".
    EXPECT_EQ(Pane(kPaneZoom), L"Fit");
    EXPECT_EQ(Pane(kPaneFullScreen), Text(IDS_PANE_FULL_SCREEN));
    // At least the bar, the image window, the panel and the thumbnail pane are hooked.
    EXPECT_GE(dlg_->m_nChildWnd, 4) << "status bar, image window, panel and pane hooked";

    // Every window sits where the layout says.
    const MainLayout layout = ComputeMainLayout(dlg_->LayoutInput());
    // Each window is compared with ComputeMainLayout run on the dialog's own layout input, so the
    // test does not depend on any fixed sizes.
    EXPECT_EQ(PlacementOf(w0_->Hwnd()), layout.image[0]);
    EXPECT_EQ(PlacementOf(panel_->Hwnd()), layout.panel);
    EXPECT_EQ(PlacementOf(thumb_->Hwnd()), layout.thumbnail);
    EXPECT_EQ(PlacementOf(StatusBar()), layout.status);
}

TEST_F(MainDlgWindow, TwoCamerasSideBySideAndStackedFollowTheSplitter) {
    theApp.m_bTwoCameras = 1;
    theApp.m_Design.SplitPos = 40;
    Open();
    ASSERT_NE(w1_->Hwnd(), nullptr);
    // The second window starts after the first and before reconnection is switched on.
    EXPECT_EQ(log_, (Log{"w0.SetPrimaryView", "w0.StartCapture", "w1.StartCapture", "w0.SetAutoReconnect(1)"}));
    MainLayout layout = ComputeMainLayout(dlg_->LayoutInput());
    EXPECT_EQ(PlacementOf(w0_->Hwnd()), layout.image[0]);
    EXPECT_EQ(PlacementOf(w1_->Hwnd()), layout.image[1]);
    // Side by side, the second image starts exactly kSplitterGap pixels right of the first one's
    // right edge.
    EXPECT_EQ(layout.image[1].x - (layout.image[0].x + layout.image[0].cx), kSplitterGap);

    // Flg 0 stacks the images, and WM_APP_RELAYOUT places every window again.
    theApp.m_Design.Flg = 0;
    dlg_->SendMessage(WM_APP_RELAYOUT);
    layout = ComputeMainLayout(dlg_->LayoutInput());
    EXPECT_EQ(PlacementOf(w0_->Hwnd()), layout.image[0]);
    EXPECT_EQ(PlacementOf(w1_->Hwnd()), layout.image[1]);
    // Stacked, the gap is vertical, between the bottom of image 0 and the top of image 1.
    EXPECT_EQ(layout.image[1].y - (layout.image[0].y + layout.image[0].cy), kSplitterGap);

    // A drag from the gap: the gap follows the cursor.
    const Placement& a = layout.image[0];
    // The middle of the stacked gap, half way across image 0.
    POINT gap = {a.x + a.cx / 2, a.y + a.cy + kSplitterGap / 2};
    // A press inside the gap starts a drag, which Move records.
    dlg_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(gap.x, gap.y));
    EXPECT_EQ(theApp.m_Design.Move, 1);
    POINT to = {gap.x, gap.y - 30};
    // The cursor is moved to the same point as the one in lParam, so the cursor and the message
    // agree on the drag's place.
    POINT screen = to;
    ::ClientToScreen(dlg_->m_hWnd, &screen);
    ::SetCursorPos(screen.x, screen.y);
    dlg_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    layout = ComputeMainLayout(dlg_->LayoutInput());
    EXPECT_EQ(theApp.m_Design.Flg, 0) << "a move of the main dialog itself keeps the orientation";
    // The middle of the gap follows the cursor, 30 pixels up from where the drag began.
    EXPECT_EQ(layout.image[0].y + layout.image[0].cy + kSplitterGap / 2, to.y);
    EXPECT_EQ(PlacementOf(w0_->Hwnd()), layout.image[0]);
    // A move without MK_LBUTTON ends the drag.
    dlg_->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(to.x, to.y));
    EXPECT_EQ(theApp.m_Design.Move, 0) << "the drag ends without the button";
}

// With one camera there is no gap, so a press anywhere starts no drag.
TEST_F(MainDlgWindow, NoSplitterDragWithOneCamera) {
    Open();
    dlg_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    EXPECT_EQ(theApp.m_Design.Move, 0);
}

// Pane clicks flip the shown flags and the zoom, and the description pane switches between hover
// help and the standing text.
TEST_F(MainDlgWindow, StatusPanesToggleThePanelAndThumbnailsAndStepTheZoom) {
    Open();
    ClickPane(kPaneMenu);
    EXPECT_EQ(theApp.m_bShowMenu, 0);
    EXPECT_FALSE(::IsWindowVisible(panel_->Hwnd()));
    EXPECT_EQ(Pane(kPaneMenu), Text(IDS_PANE_MENU_OFF));
    // With the panel hidden, the image window takes the whole width of the image area.
    EXPECT_EQ(PlacementOf(w0_->Hwnd()).cx, ComputeMainLayout(dlg_->LayoutInput()).imageArea.cx);
    ClickPane(kPaneThumbnail);
    EXPECT_EQ(theApp.m_bShowThumbnail, 0);
    EXPECT_FALSE(::IsWindowVisible(thumb_->Hwnd()));
    EXPECT_EQ(Pane(kPaneThumbnail), Text(IDS_PANE_THUMBNAIL_OFF));
    ClickPane(kPaneMenu);
    EXPECT_TRUE(::IsWindowVisible(panel_->Hwnd()));

    // A left click steps the zoom up and a right click steps it down. From 1600 a left click gives
    // 0 ("Fit"), and from 0 a right click gives 1600.
    theApp.m_nZoom[0] = 1600;
    log_.clear();
    ClickPane(kPaneZoom);
    EXPECT_EQ(theApp.m_nZoom[0], 0);
    EXPECT_EQ(Pane(kPaneZoom), L"Fit");
    // Only the current window is laid out again after the zoom step.
    EXPECT_EQ(log_, (Log{"w0.UpdateViewLayout"}));
    ClickPane(kPaneZoom, WM_RBUTTONDOWN);
    EXPECT_EQ(theApp.m_nZoom[0], 1600);
    EXPECT_EQ(Pane(kPaneZoom), L"1600%");

    // Help texts of the pane under the cursor in pane 0.
    const POINT p = PaneCentre(kPaneZoom);
    ::SendMessageW(StatusBar(), WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    EXPECT_EQ(Pane(kPaneDescription), Text(IDS_HELP_ZOOM));
    const POINT q = PaneCentre(kPaneCalibration);
    ::SendMessageW(StatusBar(), WM_MOUSEMOVE, 0, MAKELPARAM(q.x, q.y));
    EXPECT_EQ(Pane(kPaneDescription), L"") << "pane 1 has no help text";

    // The standing text an image window sets (the camera wait) shows whenever no hover help is due:
    // the help of a pane or of another window under the cursor takes its place, and it comes back
    // when that help ends (the cursor on a pane without help, a window that has none for the
    // cursor's place, the cursor leaving the window or the bar whose help shows); the end of a help
    // that another one has replaced meanwhile changes nothing. It goes when the window clears it.
    const wchar_t* waiting = L"Waiting for the camera to be connected";
    // The text goes to the dialog as a pointer in lParam.
    auto send = [this](UINT msg, WPARAM wp, const wchar_t* text) {
        dlg_->SendMessage(msg, wp, reinterpret_cast<LPARAM>(text));
    };
    // Standing text shows while no hover help is due.
    send(WM_APP_SET_STANDING_TEXT, 0, waiting);
    EXPECT_EQ(Pane(kPaneDescription), waiting);
    ::SendMessageW(StatusBar(), WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    EXPECT_EQ(Pane(kPaneDescription), Text(IDS_HELP_ZOOM));
    ::SendMessageW(StatusBar(), WM_MOUSEMOVE, 0, MAKELPARAM(q.x, q.y));
    EXPECT_EQ(Pane(kPaneDescription), waiting);
    ::SendMessageW(StatusBar(), WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    ::SendMessageW(StatusBar(), WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Pane(kPaneDescription), waiting) << "the cursor left the bar";
    const wchar_t* pictureHelp = L"Left click: none  Right click: none";
    const wchar_t* labelHelp = L"Live display mode";
    // Status text for pane 0 sent by another window counts as hover help.
    send(WM_APP_SET_STATUS_TEXT, kPaneDescription, pictureHelp);
    EXPECT_EQ(Pane(kPaneDescription), pictureHelp);
    send(WM_APP_END_HOVER_HELP, 0, pictureHelp);
    EXPECT_EQ(Pane(kPaneDescription), waiting) << "the cursor left the picture";
    send(WM_APP_SET_STATUS_TEXT, kPaneDescription, pictureHelp);
    // The end message names the text it ends. Because the label's help has replaced the picture's,
    // the picture's late end leaves the label's help in place.
    send(WM_APP_SET_STATUS_TEXT, kPaneDescription, labelHelp);  // the cursor on a panel label
    send(WM_APP_END_HOVER_HELP, 0, pictureHelp);                // the picture's leave, told late
    EXPECT_EQ(Pane(kPaneDescription), labelHelp);
    send(WM_APP_SET_STANDING_TEXT, 0, L"");
    EXPECT_EQ(Pane(kPaneDescription), labelHelp) << "the help stays while it is due";
    send(WM_APP_SET_STANDING_TEXT, 0, waiting);
    // An empty text for pane 0 ends the help, and the standing text shows again.
    send(WM_APP_SET_STATUS_TEXT, kPaneDescription, L"");  // the panel: no label under the cursor
    EXPECT_EQ(Pane(kPaneDescription), waiting);
    send(WM_APP_SET_STANDING_TEXT, 0, L"");
    EXPECT_EQ(Pane(kPaneDescription), L"");
    ::SendMessageW(StatusBar(), WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    ::SendMessageW(StatusBar(), WM_MOUSEMOVE, 0, MAKELPARAM(q.x, q.y));
    EXPECT_EQ(Pane(kPaneDescription), L"");

    // Other windows set pane texts by message.
    dlg_->SendMessage(WM_APP_SET_STATUS_TEXT, kPaneDisplayRate, reinterpret_cast<LPARAM>(L"12.5 fps"));
    EXPECT_EQ(Pane(kPaneDisplayRate), L"12.5 fps");
}

namespace {

// The room a pane's text needs inside the pane: its extent at the bar's own font, the 3-pixel
// inset the control draws it at and the pane's edges.
int TextRoom(HWND bar, const std::wstring& text) {
    // Measures with the font the bar draws with, taken from WM_GETFONT. If SM_CXEDGE is 2, a text
    // 60 pixels wide needs 60+3+4=67.
    HDC dc = ::GetDC(bar);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(bar, WM_GETFONT, 0, 0)));
    SIZE size = {};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(bar, dc);
    // The text's width, plus the 3-pixel inset and an edge on each side.
    return size.cx + 3 + 2 * ::GetSystemMetrics(SM_CXEDGE);
}

// Letters of `text` that the bar's font has no glyph for (drawn as boxes).
int MissingGlyphs(HWND bar, const std::wstring& text) {
    // With GGI_MARK_NONEXISTING_GLYPHS, each letter the font has no glyph for comes back as
    // 0xFFFF.
    HDC dc = ::GetDC(bar);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(bar, WM_GETFONT, 0, 0)));
    std::vector<WORD> glyphs(text.size());
    ::GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
    ::SelectObject(dc, old);
    ::ReleaseDC(bar, dc);
    return static_cast<int>(std::count(glyphs.begin(), glyphs.end(), WORD{0xFFFF}));
}

}  // namespace

TEST_F(MainDlgWindow, StatusPanesHoldTheirWholeTextsInEitherLanguage) {
    // The two modules are loaded as data only, to read each language's strings as the program
    // ships them.
    HMODULE english = ::LoadLibraryExW((testing_support::BinDir() + L"\\ResourceEng.dll").c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(english, nullptr);
    HMODULE japanese = ::LoadLibraryExW((testing_support::BinDir() + L"\\Dravion.exe").c_str(), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(japanese, nullptr);
    // Set for the whole test and cleared at its end.
    theApp.m_hResEnglish = english;
    // Minimum width of each pane before DPI scaling through m_dpi. Pane 0 is left out, because the
    // check loop starts at pane 1.
    const int tableWidths[kStatusPaneCount] = {0, 100, 70, 70, 30, 50, 50, 50, 35, 35, 35, 60};
    for (int language : {0, 1}) {
        SCOPED_TRACE(language ? "English" : "Japanese");
        theApp.m_nLanguage = language;
        // Reset for each language, so each Open reads the section on its first show.
        CMainDlg::s_bPlacementRead = 0;
        const HINSTANCE resources = AfxGetResourceHandle();
        // The English module is the resource handle only while the dialog is created, and is
        // switched back right after.
        if (language) AfxSetResourceHandle(english);
        Open();
        AfxSetResourceHandle(resources);
        HWND bar = StatusBar();
        // English is drawn in a proportional Latin face: an "i" is far narrower than a "W".
        if (language) {
            // In a proportional face, eight i's are less than half as wide as eight W's.
            EXPECT_LT(2 * testing_support::TextWidthIn(bar, L"iiiiiiii"), testing_support::TextWidthIn(bar, L"WWWWWWWW"));
        }
        ASSERT_NE(::SendMessageW(bar, WM_GETFONT, 0, 0), 0) << "the bar draws with a font of its own";
        // Each pane from 1 up must be wide enough for its current text and for its scaled table
        // width, and must draw no boxes.
        auto check = [&](const char* when) {
            SCOPED_TRACE(when);
            for (int pane = 1; pane < kStatusPaneCount; ++pane) {
                RECT r = {};
                ::SendMessageW(bar, SB_GETRECT, pane, reinterpret_cast<LPARAM>(&r));
                const std::wstring text = Pane(pane);
                EXPECT_GE(r.right - r.left, TextRoom(bar, text)) << "pane " << pane << " cuts " << testing::PrintToString(text);
                EXPECT_GE(r.right - r.left, theApp.m_dpi.ScaleX(tableWidths[pane])) << "pane " << pane;
                EXPECT_EQ(MissingGlyphs(bar, text), 0) << "pane " << pane << " draws boxes in " << testing::PrintToString(text);
            }
        };
        check("at the start");
        // Both toggles, a zoom step and long texts change the pane texts before the second check.
        ClickPane(kPaneMenu);
        ClickPane(kPaneThumbnail);
        theApp.m_nZoom[0] = 800;
        ClickPane(kPaneZoom);
        dlg_->SendMessage(WM_APP_SET_STATUS_TEXT, kPaneDisplayRate, reinterpret_cast<LPARAM>(L"1234.5 fps"));
        dlg_->SendMessage(WM_APP_SET_STATUS_TEXT, kPaneCalibration,
                          reinterpret_cast<LPARAM>(L"A calibration with a long name of its own"));
        check("after the toggles and longer texts");
        // Full screen is checked and then left with a second click.
        ClickPane(kPaneFullScreen);
        check("in full screen");
        ClickPane(kPaneFullScreen);
        // Pane 0 holds whole each help text it is given: the panel labels', the thumbnail list's and
        // the image window's (what either mouse button does, in every state of the picture).
        std::vector<std::pair<UINT, UINT>> helpIds;
        // These id ranges must be contiguous for the loops to reach every help text.
        for (UINT id = IDC_LABEL_LIVE; id <= IDC_LABEL_COUNTER_SAVE; ++id) helpIds.push_back({id, 0});
        helpIds.push_back({IDC_LABEL_CALIBRATION, 0});
        for (UINT id = IDS_THUMB_HELP_DIR; id <= IDS_THUMB_HELP_EMPTY; ++id) helpIds.push_back({id, 0});
        // Three modes times two kinds times eight flag combinations give 48 states, each of which
        // adds the ids of its left-button and right-button texts.
        for (int mode : {0, 1, 2})
            for (int kind : {-1, static_cast<int>(kKindAreaLine)})
                for (int flags = 0; flags < 8; ++flags) {
                    dv::view::CursorHelpState state;
                    state.mode = mode;
                    state.kind = kind;
                    state.placingProfile = flags & 1;
                    state.pannable = flags & 2;
                    state.chainHasItems = flags & 4;
                    const dv::view::CursorHelpIds ids = dv::view::CursorHelpTexts(state);
                    helpIds.push_back({ids.left, ids.right});
                }
        // The texts as the program has them, in the language's module.
        const HMODULE texts = language ? english : japanese;
        for (const auto& [left, right] : helpIds) {
            wchar_t first[kTextMax] = L"", second[kTextMax] = L"";
            // An id of 0 adds nothing, so an entry with only a left text is shown on its own.
            if (left) {
                ASSERT_GT(::LoadStringW(texts, left, first, kTextMax), 0) << left;
            }
            if (right) {
                ASSERT_GT(::LoadStringW(texts, right, second, kTextMax), 0) << right;
            }
            const std::wstring help = std::wstring(first) + second;
            dlg_->SendMessage(WM_APP_SET_STATUS_TEXT, 0, reinterpret_cast<LPARAM>(help.c_str()));
            // CutTexts reports each text on the bar that does not fit; the list must stay empty
            // for every help text.
            const auto cuts = testing_support::CutTexts(bar);
            EXPECT_TRUE(cuts.empty()) << testing::PrintToString(testing_support::Describe(cuts));
        }
        testing_support::SaveScreenshot(dlg_->m_hWnd, testing_support::ArtefactDir(L"cut_texts") +
                                                          (language ? L"\\main_help_en.bmp" : L"\\main_help_ja.bmp"));
        // Cleared, the help gives the bar back to its panes.
        dlg_->SendMessage(WM_APP_SET_STATUS_TEXT, 0, reinterpret_cast<LPARAM>(L""));
        // SB_ISSIMPLE FALSE means the bar shows its separate panes again.
        EXPECT_EQ(::SendMessageW(bar, SB_ISSIMPLE, 0, 0), FALSE);
        check("after the help text");
        testing_support::SaveScreenshot(dlg_->m_hWnd, testing_support::ArtefactDir(L"cut_texts") +
                                                          (language ? L"\\main_en.bmp" : L"\\main_ja.bmp"));
        Close();
    }
    // Puts the globals this test changed back before the modules are freed.
    theApp.m_nLanguage = 0;
    theApp.m_hResEnglish = nullptr;
    ::FreeLibrary(english);
    ::FreeLibrary(japanese);
}

// Camera 1 is current with the scale link on. A left click takes its zoom from 100 to 200, and
// camera 0, which was at 50, follows to the same 200.
TEST_F(MainDlgWindow, ZoomStepFollowsTheScaleLinkInTwoCameraMode) {
    theApp.m_bTwoCameras = 1;
    theApp.m_nCurCamera = 1;
    theApp.m_TwoCamMode[kTwoCamScale] = 1;
    theApp.m_nZoom[0] = 50;
    theApp.m_nZoom[1] = 100;
    Open();
    log_.clear();
    ClickPane(kPaneZoom);
    // Switched off right after the click, because TearDown does not reset m_TwoCamMode.
    theApp.m_TwoCamMode[kTwoCamScale] = 0;
    EXPECT_EQ(theApp.m_nZoom[1], 200);
    EXPECT_EQ(theApp.m_nZoom[0], 200);
    // The current window is laid out before the linked one.
    EXPECT_EQ(log_, (Log{"w1.UpdateViewLayout", "w0.UpdateViewLayout"}));
    EXPECT_EQ(Pane(kPaneZoom), L"200%");
}

// Delete goes to the thumbnails or to the image window that has the key, and the panel ignores it.
TEST_F(MainDlgWindow, DeleteActsOnTheFocusedPaneOnly) {
    Open();
    Key(thumb_->Hwnd(), VK_DELETE);
    EXPECT_EQ(log_, (Log{"thumb.Delete"}));
    Key(w0_->Hwnd(), VK_DELETE);
    EXPECT_EQ(log_, (Log{"w0.DeleteItemAtCursor"}));
    Key(panel_->Hwnd(), VK_DELETE);
    EXPECT_TRUE(log_.empty());
}

// F5 switches mode 0 to live and mode 1 to still, and does nothing in mode 2. F12 saves in mode 1.
// A held key's repeats do nothing.
TEST_F(MainDlgWindow, FunctionKeysByDisplayModeAndOncePerPress) {
    Open();
    // Put back after the rows, because the rows change camera 0's display mode.
    const int savedMode = theApp.m_Camera[0].m_DisplayMode;
    struct Row {
        int mode;
        UINT vk;
        bool repeat;
        Log want;
    } rows[] = {
        {0, VK_F5, false, {"panel.Live"}},  {1, VK_F5, false, {"panel.Still"}}, {2, VK_F5, false, {}},
        {0, VK_F5, true, {}},               {1, VK_F12, false, {"panel.Save"}}, {1, VK_F12, true, {}},
    };
    for (const Row& r : rows) {
        theApp.m_Camera[0].m_DisplayMode = r.mode;
        Key(w0_->Hwnd(), r.vk, r.repeat);
        EXPECT_EQ(log_, r.want) << "mode " << r.mode << " key " << r.vk << " repeat " << r.repeat;
    }
    theApp.m_Camera[0].m_DisplayMode = savedMode;
    // The hooked image window asks for arrow keys and all other keys.
    EXPECT_EQ(::SendMessageW(w0_->Hwnd(), WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTALLKEYS);
}

TEST_F(MainDlgWindow, WindowSectionWrittenOnCloseAndRestoredOnTheNextStart) {
    ASSERT_NO_FATAL_FAILURE(Open());
    // Without a section the window keeps its place and grows by one pixel.
    const RECT first = RectOf(dlg_->m_hWnd);
    // No key exists before the first close.
    EXPECT_EQ(IniInt(ini_, L"Window_Left"), -12345);
    // Left 50 and width 700 give right 750; top 60 and height 500 give bottom 560.
    dlg_->MoveWindow(50, 60, 700, 500);
    Close();
    EXPECT_EQ(IniInt(ini_, L"Window_Max"), 0);
    EXPECT_EQ(IniInt(ini_, L"Window_Left"), 50);
    EXPECT_EQ(IniInt(ini_, L"Window_Right"), 750);
    EXPECT_EQ(IniInt(ini_, L"Window_Top"), 60);
    EXPECT_EQ(IniInt(ini_, L"Window_Bottom"), 560);

    // The next start (the section is read on the first show of a process).
    CMainDlg::s_bPlacementRead = 0;
    // The second show reads the section that the close wrote.
    ASSERT_NO_FATAL_FAILURE(Open());
    const RECT r = RectOf(dlg_->m_hWnd);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 60);
    EXPECT_EQ(r.right, 750);
    EXPECT_EQ(r.bottom, 560);
    // The window had a non-empty rectangle before it was moved.
    EXPECT_GT(first.right, first.left);
}

TEST_F(MainDlgWindow, WindowSectionGrowsByOnePixelWithoutASection) {
    // The rectangle before the first show, then after it.
    ASSERT_NO_FATAL_FAILURE(MakeDialog(false));
    const RECT before = RectOf(dlg_->m_hWnd);
    dlg_->ShowWindow(SW_SHOW);
    const RECT after = RectOf(dlg_->m_hWnd);
    // Only the right edge changes, by one pixel, on the first show.
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right + 1);
    EXPECT_EQ(after.bottom, before.bottom);
}

TEST_F(MainDlgWindow, WindowSectionOutOfReachRestoresAndSavesTheDefaultPlace) {
    const RECT work = PrimaryWorkArea();
    // Each case is read as out of reach and replaced by the place the window gets with no section.
    struct Case { const char* what; int left, top, right, bottom; } cases[] = {
        {"right of and below every monitor", 20000, 20000, 20700, 20500},
        {"left of and above every monitor", -30000, -30000, -29300, -29500},
        {"one pixel past the screen's right edge", GetSystemMetrics(SM_CXVIRTUALSCREEN) + 1, 0,
         GetSystemMetrics(SM_CXVIRTUALSCREEN) + 700, 500},
        {"no size", 100, 100, 100, 100},
        {"edges crossed", 800, 600, 100, 100},
        {"larger than the screen on every side", -30000, -30000, 30000, 30000},
        {"one pixel wider than the work area", work.left, work.top, work.right + 1, work.top + 300},
        {"one pixel taller than the work area", work.left, work.top, work.left + 300, work.bottom + 1},
        {"title bar above the top", -200, -100, 300, 400},
        {"title bar below the bottom", 100, work.bottom - 5, 600, work.bottom + 400},
        {"only a sliver of the title bar at the right edge", work.right - 3, 100, work.right + 400, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteWindowKeys(ini_, c.left, c.top, c.right, c.bottom);
        CMainDlg::s_bPlacementRead = 0;
        ASSERT_NO_FATAL_FAILURE(MakeDialog(false));
        // Taken before the first show, so the check below can rebuild the default place from it.
        const RECT before = RectOf(dlg_->m_hWnd);
        dlg_->ShowWindow(SW_SHOW);
        Pump();
        // Where a settings file without the section puts it.
        const RECT r = RectOf(dlg_->m_hWnd);
        EXPECT_EQ(r.left, before.left);
        EXPECT_EQ(r.top, before.top);
        EXPECT_EQ(r.right, before.right + 1);
        EXPECT_EQ(r.bottom, before.bottom);
        // The default place lies on some monitor, because MONITOR_DEFAULTTONULL returns null
        // otherwise.
        EXPECT_NE(::MonitorFromRect(&r, MONITOR_DEFAULTTONULL), nullptr);
        Close();
        // The close writes the default place back over the unusable section.
        EXPECT_EQ(IniInt(ini_, L"Window_Left"), r.left);
        EXPECT_EQ(IniInt(ini_, L"Window_Top"), r.top);
        EXPECT_EQ(IniInt(ini_, L"Window_Right"), r.right);
        EXPECT_EQ(IniInt(ini_, L"Window_Bottom"), r.bottom);
    }
    // A window within reach keeps its place, even partly off the screen.
    const Case kept[] = {
        {"left part off the screen", -200, 50, 300, 550},
        {"bottom part off the screen", 100, work.bottom - 200, 600, work.bottom + 200},
        {"exactly the work area", work.left, work.top, work.right, work.bottom},
        {"a grip of the title bar at the right edge", work.right - 60, 100, work.right + 400, 500},
    };
    // A 60-pixel grip of the title bar at the right edge is kept, while the 3-pixel sliver above
    // was replaced.
    for (const auto& c : kept) {
        SCOPED_TRACE(c.what);
        WriteWindowKeys(ini_, c.left, c.top, c.right, c.bottom);
        CMainDlg::s_bPlacementRead = 0;
        ASSERT_NO_FATAL_FAILURE(Open());
        const RECT r = RectOf(dlg_->m_hWnd);
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.right, c.right);
        EXPECT_EQ(r.bottom, c.bottom);
        Close();
    }
}

// The thumbnails are off before full screen, so their restore value differs from the panel's.
TEST_F(MainDlgWindow, FullScreenAndBackRestoreTheWindowAndTheFlags) {
    theApp.m_bShowThumbnail = 0;
    Open();
    dlg_->MoveWindow(40, 30, 640, 480);
    const RECT normal = RectOf(dlg_->m_hWnd);
    dlg_->ToggleFullScreen();
    EXPECT_EQ(dlg_->m_bWindowed, 0);
    // Full screen leaves WS_POPUP alone, without a caption or sizing frame.
    EXPECT_EQ(dlg_->GetStyle() & (WS_POPUP | WS_CAPTION | WS_THICKFRAME), static_cast<DWORD>(WS_POPUP));
    EXPECT_EQ(theApp.m_bShowMenu, 0);
    // The panel was shown, so it is to be shown again on return; the thumbnails were hidden
    // already, and their restore value is -1.
    EXPECT_EQ(dlg_->m_nRestoreMenu, 1);
    EXPECT_EQ(dlg_->m_nRestoreThumbnail, -1);
    EXPECT_EQ(Pane(kPaneFullScreen), Text(IDS_PANE_WINDOW));
    RECT barClient;
    ::GetClientRect(StatusBar(), &barClient);
    const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // Built from the monitor rectangles when the app has them, else from the primary screen,
    // together with the bar's height and the menu height.
    const Placement want = FullScreenPlacement(theApp.m_pMonitorRects ? theApp.m_pMonitorRects[dlg_->m_nFullScreenMonitor] : screen,
                                               barClient.bottom, GetSystemMetrics(SM_CYMENU));
    const RECT full = RectOf(dlg_->m_hWnd);
    EXPECT_EQ((Placement{full.left, full.top, full.right - full.left, full.bottom - full.top}), want);
    // The image window is placed again for the full-screen size.
    EXPECT_EQ(PlacementOf(w0_->Hwnd()), ComputeMainLayout(dlg_->LayoutInput()).image[0]);
    Pump();
    ::Sleep(200);  // the shot is kept for a look; nothing is read from it
    // The window reaches past the screen's edges: the screen itself is what shows.
    testing_support::SaveScreenshot(::GetDesktopWindow(), testing_support::BinDir() + L"\\main_full_screen_fakes.bmp");

    dlg_->ToggleFullScreen();
    EXPECT_EQ(dlg_->m_bWindowed, 1);
    EXPECT_EQ(theApp.m_bShowMenu, 1);
    // Returning shows the panel again, and the thumbnails stay off as they were.
    EXPECT_EQ(theApp.m_bShowThumbnail, 0);
    const RECT back = RectOf(dlg_->m_hWnd);
    EXPECT_EQ(back.left, normal.left);
    EXPECT_EQ(back.right, normal.right);
    EXPECT_EQ(Pane(kPaneFullScreen), Text(IDS_PANE_FULL_SCREEN));
}

// A panel shown by a click during full screen stays shown after leaving it.
TEST_F(MainDlgWindow, PanelShownInFullScreenStaysShownAfterwards) {
    theApp.m_bShowMenu = 0;
    Open();
    ClickPane(kPaneFullScreen);
    EXPECT_EQ(dlg_->m_bWindowed, 0);
    ClickPane(kPaneMenu);
    EXPECT_EQ(theApp.m_bShowMenu, 1);
    // The click sets the restore value to 0, so leaving full screen does not hide the panel again.
    EXPECT_EQ(dlg_->m_nRestoreMenu, 0) << "the click clears the restore state";
    dlg_->ToggleFullScreen();
    EXPECT_EQ(theApp.m_bShowMenu, 1);
}

// Closing in full screen writes the window's rectangle from before full screen and puts the shown
// flags back first.
TEST_F(MainDlgWindow, ClosingInFullScreenWritesThePlacementAndFlagsFromBefore) {
    theApp.m_bShowMenu = 1;
    theApp.m_bShowThumbnail = 1;
    Open();
    dlg_->MoveWindow(70, 80, 600, 400);
    dlg_->ToggleFullScreen();
    EXPECT_EQ(theApp.m_bShowMenu, 0);
    Close();
    // MoveWindow(70, 80, 600, 400) gives right 670 and bottom 480.
    EXPECT_EQ(IniInt(ini_, L"Window_Left"), 70);
    EXPECT_EQ(IniInt(ini_, L"Window_Top"), 80);
    EXPECT_EQ(IniInt(ini_, L"Window_Right"), 670);
    EXPECT_EQ(IniInt(ini_, L"Window_Bottom"), 480);
    EXPECT_EQ(IniInt(ini_, L"Window_Max"), 0);
    EXPECT_EQ(theApp.m_bShowMenu, 1) << "the settings writer sees the flags from before full screen";
    EXPECT_EQ(theApp.m_bShowThumbnail, 1);
}

TEST_F(MainDlgWindow, ModelessDialogsStillOpenCloseAtTheEndInOrder) {
    // Static, because the hooks are captureless lambdas that cannot capture log_.
    static Log* closed = nullptr;
    closed = &log_;
    CMainDlg::s_pfnCloseTargetSet = [](CMeasureApp& app) { closed->push_back("target"); app.m_pTargetSetDlg = nullptr; };
    CMainDlg::s_pfnCloseMeasureSet = [](CMeasureApp& app) { closed->push_back("measure"); app.m_pMeasureSetDlg = nullptr; };
    CMainDlg::s_pfnCloseCounterSet = [](CMeasureApp& app) { closed->push_back("counter"); app.m_pCounterSetDlg = nullptr; };
    CMainDlg::s_pfnCloseCalibSet = [](CMeasureApp& app) { closed->push_back("calib"); app.m_pCalibSetDlg = nullptr; };
    Open();
    // Any non-null pointer marks a dialog as open.
    int dummy = 0;
    theApp.m_pTargetSetDlg = reinterpret_cast<CTargetSetDlg*>(&dummy);
    theApp.m_pMeasureSetDlg = reinterpret_cast<CMeasureSetDlg*>(&dummy);
    theApp.m_pCounterSetDlg = reinterpret_cast<CCounterSetDlg*>(&dummy);
    theApp.m_pCalibSetDlg = reinterpret_cast<CCalibSetDlg*>(&dummy);
    log_.clear();
    dlg_->DestroyWindow();
    // The dialogs close in this fixed order when the main window is destroyed.
    EXPECT_EQ(log_, (Log{"target", "measure", "counter", "calib"}));
    EXPECT_EQ(theApp.m_pTargetSetDlg, nullptr);
    EXPECT_EQ(theApp.m_pCalibSetDlg, nullptr);
    // The hooks are cleared here, because this fixture's TearDown does not reset them.
    CMainDlg::s_pfnCloseTargetSet = CMainDlg::s_pfnCloseMeasureSet = nullptr;
    CMainDlg::s_pfnCloseCounterSet = CMainDlg::s_pfnCloseCalibSet = nullptr;
}

TEST_F(MainDlgWindow, StatusBarSwallowsSystemCommandsInFullScreen) {
    Open();
    dlg_->ToggleFullScreen();
    // In full screen the bar swallows SC_KEYMENU and answers 1.
    EXPECT_EQ(::SendMessageW(StatusBar(), WM_SYSCOMMAND, SC_KEYMENU, 0), 1);
    // Left again so that TearDown closes a normal window.
    dlg_->ToggleFullScreen();
}

// The dialog with the plain stand-in windows, for the screenshots of the two-camera layouts.
TEST_F(MainDlgWindow, ScreenshotsOfTheTwoCameraLayouts) {
    theApp.m_bTwoCameras = 1;
    const struct {
        int flg;
        const wchar_t* file;
    } shots[] = {{1, L"\\main_two_side_by_side.bmp"}, {0, L"\\main_two_stacked.bmp"}};
    for (const auto& shot : shots) {
        theApp.m_Design.Flg = shot.flg;
        // Set to 1 so that no section Window is read and the window keeps the size set below.
        CMainDlg::s_bPlacementRead = 1;
        // Declared before dlg, so they are destroyed after it at the end of each pass.
        CImageWindowStandIn image0, image1;
        CControlDlg panel;
        CThumbnailPaneStandIn thumbnails;
        CMainDlg dlg;
        dlg.SetParts(&image0, &image1, &panel, &thumbnails);
        ASSERT_TRUE(dlg.Create(IDD_MAIN));
        // SWP_SHOWWINDOW shows the dialog as well as placing it.
        dlg.SetWindowPos(nullptr, 0, 0, 1000, 700, SWP_NOZORDER | SWP_SHOWWINDOW);
        ASSERT_NE(dlg.ImageWindow(1), nullptr);
        ASSERT_NE(dlg.ImageWindow(1)->Hwnd(), nullptr);
        const MainLayout layout = ComputeMainLayout(dlg.LayoutInput());
        EXPECT_EQ(PlacementOf(dlg.ImageWindow(0)->Hwnd()), layout.image[0]);
        EXPECT_EQ(PlacementOf(dlg.ImageWindow(1)->Hwnd()), layout.image[1]);
        ::RedrawWindow(dlg.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
        ::Sleep(200);  // the shot is kept for a look; nothing is read from it
        // SaveScreenshot reports whether the file was written.
        EXPECT_TRUE(testing_support::SaveScreenshot(dlg.m_hWnd, testing_support::BinDir() + shot.file));
        dlg.DestroyWindow();
    }
}
