// The automatic reconnection of the 100 ms timer: a stopped live camera of a device-counted type is
// started again once its device has gone and is back; never in two-camera mode, in still mode, for
// other types, without the switch, or for a device that never went away.
#include <gtest/gtest.h>

#include "tests/view/ImageDlgFixture.h"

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
        {"a T2 camera (not device-counted)", 0, 1, 24, 1},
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
    // Device-counted types at both ends of their ranges.
    theApp.m_bTwoCameras = 0;
    dlg.m_bAutoReconnect = 1;
    for (int type : {5, 17, 44, 102}) {
        Unit().m_Type = type;
        Unit().m_DisplayMode = 1;
        cam.available = 0;
        dlg.ReconnectStep();
        cam.available = 1;
        EXPECT_TRUE(dlg.m_bDeviceGone) << type << ": the absence is seen";
        dlg.m_bDeviceGone = 0;
    }
}
