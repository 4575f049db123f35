// The IMX992 and IMX993 heads: window rules, the standby around a depth or binning change kept per
// head, the even exposure with its margin, microseconds, the trigger sequences, alternative mode
// and the read-modify-write cooler.
#include "camera/t2/heads/ImxHeadFixture.h"
#include "camera/t2/heads/SensorIMX992.h"

namespace {

using SensorIMX992 = ImxHeadFixture;

// Drives the IMX992 and IMX993 heads through ImxHeadFixture, which starts a head with Running and
// exposes the fake controller as m_c. The checks read m_c's sensor and fpga arrays through Triple,
// Pair and Fpga. They also count entries such as S0x200=1 and F89=4 in m_c's write log, and
// m_c.log.clear() marks where a counted sequence starts. Within one test, a later Running head
// shares m_c with the earlier one and sees the registers it left.
TEST_F(SensorIMX992, AnExposureIsEvenAndKeepsItsMargin) {
    auto head = Running<CSensorIMX992>();
    EXPECT_EQ(head->StandardFrameLength(), 2140);
    // 3000 lines exceed the standard 2140, so the frame grows to 3000 + 52 = 3052, and register
    // 0x440 holds the 52-line gap between frame and exposure.
    EXPECT_EQ(head->SetExposureTime(3000), 1);
    EXPECT_EQ(Triple(0x2D4), 3052);
    EXPECT_EQ(Triple(0x440), 52);
    EXPECT_EQ(head->m_Params.nExposure, 3000);
    EXPECT_EQ(head->m_nFrameTimeMs, 19);
    // 1001 is made even to 1000, and the standard 2140-line frame already holds it. The frame
    // falls back to 2140, and the gap becomes 2140 - 1000 = 1140.
    EXPECT_EQ(head->SetExposureTime(1001), 1);
    EXPECT_EQ(Triple(0x2D4), 2140);
    EXPECT_EQ(Triple(0x440), 1140);
    EXPECT_EQ(head->m_Params.nExposure, 1000);
    // FPGA registers 133 and 134 carry the exposure as a low byte and a high byte.
    EXPECT_EQ(m_c.fpga[133] | m_c.fpga[134] << 8, 1000);
    EXPECT_EQ(Fpga(84), 356);
    EXPECT_EQ(m_c.fpga[80], 43);
    EXPECT_EQ(m_c.fpga[81], 8);
    EXPECT_EQ(head->SetShutterTime(100), 1);
    EXPECT_EQ(head->m_Params.nExposure, 1530) << "1531 lines of 6.52 us, made even";
    // With sensor writes made to fail, the call returns 0 and the recorded exposure stays at 1530,
    // so the record changes only after the writes went through.
    m_c.failSensorWrites = -1;
    EXPECT_EQ(head->SetExposureTime(500), 0);
    EXPECT_EQ(head->m_Params.nExposure, 1530);
}

TEST_F(SensorIMX992, WindowRulesAndSettingsPerBinning) {
    auto head = Running<CSensorIMX992>();
    const SensorParams& p = head->m_Params;
    // An unbinned 1024 x 800 window at x 8, y 4. The standard frame follows the height: 884 lines
    // here against 2140 for the full 2048 rows.
    EXPECT_EQ(head->SetWindow(8, 1024, 4, 800, 0), 1);
    EXPECT_EQ(Pair(0x320, 0x1F), 8);
    EXPECT_EQ(Pair(0x322, 0x1F), 2048 - 4 - 800) << "orientation 4 counts from the bottom";
    EXPECT_EQ(m_c.sensor[0x304], 3);
    EXPECT_EQ(head->StandardFrameLength(), 884);
    EXPECT_EQ(head->m_bWindowChanged, 1);
    // Binning 1 halves the reported width to 1280 and sets FPGA register 90 to 1. Binning 17 below
    // sets it to 2 and gives back the 2140-line frame.
    EXPECT_EQ(head->SetWindow(0, 2560, 0, 2048, 1), 1);
    EXPECT_EQ(m_c.sensor[0x23C], 17);
    EXPECT_EQ(m_c.fpga[90], 1);
    EXPECT_EQ(Pair(0x322, 0x1F), 4);
    EXPECT_EQ(head->StandardFrameLength(), 1116);
    EXPECT_EQ(p.nWindowWidth, 1280);
    EXPECT_EQ(head->SetWindow(0, 2560, 0, 2048, 17), 1);
    EXPECT_EQ(m_c.sensor[0x400], 172);
    EXPECT_EQ(m_c.fpga[90], 2);
    EXPECT_EQ(head->StandardFrameLength(), 2140);
    m_c.log.clear();
    struct Case {
        int x, width, y, height, binning;
    };
    // Each of these is refused, among them rows 1600 to 2400, which run past the 2048 the sensor
    // has, and binning 2.
    for (const Case c : {Case{4, 1024, 0, 800, 0}, Case{0, 1020, 0, 800, 0}, Case{0, 1024, 2, 800, 0},
                         Case{0, 1024, 1600, 800, 0}, Case{8, 1024, 0, 800, 1}, Case{16, 1024, 0, 800, 17},
                         Case{0, 2560, 0, 2048, 2}}) {
        EXPECT_EQ(head->SetWindow(c.x, c.width, c.y, c.height, c.binning), 0) << c.x << " " << c.binning;
    }
    // The log stays empty, so a refused window writes nothing to either device.
    EXPECT_TRUE(m_c.log.empty());
}

TEST_F(SensorIMX992, TheSensorStopsForADepthOrBinningChangeOnly) {
    auto head = Running<CSensorIMX992>();
    EXPECT_EQ(head->LastProgrammedDepth(), 8);
    EXPECT_EQ(head->SetWindow(0, 1024, 0, 800, 0), 1);
    EXPECT_EQ(m_c.Count("S0x200=1"), 0) << "same depth, same binning";
    // Going from binning 0 to 1 puts the sensor in standby once and takes it out again before the
    // call returns.
    EXPECT_EQ(head->SetWindow(0, 2560, 0, 2048, 1), 1);
    EXPECT_EQ(m_c.Count("S0x200=1"), 1);
    EXPECT_EQ(m_c.sensor[0x200], 0) << "running again";
    m_c.log.clear();
    EXPECT_EQ(head->SetBitMode16(1), 1);
    EXPECT_GE(m_c.Count("S0x200=1"), 1);
    EXPECT_EQ(head->LastProgrammedDepth(), 16);
    // Worked: 355.7 * 1000 / 54545 is a 6.52 us line, and 16 bits double it to 13.04 us. Two lines
    // give 26.08 us, plus 14.802 us is 40.89 us, which is 4.089e-5 s.
    EXPECT_NEAR(head->m_Params.dExposureExMin.Get(), (2 * 355.7 * 1000 / 54545 * 2 + 14.802) / 1e6, 1e-12)
        << "two lines of the doubled line length";
}

// Two cameras of one class: each head keeps the depth it programmed, so one camera's depth never
// decides whether the other stops its sensor.
TEST_F(SensorIMX992, TwoHeadsOfOneClassKeepTheirOwnDepth) {
    // A separate fake controller, so the two heads share no registers.
    ImxFakeController other;
    auto first = Running<CSensorIMX992>(16);
    CSensorIMX992 second(&other, 0x48);
    ASSERT_EQ(second.Init(), 1);
    second.SetBitMode16(0);
    EXPECT_EQ(second.LastProgrammedDepth(), 8);
    m_c.log.clear();
    EXPECT_EQ(first->SetWindow(0, 1024, 0, 800, 0), 1);
    EXPECT_EQ(m_c.Count("S0x200=1"), 0) << "the first camera's depth is unchanged";
    EXPECT_EQ(first->LastProgrammedDepth(), 16);
}

TEST_F(SensorIMX992, TriggerSequences) {
    auto head = Running<CSensorIMX992>();
    const int exposure = head->m_Params.nExposure;
    m_c.fpga[88] = 0;
    // From FPGA register 88 at 0, mode 1 sets 88 to 2 and programs sensor registers 0x430, 0x432
    // and 0x600, ending with 0x200 back at 0.
    EXPECT_EQ(head->SetTriggerMode(1), 1);
    EXPECT_EQ(m_c.fpga[88], 2);
    EXPECT_EQ(m_c.sensor[0x430], 43);
    EXPECT_EQ(m_c.sensor[0x432], 1);
    EXPECT_EQ(m_c.sensor[0x600], 1);
    EXPECT_EQ(m_c.sensor[0x200], 0);
    // 132 is 4 with bit 7 added, so register 89 pulses bit 7 while bit 2 is held, then returns to
    // 0.
    EXPECT_EQ(m_c.With("F89="), (std::vector<std::string>{"F89=4", "F89=132", "F89=4", "F89=0"}));
    EXPECT_EQ(head->m_Params.nExposure, exposure) << "the exposure comes back after the pulse";
    EXPECT_EQ(m_c.Count("F108=1"), 1);
    m_c.log.clear();
    EXPECT_EQ(head->SetTriggerMode(1), 1);
    EXPECT_EQ(m_c.Count("S0x200=1"), 0) << "the same mode: no standby";
    m_c.log.clear();
    // Leaving for mode 0 restores 0x430 to 41 and clears 0x600. 0x20C is written 1 once and ends
    // at 0.
    EXPECT_EQ(head->SetTriggerMode(0), 1);
    EXPECT_EQ(m_c.fpga[88], 0);
    EXPECT_EQ(m_c.sensor[0x430], 41);
    EXPECT_EQ(m_c.sensor[0x600], 0);
    EXPECT_EQ(m_c.sensor[0x20C], 0);
    EXPECT_EQ(m_c.sensor[0x200], 0);
    EXPECT_EQ(m_c.Count("S0x20C=1"), 1);

    auto i993 = Running<CSensorIMX993>();
    m_c.fpga[88] = 0;
    // The IMX993 sets FPGA registers 80 and 81 to 51 and 6, where the IMX992 in the exposure test
    // holds 43 and 8. It never writes the register 89 pulse.
    EXPECT_EQ(i993->SetTriggerMode(1), 1);
    EXPECT_EQ(m_c.fpga[80], 51);
    EXPECT_EQ(m_c.fpga[81], 6);
    EXPECT_EQ(m_c.Count("F89=4"), 0);
    m_c.log.clear();
    EXPECT_EQ(i993->SetTriggerMode(0), 1);
    EXPECT_EQ(m_c.Count("S0x20C=0"), 1);
    EXPECT_EQ(m_c.sensor[0x200], 0);
    EXPECT_EQ(m_c.Count("F89=0"), 0);
}

TEST_F(SensorIMX992, AltModeCoolerAndTheImx993Differences) {
    auto head = Running<CSensorIMX992>();
    // Bit 0 of 0x710 reads inverted: with bit 0 clear and 0x20 set, the head reports alternative
    // mode 1.
    m_c.sensor[0x710] = 0x20;
    EXPECT_EQ(head->HasAltMode(), 1);
    EXPECT_EQ(head->GetAltMode(), 1);
    // Mode 0 sets bit 0 and mode 1 clears it, each time keeping bit 5 (0x20).
    EXPECT_EQ(head->SetAltMode(0), 1);
    EXPECT_EQ(m_c.sensor[0x710], 0x21);
    EXPECT_EQ(head->GetAltMode(), 0);
    EXPECT_EQ(head->SetAltMode(1), 1);
    EXPECT_EQ(m_c.sensor[0x710], 0x20);
    EXPECT_EQ(head->SetAltMode(5), 1);
    EXPECT_EQ(m_c.sensor[0x710], 0);
    EXPECT_EQ(head->SetCoolerOn(1), 0) << "the uncooled model";
    // After variant 130, register 151 is read, bit 0 is changed and the byte written back, so the
    // 0x80 bit survives both calls.
    head->SetModelVariant(130);
    m_c.fpga[151] = 0x80;
    EXPECT_EQ(head->SetCoolerOn(1), 1);
    EXPECT_EQ(m_c.fpga[151], 0x81);
    EXPECT_EQ(head->SetCoolerOn(0), 1);
    EXPECT_EQ(m_c.fpga[151], 0x80);
    m_c.fpga[229] = 0xC8;
    m_c.sensor[0x690] = 0x08;
    double celsius = 0;
    head->m_nFpgaVersion = 260;
    EXPECT_EQ(head->GetTemperature(&celsius), 1);
    EXPECT_DOUBLE_EQ(celsius, 1.0) << "the sensor word up to firmware 260";
    head->m_nFpgaVersion = 261;
    EXPECT_EQ(head->GetTemperature(&celsius), 1);
    EXPECT_DOUBLE_EQ(celsius, 25.0) << "the FPGA word from 261 on";
    // FPGA word 76 is 16 with the horizontal mirror on and 112 = 16 + 0x60 with it off.
    EXPECT_EQ(head->SetMirrorH(1), 1);
    EXPECT_EQ(Fpga(76), 16);
    EXPECT_EQ(head->SetMirrorH(0), 1);
    EXPECT_EQ(Fpga(76), 112);

    // On the same fake controller, the IMX993 has a 1628-line standard frame, and 860 lines at
    // binning 1 over 2048 x 1536.
    auto i993 = Running<CSensorIMX993>();
    EXPECT_EQ(i993->StandardFrameLength(), 1628);
    EXPECT_EQ(m_c.sensor[0x430] >> 2, 10) << "the field of 0x430";
    // Version 0x8120 does not bring defect correction to the IMX993, and the IMX992 lacks it at
    // its own version.
    i993->m_nFpgaVersion = 0x8120;
    EXPECT_EQ(i993->IsDefectCorrectionSupported(), 0);
    EXPECT_EQ(head->IsDefectCorrectionSupported(), 0);
    EXPECT_EQ(i993->SetWindow(0, 2048, 0, 1536, 1), 1);
    EXPECT_EQ(i993->StandardFrameLength(), 860);
    EXPECT_EQ(i993->SetWindow(0, 2184, 0, 800, 0), 0) << "wider than the IMX993 takes";
}

}  // namespace
