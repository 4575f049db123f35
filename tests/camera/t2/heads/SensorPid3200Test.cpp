// The cooled head of product id 0x3200: its three windows, exposure in lines, the frame-rate
// request, switch 130, the temperature samples and the sampling thread's start and stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Clock.h"
#include "RegisterFakeController.h"
#include "camera/t2/heads/SensorPid3200.h"
#include "support/WaitUntil.h"

namespace {

using S = RegisterFakeController;

class Pid3200Test : public ::testing::Test {
protected:
    Pid3200Test() : m_clockScope(m_clock) {}
    // Firmware above 255 (cooling and temperature) and the cooler on.
    void CoolingOn() {
        m_controller.fpga[0x11] = 1;
        m_controller.fpga[151] = 1;
    }
    // The reading goes to registers 4 (low byte) and 5 (high byte).
    void Reading(int value) {
        m_controller.fpga[4] = static_cast<uint8_t>(value & 0xFF);
        m_controller.fpga[5] = static_cast<uint8_t>(value >> 8);
    }
    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope;
    S m_controller{0x48, 2};
};

TEST_F(Pid3200Test, RecordOfTheHead) {
    // A head built without a controller already holds its record. The line time is 0.07333, and
    // the head has no gain, so SetGain returns 0.
    CSensorPid3200 head;
    const SensorParams& p = head.m_Params;
    EXPECT_EQ(p.nWindowWidth, 640);
    EXPECT_EQ(p.nExposure, 1582);
    EXPECT_EQ(p.nExposureDefault, 510);
    EXPECT_EQ(p.nShutterMax, 1230273);
    EXPECT_EQ(p.nShutterDefault, 37);
    EXPECT_EQ(p.nPixelClock, 9000);
    EXPECT_EQ(p.nOrientation, 4);
    EXPECT_EQ(head.m_nModelVariant, 99);
    EXPECT_EQ(head.SetGain(5), 0) << "no gain";
    EXPECT_NEAR(head.LineTime(), 0.07333, 0.00001);
    int t = 0;
    head.GetShutterTimeMax(&t);
    EXPECT_EQ(t, 1230329) << "16777215 x 66 / 900: the record's 1230273 took the line time as 0.07333";
    head.GetShutterTimeMin(&t);
    EXPECT_EQ(t, 1) << "0 becomes 1";
}

TEST_F(Pid3200Test, TemperatureOfTheMeanReading) {
    struct Case {
        int reading;
        double celsius;
    };
    // Every case builds a new head, so the mean is of a single sample and equals that reading's
    // temperature; 2048 gives −13.7 °C.
    for (const Case& c : {Case{2048, -13.7}, Case{1000, 17.9}, Case{4095, -75.4}}) {
        SCOPED_TRACE(c.reading);
        EXPECT_NEAR(CSensorPid3200::CelsiusOfReading(c.reading), c.celsius, 0.05);
        CSensorPid3200 head(&m_controller);
        CoolingOn();
        Reading(c.reading);
        head.SampleOnce();
        double celsius = 0;
        ASSERT_EQ(head.GetTemperature(&celsius), 1);
        EXPECT_NEAR(celsius, c.celsius, 0.05);
    }
}

TEST_F(Pid3200Test, TheQueueKeepsTheNewest19Samples) {
    CSensorPid3200 head(&m_controller);
    CoolingOn();
    double celsius = 0;
    // GetTemperature fails while the queue is empty.
    EXPECT_EQ(head.GetTemperature(&celsius), 0) << "no sample yet";
    // 25 readings from 1000 to 1024 leave only the newest 19.
    for (int i = 0; i < 25; ++i) {
        Reading(1000 + i);
        head.SampleOnce();
    }
    EXPECT_EQ(head.SampleCount(), 19u);
    ASSERT_EQ(head.GetTemperature(&celsius), 1);
    EXPECT_DOUBLE_EQ(celsius, CSensorPid3200::CelsiusOfReading(1015)) << "the mean of 1006 to 1024";
}

TEST_F(Pid3200Test, ReadingsOutsideTwelveBitsOrBelow512AreDropped) {
    CSensorPid3200 head(&m_controller);
    CoolingOn();
    struct Case {
        int low, high;
        size_t count;
    };
    // 0x01FF = 511 is below 512 and dropped. 0x0200 = 512 is kept. 0x1000 = 4096 needs thirteen
    // bits and is dropped. 0x0FFF = 4095 is kept. So the count goes 0, 1, 1, 2.
    for (const Case& c : {Case{0xFF, 0x01, 0}, Case{0x00, 0x02, 1}, Case{0x00, 0x10, 1}, Case{0xFF, 0x0F, 2}}) {
        m_controller.fpga[4] = static_cast<uint8_t>(c.low);
        m_controller.fpga[5] = static_cast<uint8_t>(c.high);
        head.SampleOnce();
        EXPECT_EQ(head.SampleCount(), c.count) << c.high * 256 + c.low;
    }
    m_controller.fpga[151] = 0;
    head.SampleOnce();
    EXPECT_EQ(head.SampleCount(), 0u) << "the cooler off empties the queue";
    m_controller.fpga[151] = 1;
    m_controller.fpga[0x11] = 0;
    // This head is built after firmware byte 0x11 is set to 0.
    CSensorPid3200 old(&m_controller);
    double celsius = 0;
    EXPECT_EQ(old.HasTemperature(), 0) << "firmware 255 or below";
    EXPECT_EQ(old.GetTemperature(&celsius), 0);
}

TEST_F(Pid3200Test, OnlyTheThreeWindowsAreTaken) {
    struct Case {
        int x, width, y, height, result;
    };
    // The accepted windows are centred: (640 − 320) / 2 = 160 and (512 − 240) / 2 = 136, and (640
    // − 160) / 2 = 240 and (512 − 120) / 2 = 196. A request a few pixels short of 320 × 240 is
    // also taken. Height 256, an off-centre 320 × 240 and width 644 are refused.
    for (const Case& c : {Case{0, 640, 0, 512, 1}, Case{160, 320, 136, 240, 1}, Case{240, 160, 196, 120, 1},
                          Case{158, 318, 135, 238, 1}, Case{160, 320, 136, 256, 0}, Case{0, 320, 0, 240, 0},
                          Case{0, 644, 0, 512, 0}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.width) + "," + std::to_string(c.y) + "," +
                     std::to_string(c.height));
        S controller(0x48, 2);
        CSensorPid3200 head(&controller);
        EXPECT_EQ(head.SetWindow(c.x, c.width, c.y, c.height, 0), c.result);
        if (!c.result) {
            // A refusal writes no FPGA register.
            EXPECT_TRUE(controller.WritesWith("F").empty());
        }
    }
}

TEST_F(Pid3200Test, TheCropWindowWritesItsNineteenRegistersThenRestarts) {
    for (int switch130 : {0, 1}) {
        S controller(0x48, 2);
        controller.fpga[130] = static_cast<uint8_t>(switch130);
        controller.fpga[129] = 0x03;
        CSensorPid3200 head(&controller);
        ASSERT_EQ(head.SetWindow(160, 320, 136, 240, 0), 1);
        const std::vector<std::string> writes = controller.WritesWith("F");
        // Only register 143 depends on switch 130. Register 129 goes from 3 to 2 and back to 3:
        // bit 0 is cleared, then set again.
        const std::vector<std::string> expected = {
            "F68=64",  "F69=1",  "F84=64",  "F85=1",  "F76=24",  "F77=0",   "F131=12", "F132=40", "F137=39", "F135=21",
            "F64=240", "F65=0",  "F80=240", "F81=0",  "F72=0",   "F73=0",   "F138=59", "F136=34",
            switch130 ? "F143=99" : "F143=3",  "F129=2", "F129=3"};
        ASSERT_GE(writes.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(writes.begin(), writes.begin() + expected.size()), expected);
        EXPECT_EQ(head.m_Params.nLineLength, 320);
        EXPECT_EQ(head.m_Params.nWindowX, 160);
    }
    CSensorPid3200 alone;
    // The 160-wide window also takes line length 320 and is kept without a controller.
    EXPECT_EQ(alone.SetWindow(240, 160, 196, 120, 0), 1) << "stored without a controller";
    EXPECT_EQ(alone.m_Params.nLineLength, 320);
}

TEST_F(Pid3200Test, ShutterTimeInLines) {
    CSensorPid3200 head(&m_controller);
    ASSERT_EQ(head.SetShutterTime(37), 1);
    // 504 = 0x1F8 is written as three bytes, lowest first, to 133, 134 and 155.
    EXPECT_EQ(m_controller.WritesWith("F"), (std::vector<std::string>{"F133=248", "F134=1", "F155=0"}))
        << "37 / 0.07333 = 504 lines";
    EXPECT_EQ(head.m_Params.nExposure, 504);
    EXPECT_EQ(head.m_Params.nShutter, 37);
    // A time of 0 is refused. −1 takes the 16777215-line maximum, reported as 1230329.
    EXPECT_EQ(head.SetShutterTime(0), 0);
    ASSERT_EQ(head.SetShutterTime(-1), 1);
    EXPECT_EQ(head.m_Params.nExposure, 16777215);
    EXPECT_EQ(head.m_Params.nShutter, 1230329);
}

// A failed write or a missing controller is reported.
TEST_F(Pid3200Test, ExposureWritesAreReported) {
    CSensorPid3200 alone;
    EXPECT_EQ(alone.SetExposureTime(100), 0);
    CSensorPid3200 head(&m_controller);
    m_controller.answer = 0;
    EXPECT_EQ(head.SetExposureTime(100), 0);
    // A failed write leaves nExposure at its record value of 1582.
    EXPECT_EQ(head.m_Params.nExposure, 1582);
    m_controller.answer = 1;
    EXPECT_EQ(head.SetExposureTime(100), 1);
    EXPECT_EQ(head.m_Params.nExposure, 100);
}

// The rate in hundredths of frames per second sets the frame length, then the exposure in lines
// is written again.
TEST_F(Pid3200Test, FrameRateRequest) {
    CSensorPid3200 head(&m_controller);
    int32_t rate = 0;
    // A zero rate is refused, and so is index 1.
    EXPECT_EQ(head.UserDataAccess(0, &rate), 0);
    EXPECT_EQ(head.UserDataAccess(1, &rate), 0);
    rate = 3000;
    ASSERT_EQ(head.UserDataAccess(0, &rate), 1);
    // Rate 100 (1 fps) gives 10312 lines, so 30 fps gives about 343. That is below the 558 floor
    // for the 512-line window.
    EXPECT_EQ(head.m_Params.nFrameLength, 512 + 46) << "343 lines raised to the window";
    // 1582 = 0x062E is written as 46 and 6.
    EXPECT_EQ(m_controller.WritesWith("F"), (std::vector<std::string>{"F133=46", "F134=6", "F155=0"}))
        << "nExposure 1582 in lines";
    rate = 100;
    ASSERT_EQ(head.UserDataAccess(0, &rate), 1);
    EXPECT_EQ(head.m_Params.nFrameLength, 10312);
    // Rate 1 would need 1031200 lines and is capped at 65535.
    rate = 1;
    ASSERT_EQ(head.UserDataAccess(0, &rate), 1);
    EXPECT_EQ(head.m_Params.nFrameLength, 65535);
}

TEST_F(Pid3200Test, Switch130) {
    CSensorPid3200 head(&m_controller);
    EXPECT_EQ(head.HasSwitch130(), 1);
    // Only 0 and 1 are taken, and a refusal writes nothing.
    EXPECT_EQ(head.SetSwitch130(2), 0);
    EXPECT_EQ(head.SetSwitch130(-1), 0);
    EXPECT_TRUE(m_controller.log.empty());
    EXPECT_EQ(head.SetSwitch130(1), 1);
    int state = -1;
    EXPECT_EQ(head.GetSwitch130(&state), 1);
    EXPECT_EQ(state, 1);
    // A register 130 holding anything but 0 or 1 fails the read, as does a failed read.
    m_controller.fpga[130] = 5;
    EXPECT_EQ(head.GetSwitch130(&state), 0);
    m_controller.answer = 0;
    EXPECT_EQ(head.GetSwitch130(&state), 0);
    CSensorPid3200 alone;
    EXPECT_EQ(alone.SetSwitch130(1), 0);
}

TEST_F(Pid3200Test, TriggerAndCooler) {
    CSensorPid3200 head(&m_controller);
    // Trigger mode 3 is written to register 88 as 1 and read back as 1.
    ASSERT_EQ(head.SetTriggerMode(3), 1);
    EXPECT_EQ(m_controller.fpga[88], 1);
    int mode = 0;
    ASSERT_EQ(head.GetTriggerMode(&mode), 1);
    EXPECT_EQ(mode, 1);
    // A cooler needs firmware byte 0x11, so the cooled head is built after that byte is set.
    EXPECT_EQ(head.HasCooler(), 0) << "firmware 0";
    EXPECT_EQ(head.SetCoolerOn(1), 0);
    m_controller.fpga[0x11] = 1;
    CSensorPid3200 cooled(&m_controller);
    m_controller.fpga[151] = 0x80;
    // Switching the cooler sets or clears bit 0 of register 151 and keeps 0x80.
    ASSERT_EQ(cooled.SetCoolerOn(1), 1);
    EXPECT_EQ(m_controller.fpga[151], 0x81);
    EXPECT_EQ(cooled.IsCoolerOn(), 1);
    ASSERT_EQ(cooled.SetCoolerOn(0), 1);
    EXPECT_EQ(m_controller.fpga[151], 0x80);
}

// Started and stopped a hundred times, and started again while running: one sampling thread at
// a time, none after a stop.
TEST_F(Pid3200Test, MonitorStartsAndStopsOneSamplingThread) {
    CSensorPid3200 head(&m_controller);
    CoolingOn();
    Reading(2048);
    for (int i = 0; i < 100; ++i) {
        head.StartTemperatureMonitor();
        ASSERT_EQ(head.IsTemperatureMonitorRunning(), 1);
        EXPECT_LE(head.SamplingThreads(), 1);
        if (i % 10 == 0) {
            head.StartTemperatureMonitor();  // the running one ends first
            EXPECT_LE(head.SamplingThreads(), 1);
        }
        head.StopTemperatureMonitor();
        ASSERT_EQ(head.IsTemperatureMonitorRunning(), 0);
        ASSERT_EQ(head.SamplingThreads(), 0) << i;
        EXPECT_EQ(head.SampleCount(), 0u) << "a stop empties the queue";
    }
    head.StartTemperatureMonitor();
    // This waits for the thread's first sample; reading 2048 gives −13.7 °C.
    testing_support::WaitUntil([&] { return head.SampleCount() != 0; }, testing_support::kGenerousWaitMs, 1);
    double celsius = 0;
    EXPECT_EQ(head.GetTemperature(&celsius), 1) << "the thread samples";
    EXPECT_NEAR(celsius, -13.7, 0.05);
}

TEST_F(Pid3200Test, AHeadWithoutTemperatureStartsAThreadThatEndsAtOnce) {
    CSensorPid3200 head(&m_controller);
    head.StartTemperatureMonitor();
    EXPECT_EQ(head.IsTemperatureMonitorRunning(), 1) << "the flag keeps its value";
    // With no temperature support, the thread ends on its own while the running flag stays set.
    testing_support::WaitUntil([&] { return head.SamplingThreads() == 0; }, testing_support::kGenerousWaitMs, 1);
    EXPECT_EQ(head.SamplingThreads(), 0);
    head.StopTemperatureMonitor();
    EXPECT_EQ(head.IsTemperatureMonitorRunning(), 0);
}

}  // namespace
