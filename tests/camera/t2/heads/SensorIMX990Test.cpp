// The IMX990 and IMX991 heads: windows with the orientation's vertical start, the frame length of
// the window's lines, exposure in lines and nanoseconds, the trigger paths on both sides of their
// firmware thresholds, cooler, temperature and the FPGA flags; the temperature word of all four
// short-wave infrared heads.
#include "camera/t2/heads/ImxHeadFixture.h"
#include "camera/t2/heads/SensorIMX990.h"

namespace {

using SensorIMX990 = ImxHeadFixture;

TEST(ImxSwirTemperature, TwelveBitsOfEighthsOfADegree) {
    // The word is a 12-bit two's-complement count of eighths of a degree: 0xFF8 is -8 / 8 = -1,
    // 0x0C8 is 200 / 8 = 25, 0x7FF is 2047 / 8 and 0x800 is -2048 / 8.
    EXPECT_DOUBLE_EQ(ImxSwirTemperature(0xFF8), -1.0);
    EXPECT_DOUBLE_EQ(ImxSwirTemperature(0x0C8), 25.0);
    EXPECT_DOUBLE_EQ(ImxSwirTemperature(0x7FF), 255.875);
    EXPECT_DOUBLE_EQ(ImxSwirTemperature(0x800), -256.0);
}

TEST_F(SensorIMX990, TheWindowSetsFrameAndLineLengthAndTheVerticalStart) {
    auto head = Running<CSensorIMX990>();
    EXPECT_EQ(m_c.sensor[0x7C0], 60) << "the black level default of the long line time";
    EXPECT_EQ(head->SetWindow(0, 1280, 0, 1024, 0), 1);
    // The full 1280 x 1024 window gives a frame of 1078 and a line of 972.
    EXPECT_EQ(Pair(0x2D4), 1078);
    EXPECT_EQ(Pair(0x2D8), 972);
    EXPECT_EQ(m_c.sensor[0x304], 0);
    EXPECT_EQ(head->SetWindow(0, 1280, 0, 512, 0), 1);
    // The 512-line window gives a frame of 553 and sets m_bWindowChanged. With binning 1 the frame
    // is 557 and 640 x 512 is stored.
    EXPECT_EQ(Pair(0x322, 0x07), 516) << "orientation 4 counts from the bottom, plus 4 when cropped";
    EXPECT_EQ(m_c.sensor[0x304], 2);
    EXPECT_EQ(Pair(0x2D4), 553);
    EXPECT_EQ(head->m_bWindowChanged, 1);
    EXPECT_EQ(head->SetWindow(0, 1280, 0, 1024, 1), 1);
    EXPECT_EQ(m_c.sensor[0x23C], 17);
    EXPECT_EQ(Pair(0x2D4), 557);
    EXPECT_EQ(head->m_Params.nWindowWidth, 640);
    EXPECT_EQ(head->m_Params.nWindowHeight, 512);
    m_c.log.clear();
    // An x of 8 and binning 2 are both refused without writes.
    EXPECT_EQ(head->SetWindow(8, 1280, 0, 1024, 0), 0);
    EXPECT_EQ(head->SetWindow(0, 1280, 0, 1024, 2), 0);
    EXPECT_TRUE(m_c.log.empty());
    CSensorIMX990 cooled(&m_c, 0x48);
    EXPECT_EQ(cooled.SetModelVariant(110), 1);
    cooled.m_nFpgaVersion = 0x4120;
    // Variant 110 with FPGA version 0x4120 gives a vertical start of y + 4 = 12 and a line of 516.
    EXPECT_EQ(cooled.SetWindow(0, 1280, 8, 512, 0), 1);
    EXPECT_EQ(Pair(0x322, 0x07), 12) << "orientation 1 counts from the top";
    EXPECT_EQ(Pair(0x2D8), 516) << "the short line of the firmware bit";
}

TEST_F(SensorIMX990, AnExposurePastTheFrameStretchesItWithAPauseAfterEachWrite) {
    auto head = Running<CSensorIMX990>();
    const DWORD before = m_clock.TimeGetTime();
    EXPECT_EQ(head->SetExposureTime(2000), 1);
    // The manual clock must advance at least 6 ms during the call, from the pauses after each
    // write.
    EXPECT_GE(m_clock.TimeGetTime() - before, 6u);
    // The margin is 15 lines: 2000 + 15 = 2015. The frame time becomes 26 ms.
    EXPECT_EQ(Triple(0x2D4), 2015);
    EXPECT_EQ(Triple(0x440), 15);
    EXPECT_EQ(head->m_nFrameTimeMs, 26);
    EXPECT_EQ(head->SetExposureTime(500), 1);
    // 500 lines fits the standard frame of 1078, so the start is 578.
    EXPECT_EQ(Triple(0x2D4), 1078);
    EXPECT_EQ(Triple(0x440), 578);
    EXPECT_EQ(head->SetShutterTime(100), 1);
    EXPECT_EQ(head->m_Params.nExposure, 771);
    head->SetWindow(0, 1280, 0, 512, 0);
    EXPECT_EQ(head->SetShutterTime(100), 1);
    // 10 ms is 771 lines for the full window, 770 for the cropped one and 1452 with FPGA version
    // 0x4120.
    EXPECT_EQ(head->m_Params.nExposure, 770) << "the line time of a cropped window";
    head->m_nFpgaVersion = 0x4120;
    EXPECT_EQ(head->SetShutterTime(100), 1);
    EXPECT_EQ(head->m_Params.nExposure, 1452) << "the short line time";
    m_c.failSensorWrites = -1;
    EXPECT_EQ(head->SetExposureTime(300), 0);
    // When every sensor write fails, the call returns 0 and the exposure stays at 1452.
    EXPECT_EQ(head->m_Params.nExposure, 1452);
}

TEST_F(SensorIMX990, TheImx991KeepsTwelveBitsOfShutterStart) {
    auto head = Running<CSensorIMX991>();
    // The IMX991 frame for 640 x 512 is 561.
    EXPECT_EQ(head->m_Params.nExposure, 539) << "Init sets the default in lines";
    EXPECT_EQ(head->SetWindow(0, 640, 0, 512, 0), 1);
    EXPECT_EQ(Pair(0x2D4), 561);
    m_c.sensor[0x442] = 0x55;
    EXPECT_EQ(head->SetExposureTime(100), 1);
    EXPECT_EQ(Pair(0x440), 461);
    // Writing the start clears the third byte that was preset to 0x55, leaving 561 - 100 = 461.
    EXPECT_EQ(m_c.sensor[0x442], 0);
    EXPECT_EQ(head->SetWindow(0, 640, 0, 512, 1), 1);
    EXPECT_EQ(Pair(0x2D4), 299);
}

TEST_F(SensorIMX990, TheTriggerPathFollowsTheFirmware) {
    struct Case {
        uint16_t firmware;
        int option;
        const char* option89;  // FPGA 89 written in trigger mode 1, or null
        int resyncs;
    };
    // Firmware 0x0110 writes neither FPGA 89 nor the F108 resync. From 0x0111 on, the trigger
    // option selects F89=0 or F89=4, and one F108=1 follows.
    for (const Case c : {Case{0x0110, 0, nullptr, 0}, Case{0x0111, 0, "F89=0", 1}, Case{0x0111, 1, "F89=4", 1}}) {
        SCOPED_TRACE(c.firmware);
        auto head = Running<CSensorIMX990>();
        head->m_nFpgaVersion = c.firmware;
        head->SetTriggerOption(c.option);
        // FPGA 88 is zeroed so the check below shows that the call itself wrote 2.
        m_c.fpga[88] = 0;
        EXPECT_EQ(head->SetTriggerMode(1), 1);
        EXPECT_EQ(m_c.fpga[88], 2);
        EXPECT_EQ(m_c.sensor[0x430], 19);
        EXPECT_EQ(m_c.sensor[0x600], 1);
        EXPECT_EQ(Fpga(84), 195 | 2 << 8);
        // FPGA 84 holds 195 | 2 << 8 = 707, and the FPGA 80/81 pair holds the exposure plus 1024 +
        // 9.
        EXPECT_EQ(m_c.fpga[80] | m_c.fpga[81] << 8, head->m_Params.nExposure + 1024 + 9);
        EXPECT_EQ(m_c.Count("F89=0") + m_c.Count("F89=4"), c.option89 ? 1 : 0);
        if (c.option89) {
            EXPECT_EQ(m_c.Count(c.option89), 1);
        }
        EXPECT_EQ(m_c.Count("F108=1"), c.resyncs);
        EXPECT_EQ(head->m_nTriggerMode, 1);
        m_c.log.clear();
        EXPECT_EQ(head->SetTriggerMode(0), 1);
        EXPECT_EQ(m_c.fpga[88], 0);
        EXPECT_EQ(m_c.sensor[0x430], 17);
        // Leaving trigger mode writes F89=0 only above firmware 0x0110.
        EXPECT_EQ(m_c.Count("F89=0"), c.firmware > 0x0110 ? 1 : 0);
        m_c.log.clear();
        // A second switch-off with an unchanged window writes no sensor register and leaves resync
        // disabled.
        EXPECT_EQ(head->SetTriggerMode(0), 1) << "unchanged window, timer off";
        EXPECT_EQ(head->m_bResyncEnabled.load(), 0);
        EXPECT_TRUE(m_c.With("S").empty());
    }
    CSensorIMX990 alone(nullptr, 0x48);
    EXPECT_EQ(alone.SetTriggerMode(1), 0);
}

TEST_F(SensorIMX990, TheImx991TriggerTimerAndPath) {
    for (const uint16_t firmware : {0x0110, 0x0111}) {
        SCOPED_TRACE(firmware);
        auto head = Running<CSensorIMX991>();
        head->m_nFpgaVersion = firmware;
        // The mode and FPGA 88 are zeroed so that SetTriggerMode performs a real switch.
        head->m_nTriggerMode = 0;
        m_c.fpga[88] = 0;
        EXPECT_EQ(head->SetTriggerMode(1), 1);
        EXPECT_EQ(m_c.fpga[88], 2);
        EXPECT_EQ(m_c.Count("F89=0"), firmware > 0x0110 ? 1 : 0);
        EXPECT_EQ(m_c.Count("F108=1"), firmware > 0x0110 ? 1 : 0);
        m_c.log.clear();
        // With FPGA 23 reading 1 and m_nFpgaReg23 0, ProgramTriggerTimer succeeds without writing
        // 0 or 2 to FPGA 88. FPGA 23 is reset because the next firmware case shares the
        // controller.
        m_c.fpga[23] = 1;
        head->m_nFpgaReg23 = 0;
        EXPECT_EQ(head->ProgramTriggerTimer(), 1);
        EXPECT_EQ(m_c.Count("F88=0") + m_c.Count("F88=2"), 0) << "already armed";
        m_c.fpga[23] = 0;
    }
}

TEST_F(SensorIMX990, CoolerTemperatureAndFpgaFlags) {
    CSensorIMX991 plain(&m_c, 0x48);
    // Without variant 112 there is no cooler and SetCoolerOn returns 0. Variant 112 switches it
    // through FPGA 151.
    EXPECT_EQ(plain.HasCooler(), 0);
    EXPECT_EQ(plain.SetCoolerOn(1), 0);
    CSensorIMX991 cooled(&m_c, 0x48);
    cooled.SetModelVariant(112);
    EXPECT_EQ(cooled.HasCooler(), 1);
    EXPECT_EQ(cooled.SetCoolerOn(1), 1);
    EXPECT_EQ(m_c.fpga[151], 1);
    EXPECT_EQ(cooled.IsCoolerOn(), 1);
    EXPECT_EQ(cooled.SetCoolerOn(0), 1);
    EXPECT_EQ(cooled.IsCoolerOn(), 0);

    double celsius = 99;
    m_c.sensor[0x690] = 0xC8;
    m_c.sensor[0x691] = 0xF0;
    m_c.sensor[0x788] = 0x10;
    EXPECT_EQ(plain.GetTemperature(&celsius), 1);
    // Older firmware reads sensor 0x690/0x691 and masks the high byte to 4 bits, giving 0x0C8 =
    // 25.0. It writes 0x788 as 0x10 | 1 once and then restores 0x10.
    EXPECT_DOUBLE_EQ(celsius, 25.0) << "the sensor word of older firmware";
    EXPECT_EQ(m_c.sensor[0x788], 0x10) << "the latch is released";
    EXPECT_EQ(m_c.Count("S0x788=17"), 1);
    cooled.m_nFpgaVersion = 0x8125;
    m_c.fpga[229] = 0xF8;
    m_c.fpga[230] = 0x0F;
    EXPECT_EQ(cooled.GetTemperature(&celsius), 1);
    // FPGA version 0x8125 reads FPGA 229/230 instead: 0xFF8 gives -1.0.
    EXPECT_DOUBLE_EQ(celsius, -1.0) << "the FPGA word of newer firmware";
    m_c.fpga[229] = m_c.fpga[230] = 0;
    celsius = 99;
    m_c.log.clear();
    EXPECT_EQ(cooled.GetTemperature(&celsius), 1) << "a zero word read five times is 0.0 degrees";
    EXPECT_DOUBLE_EQ(celsius, 0.0);
    EXPECT_EQ(m_c.Count("F229?"), 5);
    m_c.fpgaFailingRegister = 230;
    celsius = 99;
    // A failing read of FPGA 230 returns 0 and leaves the output untouched. So do a missing
    // controller and a null output pointer.
    EXPECT_EQ(cooled.GetTemperature(&celsius), 0) << "nothing read is no temperature";
    EXPECT_EQ(celsius, 99);
    m_c.fpgaFailingRegister = -1;
    CSensorIMX990 alone(nullptr, 0x48);
    EXPECT_EQ(alone.GetTemperature(&celsius), 0);
    EXPECT_EQ(plain.GetTemperature(nullptr), 0);

    EXPECT_EQ(cooled.IsDefectCorrectionSupported(), 1);
    // With FPGA version 0x8125, IsFpgaFlag23Clear reads 0. With 0x0126 it reads 1 and
    // SetFpgaFlag24 sets bit 0 of FPGA 24, keeping 0x40. With 0x0125 both return 0.
    EXPECT_EQ(cooled.IsFpgaFlag23Clear(), 0) << "defect correction in the camera";
    plain.m_nFpgaVersion = 0x0126;
    EXPECT_EQ(plain.IsFpgaFlag23Clear(), 1);
    m_c.fpga[24] = 0x40;
    EXPECT_EQ(plain.SetFpgaFlag24(), 1);
    EXPECT_EQ(m_c.fpga[24], 0x41);
    CSensorIMX991 older(&m_c, 0x48);
    older.m_nFpgaVersion = 0x0125;
    EXPECT_EQ(older.IsFpgaFlag23Clear(), 0);
    EXPECT_EQ(older.SetFpgaFlag24(), 0);
    EXPECT_EQ(older.IsFirmwareAbove4(), 1);
    EXPECT_EQ(older.IsMono16Supported(), 1);
    older.m_nFpgaVersion = 0x4125;
    // Mono16 is reported for version 0x0125 but not for 0x4125.
    EXPECT_EQ(older.IsMono16Supported(), 0);
    EXPECT_EQ(older.IsColorSupported(), 0);
}

TEST_F(SensorIMX990, FlipsMoveTheFpgaOffset) {
    auto head = Running<CSensorIMX990>();
    EXPECT_EQ(head->SetMirrorH(1), 1);
    EXPECT_EQ(m_c.sensor[0x404], 2);
    // The horizontal flip sets bit 1 of 0x404 and puts 104 in FPGA 76. The vertical flip sets bit
    // 0. With binning, an unflipped FPGA 76 is 4.
    EXPECT_EQ(Fpga(76), 104);
    EXPECT_EQ(head->SetMirrorV(1), 1);
    EXPECT_EQ(m_c.sensor[0x404], 3);
    head->SetWindow(0, 1280, 0, 1024, 1);
    EXPECT_EQ(head->SetMirrorH(0), 1);
    EXPECT_EQ(Fpga(76), 4);
    auto i991 = Running<CSensorIMX991>();
    i991->m_nFpgaVersion = 0x4120;
    EXPECT_EQ(i991->SetMirrorH(1), 1);
    // The IMX991 with FPGA version 0x4120 uses 100 instead of 104.
    EXPECT_EQ(Fpga(76), 100);
    EXPECT_EQ(head->SetAutoBlackLevel(1), 1);
    // Automatic black level writes 80 to 0x720. ReadAutoBlackLevel reports 1 while 0x740 is set,
    // and 0 once 0x740 is cleared.
    EXPECT_EQ(m_c.sensor[0x720], 80);
    EXPECT_EQ(head->ReadAutoBlackLevel(), 1);
    EXPECT_EQ(head->m_Params.nAutoBlack, 1);
    m_c.sensor[0x740] = 0;
    EXPECT_EQ(head->ReadAutoBlackLevel(), 0) << "not a valid pair";
}

}  // namespace
