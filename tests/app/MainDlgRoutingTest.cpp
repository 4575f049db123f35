// Every private message of the main dialog reaches the right windows: the current one, both when
// the link option is on in two-camera mode, or both whatever the current camera. The dialog runs
// without a window here, with recording fakes in place of its image windows, panel and pane.
#include <gtest/gtest.h>

#include "app/AppMessages.h"
#include "app/MainDlg.h"
#include "app/MeasureApp.h"
#include "MainDlgFakes.h"

using namespace main_dlg_test;

namespace {

// Three routing setups that SetMode turns into app state: one camera; two cameras with every link
// option 0; two cameras with every link option 1.
enum Mode { kOne, kTwoUnlinked, kTwoLinked };

// Calls CMainDlg::RouteAppMessage directly, so no window, message loop or real camera is involved.
// The fakes record each call they get in log_, and every test compares that log with the calls it
// expects. Each test also sets fields of the global theApp, which SetUp and TearDown put back so
// later tests start from the same state.
class MainDlgRouting : public ::testing::Test {
protected:
    // Runs before each test: wires the fakes into the dialog and sets the app fields that the
    // routing table depends on.
    void SetUp() override {
        // Only these three fields are saved and put back; TearDown resets the other fields it
        // touches to zero or null instead.
        saved_ = Saved{theApp.m_bTwoCameras, theApp.m_nCurCamera, theApp.m_Camera[0].m_Type};
        dlg_.SetParts(&w0_, &w1_, &panel_, &thumb_);
        // Display mode 1 for every camera, because RestartSkipsWindowsInStillMode shows that a
        // camera in mode 0 is skipped on restart, which would empty the restart rows of kRoutes.
        for (auto& c : theApp.m_Camera) c.m_DisplayMode = 1;
        // The skip rows of kRoutes expect Next(5) and Prev(5), so the skip count must be 5 here.
        theApp.m_Show.Skip = 5;
        theApp.m_pPrimaryView = nullptr;
        // The close hooks set in the tests are captureless lambdas stored as plain function
        // pointers, so they reach the log through this static pointer rather than through the
        // fixture.
        s_log = &log_;
    }
    // Clears every global that a test may set, even if the test stopped half way, so the next test
    // finds no link options, no open settings dialogs and no hooks.
    void TearDown() override {
        theApp.m_bTwoCameras = saved_.two;
        theApp.m_nCurCamera = saved_.cur;
        theApp.m_Camera[0].m_Type = saved_.type;
        // Zeroed rather than restored, which leaves all link options off after every test.
        for (int& v : theApp.m_TwoCamMode) v = 0;
        theApp.m_pPrimaryView = nullptr;
        theApp.m_pMeasureSetDlg = nullptr;
        theApp.m_pCalibSetDlg = nullptr;
        theApp.m_pTargetSetDlg = nullptr;
        theApp.m_pCounterSetDlg = nullptr;
        // The hooks are static members of CMainDlg and would otherwise outlive this fixture and
        // call into a destroyed log.
        CMainDlg::s_pfnCloseMeasureSet = CMainDlg::s_pfnCloseCalibSet = nullptr;
        CMainDlg::s_pfnCloseTargetSet = CMainDlg::s_pfnCloseCounterSet = nullptr;
        CMainDlg::s_pfnCalibImageSize = nullptr;
        s_log = nullptr;
    }
    // kTwoLinked sets every entry of m_TwoCamMode to 1 and the other two modes set them all to 0.
    // cur becomes the current camera whatever the mode.
    void SetMode(Mode mode, int cur) {
        theApp.m_bTwoCameras = mode != kOne;
        theApp.m_nCurCamera = cur;
        for (int& v : theApp.m_TwoCamMode) v = mode == kTwoLinked;
    }
    // Clears the log before routing, so each check sees only the calls made for this one message.
    // Returns the dialog's answer unchanged.
    LRESULT Send(UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
        log_.clear();
        return dlg_.RouteAppMessage(msg, wp, lp);
    }

    // The values SetUp saves and TearDown writes back.
    struct Saved {
        int two, cur, type;
    } saved_{};
    // Declared before the fakes, because members are built in declaration order and each fake
    // keeps a reference to this log.
    Log log_;
    // The name given here is the prefix of every entry this fake writes, as in "w0.StopCapture".
    FakeImageWindow w0_{log_, "w0"};
    FakeImageWindow w1_{log_, "w1"};
    FakePanel panel_{log_};
    FakeThumbnails thumb_{log_};
    // Declared after the fakes, so it is destroyed before them (members are destroyed in reverse
    // declaration order) and never outlives the parts it was given.
    CMainDlg dlg_;

public:
    // Points at the running test's log between SetUp and TearDown, and is null otherwise.
    static Log* s_log;
};
Log* MainDlgRouting::s_log = nullptr;

// One row of the routing table: the message and its wParam, the setup it is sent in, the current
// camera, and the calls expected in that order.
struct Route {
    UINT msg;
    WPARAM wp;
    Mode mode;
    int cur;
    Log want;
};

// Window 1 is the current camera in the two-camera rows, so "current" and "camera 0" differ.
const Route kRoutes[] = {
    {WM_APP_ZOOM_CHANGED, 0, kOne, 0, {"w0.UpdateViewLayout"}},
    {WM_APP_ZOOM_CHANGED, 0, kTwoUnlinked, 1, {"w1.UpdateViewLayout"}},
    {WM_APP_ZOOM_CHANGED, 0, kTwoLinked, 1, {"w0.UpdateViewLayout", "w1.UpdateViewLayout"}},
    {WM_APP_STOP_CAMERA, 0, kOne, 0, {"w0.StopCapture"}},
    {WM_APP_STOP_CAMERA, 0, kTwoUnlinked, 1, {"w1.StopCapture"}},
    {WM_APP_STOP_CAMERA, 0, kTwoLinked, 1, {"w0.StopCapture", "w1.StopCapture"}},
    {WM_APP_RESTART_CAMERA, 0, kOne, 0, {"w0.StartCapture", "w0.UpdateViewLayout"}},
    {WM_APP_RESTART_CAMERA, 0, kTwoUnlinked, 1, {"w1.StartCapture", "w1.UpdateViewLayout"}},
    {WM_APP_RESTART_CAMERA, 0, kTwoLinked, 1,
     {"w0.StartCapture", "w0.UpdateViewLayout", "w1.StartCapture", "w1.UpdateViewLayout"}},
    {WM_APP_REDRAW_CAMERA, 0, kTwoUnlinked, 1, {"w0.InvalidatePicture"}},
    {WM_APP_REDRAW_CAMERA, 1, kTwoUnlinked, 0, {"w1.InvalidatePicture"}},
    {WM_APP_REDRAW_CAMERA, 2, kTwoLinked, 0, {}},
    {WM_APP_SAVE_STILL, 0, kOne, 0, {"w0.SaveStill"}},
    {WM_APP_SAVE_STILL, 0, kTwoUnlinked, 1, {"w1.SaveStill"}},
    {WM_APP_SAVE_STILL, 0, kTwoLinked, 1, {"w0.SaveStill", "w1.SaveStill"}},
    {WM_APP_INVALIDATE, 1, kTwoLinked, 1, {"panel.UpdateRecLabel"}},
    {WM_APP_INVALIDATE, 0, kTwoLinked, 1, {}},
    {WM_APP_START_SLIDESHOW, 0, kTwoLinked, 1, {"w1.StartSlideShow"}},
    {WM_APP_SLIDESHOW_PLAY, 0, kOne, 0, {"w0.PlayForward"}},
    {WM_APP_SLIDESHOW_PLAY, 0, kTwoUnlinked, 1, {"w0.PlayForward", "w1.PlayForward"}},
    {WM_APP_SLIDESHOW_PLAY_BACK, 0, kTwoUnlinked, 1, {"w0.PlayBackward", "w1.PlayBackward"}},
    {WM_APP_SLIDESHOW_NEXT, 0, kTwoUnlinked, 0, {"w0.Next(1)", "w1.Next(1)"}},
    {WM_APP_SLIDESHOW_PREV, 0, kTwoUnlinked, 0, {"w0.Prev(1)", "w1.Prev(1)"}},
    {WM_APP_SLIDESHOW_SKIP_NEXT, 0, kTwoUnlinked, 0, {"w0.Next(5)", "w1.Next(5)"}},
    {WM_APP_SLIDESHOW_SKIP_PREV, 0, kOne, 0, {"w0.Prev(5)"}},
    {WM_APP_SLIDESHOW_PAUSE, 0, kTwoUnlinked, 1, {"w0.Pause", "w1.Pause"}},
    {WM_APP_SELECT_THUMBNAIL, 7, kTwoLinked, 1, {"thumb.Select(7)"}},
    {WM_APP_THUMBNAIL_RELAYOUT, 0, kOne, 0, {"thumb.UpdateScrollRange"}},
    {WM_APP_THUMBNAIL_SETTINGS, 0, kOne, 0, {"thumb.Refresh"}},
    {WM_APP_NOP, 0, kTwoLinked, 1, {}},
    {WM_APP_RUN_COUNTER, 1, kTwoLinked, 1, {"w1.CountByColor(1)"}},
    {WM_APP_SET_PANEL_ITEM_STATE, 14, kOne, 0, {}},  // lParam below
    {WM_APP_FUSE_MARKED_FILES, 0, kTwoLinked, 1, {"w1.FuseMarkedImages"}},
    {WM_APP_SET_PROGRESS, 40, kTwoLinked, 1, {}},
    {WM_APP_TOGGLE_RECORDING, 0, kTwoLinked, 1, {"w1.ToggleRecording", "panel.UpdateRecLabel"}},
    {WM_APP_REPROCESS_STILL, 0, kTwoLinked, 0, {"w0.ReprocessStill"}},
    {WM_APP_SPLITTER_MOVE, 0, kTwoLinked, 0, {}},
};

}  // namespace

// Each row sets its own mode and current camera, so the rows do not depend on each other or on
// their order.
TEST_F(MainDlgRouting, EachMessageReachesItsWindows) {
    for (const Route& r : kRoutes) {
        // This row needs an lParam, which the table has no column for;
        // PanelItemStateWithinTheLabelTable covers it instead.
        if (r.msg == WM_APP_SET_PANEL_ITEM_STATE) continue;
        SetMode(r.mode, r.cur);
        Send(r.msg, r.wp);
        // The message is printed in hex so a failing row can be matched with its constant.
        EXPECT_EQ(log_, r.want) << "message 0x" << std::hex << r.msg << " mode " << r.mode << " current " << r.cur;
    }
}

TEST_F(MainDlgRouting, ResultsOfTheMessagesThatAnswer) {
    SetMode(kTwoLinked, 1);
    EXPECT_EQ(Send(WM_APP_FUSE_MARKED_FILES), 7);
    EXPECT_EQ(Send(WM_APP_TOGGLE_RECORDING), 5);
    EXPECT_EQ(Send(WM_APP_REPROCESS_STILL), 3);
    EXPECT_EQ(Send(WM_APP_SET_PROGRESS, 50), 0);
    EXPECT_EQ(Send(WM_APP_NOP), 1);
    // Walks the whole private range of the dialog, which catches a message that is added to the
    // range without an answer.
    for (UINT msg = kMainDlgFirstMessage; msg <= kMainDlgLastMessage; ++msg) {
        // Each message skipped here has its result checked elsewhere in this file, above or in a
        // test of its own.
        if (msg == WM_APP_START_CAMERA || msg == WM_APP_FUSE_MARKED_FILES || msg == WM_APP_TOGGLE_RECORDING ||
            msg == WM_APP_REPROCESS_STILL || msg == WM_APP_SET_PROGRESS || msg == WM_APP_OPEN_FILE)
            continue;
        // With wParam and lParam 0, every other message in the range answers 1.
        EXPECT_EQ(Send(msg), 1) << "message 0x" << std::hex << msg;
    }
    // WM_APP itself lies below kMainDlgFirstMessage and is answered with 0, as is any message the
    // dialog does not handle.
    EXPECT_EQ(Send(WM_APP), 0) << "below the range";
    // A message from another window's range gets 0 even with a wParam of 1.
    EXPECT_EQ(Send(WM_APP_SHORT_EXPOSURE_MODE, 1), 0) << "the settings host's messages are not the main dialog's";
}

// A watcher outside the program (the soak benchmark) reads the current camera's live counters and
// the picture words its record holds, the ones the camera start loaded.
TEST_F(MainDlgRouting, LiveFiguresAreTheCurrentCamerasCountersAndRecordWords) {
    // Camera 1 is current and the link is off, so every figure must come from w1 and from camera 1
    // and not from w0 or camera 0.
    SetMode(kTwoUnlinked, 1);
    // The counts of the two windows differ, so an answer taken from the wrong window shows up as
    // 11 or 10.
    w0_.m_counts = {11, 10};
    w1_.m_counts = {1234, 1200};
    CCameraUnit& unit = theApp.m_Camera[1];
    // Member pointers let the ten camera fields be saved and put back in a loop, because
    // theApp.m_Camera is global and shared with the other tests.
    int CCameraUnit::*const words[] = {&CCameraUnit::m_Gamma,      &CCameraUnit::m_Contrast, &CCameraUnit::m_Sharpness,
                                       &CCameraUnit::m_Brightness, &CCameraUnit::m_Hue,      &CCameraUnit::m_Saturation,
                                       &CCameraUnit::m_MirrorV,    &CCameraUnit::m_MirrorH,  &CCameraUnit::m_BayerRGain,
                                       &CCameraUnit::m_BayerBGain};
    // One saved value per member pointer, in the same order as words.
    int saved[std::size(words)];
    for (size_t i = 0; i < std::size(words); ++i) saved[i] = unit.*words[i];
    // Each field gets its own value. m_Hue is negative, which checks that the LRESULT keeps the
    // sign.
    unit.m_Gamma = 140;
    unit.m_Contrast = 20;
    unit.m_Sharpness = 50;
    unit.m_Brightness = 10;
    unit.m_Hue = -10;
    unit.m_Saturation = 20;
    unit.m_MirrorV = 1;
    unit.m_MirrorH = 0;
    unit.m_BayerRGain = 110;
    unit.m_BayerBGain = 90;
    const struct {
        LiveFigure figure;
        LRESULT want;
    } cases[] = {
        {kLiveCameraFrames, 1234}, {kLiveShownFrames, 1200}, {kLiveGamma, 140},     {kLiveContrast, 20},
        {kLiveSharpness, 50},      {kLiveBrightness, 10},    {kLiveHue, -10},       {kLiveSaturation, 20},
        {kLiveMirrorV, 1},         {kLiveMirrorH, 0},        {kLiveBayerRGain, 110}, {kLiveBayerBGain, 90},
        {kLiveFigureCount, 0},
    };
    // The figure goes in wParam. kLiveFigureCount, one past the last figure, answers 0.
    for (const auto& c : cases) EXPECT_EQ(Send(WM_APP_READ_LIVE_FIGURE, c.figure), c.want) << "figure " << c.figure;
    EXPECT_TRUE(log_.empty()) << "reading a figure does nothing to the windows";
    // Runs whatever the checks above gave, since they are EXPECTs and none of them ends the test.
    for (size_t i = 0; i < std::size(words); ++i) unit.*words[i] = saved[i];
}

// Even with the link option on, only the current window (w1) loads the file.
TEST_F(MainDlgRouting, OpenFileGoesToTheCurrentWindowWithThePath) {
    SetMode(kTwoLinked, 1);
    // The path is passed as a pointer to the wide string in wParam. The fake logs it in brackets.
    EXPECT_EQ(Send(WM_APP_OPEN_FILE, reinterpret_cast<WPARAM>(L"C:\\a.bmp")), 1);
    EXPECT_EQ(log_, (Log{"w1.LoadStillFile(C:\\a.bmp)"}));
    // A zero wParam is still answered with 1, but no window is asked to load anything.
    EXPECT_EQ(Send(WM_APP_OPEN_FILE, 0), 1);
    EXPECT_TRUE(log_.empty()) << "no path, nothing loaded";
}

// Camera 0 in still mode (mode 0) is left out of a linked restart, while w1 in mode 1 is restarted
// and laid out.
TEST_F(MainDlgRouting, RestartSkipsWindowsInStillMode) {
    SetMode(kTwoLinked, 1);
    theApp.m_Camera[0].m_DisplayMode = 0;
    Send(WM_APP_RESTART_CAMERA);
    EXPECT_EQ(log_, (Log{"w1.StartCapture", "w1.UpdateViewLayout"}));
    // With the link off and camera 0 current, the only camera that would restart is in still mode,
    // so no window is called.
    SetMode(kTwoUnlinked, 0);
    Send(WM_APP_RESTART_CAMERA);
    EXPECT_TRUE(log_.empty()) << "the current camera is in still mode";
}

// While an interval save runs, the save message stops it and saves nothing. The next save message
// then reaches the window.
TEST_F(MainDlgRouting, SaveLabelDuringAnIntervalSaveOnlyStopsIt) {
    SetMode(kOne, 0);
    // The flag is atomic, which is why the check below reads it with load().
    theApp.m_bAutoSaveRunning = 1;
    Send(WM_APP_SAVE_STILL);
    EXPECT_TRUE(log_.empty());
    // The first message cleared the flag, so the second one saves as usual.
    EXPECT_EQ(theApp.m_bAutoSaveRunning.load(), 0);
    Send(WM_APP_SAVE_STILL);
    EXPECT_EQ(log_, (Log{"w0.SaveStill"}));
}

// m_bar on a fake decides whether that window has a bar; only windows with a bar are told to stop
// the slide show.
TEST_F(MainDlgRouting, StopSlideShowOnlyWhereABarExists) {
    w0_.m_bar = true;
    w1_.m_bar = true;
    SetMode(kOne, 0);
    Send(WM_APP_STOP_SLIDESHOW);
    // Both fakes have a bar here, but in one-camera mode w1 is never asked.
    EXPECT_EQ(log_, (Log{"w0.StopSlideShow"})) << "window 1 only in two-camera mode";
    SetMode(kTwoUnlinked, 0);
    // In two-camera mode w0 now has no bar, so only w1 is told to stop.
    w0_.m_bar = false;
    Send(WM_APP_STOP_SLIDESHOW);
    EXPECT_EQ(log_, (Log{"w1.StopSlideShow"}));
}

// m_nType 1 routes to counting by brightness and 0 to counting by colour. In both cases wParam is
// passed on as the argument.
TEST_F(MainDlgRouting, CounterRunPicksTheMethodByTheCounterType) {
    SetMode(kTwoUnlinked, 0);
    theApp.m_counter.m_nType = 1;
    Send(WM_APP_RUN_COUNTER, 0);
    EXPECT_EQ(log_, (Log{"w0.CountByBrightness(0)"}));
    theApp.m_counter.m_nType = 0;
    Send(WM_APP_RUN_COUNTER, 1);
    EXPECT_EQ(log_, (Log{"w0.CountByColor(1)"}));
}

// wParam is the item and lParam its state, passed on as the two arguments.
TEST_F(MainDlgRouting, PanelItemStateWithinTheLabelTable) {
    SetMode(kOne, 0);
    Send(WM_APP_SET_PANEL_ITEM_STATE, 14, 1);
    EXPECT_EQ(log_, (Log{"panel.Usable(14,1)"}));
    Send(WM_APP_SET_PANEL_ITEM_STATE, 14, 0);
    EXPECT_EQ(log_, (Log{"panel.Usable(14,0)"}));
    // Item 31 still gets the answer 1, but the panel is not called.
    EXPECT_EQ(Send(WM_APP_SET_PANEL_ITEM_STATE, 31, 1), 1);
    EXPECT_TRUE(log_.empty()) << "outside the label table nothing is indexed";
}

// The sync message moves only the window whose identity matches m_pPrimaryView. It gets the
// negated top-left corner of m_rcPrimaryVisible: {10,20,...} gives (-10,-20). Its scroll bars are
// updated after that.
TEST_F(MainDlgRouting, SyncScrollMovesTheNavigatorViewOnly) {
    SetMode(kTwoUnlinked, 0);
    theApp.m_rcPrimaryVisible = RECT{10, 20, 110, 120};
    theApp.m_pPrimaryView = w1_.ViewIdentity();
    Send(WM_APP_SYNC_SCROLL);
    EXPECT_EQ(log_, (Log{"w1.SetScrollOrigin(-10,-20)", "w1.UpdateScrollBars"}));
    // Any pointer that matches neither window leaves both alone.
    int other = 0;
    theApp.m_pPrimaryView = &other;
    Send(WM_APP_SYNC_SCROLL);
    EXPECT_TRUE(log_.empty()) << "the view is neither window";
}

// Each closing message acts only when the app pointer to its dialog is set, and the hooks stand in
// for the real closing functions.
TEST_F(MainDlgRouting, ClosingMessagesActOnlyOnOpenDialogs) {
    SetMode(kOne, 0);
    // Without open dialogs nothing happens.
    for (UINT msg : {WM_APP_MEASURE_SET_CLOSED, WM_APP_CALIB_SET_CLOSED, WM_APP_TARGET_SET_CLOSED,
                     WM_APP_COUNTER_SET_CLOSED, WM_APP_CALIB_IMAGE_SIZE}) {
        // With every app pointer null, each message still answers 1 and calls nothing.
        EXPECT_EQ(Send(msg, 1), 1);
        EXPECT_TRUE(log_.empty());
    }
    // Like a real close, each hook clears the app pointer it owns, which the checks below rely on.
    CMainDlg::s_pfnCloseMeasureSet = [](CMeasureApp& app) { s_log->push_back("close.measure"); app.m_pMeasureSetDlg = nullptr; };
    CMainDlg::s_pfnCloseCalibSet = [](CMeasureApp& app) { s_log->push_back("close.calib"); app.m_pCalibSetDlg = nullptr; };
    CMainDlg::s_pfnCloseTargetSet = [](CMeasureApp& app) { s_log->push_back("close.target"); app.m_pTargetSetDlg = nullptr; };
    CMainDlg::s_pfnCloseCounterSet = [](CMeasureApp& app) { s_log->push_back("close.counter"); app.m_pCounterSetDlg = nullptr; };
    CMainDlg::s_pfnCalibImageSize = [](CMeasureApp&, int w, int h) {
        s_log->push_back("calib.size(" + std::to_string(w) + "," + std::to_string(h) + ")");
    };
    // Its address stands for an open dialog: the pointers only need to be non-null.
    int dummy = 0;
    // Takes each pointer by reference and casts the address to that pointer's own type, so one
    // lambda serves all four dialog types.
    auto open = [&dummy](auto*& p) { p = reinterpret_cast<std::remove_reference_t<decltype(p)>>(&dummy); };
    open(theApp.m_pMeasureSetDlg);
    Send(WM_APP_MEASURE_SET_CLOSED, 1);
    // Closing the measure settings first applies them to the panel with wParam, then calls the
    // hook; the hook then clears the pointer.
    EXPECT_EQ(log_, (Log{"panel.ApplyMeasureSettings(1)", "close.measure"}));
    EXPECT_EQ(theApp.m_pMeasureSetDlg, nullptr);
    open(theApp.m_pCalibSetDlg);
    // While the calibration dialog is open, the size message calls its hook; here the hook
    // receives 640 and 480.
    Send(WM_APP_CALIB_IMAGE_SIZE);
    EXPECT_EQ(log_, (Log{"calib.size(640,480)"}));
    Send(WM_APP_CALIB_SET_CLOSED, 1);
    EXPECT_EQ(log_, (Log{"panel.ApplyMeasureSettings(1)", "close.calib"}));
    open(theApp.m_pTargetSetDlg);
    Send(WM_APP_TARGET_SET_CLOSED, 1);
    // Closing the target and counter dialogs calls only their hooks and leaves the panel alone.
    EXPECT_EQ(log_, (Log{"close.target"}));
    open(theApp.m_pCounterSetDlg);
    Send(WM_APP_COUNTER_SET_CLOSED, 1);
    EXPECT_EQ(log_, (Log{"close.counter"}));
}

// The camera type picks between two start paths, which route their calls differently.
TEST_F(MainDlgRouting, StartCameraRunsTheThreadOrRelaunchesANoxCamera) {
    // The thread path starts both windows in two-camera mode, whatever the link option.
    SetMode(kTwoUnlinked, 1);
    // With type 67 the start runs on a worker thread. Both windows start even though the link is
    // off, and the loading dialog and the event are released before the message returns.
    theApp.m_Camera[0].m_Type = 67;
    EXPECT_EQ(Send(WM_APP_START_CAMERA), 1);
    EXPECT_EQ(log_, (Log{"w0.StartCapture", "w1.StartCapture"}));
    EXPECT_EQ(dlg_.m_pLoadingDlg, nullptr) << "the loading dialog is gone after the wait";
    EXPECT_EQ(dlg_.m_hStartDoneEvent, nullptr);
    // The Nox line relaunches the linked set (option Camera).
    theApp.m_Camera[0].m_Type = 50;
    Send(WM_APP_START_CAMERA);
    EXPECT_EQ(log_, (Log{"w1.StartCapture", "w1.UpdateViewLayout"}));
    // Linked, both windows start and are laid out again, w0 first.
    SetMode(kTwoLinked, 1);
    Send(WM_APP_START_CAMERA);
    EXPECT_EQ(log_, (Log{"w0.StartCapture", "w0.UpdateViewLayout", "w1.StartCapture", "w1.UpdateViewLayout"}));
}

// The static window procedures answer -1 while no main dialog exists, and give default answers for
// windows they do not know.
TEST(MainDlgHooks, AnswerBeforeTheMainDialogAndForWindowsNotHooked) {
    // The later checks need a process in which no dialog has set the global pointer yet.
    ASSERT_EQ(g_pMainDlg, nullptr);
    // Before any CMainDlg exists, both hooks answer -1.
    EXPECT_EQ(CMainDlg::StatusBarProc(nullptr, WM_MOUSEMOVE, 0, 0), -1);
    EXPECT_EQ(CMainDlg::ChildKeyProc(nullptr, WM_KEYDOWN, VK_F5, 0), -1);
    {
        // Creating the dialog object sets g_pMainDlg; the check at the end shows that destroying
        // it clears the pointer again.
        CMainDlg dlg;
        // A child window that the dialog never hooked.
        HWND stranger = main_dlg_test::MakeChild(nullptr);
        EXPECT_EQ(CMainDlg::StatusBarProc(stranger, WM_MOUSEMOVE, 0, 0), 0);
        EXPECT_EQ(CMainDlg::ChildKeyProc(stranger, WM_KEYDOWN, VK_DELETE, 0), 0);
        // For an unhooked child, the key hook still asks for arrow keys and all other keys.
        EXPECT_EQ(CMainDlg::ChildKeyProc(stranger, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTALLKEYS);
        ::DestroyWindow(stranger);
    }
    EXPECT_EQ(g_pMainDlg, nullptr) << "the pointer goes with the dialog";
}
