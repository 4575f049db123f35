// The camera settings dialog's model switch under a live picture window: the window's capture
// thread is held inside its adapter's frame wait (a T2 and a USB 2.0 camera, simulated) while
// "変更" is pressed, and the adapter may go only after the window's threads have ended.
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
#include "app/MeasureApp.h"
#include "camera/CameraAdapterFactory.h"
#include "camera/CameraUnit.h"
#include "camera/t2/TavrelU3T2Base.h"
#include "camera/usb2/FirstLineCmosModels.h"
#include "res/ids_settings.h"
#include "settings/CameraSetDlg.h"
#include "sim/SimFx3Bus.h"
#include "sim/SimUsb2Bus.h"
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

// The main dialog's part: the stop and restart messages stop and restart the picture window.
class PictureParent : public CWnd {
public:
    TestImageDlg* window = nullptr;
    std::vector<std::string> events;
    LRESULT OnStop(WPARAM, LPARAM) {
        window->StopCapture();
        events.push_back("stop");
        return 1;
    }
    LRESULT OnRestart(WPARAM, LPARAM) {
        events.push_back("restart");
        if (theApp.m_Camera[0].m_DisplayMode != 0) window->StartCapture();
        return 1;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PictureParent, CWnd)
    ON_MESSAGE(WM_APP_STOP_CAMERA, &PictureParent::OnStop)
    ON_MESSAGE(WM_APP_RESTART_CAMERA, &PictureParent::OnRestart)
END_MESSAGE_MAP()

class CameraSetModelSwitch : public ::testing::Test {
protected:
    CameraSetModelSwitch()
        : m_usb2Scope(m_usb2), m_fx3Scope(m_fx3), m_factoryScope(m_factory), m_registry(L"camsetswitch") {}

    void SetUp() override {
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&icc);
        theApp.m_nCurCamera = 0;
        theApp.m_hResExe = GetModuleHandleW(nullptr);
        ResetCameraRecord(Record());
        m_usb2.AddCamera(kUsb2Type, 0);
        m_fx3.AddCamera(kT2Type);
        m_parent.window = &m_window;
        g_hold.window = &m_window;
        g_hold.events = &m_parent.events;
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, L"parent", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    }
    void TearDown() override {
        g_hold.armed = false;
        if (m_dlg && m_dlg->m_hWnd) m_dlg->DestroyWindow();
        m_window.StopCapture();
        if (theApp.m_pPrimaryView == &m_window) theApp.m_pPrimaryView = nullptr;
        Record().DestroyAdapter();
        ResetCameraRecord(Record());
        g_hold.window = nullptr;
        g_hold.events = nullptr;
        m_parent.DestroyWindow();
    }
    static CCameraUnit& Record() { return theApp.m_Camera[0]; }

    // The camera of the type streaming live in the picture window.
    void StartLive(int type) {
        ASSERT_EQ(Record().CreateCamera(type), 1);
        Record().m_SettingType = type;
        ASSERT_EQ(Record().SelectDevice(0, 0), 0);
        Record().m_SizeEH = Record().GetDefaultWidth();
        Record().m_SizeEV = Record().GetDefaultHeight();
        Record().m_Color = -1;
        Record().m_DisplayMode = 1;
        ASSERT_EQ(m_window.StartCapture(), 1);
    }
    // Holds the capture thread in its next frame wait and waits for it to be there.
    bool HoldTheCaptureThread() {
        g_hold.armed = true;
        for (int i = 0; i < 60000 && g_hold.inside.load() == 0; ++i) Sleep(1);
        return g_hold.inside.load() == 1;
    }
    void SwitchTo(int type) {
        ::SendMessageW(::GetDlgItem(m_dlg->m_hWnd, IDC_CAMSET_MODEL), CB_SETCURSEL, type, 0);
        ::SendMessageW(::GetDlgItem(m_dlg->m_hWnd, IDC_CAMSET_CHANGE), BM_CLICK, 0, 0);
        camsettest::Pump();
    }

    dv::sim::SimUsb2Bus m_usb2;
    dv::ScopedUsb2DriverIo m_usb2Scope;
    dv::sim::SimFx3Bus m_fx3;
    dv::ScopedFx3DriverIo m_fx3Scope;
    CameraAdapterFactory m_factory = HeldFactory();
    ScopedCameraAdapterFactory m_factoryScope;
    settingstest::ScratchRegistry m_registry;
    TestImageDlg m_window;
    PictureParent m_parent;
    std::unique_ptr<CCameraSetDlg> m_dlg;
};

TEST_F(CameraSetModelSwitch, TheWindowsThreadsEndBeforeTheAdapterGoesBetweenAT2AndAUsb2Camera) {
    HeartbeatTicker heartbeat(m_window);
    StartLive(kT2Type);
    m_dlg = std::make_unique<CCameraSetDlg>(&m_parent);
    ASSERT_TRUE(m_dlg->Create(CCameraSetDlg::IDD, &m_parent));
    camsettest::Pump();

    const int switches[] = {kUsb2Type, kT2Type, kUsb2Type, kT2Type};
    for (int type : switches) {
        SCOPED_TRACE("to type " + std::to_string(type));
        ASSERT_TRUE(HoldTheCaptureThread()) << "the capture thread reaches the frame wait";
        m_parent.events.clear();
        const int destroyedBefore = g_hold.destroyed.load();
        SwitchTo(type);
        EXPECT_EQ(g_hold.destroyed.load(), destroyedBefore + 1);
        EXPECT_EQ(g_hold.destroyedUnderAThread.load(), 0) << "the adapter went while the capture thread used it";
        EXPECT_EQ(m_parent.events, (std::vector<std::string>{"stop", "destroyed", "restart"}));
        // The restart resumed the live picture on the new model.
        EXPECT_EQ(Record().m_Type, type);
        EXPECT_EQ(Record().m_DisplayMode, 1);
        EXPECT_TRUE(m_window.IsRunning());
        EXPECT_EQ(m_window.AbandonedThreads(), 0);
    }
    ASSERT_TRUE(HoldTheCaptureThread()) << "the last model streams into the window";
}

}  // namespace
