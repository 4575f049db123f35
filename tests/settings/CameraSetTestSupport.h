// What the camera settings dialog tests share: the main dialog's part (stop and restart messages,
// the restart starting the camera once), a message pump and the registry entries of a size list.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "SettingsFixtures.h"
#include "Usb2DriverIo.h"
#include "app/MeasureApp.h"
#include "mfc/Mfc.h"
#include "sim/SimUsb2Bus.h"

namespace camsettest {

class RecordingParent : public CWnd {
public:
    std::vector<UINT> messages;
    int typeAtRestart = -1;
    int widthAtRestart = -1;
    int startResult = -1;
    int Restarts() const;
    LRESULT OnStop(WPARAM, LPARAM);
    // Records camera 0's type and width, and starts and stops its capture once.
    LRESULT OnRestart(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};

// Dispatches what is queued, through the windows' PreTranslateMessage.
void Pump();

// "Size_00".. of a model: the entries' width and height at 0, 0, and "Size" 0.
void StoreSizes(settingstest::ScratchRegistry& registry, int type, const std::vector<std::pair<int, int>>& sizes);

// A dialog of type Dlg opened modeless over a recording parent, with simulated USB 2.0 cameras, a
// manual clock and a scratch registry key; camera records and application fields reset after.
template <class Dlg>
class DialogFixture : public ::testing::Test {
protected:
    explicit DialogFixture(const wchar_t* registryName)
        : m_clockScope(m_clock), m_ioScope(m_bus), m_registry(registryName) {}
    void SetUp() override {
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&icc);
        theApp.m_nCurCamera = 0;
        theApp.m_hResExe = GetModuleHandleW(nullptr);
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, L"parent", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    }
    void TearDown() override {
        if (m_dlg && m_dlg->m_hWnd) m_dlg->DestroyWindow();
        m_dlg.reset();
        m_parent.DestroyWindow();
        for (CCameraUnit& camera : theApp.m_Camera) {
            camera.DestroyAdapter();
            static_cast<CameraSettingsWords&>(camera) = CameraSettingsWords{};
        }
        theApp.m_bTwoCameras = 0;
        theApp.m_TwoCamMode[4] = 0;
        theApp.m_nLanguage = 0;
        theApp.m_hResEnglish = nullptr;
        AfxSetResourceHandle(GetModuleHandleW(nullptr));
    }
    CCameraUnit& Record() { return theApp.m_Camera[0]; }
    Dlg& Open() {
        m_dlg = std::make_unique<Dlg>(&m_parent);
        EXPECT_TRUE(m_dlg->Create(Dlg::IDD, &m_parent));
        m_dlg->ShowWindow(SW_SHOW);
        Pump();
        return *m_dlg;
    }
    HWND Item(int id) const { return ::GetDlgItem(m_dlg->m_hWnd, id); }
    // A list choice as the user makes it: the selection, then its notification.
    void Choose(int id, int index) {
        ::SendMessageW(Item(id), CB_SETCURSEL, index, 0);
        ::SendMessageW(m_dlg->m_hWnd, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Item(id)));
    }

    dv::ManualClock m_clock;
    dv::sim::SimUsb2Bus m_bus;
    dv::ScopedClock m_clockScope;
    dv::ScopedUsb2DriverIo m_ioScope;
    settingstest::ScratchRegistry m_registry;
    RecordingParent m_parent;
    std::unique_ptr<Dlg> m_dlg;
};

}  // namespace camsettest
