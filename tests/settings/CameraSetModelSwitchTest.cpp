// The camera settings dialog's model switch under live picture windows, over the real main
// dialog's stop and restart handlers and the program's image window parts: the window's capture
// thread is held inside its adapter's frame wait (a T2 and a USB 2.0 camera, simulated) while
// "変更" is pressed, and the adapter may go only after the window's threads have ended; with two
// cameras and the "Camera" link on, the other camera's picture comes back live after a switch of
// the first, to another model or to "N/A".
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "CameraSetTestSupport.h"
#include "Fx3DriverIo.h"
#include "Usb2DriverIo.h"
#include "app/AppMessages.h"
#include "app/ImageWindowPart.h"
#include "app/MainDlg.h"
#include "app/MeasureApp.h"
#include "camera/CameraAdapterFactory.h"
#include "camera/CameraUnit.h"
#include "camera/t2/TavrelU3T2Base.h"
#include "camera/usb2/FirstLineCmosModels.h"
#include "res/ids_settings.h"
#include "settings/CameraSetDlg.h"
#include "sim/SimFx3Bus.h"
#include "sim/SimUsb2Bus.h"
#include "support/WaitUntil.h"
#include "support/WindowHarness.h"
#include "tests/view/ImageDlgFixture.h"

namespace {

constexpr int kT2Type = 24;
constexpr int kUsb2Type = 67;
constexpr int kNothingNew = 2;  // the frame wait's answer when it ends without a frame

// What the test sees of the adapters' frame waits and destructions; the creators of the adapter
// factory are plain functions, so it is one object for the test executable.
struct FrameWaitHold {
    std::atomic<bool> armed{false};  // the next frame wait is held
    std::atomic<int> inside{0};      // capture threads held in a frame wait now
    std::atomic<int> destroyed{0};
    std::atomic<int> destroyedUnderAThread{0};
    std::atomic<CImageDlg*> window{nullptr};
    std::vector<std::string>* events = nullptr;  // written on the test thread only
};
FrameWaitHold g_hold;

// A held wait ends when the picture window asks its threads to end, as a camera's own wait ends
// when it stops; the bound only keeps a broken run from hanging.
bool HoldInFrameWait() {
    if (!g_hold.armed.exchange(false)) return false;
    ++g_hold.inside;
    for (int i = 0; i < 120000; ++i) {
        CImageDlg* window = g_hold.window.load();
        if (!window || window->m_nRunState[kRunStateCapture].load() == kRunEnd) break;
        Sleep(1);
    }
    --g_hold.inside;
    return true;
}

// The memory of an adapter destroyed under a held thread is not touched by that thread again:
// the hold reads only this test's own state.
void OnAdapterDestroyed() {
    ++g_hold.destroyed;
    if (g_hold.inside.load() > 0) ++g_hold.destroyedUnderAThread;
    if (g_hold.events) g_hold.events->push_back("destroyed");
}

class HeldT2 : public CTavrelUSB3T2SimpleSdk {
public:
    ~HeldT2() override { OnAdapterDestroyed(); }
    int WaitFrame(int milliseconds) override {
        return HoldInFrameWait() ? kNothingNew : CTavrelUSB3T2SimpleSdk::WaitFrame(milliseconds);
    }
};

class HeldUsb2 : public CModel67Sdk {
public:
    ~HeldUsb2() override { OnAdapterDestroyed(); }
    int GetFrameStatus() override { return HoldInFrameWait() ? kNothingNew : CModel67Sdk::GetFrameStatus(); }
};

CameraAdapterFactory HeldFactory() {
    CameraAdapterFactory factory = DefaultCameraAdapterFactory();
    factory.newT2Camera = []() -> CTavrelU3T2Base* { return new HeldT2; };
    factory.newUsb2Camera = [](int type) -> CQVMSdkLib* {
        if (type == kUsb2Type) return new HeldUsb2;
        return DefaultCameraAdapterFactory().newUsb2Camera(type);
    };
    return factory;
}

// The program's image window part of camera `camera`, its stops and restarts written to the
// test's events as "stop <camera>" and "restart <camera>".
class RecordedPart : public dv::app::CImageWindowPart {
public:
    RecordedPart(int camera, std::vector<std::string>& events) : m_camera(camera), m_events(events) {
        Window().m_nCamera = camera;
    }
    void StopCapture() override {
        CImageWindowPart::StopCapture();
        m_events.push_back("stop " + std::to_string(m_camera));
    }
    int StartCapture() override {
        m_events.push_back("restart " + std::to_string(m_camera));
        return CImageWindowPart::StartCapture();
    }

private:
    int m_camera;
    std::vector<std::string>& m_events;
};

class CameraSetModelSwitch : public ::testing::Test {
protected:
    CameraSetModelSwitch()
        : m_usb2Scope(m_usb2), m_fx3Scope(m_fx3), m_factoryScope(m_factory), m_registry(L"camsetswitch") {}

    void SetUp() override {
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&icc);
        m_saved = Saved{theApp.m_nCurCamera, theApp.m_bTwoCameras, theApp.m_TwoCamMode[kTwoCamCamera]};
        theApp.m_nCurCamera = 0;
        theApp.m_hResExe = GetModuleHandleW(nullptr);
        // The main dialog writes its placement when it ends.
        m_ini = testing_support::MakeScratchDir(L"camset_switch") + L"\\Dravion.ini";
        wcscpy_s(theApp.m_szIniPath, m_ini.c_str());
        for (int camera : {0, 1}) ResetCameraRecord(Record(camera));
        m_usb2.AddCamera(kUsb2Type, 0);
        m_usb2.AddCamera(kUsb2Type, 1);
        m_fx3.AddCamera(kT2Type);
        g_hold.window = &m_part[0].Window();
        g_hold.events = &m_events;
        m_main.SetParts(&m_part[0], &m_part[1], nullptr, nullptr);
        ASSERT_TRUE(m_main.CreateEx(0, nullptr, L"main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    }
    void TearDown() override {
        g_hold.armed = false;
        if (m_dlg && m_dlg->m_hWnd) m_dlg->DestroyWindow();
        for (RecordedPart& part : m_part) {
            part.Window().StopCapture();
            if (theApp.m_pPrimaryView == &part.Window()) theApp.m_pPrimaryView = nullptr;
        }
        for (int camera : {0, 1}) {
            Record(camera).DestroyAdapter();
            ResetCameraRecord(Record(camera));
        }
        g_hold.window = nullptr;
        g_hold.events = nullptr;
        m_main.DestroyWindow();
        theApp.m_nCurCamera = m_saved.current;
        theApp.m_bTwoCameras = m_saved.two;
        theApp.m_TwoCamMode[kTwoCamCamera] = m_saved.linked;
        theApp.m_szIniPath[0] = 0;
    }
    static CCameraUnit& Record(int camera = 0) { return theApp.m_Camera[camera]; }
    CImageDlg& Window(int camera = 0) { return m_part[camera].Window(); }

    // The camera of the type streaming live in its picture window (device `device`).
    void StartLive(int type, int camera = 0, int device = 0) {
        CCameraUnit& record = Record(camera);
        ASSERT_EQ(record.CreateCamera(type), 1);
        record.m_SettingType = type;
        record.m_SettingDevice = device;
        ASSERT_EQ(record.SelectDevice(device, 0), 0);
        record.m_SizeEH = record.GetDefaultWidth();
        record.m_SizeEV = record.GetDefaultHeight();
        record.m_Color = -1;
        record.m_DisplayMode = 1;
        ASSERT_EQ(Window(camera).StartCapture(), 1);
    }
    // Holds the capture thread in its next frame wait and waits for it to be there.
    bool HoldTheCaptureThread() {
        g_hold.armed = true;
        for (int i = 0; i < 60000 && g_hold.inside.load() == 0; ++i) Sleep(1);
        return g_hold.inside.load() == 1;
    }
    void OpenDialog() {
        m_dlg = std::make_unique<CCameraSetDlg>(&m_main);
        ASSERT_TRUE(m_dlg->Create(CCameraSetDlg::IDD, &m_main));
        camsettest::Pump();
    }
    void SwitchTo(int type) {
        ::SendMessageW(::GetDlgItem(m_dlg->m_hWnd, IDC_CAMSET_MODEL), CB_SETCURSEL, type, 0);
        ::SendMessageW(::GetDlgItem(m_dlg->m_hWnd, IDC_CAMSET_CHANGE), BM_CLICK, 0, 0);
        camsettest::Pump();
    }
    // Whether the window's capture thread fills frames again (a few more than now).
    bool Streams(int camera) {
        const uint64_t from = Window(camera).m_nFrameCount.load();
        return testing_support::WaitUntil([&] { return Window(camera).m_nFrameCount.load() >= from + 3; });
    }

    struct Saved {
        int current, two, linked;
    } m_saved{};
    std::wstring m_ini;
    dv::sim::SimUsb2Bus m_usb2;
    dv::ScopedUsb2DriverIo m_usb2Scope;
    dv::sim::SimFx3Bus m_fx3;
    dv::ScopedFx3DriverIo m_fx3Scope;
    CameraAdapterFactory m_factory = HeldFactory();
    ScopedCameraAdapterFactory m_factoryScope;
    settingstest::ScratchRegistry m_registry;
    std::vector<std::string> m_events;  // written on the test thread only
    RecordedPart m_part[2] = {RecordedPart(0, m_events), RecordedPart(1, m_events)};
    CMainDlg m_main;
    std::unique_ptr<CCameraSetDlg> m_dlg;
};

TEST_F(CameraSetModelSwitch, TheWindowsThreadsEndBeforeTheAdapterGoesBetweenAT2AndAUsb2Camera) {
    HeartbeatTicker heartbeat(Window());
    StartLive(kT2Type);
    OpenDialog();

    const int switches[] = {kUsb2Type, kT2Type, kUsb2Type, kT2Type};
    for (int type : switches) {
        SCOPED_TRACE("to type " + std::to_string(type));
        ASSERT_TRUE(HoldTheCaptureThread()) << "the capture thread reaches the frame wait";
        m_events.clear();
        const int destroyedBefore = g_hold.destroyed.load();
        SwitchTo(type);
        EXPECT_EQ(g_hold.destroyed.load(), destroyedBefore + 1);
        EXPECT_EQ(g_hold.destroyedUnderAThread.load(), 0) << "the adapter went while the capture thread used it";
        EXPECT_EQ(m_events, (std::vector<std::string>{"stop 0", "destroyed", "restart 0"}));
        // The restart resumed the live picture on the new model.
        EXPECT_EQ(Record().m_Type, type);
        EXPECT_EQ(Record().m_DisplayMode, 1);
        EXPECT_TRUE(Window().IsRunning());
        EXPECT_EQ(Window().AbandonedThreads(), 0);
    }
    ASSERT_TRUE(HoldTheCaptureThread()) << "the last model streams into the window";
}

// Two cameras live with the "Camera" link on: a switch of camera 0 stops both pictures, and the
// restart brings camera 1 back live as it was, whether camera 0 becomes another model (then live
// too) or "N/A" (then without an adapter, its window left stopped).
TEST_F(CameraSetModelSwitch, TheLinkedCameraComesBackLiveAfterASwitchToAnotherModelOrToNone) {
    struct Case {
        const char* name;
        int to;
        bool cameraZeroLive;
    };
    const Case kCases[] = {{"to a T2 camera", kT2Type, true}, {"to N/A", 0, false}};
    theApp.m_bTwoCameras = 1;
    theApp.m_TwoCamMode[kTwoCamCamera] = 1;
    HeartbeatTicker heartbeat0(Window(0));
    HeartbeatTicker heartbeat1(Window(1));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        StartLive(kUsb2Type, 0, 0);
        StartLive(kUsb2Type, 1, 1);
        ASSERT_TRUE(Streams(1));
        OpenDialog();
        m_events.clear();
        SwitchTo(c.to);
        EXPECT_EQ(m_events, (std::vector<std::string>{"stop 0", "stop 1", "destroyed", "restart 0", "restart 1"}));
        EXPECT_EQ(Record(1).m_Type, kUsb2Type);
        EXPECT_EQ(Record(1).m_DisplayMode, 1);
        EXPECT_TRUE(Window(1).IsRunning()) << "camera 1's picture stays frozen until Live is pressed";
        EXPECT_TRUE(Streams(1)) << "camera 1 streams again";
        EXPECT_EQ(Record(0).IsCreated() != 0, c.cameraZeroLive);
        EXPECT_EQ(Window(0).IsRunning(), c.cameraZeroLive);
        if (c.cameraZeroLive) {
            EXPECT_EQ(Record(0).m_Type, c.to);
        }
        for (int camera : {0, 1}) EXPECT_EQ(Window(camera).AbandonedThreads(), 0);
        m_dlg->DestroyWindow();
        for (int camera : {0, 1}) {
            Window(camera).StopCapture();
            Record(camera).DestroyAdapter();
        }
    }
}

}  // namespace
