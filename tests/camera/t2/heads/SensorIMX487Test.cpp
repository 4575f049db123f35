// The IMX487 and IMX536 heads: window rules and readout settings per binning, the exposure margin
// that stretches the frame, exposure in 0.1 ms and seconds, the gain range bit, black level and
// flips with the FPGA's horizontal offset.
#include "camera/t2/heads/ImxHeadFixture.h"
#include "camera/t2/heads/SensorIMX487.h"

namespace {

using SensorIMX487 = ImxHeadFixture;

// Each case is refused. Because Running cleared the log, the empty log afterwards shows that no
// refused call wrote anything. Examples: 16 + 2848 and 2048 + 816 both run past 2848, and binning
// 1 is refused with x 16.
TEST_F(SensorIMX487, WindowsOutsideTheRulesAreRefusedWithNothingWritten) {
    auto head = Running<CSensorIMX487>();
    struct Case {
        int x, width, y, height, binning;
    };
    for (const Case c : {Case{16, 592, 0, 2848, 0}, Case{8, 1024, 0, 800, 0}, Case{0, 1024, 0, 8, 0},
                         Case{16, 2848, 0, 2848, 0}, Case{0, 1024, 2048, 816, 0}, Case{16, 1024, 0, 800, 1},
                         Case{48, 1024, 0, 800, 17}, Case{0, 2848, 0, 2848, 2}}) {
        EXPECT_EQ(head->SetWindow(c.x, c.width, c.y, c.height, c.binning), 0) << c.x << " " << c.width;
    }
    EXPECT_TRUE(m_c.log.empty());
}

TEST_F(SensorIMX487, EachBinningHasItsReadoutSettings) {
    auto head = Running<CSensorIMX487>();
    const SensorParams& p = head->m_Params;
    EXPECT_EQ(head->SetWindow(16, 1024, 32, 800, 0), 1);
    EXPECT_EQ(m_c.sensor[0x304], 3);
    // The offsets count from the far edge: 2848 - 16 - 1024 = 1808 and 2848 - 32 - 800 = 2016.
    EXPECT_EQ(Pair(0x320, 0x1F), 2848 - 16 - 1024);
    EXPECT_EQ(Pair(0x322, 0x1F), 2848 - 32 - 800);
    EXPECT_EQ(Pair(0x324, 0x1F), 1024);
    EXPECT_EQ(Pair(0x326, 0x1F), 800);
    EXPECT_EQ(m_c.sensor[0x23C], 1);
    EXPECT_EQ(m_c.sensor[0x2E5], 4);
    EXPECT_EQ(head->StandardFrameLength(), 944);
    EXPECT_EQ(Triple(0x2D4), 944);
    EXPECT_EQ(Pair(0x2D8), 609);
    EXPECT_EQ(head->LineLengthInForce(), 609);
    EXPECT_EQ(head->SetWindow(0, 100, 0, 100, 1), 1) << "binning reads the whole sensor";
    EXPECT_EQ(Pair(0x324, 0x1F), 2848);
    EXPECT_EQ(m_c.sensor[0x23C], 10);
    EXPECT_EQ(m_c.sensor[0x2E3], 48);
    // Binning 1 programs the full 2848 width but stores 1424 x 1424, and its frame and line
    // lengths are 1576 and 342.
    EXPECT_EQ(p.nWindowWidth, 1424);
    EXPECT_EQ(p.nWindowHeight, 1424);
    EXPECT_EQ(head->StandardFrameLength(), 1576);
    EXPECT_EQ(Pair(0x2D8), 342);
    EXPECT_EQ(head->SetWindow(32, 1024, 64, 800, 17), 1);
    EXPECT_EQ(m_c.sensor[0x23C], 18);
    EXPECT_EQ(m_c.sensor[0x996], 4);
    EXPECT_EQ(Pair(0x320, 0x1F), 2848 - 32 - 1024);
    // Binning 17 programs the offset from the unhalved numbers (2848 - 32 - 1024) but stores x,
    // width and height halved: 16, 512 and 400.
    EXPECT_EQ(p.nWindowX, 16);
    EXPECT_EQ(p.nWindowWidth, 512);
    EXPECT_EQ(p.nWindowHeight, 400);
    EXPECT_EQ(head->SetBitMode16(1), 1);
    EXPECT_EQ(Pair(0x2D8), 684) << "the line length doubles with 16 bits";
    EXPECT_EQ(p.nWindowWidth, 512) << "and the window asked for stays";
}

TEST_F(SensorIMX487, ALongExposureStretchesTheFrameByTheMargin) {
    auto head = Running<CSensorIMX487>();
    EXPECT_EQ(head->StandardFrameLength(), 2992);
    EXPECT_EQ(head->SetExposureTime(5000), 1);
    // The margin is 28 lines: 5000 + 28 = 5028, and the shutter start is that difference.
    EXPECT_EQ(Triple(0x2D4), 5028);
    EXPECT_EQ(Triple(0x440), 28);
    EXPECT_EQ(head->SetExposureTime(1000), 1);
    EXPECT_EQ(Triple(0x2D4), 2992);
    // At 1000 lines the frame returns to the standard 2992, and the start is 2992 - 1000 = 1992.
    EXPECT_EQ(Triple(0x440), 1992);
    m_c.log.clear();
    EXPECT_EQ(head->SetExposureTime(900), 1);
    EXPECT_EQ(Writes(0x2D4), 0) << "the frame length in force is not rewritten";
    EXPECT_EQ(Triple(0x440), 2092);
    head->SetWindow(0, 2848, 0, 2848, 1);
    EXPECT_EQ(head->SetExposureTime(1600), 1);
    EXPECT_EQ(Triple(0x2D4), 1656) << "margin 56 with binning";
    m_c.failSensorWrites = -1;
    EXPECT_EQ(head->SetExposureTime(100), 0);
    // When every sensor write fails, the call returns 0 and the stored exposure stays at 1600.
    EXPECT_EQ(head->m_Params.nExposure, 1600);
}

TEST_F(SensorIMX487, ExposureInTenthsOfMillisecondsAndSeconds) {
    auto head = Running<CSensorIMX487>();
    const SensorParams& p = head->m_Params;
    EXPECT_EQ(head->SetShutterTime(100), 1);
    EXPECT_EQ(p.nExposure, 1230);  // (10000 - 2.47) us at 443 clocks of 54.545 MHz
    EXPECT_DOUBLE_EQ(p.dExposureEx.Get(), 0.01);
    EXPECT_EQ(head->SetExposureEx(5.0), 1);
    EXPECT_DOUBLE_EQ(p.dExposureEx.Get(), 2.0);
    EXPECT_EQ(p.nShutter, 20000);
    // 5.0 s is clamped to 2.0 s (20000 tenths of a millisecond), which is 246252 lines of 443
    // clocks.
    EXPECT_EQ(p.nExposure, 246252);
    EXPECT_EQ(head->SetExposureEx(0.0), 1);
    EXPECT_EQ(p.nExposure, 1);
    // The minimum is one 443-clock line at 54.545 MHz (about 8.12 us) plus 2.47 us, about 10.59
    // us.
    EXPECT_NEAR(p.dExposureExMin.Get(), 0.000010591, 1e-9);
    head->SetBitMode16(1);
    head->SetBitMode16(1);
    // SetBitMode16(1) is called twice. Afterwards the minimum equals one 886-clock line, twice the
    // 8-bit 443, plus 2.47 us.
    EXPECT_NEAR(p.dExposureExMin.Get(), (886 * 1000 / 54545.0 + 2.47) / 1e6, 1e-12) << "from the depth before";
    EXPECT_EQ(head->SetShutterTime(100), 1);
    // The doubled line halves the lines for 10 ms: 615 against 1230.
    EXPECT_EQ(p.nExposure, 615);
}

TEST_F(SensorIMX487, TheGainSwitchesItsRangeBitOnlyWhenItChanges) {
    auto head = Running<CSensorIMX487>();
    m_c.sensor[0x997] = 0x40;
    EXPECT_EQ(head->SetGain(100), 1);
    EXPECT_EQ(Pair(0x714, 1), 100);
    // Bit 3 of 0x997 is set at gain 100 and cleared at 300, and bit 0x40 is kept both times. Gain
    // 999 is stored as 480.
    EXPECT_EQ(m_c.sensor[0x997], 0x48);
    EXPECT_EQ(head->SetGain(300), 1);
    EXPECT_EQ(Pair(0x714, 1), 300);
    EXPECT_EQ(m_c.sensor[0x997], 0x40);
    EXPECT_EQ(head->SetGain(999), 1);
    EXPECT_EQ(head->m_Params.nGain, 480);
    auto i536 = Running<CSensorIMX536>();
    m_c.sensor[0x997] = 0;
    EXPECT_EQ(i536->SetGain(100), 1);
    EXPECT_EQ(i536->SetGain(100), 1);
    // A repeated gain in the same range writes 0x997 only once.
    EXPECT_EQ(Writes(0x997), 1);
    m_c.failSensorWrites = -1;
    EXPECT_EQ(i536->SetGain(200), 0);
    // When every sensor write fails, SetGain returns 0 and the stored gain stays at 100.
    EXPECT_EQ(i536->m_Params.nGain, 100);
}

TEST_F(SensorIMX487, BlackLevelAndFlipsWithTheFpgaOffset) {
    auto head = Running<CSensorIMX487>();
    EXPECT_EQ(Pair(0x7B4, 0x0F), 240) << "the default from Init";
    EXPECT_EQ(head->SetBlackLevel(300), 1);
    EXPECT_EQ(Pair(0x7B4, 0x0F), 300);
    EXPECT_EQ(head->SetBlackLevel(4096), 0);
    m_c.sensor[0x7B4] = 0x34;
    m_c.sensor[0x7B5] = 0xF2;
    int black = 0;
    EXPECT_EQ(head->GetBlackLevel(&black), 1);
    // Reading masks the high byte to 4 bits: 0xF2 and 0x34 give 0x234.
    EXPECT_EQ(black, 0x234);
    m_c.sensor[0x404] = 0x40;
    EXPECT_EQ(head->SetMirrorH(1), 1);
    EXPECT_EQ(m_c.sensor[0x404], 0x42);
    // FPGA 76 is 8 for the whole width, 0 for the cropped 16/1024 window and 4 with binning 1.
    EXPECT_EQ(m_c.fpga[76], 8) << "whole width";
    EXPECT_EQ(head->SetMirrorV(1), 1);
    EXPECT_EQ(m_c.sensor[0x404], 0x43);
    head->SetWindow(16, 1024, 0, 2848, 0);
    EXPECT_EQ(head->SetMirrorH(1), 1);
    EXPECT_EQ(m_c.fpga[76], 0);
    head->SetWindow(0, 2848, 0, 2848, 1);
    EXPECT_EQ(head->SetMirrorH(1), 1);
    EXPECT_EQ(m_c.fpga[76], 4);
    EXPECT_EQ(head->SetMirrorH(0), 1);
    EXPECT_EQ(m_c.fpga[76], 0);
    // The vertical flip set earlier stays in bit 0 while the horizontal bit 1 is cleared.
    EXPECT_EQ(m_c.sensor[0x404], 0x41);
    EXPECT_EQ(head->IsColorSupported(), 0);
    EXPECT_EQ(head->UserDataAccess(1, nullptr), 0);
}

TEST_F(SensorIMX487, TheImx536HasItsOwnMarginsAndBinning) {
    auto head = Running<CSensorIMX536>();
    // Unlike the IMX487 Init, which writes F129=1 once, the IMX536 Init makes no such write.
    EXPECT_EQ(head->m_Params.nExposure, 3231) << "Init sets the default in seconds";
    EXPECT_EQ(m_c.Count("F129=1"), 0);
    EXPECT_EQ(head->SetExposureTime(2950), 1);
    // The IMX536 margin is 80 lines: 2950 + 80 = 3030.
    EXPECT_EQ(Triple(0x2D4), 3030);
    EXPECT_EQ(Triple(0x440), 80);
    m_c.log.clear();
    // Binning is accepted only for the full 2848 window, and 0x2E5 is left unwritten. 0x2E3 gets
    // 44 here, against 48 on the IMX487.
    EXPECT_EQ(head->SetWindow(0, 1424, 0, 1424, 1), 0) << "binning only of the default window";
    EXPECT_EQ(head->SetWindow(32, 1024, 64, 800, 17), 0);
    EXPECT_EQ(head->SetWindow(0, 2848, 0, 2848, 1), 1);
    EXPECT_EQ(Writes(0x2E5), 0);
    EXPECT_EQ(m_c.sensor[0x996], 4);
    EXPECT_EQ(m_c.sensor[0x2E3], 44);
    EXPECT_EQ(head->StandardFrameLength(), 1556);
    EXPECT_EQ(head->SetExposureTime(1000), 1);
    // At 1000 lines the exposure fits the 1556-line frame, so the start is 556.
    EXPECT_EQ(Triple(0x440), 556);
    EXPECT_EQ(head->SetMirrorH(1), 1);
    EXPECT_EQ(m_c.fpga[76], 4);
    EXPECT_EQ(head->IsColorSupported(), 1);
    CSensorIMX487 i487(&m_c, 0x48);
    m_c.log.clear();
    EXPECT_EQ(i487.Init(), 1);
    EXPECT_EQ(m_c.Count("F129=1"), 1) << "an unreadable version counts as 0";
}

}  // namespace
