// The compact camera settings popup over simulated cameras: device lists (T2, two-camera mode),
// the colour list of a T2 head without 16-bit output, a size choice that restarts the camera,
// and the closing rules (cursor off, cursor in an opened list, right click).
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "CameraSetTestSupport.h"
#include "SettingsFixtures.h"
#include "Usb2DriverIo.h"
#include "app/AppMessages.h"
#include "app/MeasureApp.h"
#include "camera/CameraModelTable.h"
#include "camera/CameraUnit.h"
#include "res/ids_settings.h"
#include "settings/CameraSetDlgS.h"
#include "sim/SimUsb2Bus.h"
#include "support/WaitUntil.h"
#include "support/WindowHarness.h"

namespace {

using camsettest::Pump;

class MonoOnlyT2 : public settingstest::FakeT2 {
public:
    MonoOnlyT2() : FakeT2(settingstest::T2Answers{}) {}
    int IsMono16Supported() override { return 0; }
    int GetMaxDeviceCount() override { return 2; }
    int IsDevicePresent(int) override { return 1; }
};

// Pumps until the window is hidden or `rounds` timer periods have passed (for a popup that must
// stay: a slow machine only weakens that check; one that must go is waited for on the clock).
bool PumpUntilHidden(HWND hwnd, int rounds) {
    for (int i = 0; i < rounds; ++i) {
        Pump();
        if (!::IsWindowVisible(hwnd)) return true;
        Sleep(kPopupTimerMs);
    }
    Pump();
    return !::IsWindowVisible(hwnd);
}

POINT Centre(HWND hwnd) {
    RECT rc;
    ::GetWindowRect(hwnd, &rc);
    return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

class CameraSetPopup : public camsettest::DialogFixture<CCameraSetDlgS> {
protected:
    CameraSetPopup() : DialogFixture(L"camset_popup") {}
    void SetUp() override {
        ::SetCursorPos(400, 400);
        DialogFixture::SetUp();
    }
    int Count(int id) const { return static_cast<int>(::SendMessageW(Item(id), CB_GETCOUNT, 0, 0)); }
    void StoreSizes(int type) { camsettest::StoreSizes(m_registry, type, {{1280, 1024}, {640, 480}}); }

};

TEST_F(CameraSetPopup, ASizeChoiceRestartsTheCameraWithThatSizeAndTheLinkedCameraFollows) {
    m_bus.AddCamera(67, 0);
    m_bus.AddCamera(67, 1);
    ASSERT_EQ(Record().CreateCamera(67), 1);
    ASSERT_EQ(Record().SelectDevice(0, 0), 0);
    StoreSizes(67);
    theApp.m_bTwoCameras = 1;
    theApp.m_TwoCamMode[4] = 1;
    theApp.m_Camera[1].m_SettingDevice = 1;
    Open();
    // Two devices, yet two-camera mode keeps the list disabled.
    EXPECT_EQ(Count(IDC_CAMSET_DEVICE), 2);
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_CAMSET_DEVICE)));
    EXPECT_EQ(Count(IDC_CAMSET_SIZE), 3);  // two sizes and the custom entry
    EXPECT_TRUE(testing_support::SaveScreenshot(m_dlg->m_hWnd, testing_support::BinDir() + L"\\camera_popup_ja.bmp"));
    Choose(IDC_CAMSET_SIZE, 1);
    EXPECT_EQ(m_parent.Restarts(), 1);
    EXPECT_EQ(m_parent.widthAtRestart, 640);
    EXPECT_EQ(m_parent.startResult, 0);
    EXPECT_EQ(Record().m_SizeEV, 480);
    EXPECT_EQ(theApp.m_Camera[1].m_SizeEH, 640);
    EXPECT_EQ(theApp.m_Camera[1].m_SettingDevice, 1);
    // The custom entry keeps the window.
    Choose(IDC_CAMSET_SIZE, 2);
    EXPECT_EQ(Record().m_SizeEH, 640);
    Choose(IDC_CAMSET_SUBSAMPLE, 2);
    EXPECT_EQ(Record().m_SubSample, 2);
    EXPECT_EQ(theApp.m_Camera[1].m_SubSample, 2);
    EXPECT_EQ(m_parent.Restarts(), 3);
}

TEST_F(CameraSetPopup, T2HeadWithoutSixteenBitsHasNoDevicesAndTwoColours) {
    Record().m_Type = 19;
    Record().m_pT2Camera = new MonoOnlyT2;  // the record deletes it
    Open();
    EXPECT_EQ(Count(IDC_CAMSET_DEVICE), 0);
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_CAMSET_DEVICE)));
    EXPECT_EQ(Count(IDC_CAMSET_COLOR), 2);
    Choose(IDC_CAMSET_COLOR, 1);
    EXPECT_EQ(Record().m_Color, 2);
    Choose(IDC_CAMSET_COLOR, 0);
    EXPECT_EQ(Record().m_Color, 0);
    EXPECT_EQ(Count(IDC_CAMSET_SUBSAMPLE), 3);
}

TEST_F(CameraSetPopup, ClosesWhenTheCursorLeavesButNotOverAnOpenedSizeList) {
    m_bus.AddCamera(67, 0);
    ASSERT_EQ(Record().CreateCamera(67), 1);
    StoreSizes(67);
    CCameraSetDlgS& popup = Open();
    const POINT inside = Centre(popup.m_hWnd);
    ::SetCursorPos(inside.x, inside.y);
    EXPECT_FALSE(PumpUntilHidden(popup.m_hWnd, 4));

    ::SendMessageW(Item(IDC_CAMSET_SIZE), CB_SHOWDROPDOWN, TRUE, 0);
    RECT dropped = {}, window = {};
    ::SendMessageW(Item(IDC_CAMSET_SIZE), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    ::GetWindowRect(popup.m_hWnd, &window);
    ASSERT_GT(dropped.bottom - 2, window.bottom) << "the opened list should reach below the popup";
    ::SetCursorPos((dropped.left + dropped.right) / 2, dropped.bottom - 2);
    EXPECT_FALSE(PumpUntilHidden(popup.m_hWnd, 4));
    ::SendMessageW(Item(IDC_CAMSET_SIZE), CB_SHOWDROPDOWN, FALSE, 0);
    ::SetCursorPos(window.right + 40, window.bottom + 200);
    EXPECT_TRUE(testing_support::WaitUntil([&] {
        Pump();
        return !::IsWindowVisible(popup.m_hWnd);
    }));
}

TEST_F(CameraSetPopup, RightClickCloses) {
    m_bus.AddCamera(67, 0);
    ASSERT_EQ(Record().CreateCamera(67), 1);
    CCameraSetDlgS& popup = Open();
    const POINT inside = Centre(popup.m_hWnd);
    ::SetCursorPos(inside.x, inside.y);
    ::PostMessageW(popup.m_hWnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    ::PostMessageW(popup.m_hWnd, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    Pump();
    EXPECT_FALSE(::IsWindowVisible(popup.m_hWnd));
}

}  // namespace
