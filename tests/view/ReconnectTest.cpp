// The automatic reconnection of the 100 ms timer: a stopped live camera of a device-counted type or a
// T2 camera is started again once its device has gone and is back (a T2 camera opened anew first);
// never in two-camera mode, in still mode, for other types, without the switch, or for a device that
// never went away; status pane 0 tells of the wait.
#include <gtest/gtest.h>

#include "app/AppMessages.h"
#include "tests/view/ImageDlgFixture.h"
#include "tests/view/ThumbnailFixture.h"

namespace {

class ReconnectTest : public ImageDlgTest {
protected:
    void SetUp() override {
        ImageDlgTest::SetUp();
        savedTwo = theApp.m_bTwoCameras;
        theApp.m_bTwoCameras = 0;
        dlg.m_bAutoReconnect = 1;
    }
    void TearDown() override {
        theApp.m_bTwoCameras = savedTwo;
        ImageDlgTest::TearDown();
    }
    // The device goes away for one tick and is back at the next: the second tick's result.
    int GoneAndBack() {
        cam.available = 0;
        EXPECT_EQ(dlg.ReconnectStep(), 0);
        cam.available = 1;
        return dlg.ReconnectStep();
    }
    int savedTwo = 0;
};

}  // namespace

TEST_F(ReconnectTest, ADeviceBackAfterItWentAwayIsStartedAgain) {
    cam.available = 1;
    EXPECT_EQ(dlg.ReconnectStep(), 0) << "present, but it never went away";
    EXPECT_FALSE(dlg.IsRunning());
    EXPECT_EQ(GoneAndBack(), 1);
    EXPECT_TRUE(dlg.IsRunning());
    EXPECT_EQ(dlg.ReconnectStep(), 0) << "live now";
    dlg.StopCapture();
    Unit().m_DisplayMode = 1;
    EXPECT_EQ(dlg.ReconnectStep(), 0) << "the earlier absence does not count again";
}

TEST_F(ReconnectTest, NotForOtherModesTypesOrWithoutTheSwitch) {
    struct Case {
        const char* what;
        int twoCameras, mode, type, on;
    } cases[] = {
        {"two cameras", 1, 1, 67, 1},
        {"still mode", 0, 0, 67, 1},
        {"trigger mode", 0, 2, 67, 1},
        {"the DirectShow device", 0, 1, 1, 1},
        {"switch off", 0, 1, 67, 0},
    };
    for (const Case& c : cases) {
        theApp.m_bTwoCameras = c.twoCameras;
        Unit().m_DisplayMode = c.mode;
        Unit().m_Type = c.type;
        dlg.m_bAutoReconnect = c.on;
        EXPECT_EQ(GoneAndBack(), 0) << c.what;
        EXPECT_FALSE(dlg.IsLive()) << c.what;
    }
    // Device-counted types and the T2 types at both ends of their ranges.
    theApp.m_bTwoCameras = 0;
    dlg.m_bAutoReconnect = 1;
    for (int type : {5, 17, 18, 43, 44, 102}) {
        Unit().m_Type = type;
        Unit().m_DisplayMode = 1;
        cam.available = 0;
        dlg.ReconnectStep();
        cam.available = 1;
        EXPECT_TRUE(dlg.m_bDeviceGone) << type << ": the absence is seen";
        dlg.m_bDeviceGone = 0;
    }
}

// A T2 camera that is back is a new device to the driver: it is opened again before the start, and
// one that does not open yet stays waiting for the next tick.
TEST_F(ReconnectTest, AT2CameraBackIsOpenedAgainBeforeItStarts) {
    Unit().m_Type = 24;
    Unit().m_DisplayMode = 1;
    Unit().m_SettingDevice = 0;
    cam.available = 0;
    EXPECT_EQ(dlg.ReconnectStep(), 0);
    EXPECT_TRUE(dlg.m_bDeviceGone);
    cam.available = 1;
    cam.selectResult = 1;
    cam.Clear();
    EXPECT_EQ(dlg.ReconnectStep(), 0) << "the device does not open yet";
    EXPECT_EQ(cam.Count("SelectDevice"), 1);
    EXPECT_TRUE(dlg.m_bDeviceGone) << "still waiting";
    EXPECT_FALSE(dlg.IsRunning());
    cam.selectResult = 0;
    cam.Clear();
    EXPECT_EQ(dlg.ReconnectStep(), 1);
    EXPECT_TRUE(dlg.IsRunning());
    EXPECT_FALSE(dlg.m_bDeviceGone);
    const int select = cam.IndexOf("SelectDevice(0");
    const int start = cam.IndexOf("StartCapture");
    ASSERT_GE(select, 0);
    EXPECT_LT(select, start) << "opened before it starts";
}

// While the device is gone status pane 0 says the window waits for the camera, in the interface's
// language, as the pane's standing text (hover help shows in its place while due); the text goes
// when the camera is started again, or when the window leaves live mode.
class ReconnectStatus : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_NE(modules.japanese, nullptr);
        language = GetParam();
        modules.Use(language);
        savedExe = theApp.m_hResExe;
        theApp.m_hResExe = modules.japanese;
        theApp.m_hResEnglish = modules.english;
        theApp.m_nLanguage = language;
        ASSERT_TRUE(main.CreateMain(100, 100));
        savedMain = theApp.m_pMainWnd;
        theApp.m_pMainWnd = &main;
        savedTwo = theApp.m_bTwoCameras;
        theApp.m_bTwoCameras = 0;
        ResetCameraRecord(Unit());
        Unit().m_Type = 67;
        Unit().m_DisplayMode = 1;
        Unit().m_SizeEH = 64;
        Unit().m_SizeEV = 48;
        dlg.SetCameraOps(&cam);
        dlg.m_bAutoReconnect = 1;
    }
    void TearDown() override {
        dlg.StopCapture();
        ResetCameraRecord(Unit());
        theApp.m_bTwoCameras = savedTwo;
        theApp.m_pMainWnd = savedMain;
        theApp.m_hResExe = savedExe;
        theApp.m_hResEnglish = nullptr;
        theApp.m_nLanguage = 0;
        main.DestroyWindow();
    }
    static CCameraUnit& Unit() { return theApp.m_Camera[0]; }
    // Pane 0's newest standing text after one tick of the reconnection ("?" when none was sent).
    std::wstring PaneZeroAfterStep() {
        dlg.ReconnectStep();
        thumbtest::Pump();
        for (auto it = main.messages.rbegin(); it != main.messages.rend(); ++it)
            if (it->msg == WM_APP_SET_STANDING_TEXT) return it->text;
        return L"?";
    }
    std::wstring Waiting() const {
        return language ? L"Waiting for the camera to be connected" : L"カメラの接続を待っています";
    }

    thumbtest::ProgramModules modules;
    thumbtest::RecordingMain main;
    RecordingCamera cam;
    TestImageDlg dlg;
    CWnd* savedMain = nullptr;
    HINSTANCE savedExe = nullptr;
    int savedTwo = 0;
    int language = 0;
};

TEST_P(ReconnectStatus, PaneZeroSaysTheWindowWaitsForTheCameraWhileItIsGone) {
    cam.available = 0;
    EXPECT_EQ(PaneZeroAfterStep(), Waiting());
    const size_t sent = main.messages.size();
    PaneZeroAfterStep();
    EXPECT_EQ(main.messages.size(), sent) << "the text is sent once, not at every tick";
    cam.available = 1;
    EXPECT_EQ(PaneZeroAfterStep(), L"") << "the camera is back and starts";
    EXPECT_TRUE(dlg.IsRunning());

    dlg.StopCapture();
    Unit().m_DisplayMode = 1;
    cam.available = 0;
    EXPECT_EQ(PaneZeroAfterStep(), Waiting());
    Unit().m_DisplayMode = 0;
    EXPECT_EQ(PaneZeroAfterStep(), L"") << "still mode waits for no camera";
}

INSTANTIATE_TEST_SUITE_P(Languages, ReconnectStatus, ::testing::Values(0, 1));
