// The command-bank head 0x31E0 on a bank-modelling controller: the variant from the head type
// word, the exposure through the line time, the vertical window, defect correction and its line
// length, temperature, mode switch, alternative mode, firmware information and the busy limit.
#include <gtest/gtest.h>

#include "BankFakeController.h"
#include "Clock.h"
#include "camera/t2/heads/SensorPid31E0.h"

namespace {

class Pid31E0Test : public ::testing::Test {
protected:
    Pid31E0Test() : m_scope(m_clock) {}
    // The line length read back as `clocks` (registers 102 and 103 through 230 and 231).
    void SetLineClocks(int clocks) {
        f.fpga[230] = static_cast<uint8_t>(clocks);
        f.fpga[231] = static_cast<uint8_t>(clocks >> 8);
        f.fpga[102] = f.fpga[230];
        f.fpga[103] = f.fpga[231];
    }
    uint32_t ExposureWritten() const {
        // The exposure lines are assembled from registers 226 to 229, lowest byte first.
        return static_cast<uint32_t>(f.fpga[226] | f.fpga[227] << 8 | f.fpga[228] << 16 | f.fpga[229] << 24);
    }
    dv::ManualClock m_clock;
    dv::ScopedClock m_scope;
    BankFakeController f;
    CSensorPid31E0 head{&f};
};

TEST_F(Pid31E0Test, FastHeadTypeChoosesTheFastConstantsAndLineLength) {
    // Head type 0x1000 picks pixel clock 25000 and line length 560, replacing the 1280 read back,
    // and writes 560 to the FPGA. The exposure minimum 0.000112 s is 5 lines of 560 / 25 = 22.4
    // µs.
    f.SetHeadType(0x1000);
    SetLineClocks(1280);
    ASSERT_EQ(head.Init(), 1);
    SensorParams p{};
    head.GetParameters(&p);
    EXPECT_EQ(p.nPixelClock, 25000);
    EXPECT_EQ(p.nShutterMax, 20000);
    EXPECT_DOUBLE_EQ(p.dExposureExMin.Get(), 0.000112);
    EXPECT_DOUBLE_EQ(p.dExposureExMax.Get(), 2.0);
    EXPECT_EQ(head.LineClocks(), 560);
    EXPECT_EQ(f.fpga[230] | f.fpga[231] << 8, 560) << "the fast line length is programmed";
    EXPECT_EQ(f.fpga[153], 0x56);
    EXPECT_EQ(head.HasFirmwareInfo(1, 0), 1) << "information whatever the version";
}

TEST_F(Pid31E0Test, StandardHeadKeepsItsConstantsAndReadsFirmware) {
    // Head type 0x0001 keeps pixel clock 50000, so 560 clocks give 560 / 50 = 11.2 µs per line.
    f.SetHeadType(0x0001);
    SetLineClocks(560);
    const uint8_t info[] = {0x08, 0, 0, 0, 0x07, 0xE8, 3, 14};  // version 8, 2024-03-14
    // The eight bytes land in registers 244 to 251: the version in 244, the year big-endian in 248
    // and 249 (0x07E8), then the month and the day.
    for (int i = 0; i < 8; ++i) f.fpga[244 + i] = info[i];
    f.WriteFpgaRegister(160, 4);
    ASSERT_EQ(head.Init(), 1);
    SensorParams p{};
    head.GetParameters(&p);
    EXPECT_EQ(p.nPixelClock, 50000);
    EXPECT_DOUBLE_EQ(head.LineMicroseconds(), 11.2);
    uint32_t version = 0;
    uint16_t year = 0;
    uint8_t month = 0, day = 0;
    ASSERT_EQ(head.GetFirmwareInfo(&version, &year, &month, &day), 1);
    EXPECT_EQ(version, 8u);
    EXPECT_EQ(year, 2024);
    EXPECT_EQ(month, 3);
    EXPECT_EQ(day, 14);
}

TEST_F(Pid31E0Test, OldFirmwareOnAStandardHeadHasNoInformation) {
    f.SetHeadType(0x0001);
    // Version 7 in register 244 gives no information, and the output keeps its 99.
    f.fpga[244] = 7;
    f.WriteFpgaRegister(160, 4);
    ASSERT_EQ(head.Init(), 1);
    uint32_t version = 99;
    EXPECT_EQ(head.GetFirmwareInfo(&version, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(version, 99u);
}

TEST_F(Pid31E0Test, ExposureFollowsTheLineTime) {
    SetLineClocks(560);
    ASSERT_EQ(head.Init(), 1);
    // 100 here means 10 ms: 10000 / 11.2 = 892.86, cut to 892 lines. These are written to 226–229
    // and show up in 98 and 99 once command 4 applies them.
    ASSERT_EQ(head.SetShutterTime(100), 1);
    EXPECT_EQ(ExposureWritten(), 892u);
    EXPECT_EQ(f.fpga[98] | f.fpga[99] << 8, 892) << "applied by command 4";
    int lines = 0;
    ASSERT_EQ(head.GetExposureTime(&lines), 1);
    EXPECT_EQ(lines, 892);

    // 10 µs is raised to 5 lines × 11.2 µs = 56 µs, so 5 lines are written and 0.000056 s is
    // reported back.
    ASSERT_EQ(head.SetExposureEx(0.00001), 1);
    EXPECT_EQ(ExposureWritten(), 5u) << "raised to 56 us, the exposure minimum";
    double seconds = 0;
    head.GetExposureEx(&seconds);
    EXPECT_DOUBLE_EQ(seconds, 0.000056);
}

TEST_F(Pid31E0Test, UnknownLineTimeRefusesExposure) {
    // Without Init no line length is known, so both exposure calls return 0.
    EXPECT_EQ(head.SetShutterTime(100), 0);
    EXPECT_EQ(head.SetExposureEx(0.01), 0);
}

TEST_F(Pid31E0Test, WindowIsVerticalAndEven) {
    // x and width are ignored and the full 2048 columns stay in use. y 3 rounds to 4 and height
    // 101 to 102.
    ASSERT_EQ(head.SetWindow(100, 100, 3, 101, 0), 1);
    EXPECT_EQ(f.fpga[233], 4);
    EXPECT_EQ(f.fpga[154], 102);
    EXPECT_EQ(f.fpga[235], 104);
    int x = -1, width = 0, y = 0, height = 0, binning = 0;
    head.GetWindow(&x, &width, &y, &height, &binning);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(width, 2048);
    EXPECT_EQ(y, 4);
    EXPECT_EQ(height, 102);
    EXPECT_EQ(head.SetWindow(0, 2048, 2, 2047, 0), 0) << "past the sensor";
}

TEST_F(Pid31E0Test, DefectLevelsAndTheLineLength) {
    SetLineClocks(560);
    ASSERT_EQ(head.Init(), 1);
    // Level 9 is refused.
    EXPECT_EQ(head.SetDefectCorrection(9), 0);
    // Level 0x105 is written as its low byte, 5, to register 144. At level 5 the line grows to
    // 1280 clocks, which moves the exposure minimum to 5 × 1280 / 50 = 128 µs. Level 0 brings back
    // 560.
    ASSERT_EQ(head.SetDefectCorrection(0x105), 1);
    EXPECT_EQ(f.fpga[144], 5);
    EXPECT_EQ(head.LineClocks(), 1280);
    SensorParams p{};
    head.GetParameters(&p);
    EXPECT_DOUBLE_EQ(p.dExposureExMin.Get(), 0.000128);
    ASSERT_EQ(head.SetDefectCorrection(0), 1);
    EXPECT_EQ(head.LineClocks(), 560);
    uint8_t level = 9;
    ASSERT_EQ(head.GetDefectCorrection(&level), 1);
    EXPECT_EQ(level, 0);
}

TEST_F(Pid31E0Test, TemperatureGainTriggerAndAltMode) {
    // The raw value is read from 169 (low) and 170 (high). celsius = raw × 0.2384 − 300.91, so
    // 1512 gives about 59.55.
    f.fpga[169] = 0xE8;
    f.fpga[170] = 0x05;  // 1512
    double celsius = 0;
    ASSERT_EQ(head.GetTemperature(&celsius), 1);
    EXPECT_NEAR(celsius, 1512 * 0.2384 - 300.91, 1e-9);
    // A null output pointer fails.
    EXPECT_EQ(head.GetTemperature(nullptr), 0);

    f.fpga[136] = 3;
    // Bit 2 of register 136 is set while the other bits stay (3 becomes 7). The gain goes low byte
    // to 138 and high byte to 139.
    ASSERT_EQ(head.SetGain(0x1234), 1);
    EXPECT_EQ(f.fpga[136], 7);
    EXPECT_EQ(f.fpga[138], 0x34);
    EXPECT_EQ(f.fpga[139], 0x12);

    // Trigger mode 3 is stored and read back as 1.
    ASSERT_EQ(head.SetTriggerMode(3), 1);
    int mode = 0;
    ASSERT_EQ(head.GetTriggerMode(&mode), 1);
    EXPECT_EQ(mode, 1);

    // Alt mode 5 is written to register 128 as 1. GetAltMode returns -1 when the read fails.
    ASSERT_EQ(head.SetAltMode(5), 1);
    EXPECT_EQ(f.fpga[128], 1);
    EXPECT_EQ(head.GetAltMode(), 1);
    f.answer = 0;
    EXPECT_EQ(head.GetAltMode(), -1);
}

TEST_F(Pid31E0Test, ModeSwitchProgramsBothBanks) {
    // Mode switching needs firmware byte 0x10 above 22. Each mode has its own values in registers
    // 65, 69 and 153.
    f.fpga[0x10] = 23;  // firmware above 22
    f.fpga[193] = 0x30;
    f.WriteFpgaRegister(160, 1);
    ASSERT_EQ(head.IsModeSwitchSupported(), 1);
    ASSERT_EQ(head.SetModeSwitch(1), 1);
    EXPECT_EQ(f.fpga[65], 0x31);
    EXPECT_EQ(f.fpga[69], 0xD9);
    EXPECT_EQ(f.fpga[153], 0x62);
    int mode = 0;
    ASSERT_EQ(head.GetModeSwitch(&mode), 1);
    EXPECT_EQ(mode, 1);
    ASSERT_EQ(head.SetModeSwitch(0), 1);
    EXPECT_EQ(f.fpga[65], 0x35);
    EXPECT_EQ(f.fpga[69], 0x29);
}

TEST_F(Pid31E0Test, ModeSwitchNeedsNewFirmwareAndAnAnsweringRegister) {
    f.fpga[0x10] = 22;
    // Firmware 22 is refused.
    EXPECT_EQ(head.SetModeSwitch(1), 0);
    CSensorPid31E0 fresh(&f);
    f.fpga[0x10] = 23;
    // With firmware 23, a register 65 that still reads 0 also makes the call fail, and register
    // 153 is left alone.
    EXPECT_EQ(fresh.SetModeSwitch(1), 0) << "register 65 stays 0";
    EXPECT_EQ(f.fpga[153], 0);
}

TEST_F(Pid31E0Test, ReadyFromTheStatusNibble) {
    // Readiness comes from the high nibble of the status: 0xA0 counts as ready and 0x03 does not.
    f.status = 0xA0;
    EXPECT_EQ(head.IsReady(), 1);
    f.status = 0x03;
    EXPECT_EQ(head.IsReady(), 0);
    // Init fails while the head is not ready.
    EXPECT_EQ(head.Init(), 0);
    f.answer = 0;
    const DWORD start = m_clock.TickCount();
    // When reads fail, the wait gives up within about 2100 ms.
    EXPECT_EQ(head.IsReady(), 0);
    EXPECT_LE(m_clock.TickCount() - start, 2100u) << "20 attempts 100 ms apart";
}

TEST_F(Pid31E0Test, StuckBusyBitFailsWithinItsBound) {
    SetLineClocks(560);
    ASSERT_EQ(head.Init(), 1);
    f.stuckBusy = true;
    const DWORD start = m_clock.TickCount();
    // With the busy bit held, the wait returns 0 after kBusyLimitMs and no more than 10 ms later.
    EXPECT_EQ(head.WaitNotBusy(), 0);
    EXPECT_GE(m_clock.TickCount() - start, CSensorCommandBank::kBusyLimitMs);
    EXPECT_LE(m_clock.TickCount() - start, CSensorCommandBank::kBusyLimitMs + 10);
    int lines = 77;
    // A failed read leaves the output untouched.
    EXPECT_EQ(head.GetExposureTime(&lines), 0);
    EXPECT_EQ(lines, 77);
}

TEST_F(Pid31E0Test, NoControllerAnswers) {
    // Without a controller, most getters and setters return 0 (GetAltMode returns -1). SetGain and
    // GetTemperature still return 1, and the temperature reads 0.0.
    CSensorPid31E0 alone;
    int lines = 77;
    EXPECT_EQ(alone.GetExposureTime(&lines), 0);
    EXPECT_EQ(lines, 77);
    EXPECT_EQ(alone.SetTriggerMode(1), 0);
    EXPECT_EQ(alone.SetAltMode(1), 0);
    EXPECT_EQ(alone.GetAltMode(), -1);
    EXPECT_EQ(alone.IsReady(), 0);
    EXPECT_EQ(alone.SetGain(10), 1);
    double celsius = 1;
    EXPECT_EQ(alone.GetTemperature(&celsius), 1);
    EXPECT_EQ(celsius, 0.0);
}

}  // namespace
