// The IMX226 head: exposure over whole frames, the FPGA output geometry per binning, the
// gain-dependent settings, the line length by bit depth and the vertical flip's FPGA offset.
#include <gtest/gtest.h>

#include <memory>

#include "Clock.h"
#include "camera/t2/heads/ImxFakeController.h"
#include "camera/t2/heads/SensorIMX226.h"

namespace {

class SensorIMX226 : public ::testing::Test {
protected:
    SensorIMX226() : m_clockScope(m_clock) {}
    std::unique_ptr<CSensorIMX226> Running() {
        auto head = std::make_unique<CSensorIMX226>(&m_c, 0x48);
        EXPECT_EQ(head->Init(), 1);
        m_c.log.clear();
        return head;
    }
    // Little-endian pairs with no mask, one from the sensor bytes and one from the FPGA bytes.
    int Pair(int low) const { return m_c.sensor[low] | m_c.sensor[low + 1] << 8; }
    int Fpga(int low) const { return m_c.fpga[low] | m_c.fpga[low + 1] << 8; }

    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope;
    ImxFakeController m_c;
};

// These unbinned values are the baseline for the binning test, where 825, 40 and 64 at FPGA 84, 72
// and 76 become 528, 14 and 32, FPGA 46 goes from 1 to 0 and 0x003 from 17 to 51.
TEST_F(SensorIMX226, InitProgramsTheLargestUnbinnedWindow) {
    auto head = Running();
    EXPECT_EQ(head->m_Params.nWindowWidth, 4000);
    EXPECT_EQ(head->m_Params.nWindowHeight, 3000);
    EXPECT_EQ(head->m_Params.nFrameLength, 3046);
    EXPECT_EQ(Fpga(68), 4000);
    EXPECT_EQ(Fpga(64), 3000);
    EXPECT_EQ(Fpga(84), 825);
    EXPECT_EQ(Fpga(72), 40);
    EXPECT_EQ(Fpga(76), 64);
    EXPECT_EQ(m_c.fpga[46], 1);
    EXPECT_EQ(m_c.sensor[0x003], 17);
    EXPECT_EQ(m_c.sensor[0x0B6], 71);
}

TEST_F(SensorIMX226, ExposureAddsWholeFramesAndAStartInTheLast) {
    auto head = Running();
    struct Case {
        int lines, frames, start;
    };
    // The split uses a 3079-line frame: start = (frames + 1) x 3079 - lines, and a frame is added
    // once the start would drop below 8. So 3071 gives 8, 3072 needs one frame and 2 x 3079 - 3072
    // = 3086, and 4000 gives 6158 - 4000 = 2158.
    for (const Case c : {Case{4000, 1, 2158}, Case{3000, 0, 79}, Case{3071, 0, 8}, Case{3072, 1, 3086}, Case{1, 0, 3075}}) {
        EXPECT_EQ(head->SetExposureTime(c.lines), 1) << c.lines;
        EXPECT_EQ(Pair(0x00D), c.frames) << c.lines;
        EXPECT_EQ(Pair(0x00B), c.start) << c.lines;
    }
    // The loop's last case left nExposure at 4: the 1-line request was raised, giving the start
    // 3079 - 4 = 3075.
    EXPECT_EQ(head->m_Params.nExposure, 4) << "raised to the minimum";
    EXPECT_EQ(head->SetShutterTime(281), 1);  // (72000 x 281 - 201) / 825 / 10 = 2452
    EXPECT_EQ(head->m_Params.nExposure, 2452);
    EXPECT_EQ(head->m_Params.nShutter, 281);
}

TEST_F(SensorIMX226, BinningHalvesTheWindowAndSwitchesTheGeometry) {
    auto head = Running();
    // Binning halves 1000 by 600 to 500 by 300 and switches the FPGA geometry to the binned
    // values.
    EXPECT_EQ(head->SetWindow(0, 1000, 0, 600, 1), 1);
    EXPECT_EQ(head->m_Params.nWindowWidth, 500);
    EXPECT_EQ(head->m_Params.nWindowHeight, 300);
    EXPECT_EQ(Fpga(68), 500);
    EXPECT_EQ(Fpga(64), 300);
    EXPECT_EQ(Fpga(80), 168 | 8 << 8);
    EXPECT_EQ(Fpga(84), 528);
    EXPECT_EQ(Fpga(72), 14);
    EXPECT_EQ(Fpga(76), 32);
    EXPECT_EQ(m_c.fpga[46], 0);
    EXPECT_EQ(m_c.sensor[0x003], 51);
    // Binning 17 is accepted here, and the 2048 by 1080 request comes out unchanged.
    EXPECT_EQ(head->SetWindow(8, 2048, 4, 1080, 17), 1);
    EXPECT_EQ(head->m_Params.nWindowWidth, 2048) << "the largest binned window is kept";
    EXPECT_EQ(head->m_Params.nWindowHeight, 1080);
    // With the 2275-line binned frame, 3000 needs one frame and starts at 2 x 2275 - 3000 = 1550.
    EXPECT_EQ(head->SetExposureTime(3000), 1);
    EXPECT_EQ(Pair(0x00D), 1) << "the binned frame is 2275 lines";
    EXPECT_EQ(Pair(0x00B), 1550);
    m_c.log.clear();
    // Binning 2 and 16, an unaligned y when binned and x 4 unbinned are all refused before any
    // write.
    for (int binning : {2, 16})
        EXPECT_EQ(head->SetWindow(0, 1000, 0, 600, binning), 0);
    EXPECT_EQ(head->SetWindow(0, 1000, 2, 600, 1), 0) << "y not a multiple of 4 with binning";
    EXPECT_EQ(head->SetWindow(4, 1000, 0, 600, 0), 0);
    EXPECT_TRUE(m_c.log.empty());
}

TEST_F(SensorIMX226, TheGainSettingsFollowTheGainWithBinning) {
    struct Case {
        int gain;
        bool binning;
        int a, b;
    };
    // In every row b is one less than a. Unbinned 1000 gives 60, while the binned rows step up at
    // thresholds; 326 to 327 moves from 30 to 32.
    for (const Case c : {Case{1000, false, 60, 59}, Case{326, true, 30, 29}, Case{327, true, 32, 31},
                         Case{1324, true, 37, 36}, Case{1686, true, 39, 38}, Case{1867, true, 43, 42},
                         Case{1957, true, 47, 46}}) {
        const Imx226GainSettings s = Imx226GainSettingsFor(c.gain, c.binning);
        EXPECT_EQ(s.a, c.a) << c.gain;
        EXPECT_EQ(s.b, c.b) << c.gain;
    }
    // A binned head clamps 3000 to 1957 and writes the table's 1957 row, 47 and 46.
    auto head = Running();
    head->SetWindow(0, 1000, 0, 600, 1);
    EXPECT_EQ(head->SetGain(3000), 1);
    EXPECT_EQ(head->m_Params.nGain, 1957);
    EXPECT_EQ(Pair(0x009), 1957);
    EXPECT_EQ(m_c.sensor[0x352], 47);
    EXPECT_EQ(m_c.sensor[0x356], 46);
}

TEST_F(SensorIMX226, BitDepthSetsTheLineLengthAndKeepsTheWindow) {
    auto head = Running();
    head->SetWindow(0, 1000, 0, 600, 1);
    // At both depths nLineLength is 16/3 of the 0x214 pair: 858 x 16 / 3 = 4576 and 444 x 16 / 3 =
    // 2368.
    EXPECT_EQ(head->SetBitMode16(1), 1);
    EXPECT_EQ(Pair(0x214), 858);
    EXPECT_EQ(head->m_Params.nLineLength, 4576);
    EXPECT_EQ(head->m_Params.nBitsPerPixel, 16);
    EXPECT_EQ(head->m_Params.nWindowWidth, 500) << "the same window, not halved again";
    EXPECT_EQ(head->SetBitMode16(0), 1);
    EXPECT_EQ(Pair(0x214), 444);
    EXPECT_EQ(head->m_Params.nLineLength, 2368);
}

TEST_F(SensorIMX226, TheVerticalFlipMovesTheFpgaStartAndThereIsNoMirror) {
    auto head = Running();
    // FPGA 72 is 40 at y 0 after Init and 50 for y 10 here. The vertical flip adds 1, and a new
    // SetWindow keeps that offset while the flip stays on.
    head->SetWindow(16, 2000, 10, 1000, 0);
    EXPECT_EQ(head->SetMirrorV(1), 1);
    EXPECT_EQ(m_c.sensor[0x01A], 1);
    EXPECT_EQ(Fpga(72), 51);
    head->SetWindow(16, 2000, 10, 1000, 0);
    EXPECT_EQ(Fpga(72), 51) << "the window keeps the flip's offset";
    EXPECT_EQ(head->SetMirrorV(0), 1);
    EXPECT_EQ(Fpga(72), 50);
    // SetMirrorH returns 0 yet stores nMirrorH 1.
    EXPECT_EQ(head->SetMirrorH(1), 0);
    EXPECT_EQ(head->m_Params.nMirrorH, 1);
    EXPECT_EQ(head->IsMirrorHSupported(), 0);
}

}  // namespace

namespace {

// The whole frames of an exposure are a 16-bit count: the longest exposure, unbinned and binned,
// is cut to 65535 whole frames (not wrapped to 0).
TEST_F(SensorIMX226, TheLongestExposureFitsTheWholeFrameCount) {
    // Each pass builds a fresh head, and the previous one is destroyed at the end of its pass;
    // each Running() clears the shared fake's log.
    for (const int binning : {0, 1}) {
        SCOPED_TRACE(binning);
        auto head = Running();
        if (binning) {
            ASSERT_EQ(head->SetWindow(0, 1000, 0, 600, 1), 1);
        }
        // At the maximum the frame count is 0xFFFF and nExposure is frame x 65536 - 9, so the
        // start is 9; unbinned that is 3079 x 65536 - 9 = 201785335 lines.
        ASSERT_EQ(head->SetExposureTime(head->m_Params.nExposureMax), 1);
        EXPECT_EQ(Pair(0x00D), 0xFFFF);
        const int frame = binning ? 2275 : 3079;
        EXPECT_EQ(head->m_Params.nExposure, frame * 65536 - 8 - 1);
        EXPECT_EQ(Pair(0x00B), frame * 65536 - head->m_Params.nExposure) << "the shutter start in the last frame";
    }
}

}  // namespace
