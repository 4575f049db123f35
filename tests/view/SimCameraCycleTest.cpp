// A hundred starts and stops of the image window on a simulated type-67 camera, through the camera
// record's own calls: no hang, no handle or simulated driver handle left open.
#include <gtest/gtest.h>

#include "support/WaitUntil.h"
#include "tests/view/SimCameraFixture.h"

namespace {

class SimCameraCycle : public SimType67Test {
protected:
    void SetUp() override { ASSERT_EQ(AddType67Record().SelectDevice(0, 0), 0); }
    void TearDown() override {
        dlg.StopCapture();
        if (theApp.m_pPrimaryView == &dlg) theApp.m_pPrimaryView = nullptr;
        ReleaseRecord();
    }
    // Waits (bounded) for a streamed frame through the record.
    bool WaitForFrame() {
        return testing_support::WaitUntil([] { return theApp.m_Camera[0].GetFrameStatus() == 3; },
                                          testing_support::kGenerousWaitMs, 1);
    }

    TestImageDlg dlg;
};

TEST_F(SimCameraCycle, HundredStartsAndStopsWithoutHangOrLeak) {
    CCameraUnit& unit = theApp.m_Camera[0];
    unit.m_DisplayMode = 1;
    ASSERT_EQ(dlg.StartCapture(), 1);
    ASSERT_TRUE(WaitForFrame());
    dlg.StopCapture();
    ASSERT_EQ(m_bus.OpenHandles(), 0);
    DWORD before = 0, after = 0;
    GetProcessHandleCount(GetCurrentProcess(), &before);

    for (int i = 0; i < 100; ++i) {
        unit.m_DisplayMode = 1;
        const DWORD start = GetTickCount();
        ASSERT_EQ(dlg.StartCapture(), 1) << i;
        if (i % 2) {  // every other stop mid-stream
            ASSERT_TRUE(WaitForFrame()) << i;
        }
        dlg.StopCapture();
        ASSERT_LT(GetTickCount() - start, 30000u) << i;  // a hang, not a slow machine
        ASSERT_EQ(m_bus.OpenHandles(), 0) << i;
        ASSERT_EQ(dlg.AbandonedThreads(), 0) << i;
        ASSERT_EQ(unit.m_DisplayMode, 0) << i;
    }
    for (const DWORD since = GetTickCount(); GetTickCount() - since < 20000;) {  // thread handles close as the threads return
        GetProcessHandleCount(GetCurrentProcess(), &after);
        if (after <= before) break;
        Sleep(10);
    }
    EXPECT_LE(after, before);
    EXPECT_EQ(unit.GetFrameStatus(), 0);  // the camera is stopped
}

}  // namespace
