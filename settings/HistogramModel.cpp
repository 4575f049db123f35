/*
 * Pure functions behind the histogram: the bin count and frame width size a drawing, Accumulate
 * folds the bin counts into per-column sums and statistics that ColumnTop and AutoRange read
 * afterwards, and the pointer functions turn mouse positions into changes of a Range. A drag works
 * only through the Drag struct the caller keeps between mouse messages: Press sets its mode (and,
 * for a whole-range drag, its starting x), and each DragTo reads and updates it. Nothing here
 * keeps state of its own; every result goes into or comes from the caller's structs.
 */
#include "settings/HistogramModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace dv::histogram {

namespace {
constexpr int kColourBins = 16384;
constexpr int kMonoBins = 256;
constexpr int kSpareColumns = 10;
constexpr int kTolerancePixels = 10;
}  // namespace

int BinCount(int color, int bitDepth) {
    if (color == 0) return kMonoBins;
    // A bit depth outside 1..30 falls back to 256 bins, which keeps the shift within int; a 12-bit
    // mono camera gives 4096.
    if (color == 1) return bitDepth > 0 && bitDepth < 31 ? 1 << bitDepth : kMonoBins;
    return kColourBins;
}

// With 256 bins a 600-pixel frame becomes 257 pixels wide, while a 200-pixel frame stays 200.
int NarrowedFrameWidth(int binCount, int frameWidth) { return binCount + 1 < frameWidth ? binCount + 1 : frameWidth; }

void Accumulate(const uint32_t* counts, int binCount, int width, Columns& out) {
    out.step = 1;
    out.peak = 1;
    out.stats = Statistics{};
    // The spare columns catch the bins that the truncated step pushes past the width: 16384 bins
    // over 600 pixels gives a step of 27, and bin 16383 falls in column 606, inside the 610 kept.
    // Bins beyond even the spares are left out of the sums but still counted in the statistics.
    const int columns = std::max(width, 0) + kSpareColumns;
    out.sums.assign(static_cast<size_t>(columns), 0);
    // A width of 0 or less gives a step of 1 and a vector of only the ten spare columns.
    const int step = width > 0 ? static_cast<int>(static_cast<double>(binCount) / width) : 0;
    out.step = step > 0 ? step : 1;
    // With no counts, `out` keeps zeroed columns, a peak of 1 and statistics of -1, -1 and average
    // 0.
    if (!counts) return;
    uint64_t sum = 0, total = 0;
    for (int i = 0; i < binCount; ++i) {
        const uint32_t v = counts[i];
        // 64-bit sums hold 16384 bins of up to 2^32 each without overflow.
        sum += static_cast<uint64_t>(i) * v;
        total += v;
        const int k = i / out.step;
        if (k < columns) out.sums[static_cast<size_t>(k)] += v;
        if (v == 0) continue;
        if (out.stats.lowest < 0) out.stats.lowest = i;
        out.stats.highest = i;
    }
    // The average is a bin index truncated toward zero: one count at bin 2 and one at bin 5 give 7
    // / 2 = 3.
    out.stats.average = total ? static_cast<int64_t>(sum / total) : 0;
    // Only the first `width` columns set the peak, as a count per bin; it starts at 1, so
    // ColumnTop never divides by zero.
    for (int k = 0; k < width; ++k) out.peak = std::max(out.peak, out.sums[static_cast<size_t>(k)] / out.step);
}

// A column equal to the peak gets y 0, an empty one gets `height`; `column` must lie below
// sums.size().
int ColumnTop(const Columns& columns, int column, int height) {
    const float perBin = static_cast<float>(columns.sums[static_cast<size_t>(column)]) / static_cast<float>(columns.step);
    return static_cast<int>(static_cast<float>(height) - perBin * static_cast<float>(height) /
                                                             static_cast<float>(columns.peak));
}

Pointer PointerAt(int x, int left, int width, int binCount) {
    if (width <= 0) return {};
    // With left 10, width 256 and 16384 bins, x 138 gives bin 128 * 16384 / 256 = 8192 and a
    // tolerance of 640 bins; a width of 0 or less gives a tolerance of 0, which no distance is
    // below.
    return {(x - left) * binCount / width, binCount * kTolerancePixels / width};
}

Target TargetNear(const Range& range, const Pointer& pointer) {
    const int mid = (range.low + range.high) / 2;
    // The comparisons are strict and the ends come before the middle, so on a narrow range a press
    // near both picks an end.
    if (std::abs(range.low - pointer.bin) < pointer.tolerance) return kLowEnd;
    if (std::abs(range.high - pointer.bin) < pointer.tolerance) return kHighEnd;
    if (std::abs(mid - pointer.bin) < pointer.tolerance) return kWholeRange;
    return kNothing;
}

void Press(Drag& drag, const Range& range, const Pointer& pointer, int x, bool inHotArea, Target markerTarget) {
    if (!inHotArea) {
        // Outside the frame only a marker starts a drag; lastX is left as it was, since end drags
        // do not read it.
        if (markerTarget != kNothing) drag.mode = markerTarget;
        return;
    }
    const Target target = TargetNear(range, pointer);
    if (target == kNothing) return;
    drag.mode = target;
    if (target == kWholeRange) drag.lastX = x;
}

bool DragTo(Drag& drag, Range& range, int x, int bin, int color, int binCount, int width) {
    const int v = std::clamp(bin, 0, binCount);
    const Range before = range;
    switch (drag.mode) {
    case kLowEnd:
        // Meeting or crossing the other end ends the drag instead of moving the end, so the range
        // never collapses; later moves change nothing until the next press.
        if (v >= range.high)
            drag.mode = kNothing;
        else
            range.low = v;
        break;
    case kHighEnd:
        if (v <= range.low)
            drag.mode = kNothing;
        else
            range.high = v;
        break;
    case kWholeRange: {
        const int d = x - drag.lastX;
        // For colour modes the pixel delta is scaled to bins: with 4096 bins over 400 pixels, 10
        // pixels move the range 102 bins.
        const int shift = color == 0 || width <= 0 ? d : d * binCount / width;
        range.low += shift;
        range.high += shift;
        // Only the overshooting end is clamped, so the range narrows at 0 or n, and the drag ends
        // there.
        if (range.low < 0) {
            range.low = 0;
            drag.mode = kNothing;
        }
        if (range.high > binCount) {
            range.high = binCount;
            drag.mode = kNothing;
        }
        // lastX advances on every move, so each call shifts by the delta since the previous move
        // only.
        drag.lastX = x;
        break;
    }
    default: break;
    }
    return range.low != before.low || range.high != before.high;
}

bool Normalise(Range& range, int binCount) {
    const Range before = range;
    // An inverted range is not turned round here; only NormaliseForCorrection does that.
    if (range.low == range.high) range = {0, binCount};
    if (range.low < 0) range.low = 0;
    if (range.high > binCount) range.high = binCount;
    return range.low != before.low || range.high != before.high;
}

bool NormaliseForCorrection(Range& range, int binCount) {
    const Range before = range;
    // Swapping first turns 300..100 into 100..300; Normalise alone would keep the inverted ends,
    // and the returned flag also reports a swap on its own.
    if (range.high < range.low) std::swap(range.low, range.high);
    Normalise(range, binCount);
    return range.low != before.low || range.high != before.high;
}

Target HoverAt(const Range& range, const Pointer& pointer, Target markerTarget) {
    return markerTarget != kNothing ? markerTarget : TargetNear(range, pointer);
}

Range AutoRange(const Statistics& stats) { return {stats.lowest, stats.highest}; }

}  // namespace dv::histogram
