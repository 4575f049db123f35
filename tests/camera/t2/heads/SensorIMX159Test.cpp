// The IMX159 head: readout modes chosen by the window with the FPGA's interface width check,
// exposure and gain registers, and the head EEPROM behind UserDataAccess.
#include <gtest/gtest.h>

#include "Clock.h"
#include "camera/t2/heads/SensorIMX159.h"
#include "camera/t2/heads/ImxFakeController.h"

namespace {

class SensorIMX159 : public ::testing::Test {
protected:
    // Register 22 at 8 is the FPGA interface width the readout modes are checked against. The head
    // is built with address 0x48.
    SensorIMX159() : m_clockScope(m_clock) { m_c.fpga[22] = 8; }
    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope;
    ImxFakeController m_c;
    CSensorIMX159 m_head{&m_c, 0x48};
};

TEST_F(SensorIMX159, InitSetsNoModeAndNoWindow) {
    // Init picks no readout mode and writes no line length to register 50. It sets the gain
    // registers to 7 and 128, a gain of 7 x 256 + 128 = 1920, and the window X offset to 72.
    EXPECT_EQ(m_head.Init(), 1);
    EXPECT_EQ(m_head.CurrentReadoutMode(), -1);
    EXPECT_EQ(m_head.m_nReadoutModes[0], -1);
    EXPECT_TRUE(m_c.With("F50").empty());
    EXPECT_EQ(m_c.sensor[0x276], 7);
    EXPECT_EQ(m_c.sensor[0x275], 128);
    EXPECT_EQ(m_head.m_Params.nWindowX, 72);
    // Without a controller Init fails.
    CSensorIMX159 none(nullptr, 0x48);
    EXPECT_EQ(none.Init(), 0);
}

TEST_F(SensorIMX159, TheWindowSizeSelectsTheMode) {
    struct Case {
        int width, height, mode, fpgaWidth, lineLength, sensorMode;
    };
    // Columns: window size, selected mode, the interface width put in register 22 first, the line
    // length in registers 50 and 51, and the final value of sensor register 0x200. With width 8,
    // 2336 x 700 selects mode 2 and the full 4672 x 3504 selects mode 0. With width 4, 1552 x 898
    // selects mode 4 and 2336 x 1346 selects mode 3.
    for (const Case& c : {Case{2336, 700, 2, 8, 396, 36}, Case{4672, 3504, 0, 8, 1000, 4},
                          Case{1552, 898, 4, 4, 419, 68}, Case{2336, 1346, 3, 4, 420, 52}}) {
        m_c.fpga[22] = static_cast<uint8_t>(c.fpgaWidth);
        m_c.log.clear();
        EXPECT_EQ(m_head.SetWindow(10, c.width, 20, c.height, 0), 1) << c.width << "x" << c.height;
        EXPECT_EQ(m_head.CurrentReadoutMode(), c.mode);
        EXPECT_EQ(m_c.fpga[50] | m_c.fpga[51] << 8, c.lineLength);
        EXPECT_EQ(m_c.sensor[0x200], c.sensorMode);
        EXPECT_EQ(m_c.With("S0x200=").front(), "S0x200=4") << "the mode register starts at 4";
        EXPECT_EQ(m_head.m_Params.nWindowWidth, c.width);
    }
}

TEST_F(SensorIMX159, AModeWhoseInterfaceWidthDiffersIsRefused) {
    ASSERT_EQ(m_head.SetWindow(0, 2336, 0, 700, 0), 1);
    m_c.log.clear();
    // 1552 wide needs mode 6, whose width of 4 differs from the 8 in register 22. So the head
    // stops after reading register 22 and writes nothing.
    EXPECT_EQ(m_head.SetWindow(0, 1552, 0, 700, 0), 0) << "mode 6 needs width 4";
    EXPECT_EQ(m_head.CurrentReadoutMode(), 2);
    const std::vector<std::string> onlyTheCheck = {"F22?"};
    EXPECT_EQ(m_c.log, onlyTheCheck);
    EXPECT_EQ(m_head.m_Params.nWindowWidth, 2336) << "the window of the mode in force stays";
    EXPECT_EQ(m_head.m_Params.nWindowHeight, 700);
    // Selecting mode 7 or mode 1 directly is refused as well.
    EXPECT_EQ(m_head.SelectReadoutMode(7), 0);
    EXPECT_EQ(m_head.SelectReadoutMode(1), 0);
}

TEST_F(SensorIMX159, ExposureAndShutterAreLinesUpTo4095) {
    // 5000 is clamped to 4095, written low byte first: 0xFF to 0x206 and 0x0F to 0x207.
    EXPECT_EQ(m_head.SetShutterTime(5000), 1);
    EXPECT_EQ(m_head.m_Params.nExposure, 4095);
    EXPECT_EQ(m_c.sensor[0x206], 0xFF);
    EXPECT_EQ(m_c.sensor[0x207], 0x0F);
    // With sensor writes failing, the call returns 0 and the stored exposure stays at 4095.
    m_c.failSensorWrites = 1;
    EXPECT_EQ(m_head.SetExposureTime(100), 0) << "a failed write is reported";
    EXPECT_EQ(m_head.m_Params.nExposure, 4095);
}

TEST_F(SensorIMX159, TheGainGoesToBothRegisterPairs) {
    // 0x5A3 splits into the high byte 5 and the low byte 0xA3 = 163. The high byte goes to 0x276
    // and 0x278 before the low byte goes to 0x275 and 0x277.
    EXPECT_EQ(m_head.SetGain(0x5A3), 1);
    const std::vector<std::string> order = {"S0x276=5", "S0x278=5", "S0x275=163", "S0x277=163"};
    EXPECT_EQ(m_c.With("S"), order);
    EXPECT_EQ(m_head.m_Params.nGain, 0x5A3);
    m_c.failSensorWrites = 1;
    EXPECT_EQ(m_head.SetGain(1), 0);
    EXPECT_EQ(m_head.m_Params.nGain, 0x5A3);
}

TEST_F(SensorIMX159, UserDataReachesTheHeadEeprom) {
    const DWORD start = m_clock.TimeGetTime();
    // Mode 0 writes data[1] at the EEPROM address in data[0]; the log shows them as 16 and 119,
    // the decimal forms of 0x10 and 0x77. The call waits 8 ms on the manual clock.
    uint8_t data[2] = {0x10, 0x77};
    EXPECT_EQ(m_head.UserDataAccess(0, data), 1);
    EXPECT_EQ(m_c.log.back(), "I2C 160 16 119");
    EXPECT_EQ(m_clock.TimeGetTime() - start, 8u);
    m_c.headEeprom = 0x42;
    // Mode 1 reads one EEPROM byte into data[1]. Mode 2 fails.
    EXPECT_EQ(m_head.UserDataAccess(1, data), 1);
    EXPECT_EQ(data[1], 0x42);
    EXPECT_EQ(m_c.log.back(), "R161");
    EXPECT_EQ(m_head.UserDataAccess(2, data), 0);
    // The vertical flip is refused, while the horizontal flip succeeds.
    EXPECT_EQ(m_head.SetMirrorV(1), 0) << "no vertical flip";
    EXPECT_EQ(m_head.SetMirrorH(1), 1);
}

}  // namespace
