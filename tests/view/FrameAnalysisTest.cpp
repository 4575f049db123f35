// Frame analysis: the focus search and sweep against a fake focus register, the focus value's
// conversions, the histogram per bit depth, line-profile sampling and the pixel colour.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "image/Analysis.h"
#include "image/DisplayConvert.h"
#include "view/FrameAnalysis.h"

namespace {

// Records every register write and every position shown.
class FakeFocusDrive : public IFocusDrive {
public:
    std::vector<int> writes;
    std::vector<int> shown;
    // Each write is recorded, so a test can check both how many steps were taken and the positions
    // they went to.
    void WriteFocusPosition(int position) override { writes.push_back(position); }
    void ShowFocusPosition(int position) override { shown.push_back(position); }
};

struct SearchFixture : ::testing::Test {
    FocusSearchState search;
    FocusSweepState sweep;
    FocusLimits limits;  // 80..180, threshold 60
    FakeFocusDrive drive;
    int position = 128;
    DWORD now = 10000;

    // The clock moves 501 ms by default, one more than the 500 ms that must pass between steps,
    // and then one measure e is fed in; a shorter advance makes a turn that does not step.
    void Turn(int e, DWORD advance = 501) {
        now += advance;
        StepFocus(search, sweep, limits, e, position, now, drive);
    }
};

using FocusSearchTest = SearchFixture;

// With continuous search on, the first turn only starts the search; at 200, above half of the 250
// maximum, it heads down, and the next turn steps 20 to 180, with every position shown as it is
// written.
TEST_F(FocusSearchTest, SearchStartsDownwardsAbovePositionHalfAndStepsTwenty) {
    limits.always = 1;
    position = 200;
    limits.max = 250;
    Turn(10);  // starts the search: nothing moves yet
    EXPECT_EQ(search.search, 1);
    EXPECT_EQ(search.dir, -1);
    EXPECT_TRUE(drive.writes.empty());
    Turn(10);  // first step
    ASSERT_EQ(drive.writes.size(), 1u);
    EXPECT_EQ(drive.writes[0], 180);
    EXPECT_EQ(position, 180);
    EXPECT_EQ(drive.shown, drive.writes);
}

// An odd count of earlier searches reverses the direction the position alone would give.
TEST_F(FocusSearchTest, AfterASearchEndedAtALimitTheNextStartsTheOtherWay) {
    limits.always = 1;
    position = 100;  // alone this gives +1
    search.searches = 1;
    Turn(10);
    EXPECT_EQ(search.dir, -1);
}

// The step needs more than 500 ms since the last one: 500 leaves the write count alone, and 1 ms
// more adds a step.
TEST_F(FocusSearchTest, NoStepWithinFiveHundredMilliseconds) {
    limits.always = 1;
    Turn(10);
    Turn(10);
    const size_t writes = drive.writes.size();
    Turn(10, 500);  // exactly 500 ms: not more than 500
    EXPECT_EQ(drive.writes.size(), writes);
    Turn(10, 1);
    EXPECT_EQ(drive.writes.size(), writes + 1);
}

// Each worse measure reverses the direction and halves the step, 20, 10, 5, 2, 1, and a halving to
// 0 ends the search at 114 and resets the count of searches.
TEST_F(FocusSearchTest, ReversalHalvesTheStepUntilZeroEndsTheSearch) {
    limits.always = 1;
    position = 100;
    Turn(30);  // start, best 30 at 100
    Turn(30);  // step +20 -> 120
    EXPECT_EQ(position, 120);
    Turn(20);  // worse: reverse, step 10 -> 110
    EXPECT_EQ(search.dir, -1);
    EXPECT_EQ(position, 110);
    Turn(10);  // worse: reverse, step 5 -> 115
    EXPECT_EQ(position, 115);
    Turn(5);   // 2 -> 113
    Turn(4);   // 1 -> 114
    EXPECT_EQ(position, 114);
    Turn(3);   // step 0: the search ends where it is
    EXPECT_EQ(search.search, 0);
    EXPECT_EQ(search.searches, 0);
    EXPECT_EQ(position, 114);
}

// A measure at or above the threshold of 60 ends the search; if it is below the best so far (65
// against 90), the best position of 101 is written back, otherwise the position is kept.
TEST_F(FocusSearchTest, GoodFocusBelowTheBestGoesBackToTheBestPosition) {
    limits.always = 1;
    position = 100;
    Turn(50);  // start: best 50 at 100
    Turn(55);  // best 55 at 100, step to 120
    Turn(70);  // good, but not below the best: stays at 120
    EXPECT_EQ(position, 120);
    EXPECT_EQ(search.search, 0);
    search.best = 90;
    search.bestPos = 101;
    Turn(65);  // good but below the best: back to 101
    EXPECT_EQ(position, 101);
    EXPECT_EQ(drive.writes.back(), 101);
}

// 165 alone would give -1, but the odd count turns the search up; 165 + 20 = 185 is clamped to
// 180, and reaching the limit after the first step ends the search and raises the count to 2.
TEST_F(FocusSearchTest, AtALimitAfterTheFirstStepTheSearchEndsAndCounts) {
    limits.always = 1;
    position = 165;         // alone this gives -1
    search.searches = 1;    // an odd count turns it upwards
    Turn(20);
    EXPECT_EQ(search.dir, 1);
    Turn(20);  // step +20 -> clamped to 180
    EXPECT_EQ(position, 180);
    Turn(25);  // at the maximum after the first step
    EXPECT_EQ(search.search, 0);
    EXPECT_EQ(search.searches, 2);
}

// With Always off and no sweep running, measures move nothing.
TEST_F(FocusSearchTest, NothingMovesWithoutContinuousSearchOrSweep) {
    Turn(1);
    Turn(1);
    EXPECT_TRUE(drive.writes.empty());
}

// Each accepted turn records the measure at the current position and steps +1 from Min 80 to Max
// 180, 101 positions in all; after the last one the position with the largest measure, 130, plus
// the offset 3 gives 133, which is written and shown.
TEST_F(FocusSearchTest, SweepRecordsEveryPositionThenWritesTheBestPlusOffset) {
    position = 80;
    sweep.running = 1;
    sweep.offset = 3;
    std::vector<int> visited;
    for (int turn = 0; turn < 200 && sweep.running; ++turn) {
        visited.push_back(position);
        const int e = 100 - std::abs(position - 130);  // the sharpest picture at 130
        Turn(e);
        // Only 10 ms after the last step, so this turn neither records nor moves.
        Turn(0, 10);  // a frame too soon after: ignored
    }
    EXPECT_EQ(sweep.running.load(), 0);
    ASSERT_EQ(visited.size(), 101u);
    EXPECT_EQ(visited.front(), 80);
    EXPECT_EQ(visited.back(), 180);
    EXPECT_EQ(sweep.history[130], 100);
    EXPECT_EQ(drive.writes.back(), 133);
    EXPECT_EQ(drive.shown.back(), 133);
    EXPECT_EQ(position, 133);
    EXPECT_EQ(search.searches, 0);
}

TEST_F(FocusSearchTest, SweepTakesTheFirstOfEqualLargestValues) {
    // From 178 the three turns record 178, 179 and 180; past 180 the sweep picks the largest
    // value, and of the two 9s, at 90 and 150, the lower position is written.
    position = 178;
    sweep.running = 1;
    for (int p = 80; p <= 180; ++p) sweep.history[p] = p == 90 || p == 150 ? 9 : 1;
    Turn(1);
    Turn(1);
    Turn(1);  // 180 recorded, past the maximum
    EXPECT_EQ(drive.writes.back(), 90);
}

TEST_F(FocusSearchTest, StartingASweepWhileOneRunsChangesNothing) {
    const int offset = 4, other = 9;
    // A second start while one runs returns false and leaves the offset, the start time and the
    // history untouched.
    ASSERT_TRUE(StartFocusSweep(sweep, &offset, 100));
    sweep.history[90] = 7;
    EXPECT_FALSE(StartFocusSweep(sweep, &other, 200));
    EXPECT_EQ(sweep.offset, 4);
    EXPECT_EQ(sweep.time, 100u);
    EXPECT_EQ(sweep.history[90], 7);
    EXPECT_EQ(sweep.running.load(), 1);
}

// Several workers take turns on one sweep at once, each turn under the sweep's lock as the image
// window takes them: every position is stepped to once, in order, and the sweep ends once.
TEST(FocusSweepThreads, WorkersTurningAtOnceStepEveryPositionOnce) {
    struct RecordingDrive : IFocusDrive {
        std::vector<int> writes;  // written under the sweep's lock
        void WriteFocusPosition(int position) override { writes.push_back(position); }
        void ShowFocusPosition(int) override {}
    };
    FocusSweepState sweep;
    const FocusLimits limits;  // 80..180
    FocusSearchState search;   // the window's members, under the same lock
    RecordingDrive drive;
    // The focus value is shared by the workers; each copies it into position and back under the
    // lock, as StepFocus works on a reference.
    int focusValue = 80;
    DWORD clock = 0;
    const int offset = 2;
    ASSERT_TRUE(StartFocusSweep(sweep, &offset, clock));
    auto worker = [&] {
        // A worker can pass this check just before the sweep ends and take one more turn with the
        // sweep stopped; as the default limits do not search continuously, that turn moves
        // nothing.
        while (sweep.running.load(std::memory_order_acquire)) {
            const std::lock_guard<std::mutex> hold(sweep.lock);
            // Each turn advances the shared clock past the step interval, so every turn counts as
            // a step.
            clock += kFocusStepIntervalMs + 1;
            int position = focusValue;
            StepFocus(search, sweep, limits, 100 - std::abs(position - 130), position, clock, drive);
            focusValue = position;
        }
    };
    std::vector<std::thread> workers;
    for (int k = 0; k < 4; ++k) workers.emplace_back(worker);
    for (auto& w : workers) w.join();
    // The sweep starts at 80 without writing it, then writes 81 through 180 once each and finally
    // the best, 130, plus the offset of 2.
    std::vector<int> expected;
    for (int p = 81; p <= 180; ++p) expected.push_back(p);
    expected.push_back(132);
    EXPECT_EQ(drive.writes, expected);
    EXPECT_EQ(sweep.history[130], 100);
    EXPECT_EQ(focusValue, 132);
}

// --- Focus value ---

CDibImage MakeImage(int w, int h, int bpp) {
    CDibImage img;
    EXPECT_EQ(img.CreateBuffer(w, h, bpp), 1);
    return img;
}

int MeasureWhole8(const CDibImage& img) {
    AnalysisParams p;
    const int w = img.m_nWidth, h = img.m_nHeight;
    // The window covers the middle 40 percent of the width and of the height, with the vertical
    // bounds flipped as rows run from the bottom.
    RECT win{int(0.3 * w), h - int(0.7 * h), int(0.7 * w), h - int(0.3 * h)};
    ImageDesc d;
    img.Describe(&d, &win);
    MeasureEdgeFocus(&d, nullptr, &p, 0, 0);
    return p.nFocusValue;
}

TEST(FocusValue, SixteenAndTwentyFourBitFramesMeasureLikeTheirGreyPicture) {
    const int w = 80, h = 60;
    CDibImage grey = MakeImage(w, h, 8), wide = MakeImage(w, h, 16), colour = MakeImage(w, h, 24);
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) {
            // Bands three columns wide and four rows high alternate between 100 and 130, giving
            // edges to measure.
            const uint8_t v = ((x / 3 + r / 4) & 1) ? 130 : 100;  // edges inside the counted magnitudes
            grey.Row(r)[x] = v;
            // The 16-bit frame holds v shifted left by 2, a 10-bit value whose top eight bits are
            // v, so it should measure the same as the grey frame.
            reinterpret_cast<uint16_t*>(wide.Row(r))[x] = uint16_t(v << 2);  // 10-bit
            uint8_t* c = colour.Row(r) + 3 * x;
            c[0] = c[1] = c[2] = v;
        }
    const int expected = MeasureWhole8(grey);
    ASSERT_GT(expected, 0);
    CDibImage work;
    EXPECT_EQ(MeasureFocusValue(grey, work), expected);
    // An 8-bit frame needs no conversion, so the work picture stays empty; 16- and 24-bit frames
    // are converted into it, and an empty frame gives -1.
    EXPECT_TRUE(work.IsEmpty());  // an 8-bit frame is measured as it is
    EXPECT_EQ(MeasureFocusValue(wide, work), expected);
    const BYTE* bits = work.m_pBits;
    EXPECT_EQ(MeasureFocusValue(colour, work), expected);
    EXPECT_EQ(work.m_pBits, bits);  // the work picture is kept for frames of the same size
    CDibImage empty;
    EXPECT_EQ(MeasureFocusValue(empty, work), -1);
}

// --- Histogram ---

struct HistogramCase {
    int bitDepth;
    int levelsPerBin;
};

class HistogramBins : public ::testing::TestWithParam<HistogramCase> {};

TEST_P(HistogramBins, SixteenBitLevelsFallIntoTwoHundredFiftySixBins) {
    // The levels per bin double with each bit of depth from 10 to 16 (4, 16, 64, 256), and depth
    // 13 gives the same 4 as depth 10.
    const auto [depth, c] = GetParam();
    EXPECT_EQ(HistogramLevelsPerBin(depth), c);
    // The table starts filled with 7s so that the build can be seen to clear every entry it does
    // not set.
    std::vector<int32_t> table(kHistogramEntries, 7);
    // One bin with 250 pixels at its first level and 150 at its last: (250 + 150) / 100 = 4.
    CDibImage big = MakeImage(400, 1, 16);
    auto* s = reinterpret_cast<uint16_t*>(big.Row(0));
    // 250 pixels at 10c and 150 at 11c - 1 all fall into bin 10; the per-bin count is divided by
    // 100, so (250 + 150) / 100 = 4, and entries 256 onwards, used only for colour, stay 0.
    for (int x = 0; x < 400; ++x) s[x] = uint16_t(x < 250 ? 10 * c : 11 * c - 1);
    ASSERT_EQ(BuildHistogramTable(big, depth, table.data()), 1);
    for (int i = 256; i < kHistogramEntries; ++i) ASSERT_EQ(table[i], 0) << i;
    EXPECT_EQ(table[10], 4);
    EXPECT_EQ(table[11], 0);
    EXPECT_EQ(table[9], 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, HistogramBins,
                         ::testing::Values(HistogramCase{10, 4}, HistogramCase{12, 16}, HistogramCase{14, 64},
                                           HistogramCase{16, 256}, HistogramCase{13, 4}));

TEST(Histogram, EightBitCountsPerLevelDividedByHundred) {
    CDibImage img = MakeImage(1000, 1, 8);
    for (int x = 0; x < 1000; ++x) img.Row(0)[x] = x < 350 ? 7 : 200;
    std::vector<int32_t> table(kHistogramEntries, 5);
    // An 8-bit frame is counted per level whatever depth is passed: 350 / 100 = 3 and 650 / 100 =
    // 6, with the remainders dropped.
    ASSERT_EQ(BuildHistogramTable(img, 12, table.data()), 1);
    EXPECT_EQ(table[7], 3);
    EXPECT_EQ(table[200], 6);
    EXPECT_EQ(table[8], 0);
    for (int i = 256; i < kHistogramEntries; ++i) ASSERT_EQ(table[i], 0);
}

TEST(Histogram, ColourBytesGoIntoThreeTablesFromEntry256) {
    // A 24-bit frame puts blue into entries 256 to 511, green into 512 to 767 and red into 768 to
    // 1023, each count being 200 / 100 = 2, and the grey entries 0 to 255 stay 0.
    CDibImage img = MakeImage(200, 1, 24);
    for (int x = 0; x < 200; ++x) {
        uint8_t* p = img.Row(0) + 3 * x;
        p[0] = 10;   // blue
        p[1] = 20;   // green
        p[2] = 30;   // red
    }
    std::vector<int32_t> table(kHistogramEntries, 0);
    ASSERT_EQ(BuildHistogramTable(img, 10, table.data()), 1);
    EXPECT_EQ(table[256 + 10], 2);
    EXPECT_EQ(table[512 + 20], 2);
    EXPECT_EQ(table[768 + 30], 2);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(table[i], 0);
}

TEST(Histogram, EmptyFrameLeavesTheTable) {
    CDibImage empty;
    std::vector<int32_t> table(kHistogramEntries, 3);
    // An empty frame returns 0 and writes nothing, so the 3s remain.
    EXPECT_EQ(BuildHistogramTable(empty, 10, table.data()), 0);
    EXPECT_EQ(table[0], 3);
}

// --- Line profiles ---

TEST(LineProfile, HorizontalLineReadsFromTheTopRow) {
    CDibImage img = MakeImage(20, 10, 8);
    for (int r = 0; r < 10; ++r)
        for (int x = 0; x < 20; ++x) img.Row(r)[x] = uint8_t(10 * (9 - r) + x);  // value = 10 x (row from top) + x
    LineProfileRecord rec;
    rec.x1 = 2, rec.y1 = 3, rec.x2 = 12, rec.y2 = 3;
    // From (2, 3) to (12, 3) gives 10 samples, one for each x from 2 to 11, on row 3 from the top:
    // 32 to 41.
    ASSERT_EQ(SampleProfile(img, 0, 12, rec), 1);
    ASSERT_EQ(rec.samples.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(rec.samples[i].grey, 30 + 2 + i);
    EXPECT_EQ(rec.bits, 8);

    // Reversed: the walk starts at row height - 1 - y1 from the top.
    ASSERT_EQ(SampleProfile(img, 1, 12, rec), 1);
    EXPECT_EQ(rec.samples[0].grey, 60 + 2);
}

TEST(LineProfile, VerticalLineReversedWalksUpwards) {
    CDibImage img = MakeImage(4, 10, 8);
    for (int r = 0; r < 10; ++r) img.Row(r)[1] = uint8_t(9 - r);  // row from the top
    LineProfileRecord rec;
    rec.x1 = 1, rec.y1 = 2, rec.x2 = 1, rec.y2 = 6;
    // Reversed, y 2 becomes row 7 from the top and the walk goes upwards through rows 7, 6, 5 and
    // 4: four samples, y2 not included.
    ASSERT_EQ(SampleProfile(img, 1, 8, rec), 1);
    ASSERT_EQ(rec.samples.size(), 4u);
    EXPECT_EQ(rec.samples[0].grey, 7);
    EXPECT_EQ(rec.samples[3].grey, 4);
}

TEST(LineProfile, OutsideThePictureSamplesAreZero) {
    CDibImage img = MakeImage(10, 10, 8);
    std::memset(img.m_pBits, 50, img.BufferSize());
    LineProfileRecord rec;
    rec.x1 = 5, rec.y1 = 5, rec.x2 = 15, rec.y2 = 5;
    // Samples past the width of 10 read 0; samples[5] is at x 10.
    ASSERT_EQ(SampleProfile(img, 0, 8, rec), 1);
    EXPECT_EQ(rec.samples[4].grey, 50);
    EXPECT_EQ(rec.samples[5].grey, 0);
    EXPECT_EQ(rec.samples[9].grey, 0);
}

TEST(LineProfile, WideAndColourSamples) {
    CDibImage wide = MakeImage(10, 2, 16);
    for (int x = 0; x < 10; ++x) reinterpret_cast<uint16_t*>(wide.Row(1))[x] = uint16_t(1000 + x);
    LineProfileRecord rec;
    rec.x1 = 0, rec.y1 = 0, rec.x2 = 5, rec.y2 = 0;
    // In a two-row frame Row(1) is the top row, so y 0 reads 1000 + x; a wide frame reports the
    // bit depth passed in, 12.
    ASSERT_EQ(SampleProfile(wide, 0, 12, rec), 1);
    EXPECT_EQ(rec.samples[3].grey, 1003);
    EXPECT_EQ(rec.bits, 12);

    CDibImage colour = MakeImage(10, 1, 24);
    uint8_t* p = colour.Row(0) + 3;
    p[0] = 100, p[1] = 200, p[2] = 50;
    // A colour frame keeps each channel and a grey of (59 green + 11 blue + 30 red) / 100 = (11800
    // + 1100 + 1500) / 100 = 144, and reports 8 bits whatever depth is passed.
    ASSERT_EQ(SampleProfile(colour, 0, 12, rec), 1);
    EXPECT_EQ(rec.samples[1].blue, 100);
    EXPECT_EQ(rec.samples[1].green, 200);
    EXPECT_EQ(rec.samples[1].red, 50);
    EXPECT_EQ(rec.samples[1].grey, (59 * 200 + 11 * 100 + 30 * 50) / 100);
    EXPECT_EQ(rec.bits, 8);
}

TEST(LineProfile, HeldOrUnplacedLinesKeepTheirSamples) {
    CDibImage img = MakeImage(10, 10, 8);
    LineProfileRecord rec;
    rec.samples.assign(3, ProfileSample{1, 2, 3, 4});
    // An x2 of -1 marks a line still being placed and hold 1 a held line; both return 0 and keep
    // the old samples.
    rec.x1 = 0, rec.y1 = 0, rec.x2 = -1, rec.y2 = 5;
    EXPECT_EQ(SampleProfile(img, 0, 8, rec), 0);
    rec.x2 = 5;
    rec.hold = 1;
    EXPECT_EQ(SampleProfile(img, 0, 8, rec), 0);
    ASSERT_EQ(rec.samples.size(), 3u);
    EXPECT_EQ(rec.samples[2].blue, 4);
}

// --- Pixel colour ---

TEST(PixelColour, ByFormatFromTheTopLeft) {
    CDibImage grey = MakeImage(4, 3, 8);
    // Row(2) is the top row of three, so (1, 0) reads 0x40, repeated into all three bytes.
    grey.Row(2)[1] = 0x40;  // top row
    EXPECT_EQ(GetPixelColor(grey, 1, 0), 0x404040u);
    CDibImage wide = MakeImage(4, 3, 16);
    reinterpret_cast<uint16_t*>(wide.Row(2))[0] = 1023;
    reinterpret_cast<uint16_t*>(wide.Row(2))[1] = 4;
    // 16-bit values are scaled down as 10-bit: 1023 gives 0xFF per byte and 4 gives 0x01.
    EXPECT_EQ(GetPixelColor(wide, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(GetPixelColor(wide, 1, 0), 0x010101u);
    CDibImage colour = MakeImage(4, 3, 24);
    uint8_t* p = colour.Row(0) + 3 * 3;  // bottom-right
    p[0] = 0x11, p[1] = 0x22, p[2] = 0x33;
    // The BGR bytes come back with red in the high byte, and any x or y outside the picture gives
    // 0.
    EXPECT_EQ(GetPixelColor(colour, 3, 2), 0x332211u);
    EXPECT_EQ(GetPixelColor(colour, 4, 0), 0u);
    EXPECT_EQ(GetPixelColor(colour, -1, 0), 0u);
    EXPECT_EQ(GetPixelColor(colour, 0, 3), 0u);
}

}  // namespace
