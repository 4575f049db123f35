// The IMX252 and IMX265 heads: window rules and registers, the long exposure under the register
// hold, the exposure in 0.1 ms per bit depth and trigger mode, the FPGA-timed trigger mode, gain,
// flips and the IMX265's frame rate.
#include "camera/t2/heads/ImxHeadFixture.h"
#include "camera/t2/heads/SensorIMX252.h"

namespace {

using SensorIMX252 = ImxHeadFixture;

// 2880 is the 2870 default lines plus 10, with the start at 10, and 0x500 reads 3 on the full
// window.
TEST_F(SensorIMX252, InitRunsTheHandshakeAndLeavesTheFullWindow) {
    auto head = Running<CSensorIMX252>();
    EXPECT_EQ(m_c.fpga[96], 1);
    EXPECT_EQ(m_c.sensor[0x412], 8);
    EXPECT_EQ(m_c.sensor[0x454], 80);
    EXPECT_EQ(m_c.sensor[0x404], 64) << "default gain";
    EXPECT_EQ(m_c.sensor[0x500], 3);
    EXPECT_EQ(head->m_Params.nFrameLength, 1574);
    EXPECT_EQ(Triple(0x210, 0x0F), 2880) << "the default 17 ms are 2870 lines, past the frame";
    EXPECT_EQ(Triple(0x28D, 0x0F), 10);
    EXPECT_EQ(Pair(0x214), 444);
    EXPECT_EQ(head->m_Params.nWindowWidth, 2048);
    EXPECT_EQ(head->m_Params.nWindowHeight, 1536);
    // A separate fake whose device status stays busy for 1000 reads makes Init return 0.
    ImxFakeController stuck;
    stuck.statusDeviceBusyReads = 1000;
    CSensorIMX252 late(&stuck, 0x48);
    EXPECT_EQ(late.Init(), 0);
}

TEST_F(SensorIMX252, WindowsOutsideTheRulesAreRefusedWithNothingWritten) {
    auto head = Running<CSensorIMX252>();
    struct Case {
        int x, width, y, height, binning;
    };
    // None of these requests reaches the sensor, and the stored window stays 2048 wide.
    for (const Case c : {Case{2, 2048, 0, 1536, 0}, Case{0, 2040, 0, 1536, 0}, Case{1, 1024, 0, 768, 0},
                         Case{0, 1024, 0, 766, 0}, Case{0, 2048, 4, 1536, 0}, Case{2, 1024, 0, 768, 1},
                         Case{0, 1008, 0, 768, 1}, Case{0, 1984, 4, 768, 2}, Case{0, 0, 0, 768, 0}}) {
        EXPECT_EQ(head->SetWindow(c.x, c.width, c.y, c.height, c.binning), 0) << c.x << " " << c.width;
    }
    EXPECT_TRUE(m_c.log.empty());
    EXPECT_EQ(head->m_Params.nWindowWidth, 2048);
}

TEST_F(SensorIMX252, TheWindowIsCountedFromTheFarCorner) {
    // Made through Running(16); the 0x214 pair then reads 888, twice the 444 seen after a plain
    // Running() in the Init test.
    auto head = Running<CSensorIMX252>(16);
    // The offsets count from the far corner plus 8: 2048 - 16 - 1024 + 8 = 1016 and 1536 - 8 - 768
    // + 8 = 768. The programmed height is 768 + 4 = 772 and the frame is 806.
    EXPECT_EQ(head->SetWindow(16, 1024, 8, 768, 0), 1);
    EXPECT_EQ(Pair(0x510, 0x1F), 2048 - 16 - 1024 + 8);
    EXPECT_EQ(Pair(0x512, 0x0F), 1536 - 8 - 768 + 8);
    EXPECT_EQ(Pair(0x514, 0x1F), 1024);
    EXPECT_EQ(Pair(0x516, 0x0F), 772);
    EXPECT_EQ(head->m_Params.nFrameLength, 806);
    EXPECT_EQ(Pair(0x214), 888) << "16 bits per pixel";
    EXPECT_EQ(head->m_Params.nWindowX, 16);
    EXPECT_EQ(head->m_Params.nWindowY, 8);
    // The binned full sensor gives 0x20D 17, 0x500 0, frame 810, line length 396 and a 1024 by 768
    // window with nBinning 1.
    EXPECT_EQ(head->SetWindow(0, 2048, 0, 1536, 1), 1);
    EXPECT_EQ(m_c.sensor[0x20D], 17);
    EXPECT_EQ(m_c.sensor[0x500], 0);
    EXPECT_EQ(head->m_Params.nFrameLength, 810);
    EXPECT_EQ(Pair(0x214), 396);
    EXPECT_EQ(head->m_Params.nWindowWidth, 1024);
    EXPECT_EQ(head->m_Params.nWindowHeight, 768);
    EXPECT_EQ(head->m_Params.nBinning, 1);
    EXPECT_EQ(head->SetBitMode16(0), 1);
    EXPECT_EQ(head->m_Params.nWindowWidth, 1024) << "a depth change asks for the same window";
    // Binning 2 counts as no binning, so 0x20D and nBinning both return to 0.
    EXPECT_EQ(head->SetWindow(64, 1024, 8, 768, 2), 1) << "another binning value: no binning";
    EXPECT_EQ(m_c.sensor[0x20D], 0);
    EXPECT_EQ(head->m_Params.nBinning, 0);
}

TEST_F(SensorIMX252, ALongExposureStretchesTheFrameUnderTheHold) {
    auto head = Running<CSensorIMX252>();
    // 1000 fits the 1574-line frame with a start of 574. Going from 2880 (0xB40) to 1574 (0x626)
    // writes the middle byte first, and 0x208 ends released at 0.
    EXPECT_EQ(head->SetExposureTime(1000), 1);
    EXPECT_EQ(Triple(0x210, 0x0F), 1574);
    EXPECT_EQ(Triple(0x28D, 0x0F), 574);
    EXPECT_EQ(m_c.With("S0x21").front(), "S0x211=6") << "the shrinking middle byte goes first";
    EXPECT_EQ(m_c.sensor[0x208], 0);
    m_c.log.clear();
    EXPECT_EQ(head->SetExposureTime(2000), 1);
    EXPECT_EQ(Triple(0x210, 0x0F), 2010);
    EXPECT_EQ(Triple(0x28D, 0x0F), 10);
    EXPECT_EQ(head->m_Params.nExposure, 2000);
    // Stretching to 2010 (0x7DA) runs in two holds: the frame bytes high to low, then the start
    // bytes low to high, each between 0x208 set to 1 and back to 0.
    const std::vector<std::string> order = {"S0x208=1", "S0x212=0", "S0x211=7", "S0x210=218", "S0x208=0",
                                            "S0x208=1", "S0x28D=10", "S0x28E=0", "S0x28F=0", "S0x208=0"};
    EXPECT_EQ(m_c.With("S"), order);
    m_c.failSensorWrites = -1;
    EXPECT_EQ(head->SetExposureTime(900), 0) << "the shutter start did not reach the sensor";
    EXPECT_EQ(head->m_Params.nExposure, 2000);
}

TEST_F(SensorIMX252, TheShutterTimeNeedsABitDepthFirst) {
    // Built directly instead of through Running, so no bit depth has been set and SetShutterTime
    // refuses.
    CSensorIMX252 head(&m_c, 0x48);
    ASSERT_EQ(head.Init(), 1);
    EXPECT_EQ(head.SetShutterTime(100), 0) << "no bit depth yet";
    EXPECT_EQ(head.SetBitMode16(0), 1);
    EXPECT_EQ(head.SetShutterTime(100), 1);
    EXPECT_EQ(head.m_Params.nExposure, 1688);  // 100 / 0.0592 0.1 ms a line
    EXPECT_EQ(head.m_Params.nShutter, 100);
    // 0 is taken as 1 tenth, which is 16 lines. At 16 bits, 100 gives 844, half the 1688 at 8
    // bits.
    EXPECT_EQ(head.SetShutterTime(0), 1);
    EXPECT_EQ(head.m_Params.nExposure, 16) << "1 (the least 0.1 ms) is 16 lines";
    EXPECT_EQ(head.SetBitMode16(1), 1);
    EXPECT_EQ(head.SetShutterTime(100), 1);
    EXPECT_EQ(head.m_Params.nExposure, 844);
}

TEST_F(SensorIMX252, TheTriggerModeArmsTheFpgaTimer) {
    auto head = Running<CSensorIMX252>();
    // FPGA bytes 133, 134 and 155 carry the 3219 lines as one 24-bit value, and FPGA 80 is 3219 +
    // 1536 + 25 = 4780.
    EXPECT_EQ(head->SetTriggerMode(1), 1);
    EXPECT_EQ(head->m_Params.nExposure, 3219) << "170 at the trigger line time";
    EXPECT_EQ(m_c.fpga[88], 1);
    EXPECT_EQ(m_c.fpga[133] | m_c.fpga[134] << 8 | m_c.fpga[155] << 16, 3219);
    EXPECT_EQ(Fpga(84), 288);
    EXPECT_EQ(Fpga(80), 3219 + 1536 + 25);
    for (int reg : {0x20A, 0x20B, 0x2AA}) EXPECT_EQ(m_c.sensor[reg], 1) << reg;
    EXPECT_EQ(m_c.sensor[0x236], 240);
    EXPECT_EQ(m_c.sensor[0x208], 0);
    int mode = -1;
    EXPECT_EQ(head->GetTriggerMode(&mode), 1);
    EXPECT_EQ(mode, 1);
    // Leaving trigger mode clears FPGA 88 and 0x20A/0x20B and restores the 2870 free-running
    // lines.
    EXPECT_EQ(head->SetTriggerMode(0), 1);
    EXPECT_EQ(m_c.fpga[88], 0);
    EXPECT_EQ(m_c.sensor[0x20A], 0);
    EXPECT_EQ(m_c.sensor[0x20B], 0);
    EXPECT_EQ(head->m_Params.nExposure, 2870);
    // Without a controller SetTriggerMode returns 0.
    CSensorIMX252 alone(nullptr, 0x48);
    EXPECT_EQ(alone.SetTriggerMode(1), 0);
}

TEST_F(SensorIMX252, GainAndFlips) {
    auto head = Running<CSensorIMX252>();
    // Gain 999 is clamped to 480. The flip bits in 0x20E are set rather than cleared, horizontal
    // bit 1 and vertical bit 0.
    EXPECT_EQ(head->SetGain(300), 1);
    EXPECT_EQ(Pair(0x404, 1), 300);
    EXPECT_EQ(head->SetGain(999), 1);
    EXPECT_EQ(head->m_Params.nGain, 480);
    EXPECT_EQ(head->SetMirrorH(1), 1);
    EXPECT_EQ(m_c.sensor[0x20E], 2);
    EXPECT_EQ(head->SetMirrorV(1), 1);
    EXPECT_EQ(m_c.sensor[0x20E], 3);
    EXPECT_EQ(head->SetMirrorH(0), 1);
    EXPECT_EQ(m_c.sensor[0x20E], 1);
    // With -1 the write fails, so nMirrorV stays 1; UserDataAccess returns 0 on the IMX252.
    m_c.failSensorWrites = -1;
    EXPECT_EQ(head->SetMirrorV(0), 0);
    EXPECT_EQ(head->m_Params.nMirrorV, 1);
    int rate = 100;
    EXPECT_EQ(head->UserDataAccess(0, &rate), 0);
}

TEST_F(SensorIMX252, TheImx265HasItsOwnTimingAndAFrameRate) {
    auto head = Running<CSensorIMX265>();
    // The IMX265 frame is the height plus 32, and 0x214 stays 0. An exposure past the frame adds 8
    // lines rather than 10, so 2000 gives 2008 with a start of 8.
    EXPECT_EQ(Triple(0x210, 0x0F), 1536 + 32);
    EXPECT_EQ(Pair(0x214), 0) << "no line length";
    EXPECT_EQ(head->m_Params.nLineLength, 2256);
    EXPECT_EQ(head->SetExposureTime(2000), 1);
    EXPECT_EQ(Triple(0x210, 0x0F), 2008);
    EXPECT_EQ(Triple(0x28D, 0x0F), 8);
    EXPECT_EQ(head->SetShutterTime(100), 1);
    EXPECT_EQ(head->m_Params.nExposure, 886);  // 100 / 0.1128
    // Rate 100 stretches the frame to 17730 with the start at 17730 - 886 = 16844. For rate 10000
    // the frame stops at 1536 + 40.
    int rate = 100;  // 10 frames a second
    EXPECT_EQ(head->UserDataAccess(0, &rate), 1);
    EXPECT_EQ(head->m_Params.nFrameLength, 17730);
    EXPECT_EQ(Triple(0x210, 0x0F), 17730);
    EXPECT_EQ(Triple(0x28D, 0x0F), 17730 - 886) << "the exposure in lines stays, past 4095 lines of start";
    rate = 10000;
    EXPECT_EQ(head->SetFrameRate(rate), 1);
    EXPECT_EQ(head->m_Params.nFrameLength, 1536 + 40) << "never shorter than the window";
    // Rate 0, selector 1 and a null pointer are each refused.
    EXPECT_EQ(head->SetFrameRate(0), 0);
    EXPECT_EQ(head->UserDataAccess(1, &rate), 0);
    EXPECT_EQ(head->UserDataAccess(0, nullptr), 0);
    // Binned, the frame is 804 and the line length 2212. Trigger mode then sets FPGA 84 to 576 and
    // FPGA 80 to the exposure plus the binned height 768 plus 19, where the IMX252 used 1536 + 25.
    EXPECT_EQ(head->SetWindow(0, 2048, 0, 1536, 1), 1);
    EXPECT_EQ(head->m_Params.nFrameLength, 804);
    EXPECT_EQ(head->m_Params.nLineLength, 2212);
    EXPECT_EQ(head->SetTriggerMode(1), 1);
    EXPECT_EQ(Fpga(84), 576);
    EXPECT_EQ(Fpga(80), head->m_Params.nExposure + 768 + 19);
}

TEST_F(SensorIMX252, OnlyTheImx252RestartsTheTimingOnEarlyFirmware) {
    CSensorIMX252 i252(&m_c, 0x48);
    // Firmware version 300 is set before Init, and the IMX252 then logs one FPGA 129 write of 1.
    i252.m_nFpgaVersion = 300;
    ASSERT_EQ(i252.Init(), 1);
    EXPECT_EQ(m_c.Count("F129=1"), 1);
    m_c.log.clear();
    // The fake's restart flag and FPGA 129 are reset so the IMX265 starts from the same state, and
    // it logs no such write.
    m_c.restartDone = false;
    m_c.fpga[129] = 0;
    CSensorIMX265 i265(&m_c, 0x48);
    i265.m_nFpgaVersion = 300;
    ASSERT_EQ(i265.Init(), 1);
    EXPECT_EQ(m_c.Count("F129=1"), 0);
}

}  // namespace
