// The histogram part's model: bin counts, columns and statistics of a drawing, and the mouse's
// drag and hover states over the correction range.
#include <gtest/gtest.h>

#include <vector>

#include "settings/HistogramModel.h"

namespace {

namespace h = dv::histogram;

// For modes 0 and 1 the count is two to the power of the bit depth. Modes 2 and 3 give 16384 at 8
// bits. The frame is one wider than the bins (257) when the space allows, and otherwise takes the
// space offered (200).
TEST(HistogramModel, BinCountFollowsTheColourMode) {
    EXPECT_EQ(h::BinCount(0, 8), 256);
    EXPECT_EQ(h::BinCount(1, 10), 1024);
    EXPECT_EQ(h::BinCount(1, 16), 65536);
    EXPECT_EQ(h::BinCount(2, 8), 16384) << "24-bit colour";
    EXPECT_EQ(h::BinCount(3, 8), 16384);
    EXPECT_EQ(h::NarrowedFrameWidth(256, 300), 257);
    EXPECT_EQ(h::NarrowedFrameWidth(256, 200), 200);
}

// 255 drawn columns at step 1 cover bins 0–254, so bin 255 still adds to lowest, highest and
// average. The average is count-weighted and truncated: (30 + 255) / 4 = 71. ColumnTop over height
// 100 puts the peak column at 0 and an empty column at 100.
TEST(HistogramModel, TheLastBinOfA257PixelFrameCountsButHasNoColumn) {
    std::vector<uint32_t> counts(256, 0);
    counts[10] = 3;
    counts[255] = 1;
    h::Columns columns;
    const int width = h::NarrowedFrameWidth(256, 400) - 2;  // the drawing area inside the frame
    ASSERT_EQ(width, 255);
    h::Accumulate(counts.data(), 256, width, columns);
    EXPECT_EQ(columns.step, 1);
    EXPECT_EQ(columns.stats.lowest, 10);
    EXPECT_EQ(columns.stats.highest, 255);
    EXPECT_EQ(columns.stats.average, (10 * 3 + 255) / 4);
    EXPECT_EQ(columns.sums[255], 1) << "kept in a spare column";
    EXPECT_EQ(columns.peak, 3) << "only drawn columns count toward the peak";
    EXPECT_EQ(h::ColumnTop(columns, 10, 100), 0);
    EXPECT_EQ(h::ColumnTop(columns, 11, 100), 100);
}

// With nothing counted, the peak is still 1. AutoRange passes the -1 ends through, and Normalise
// turns them into the full 0..1024 and reports a change.
TEST(HistogramModel, AllZeroCountsGiveAverage0AndNoOccupiedBin) {
    std::vector<uint32_t> counts(1024, 0);
    h::Columns columns;
    h::Accumulate(counts.data(), 1024, 200, columns);
    EXPECT_EQ(columns.stats.average, 0);
    EXPECT_EQ(columns.stats.lowest, -1);
    EXPECT_EQ(columns.stats.highest, -1);
    EXPECT_EQ(columns.peak, 1);
    const h::Range automatic = h::AutoRange(columns.stats);
    EXPECT_EQ(automatic.low, -1);
    EXPECT_EQ(automatic.high, -1);
    h::Range range = automatic;
    EXPECT_TRUE(h::Normalise(range, 1024));
    EXPECT_EQ(range.low, 0);
    EXPECT_EQ(range.high, 1024);
}

TEST(HistogramModel, ColumnsSumTheirStepOfBins) {
    std::vector<uint32_t> counts(16384, 1);
    counts[0] = 100;
    h::Columns columns;
    h::Accumulate(counts.data(), 16384, 300, columns);
    // Column 0 sums bin 0 (100) plus 53 ones. Drawn columns cover 300 × 54 = 16200 bins, and spare
    // column 303 gets the 22 bins left over.
    EXPECT_EQ(columns.step, 54);  // 16384 / 300 = 54.6
    EXPECT_EQ(columns.sums[0], 100 + 53);
    EXPECT_EQ(columns.sums[1], 54);
    EXPECT_EQ(columns.sums[303], 16384 - 303 * 54) << "the last bins fall in the spare columns";
    // The peak is the tallest sum divided by the step in integers: 153 / 54 = 2.
    EXPECT_EQ(columns.peak, 153 / 54);
    h::Accumulate(nullptr, 16384, 300, columns);
    EXPECT_EQ(columns.stats.highest, -1) << "no counts: nothing occupied";
}

TEST(HistogramModel, PressesPickTheLowEndFirst) {
    const h::Range range{100, 104};
    // With offset 2, width 256 and 512 bins, x = 52 maps to (52 − 2) × 512 / 256 = 100.
    const h::Pointer near = h::PointerAt(52, 2, 256, 512);  // bin 100, tolerance 20 bins
    EXPECT_EQ(near.bin, 100);
    EXPECT_EQ(near.tolerance, 20);
    h::Drag drag;
    h::Press(drag, range, near, 52, true, h::kNothing);
    EXPECT_EQ(drag.mode, h::kLowEnd) << "both ends are near: the low end wins";

    const h::Range wide{0, 512};
    struct Case {
        int x;
        h::Target mode;
    };
    // Over 0..512 these presses land on bins 4, 496, 256 and 116. Only the first two are within 20
    // bins of an end.
    for (const Case c : {Case{4, h::kLowEnd}, Case{250, h::kHighEnd}, Case{130, h::kWholeRange}, Case{60, h::kNothing}}) {
        h::Drag d;
        h::Press(d, wide, h::PointerAt(c.x, 2, 256, 512), c.x, true, h::kNothing);
        EXPECT_EQ(d.mode, c.mode) << c.x;
        if (c.mode == h::kWholeRange) {
            EXPECT_EQ(d.lastX, c.x);
        }
    }
    h::Drag marker;
    // When the fifth argument is false, the press takes the marker target passed in rather than
    // testing the range.
    h::Press(marker, wide, h::PointerAt(60, 2, 256, 512), 60, false, h::kHighEnd);
    EXPECT_EQ(marker.mode, h::kHighEnd) << "a press on marker 1 below the frame";
}

// The drag only moves an end while it stays on its own side of the other end. Reaching or crossing
// the other end returns false and drops the drag without moving anything.
TEST(HistogramModel, DraggingTheLowEndOntoTheHighEndEndsTheDrag) {
    h::Range range{10, 50};
    h::Drag drag{h::kLowEnd, 0};
    EXPECT_TRUE(h::DragTo(drag, range, 0, 30, 0, 256, 256));
    EXPECT_EQ(range.low, 30);
    EXPECT_FALSE(h::DragTo(drag, range, 0, 50, 0, 256, 256));
    EXPECT_EQ(drag.mode, h::kNothing);
    EXPECT_EQ(range.low, 30) << "kept where it was";

    h::Drag high{h::kHighEnd, 0};
    EXPECT_TRUE(h::DragTo(high, range, 0, 400, 0, 256, 256));
    EXPECT_EQ(range.high, 256) << "clamped to n";
    EXPECT_FALSE(h::DragTo(high, range, 0, 20, 0, 256, 256));
    EXPECT_EQ(high.mode, h::kNothing);
}

// With 256 bins over 256 pixels, moving from x = 100 to 70 shifts both ends by −30. The low end
// stops at 0 while the high end still moves, so the range narrows and the drag ends. The second
// case moves +30, so 240 + 30 is clipped to 256.
TEST(HistogramModel, TheWholeRangeStopsNarrowedAtTheEnds) {
    h::Range range{20, 120};
    h::Drag drag{h::kWholeRange, 100};
    EXPECT_TRUE(h::DragTo(drag, range, 70, 0, 0, 256, 256));
    EXPECT_EQ(range.low, 0);
    EXPECT_EQ(range.high, 90) << "clipped at 0: narrower";
    EXPECT_EQ(drag.mode, h::kNothing);

    range = {200, 240};
    drag = {h::kWholeRange, 10};
    EXPECT_TRUE(h::DragTo(drag, range, 40, 0, 0, 256, 256));
    EXPECT_EQ(range.low, 230);
    EXPECT_EQ(range.high, 256);
    EXPECT_EQ(drag.mode, h::kNothing);
}

TEST(HistogramModel, TheWholeRangeMovesByPixelsOrByBins) {
    struct Case {
        int color, binCount;
        int low, high;
    };
    // Mode 0 moves by the raw pixel delta (5) even with 256 bins over 200 pixels. Other modes
    // scale the delta by bins per pixel, giving 5 × 4096 / 200 = 102 and 5 × 16384 / 200 = 409.
    for (const Case c : {Case{0, 256, 105, 155}, Case{1, 4096, 100 + 5 * 4096 / 200, 150 + 5 * 4096 / 200},
                         Case{2, 16384, 100 + 5 * 16384 / 200, 150 + 5 * 16384 / 200}}) {
        h::Range range{100, 150};
        h::Drag drag{h::kWholeRange, 50};
        EXPECT_TRUE(h::DragTo(drag, range, 55, 0, c.color, c.binCount, 200));
        EXPECT_EQ(range.low, c.low) << c.color;
        EXPECT_EQ(range.high, c.high) << c.color;
        EXPECT_EQ(drag.lastX, 55);
        EXPECT_EQ(drag.mode, h::kWholeRange);
    }
}

TEST(HistogramModel, NormalisingAndHover) {
    struct Case {
        h::Range in;
        bool forCorrection;
        h::Range out;
        bool changed;
    };
    // Equal or out-of-bounds ends reset to the full 0..256. Plain Normalise leaves a reversed
    // range alone and reports no change, while the correction form swaps it into order.
    for (const Case c : {Case{{5, 5}, false, {0, 256}, true}, Case{{-3, 300}, false, {0, 256}, true},
                         Case{{200, 100}, false, {200, 100}, false}, Case{{200, 100}, true, {100, 200}, true},
                         Case{{10, 20}, true, {10, 20}, false}}) {
        h::Range r = c.in;
        EXPECT_EQ(c.forCorrection ? h::NormaliseForCorrection(r, 256) : h::Normalise(r, 256), c.changed);
        EXPECT_EQ(r.low, c.out.low);
        EXPECT_EQ(r.high, c.out.high);
    }
    const h::Range range{0, 256};
    // Bin 128 lies inside the full range, so hovering grabs it whole. A marker target passed in
    // takes precedence, and bin 60 grabs nothing.
    EXPECT_EQ(h::HoverAt(range, h::PointerAt(128, 0, 256, 256), h::kNothing), h::kWholeRange);
    EXPECT_EQ(h::HoverAt(range, h::PointerAt(128, 0, 256, 256), h::kLowEnd), h::kLowEnd) << "the marker first";
    EXPECT_EQ(h::HoverAt(range, h::PointerAt(60, 0, 256, 256), h::kNothing), h::kNothing);
}

}  // namespace
