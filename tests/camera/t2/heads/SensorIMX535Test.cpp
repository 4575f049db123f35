// The IMX535 head: the binning capability read by model variant, window and readout settings per
// binning, the exposure with its FPGA timer, nanoseconds in and out of trigger mode, the trigger
// mode's own minimum, gain, black level, automatic black level and flips.
#include "camera/t2/heads/ImxHeadFixture.h"
#include "camera/t2/heads/SensorIMX535.h"

namespace {

using SensorIMX535 = ImxHeadFixture;

TEST_F(SensorIMX535, BinningStepsOnlyAfterInitReadTheCapabilityBit) {
    // Bit 0x80 of 0xA17 gives nBinningCaps 1 and two binning steps. Without it, nBinningCaps is 2
    // and there are no steps. Before Init there are none either way.
    m_c.sensor[0xA17] = 0x80;
    CSensorIMX535 head(&m_c, 0x48);
    EXPECT_EQ(head.GetBinningStepCount(), 0);
    ASSERT_EQ(head.Init(), 1);
    EXPECT_EQ(head.m_Params.nBinningCaps, 1);
    EXPECT_EQ(head.GetBinningStepCount(), 2);
    m_c.sensor[0xA17] = 0;
    CSensorIMX535 without(&m_c, 0x48);
    ASSERT_EQ(without.Init(), 1);
    EXPECT_EQ(without.m_Params.nBinningCaps, 2);
    EXPECT_EQ(without.GetBinningStepCount(), 0);
    struct Case {
        int variant, reg, result;
    };
    // Variant 57 reads its bit from 0x349 and variant 62 from 0xA17. Variants 60 and 63 report no
    // capability. Each register is cleared again so the next case starts from zero.
    for (const Case c : {Case{57, 0x349, 1}, Case{62, 0xA17, 1}, Case{60, 0, 0}, Case{63, 0, 0}}) {
        CSensorIMX535 other(&m_c, 0x48);
        other.SetModelVariant(c.variant);
        if (c.reg) m_c.sensor[c.reg] = 0x80;
        EXPECT_EQ(other.ReadBinningCaps(), c.result) << c.variant;
        EXPECT_EQ(other.GetBinningStepCount(), c.result ? 2 : 0) << c.variant;
        if (c.reg) m_c.sensor[c.reg] = 0;
    }
}

TEST_F(SensorIMX535, EachBinningHasItsReadoutFieldsAndFactor) {
    auto head = Running<CSensorIMX535>();
    const SensorParams& p = head->m_Params;
    EXPECT_EQ(head->SetWindow(0, 4096, 16, 2000, 0), 1);
    // Without binning the vertical offset counts from the far edge: 3008 - 16 - 2000 = 992. The
    // full 4096 width gives a horizontal offset of 0.
    EXPECT_EQ(Pair(0x322, 0x1F), 3008 - 16 - 2000);
    EXPECT_EQ(Pair(0x320, 0x1F), 0);
    EXPECT_EQ(m_c.sensor[0x304], 2);
    EXPECT_EQ(Pair(0x2D0, 0x1F), 4128);
    EXPECT_EQ(Pair(0x2D2, 0x1F), 1200);
    EXPECT_EQ(m_c.sensor[0x400], 20);
    EXPECT_EQ(m_c.fpga[90], 0);
    // The frame is the window height plus 136 lines, with a readout factor of 4.
    EXPECT_EQ(head->StandardFrameLength(), 2000 + 136);
    EXPECT_EQ(Triple(0x2D4), 2136);
    EXPECT_EQ(Pair(0x2D8), 842);
    EXPECT_EQ(head->m_nReadoutFactor, 4u);
    EXPECT_EQ(p.nWindowY, 16);
    EXPECT_EQ(p.nWindowHeight, 2000);
    EXPECT_EQ(head->SetWindow(0, 4096, 0, 3008, 1), 1);
    EXPECT_EQ(m_c.fpga[90], 1);
    EXPECT_EQ(m_c.sensor[0x23C], 8);
    EXPECT_EQ(Pair(0x322, 0x1F), 4);
    // Binning 1 halves 0x2D0 from 4128 to 2064 and stores 2048 x 1504. The frame becomes 1504 +
    // 128 = 1632, and the readout factor becomes 8.
    EXPECT_EQ(Pair(0x2D0, 0x1F), 2064);
    EXPECT_EQ(Pair(0x324, 0x1F), 2048);
    EXPECT_EQ(Pair(0x326, 0x1F), 1504);
    EXPECT_EQ(head->StandardFrameLength(), 1632);
    EXPECT_EQ(Pair(0x2D8), 455);
    EXPECT_EQ(head->m_nReadoutFactor, 8u);
    EXPECT_EQ(p.nWindowWidth, 2048);
    EXPECT_EQ(p.nWindowHeight, 1504);
    EXPECT_EQ(head->SetWindow(32, 1024, 64, 800, 17), 1);
    // FPGA 90 selects 0, 1 and 2 for no binning, binning 1 and binning 17.
    EXPECT_EQ(m_c.fpga[90], 2);
    EXPECT_EQ(m_c.sensor[0x23C], 16);
    EXPECT_EQ(p.nWindowWidth, 512);
    EXPECT_EQ(p.nWindowHeight, 400);
    EXPECT_EQ(head->SetBitMode16(1), 1);
    // 16 bits doubles the 455-clock line to 910.
    EXPECT_EQ(Pair(0x2D8), 910);
    EXPECT_EQ(p.nWindowWidth, 512);
    m_c.log.clear();
    struct Case {
        int x, width, y, height, binning;
    };
    for (const Case c : {Case{8, 1024, 0, 800, 0}, Case{0, 4096, 16, 3008, 0}, Case{16, 1024, 0, 800, 1},
                         Case{16, 1024, 0, 800, 17}, Case{0, 4096, 0, 3008, 2}}) {
        EXPECT_EQ(head->SetWindow(c.x, c.width, c.y, c.height, c.binning), 0) << c.x << " " << c.binning;
    }
    // None of the refused windows writes anything.
    EXPECT_TRUE(m_c.log.empty());
}

TEST_F(SensorIMX535, EveryExposureReachesTheFpgaTimer) {
    auto head = Running<CSensorIMX535>();
    EXPECT_EQ(head->m_Params.nExposure, 3119) << "the default 35.03 ms";
    EXPECT_EQ(head->SetExposureTime(5000), 1);
    // The margin is 24 lines, and the FPGA timer bytes 133, 134 and 155 carry the 5000-line
    // exposure.
    EXPECT_EQ(Triple(0x2D4), 5024);
    EXPECT_EQ(Triple(0x440), 24);
    EXPECT_EQ(head->FrameLengthInForce(), 5024);
    EXPECT_EQ(m_c.fpga[133] | m_c.fpga[134] << 8 | m_c.fpga[155] << 16, 5000);
    EXPECT_EQ(Fpga(84), 612);
    EXPECT_EQ(m_c.fpga[80], 237);
    EXPECT_EQ(m_c.fpga[81], 11);
    m_c.log.clear();
    EXPECT_EQ(head->SetExposureTime(1000), 1);
    // The frame is written from the high byte down: 12 * 256 + 72 = 3144 = 3008 + 136, the
    // standard frame. The start is 3144 - 1000 = 2144.
    EXPECT_EQ(m_c.With("S0x2D"), (std::vector<std::string>{"S0x2D6=0", "S0x2D5=12", "S0x2D4=72"}));
    EXPECT_EQ(Triple(0x440), 2144);
    EXPECT_EQ(head->SetShutterTime(100), 1);
    EXPECT_EQ(head->m_Params.nExposure, 890);
    EXPECT_DOUBLE_EQ(head->m_Params.dExposureEx.Get(), 0.01);
    head->SetBitMode16(1);
    EXPECT_EQ(head->SetShutterTime(100), 1);
    EXPECT_EQ(head->m_Params.nExposure, 445) << "twice the line length";
    // 16 bits halves the lines for 10 ms and doubles FPGA 84.
    EXPECT_EQ(Fpga(84), 1224);
}

TEST_F(SensorIMX535, TheTriggerModeTakesExposureAsGivenAndItsOwnMinimum) {
    auto head = Running<CSensorIMX535>();
    // Trigger mode writes FPGA 88 = 2 and sensor 0x43E and 0x600, takes the sensor out of standby,
    // and sets its own minimum.
    EXPECT_EQ(head->SetTriggerMode(1), 1);
    EXPECT_EQ(m_c.fpga[88], 2);
    EXPECT_EQ(m_c.sensor[0x43E], 3);
    EXPECT_EQ(m_c.sensor[0x600], 10);
    EXPECT_EQ(m_c.sensor[0x200], 0) << "out of standby";
    EXPECT_NEAR(head->m_Params.dExposureExMin.Get(), 5.8667134e-05, 1e-11);
    int mode = -1;
    EXPECT_EQ(head->GetTriggerMode(&mode), 1);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(head->SetExposureNanoseconds(2000), 1);
    // Below 2530 ns there is no whole line, so nothing is written to the timer. 1 000 000 ns gives
    // 83 lines.
    EXPECT_EQ(head->m_Params.nExposure, 0) << "below 2530 ns: no line";
    EXPECT_EQ(m_c.fpga[133], 0);
    EXPECT_EQ(head->SetExposureNanoseconds(1000000), 1);
    EXPECT_EQ(head->m_Params.nExposure, 83);
    m_c.log.clear();
    EXPECT_EQ(head->SetExposureTime(20000000), 1);
    EXPECT_EQ(head->m_Params.nExposure, 20000000) << "not clamped in trigger mode";
    // The exposure is stored as given and 0x440 is never written.
    EXPECT_EQ(Writes(0x440), 0);
    EXPECT_EQ(head->SetTriggerMode(0), 1);
    EXPECT_EQ(m_c.fpga[88], 0);
    EXPECT_EQ(m_c.sensor[0x600], 0);
    EXPECT_NEAR(head->m_Params.dExposureExMin.Get(), 0.000013697, 1e-9);
    EXPECT_EQ(head->SetExposureNanoseconds(2000), 1);
    // Out of trigger mode the minimum returns, so 2000 ns is raised to one line.
    EXPECT_EQ(head->m_Params.nExposure, 1);
    CSensorIMX535 alone(nullptr, 0x48);
    // With no controller, the trigger mode cannot be set.
    EXPECT_EQ(alone.SetTriggerMode(1), 0);
}

TEST_F(SensorIMX535, GainBlackLevelAndFlips) {
    auto head = Running<CSensorIMX535>();
    EXPECT_EQ(head->SetGain(300), 1);
    EXPECT_EQ(Pair(0x714, 1), 300);
    EXPECT_EQ(head->SetBlackLevel(5000), 1);
    // Unlike the IMX273 and IMX487, this head clamps 5000 to 4095 instead of refusing it.
    EXPECT_EQ(Pair(0x7B4, 0x0F), 4095) << "clamped into the range";
    int black = 0;
    EXPECT_EQ(head->GetBlackLevel(&black), 1);
    EXPECT_EQ(black, 4095);
    EXPECT_EQ(head->SetAutoBlackLevel(1), 1);
    // Automatic black level switches 0x720 between 16 and 31 and 0x740 between 1 and 0.
    EXPECT_EQ(m_c.sensor[0x720], 16);
    EXPECT_EQ(m_c.sensor[0x740], 1);
    EXPECT_EQ(head->m_Params.nAutoBlack, 1);
    EXPECT_EQ(head->SetAutoBlackLevel(0), 1);
    EXPECT_EQ(m_c.sensor[0x720], 31);
    EXPECT_EQ(m_c.sensor[0x740], 0);
    EXPECT_EQ(head->SetMirrorH(1), 1);
    EXPECT_EQ(m_c.sensor[0x404], 2);
    // FPGA 76 is 16 for the whole width and 8 with binning.
    EXPECT_EQ(m_c.fpga[76], 16);
    EXPECT_EQ(head->SetMirrorV(1), 1);
    EXPECT_EQ(m_c.sensor[0x404], 3);
    head->SetWindow(0, 4096, 0, 3008, 1);
    EXPECT_EQ(head->SetMirrorH(0), 1);
    EXPECT_EQ(m_c.sensor[0x404], 1);
    EXPECT_EQ(m_c.fpga[76], 8);
    m_c.failSensorWrites = -1;
    // When every sensor write fails, each setter returns 0 and keeps its stored value.
    EXPECT_EQ(head->SetGain(100), 0);
    EXPECT_EQ(head->m_Params.nGain, 300);
    EXPECT_EQ(head->SetAutoBlackLevel(1), 0);
    EXPECT_EQ(head->m_Params.nAutoBlack, 0);
    EXPECT_EQ(head->SetMirrorV(0), 0);
    EXPECT_EQ(head->m_Params.nMirrorV, 1);
}

}  // namespace
