// The 1600 x 1200 CCD head: its record, its three registers and the operations that touch nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RegisterFakeController.h"
#include "camera/t2/heads/SensorICX274.h"

namespace {

TEST(SensorICX274, RecordOfTheFullFrameHead) {
    CSensorICX274 head;
    const SensorParams& p = head.m_Params;
    EXPECT_EQ(p.nSensorWidth, 1600);
    EXPECT_EQ(p.nSensorHeight, 1200);
    EXPECT_EQ(p.nWindowWidth, 1600);
    EXPECT_EQ(p.nWindowHeight, 1200);
    EXPECT_EQ(p.nDefaultWidth, 1600);
    // The line and frame lengths exceed the window (1920 against 1600, 1252 against 1200), and the
    // exposure maximum equals the frame length of 1252.
    EXPECT_EQ(p.nLineLength, 1920);
    EXPECT_EQ(p.nFrameLength, 1252);
    EXPECT_EQ(p.nGain, 256);
    EXPECT_EQ(p.nGainMax, 1023);
    EXPECT_EQ(p.nExposureMax, 1252);
    EXPECT_EQ(p.nShutter, 1);
    EXPECT_EQ(p.bShutterSupported, 0);
    EXPECT_EQ(p.nPixelClock, 60000);
    EXPECT_EQ(p.nOrientation, 0);
}

TEST(SensorICX274, OperationsGoToTheirRegisters) {
    RegisterFakeController controller;
    CSensorICX274 head(&controller);
    EXPECT_EQ(head.Init(), 1) << "opens without a start-up sequence";
    EXPECT_EQ(head.IsReady(), 1);
    // These calls only update the record or return success. SetWindow leaves the window at 1600,
    // while SetMirrorH records the flip.
    EXPECT_EQ(head.SetWindow(0, 800, 0, 600, 1), 1);
    EXPECT_EQ(head.SetMirrorH(1), 1);
    EXPECT_EQ(head.SetMirrorV(1), 1);
    EXPECT_EQ(head.UserDataAccess(0, nullptr), 1);
    EXPECT_TRUE(controller.log.empty()) << "none of these touches the device";
    EXPECT_EQ(head.m_Params.nWindowWidth, 1600);
    EXPECT_EQ(head.m_Params.nMirrorH, 1);

    EXPECT_EQ(head.SetTriggerMode(2), 1);
    EXPECT_EQ(head.SetGain(500), 1);
    EXPECT_EQ(head.SetShutterTime(300), 1);
    // Each write is logged with its register in decimal: 32770 takes the trigger (mode 2 is
    // written as 1), 5 the gain, and 32771 the shutter time. The trailing 3000 is the same for all
    // three.
    EXPECT_EQ(controller.log, (std::vector<std::string>{"D0 32770=1 3000", "D0 5=500 3000", "D0 32771=300 3000"}));
    int value = 0;
    // GetTriggerMode still fills in the stored mode, 2.
    EXPECT_EQ(head.GetTriggerMode(&value), 0) << "reported as not supported";
    EXPECT_EQ(value, 2);
    // The time written through register 32771 is what GetExposureTime reports.
    head.GetExposureTime(&value);
    EXPECT_EQ(value, 300);
    head.GetShutterTime(&value);
    EXPECT_EQ(value, 1) << "the shutter keeps its constructor value";
    head.GetGain(&value);
    EXPECT_EQ(value, 500);
    uint32_t read = 0;
    // The fake returns the 500 that was written to register 5.
    EXPECT_EQ(head.ReadRegister(0x0005, &read), 1);
    EXPECT_EQ(read, 500u);

    // With answer at 0 each write fails, and the record keeps the last successful values.
    controller.answer = 0;
    EXPECT_EQ(head.SetGain(7), 0);
    EXPECT_EQ(head.SetTriggerMode(0), 0);
    head.GetGain(&value);
    EXPECT_EQ(value, 500) << "a failed write keeps the value";
    EXPECT_EQ(head.m_nTriggerMode, 2);
}

TEST(SensorICX274, WithoutAControllerOnlyTheDeviceFreeOperationsSucceed) {
    CSensorICX274 head;
    // Without a controller every register write or read fails, while SetWindow and IsReady still
    // succeed.
    EXPECT_EQ(head.SetTriggerMode(1), 0);
    EXPECT_EQ(head.SetGain(1), 0);
    EXPECT_EQ(head.SetExposureTime(1), 0);
    uint32_t value = 0;
    EXPECT_EQ(head.ReadRegister(5, &value), 0);
    EXPECT_EQ(head.SetWindow(0, 1, 0, 1, 0), 1);
    EXPECT_EQ(head.IsReady(), 1);
}

}  // namespace
