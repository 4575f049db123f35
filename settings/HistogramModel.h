// What the histogram part computes, apart from its window: the bin count of a colour mode, the
// columns and statistics of a drawing, and the mouse's drag and hover state over the correction
// range. The part draws what these give and forwards its mouse input to them.
#pragma once
#include <cstdint>
#include <vector>

namespace dv::histogram {

// 256 for 8-bit mono (colour 0), 2^bitDepth for 16-bit mono (colour 1), 16384 for any colour mode.
int BinCount(int color, int bitDepth);
// The frame is narrowed to n + 1 pixels when it is wider than that.
int NarrowedFrameWidth(int binCount, int frameWidth);

struct Statistics {
    int64_t average = 0;  // 0 when every count is 0
    int lowest = -1;      // the lowest and highest occupied bins; -1 when none
    int highest = -1;
};

// The columns of one drawing, `width` of them (with ten spare ones as the drawing keeps them):
// `step` bins per column (at least 1), each column's summed count, and the tallest column's
// count per bin (at least 1).
struct Columns {
    int step = 1;
    std::vector<int64_t> sums;
    int64_t peak = 1;
    Statistics stats;
};
// Walks the n bins once into `out` (its vector keeps its capacity from drawing to drawing).
void Accumulate(const uint32_t* counts, int binCount, int width, Columns& out);
// The y of a column's top in an area `height` pixels high (single precision, truncated).
int ColumnTop(const Columns& columns, int column, int height);

// The correction range in bins; normally 0 <= low < high <= n.
struct Range {
    int low = 0;
    int high = 0;
};
// What the mouse is on: the low end, the high end, the whole range.
enum Target { kNothing = 0, kLowEnd = 1, kHighEnd = 2, kWholeRange = 3 };

// A mouse position over the frame: the bin under it and ten pixels as bins.
struct Pointer {
    int bin = 0;
    int tolerance = 0;
};
// The bin under x for a frame from `left`, `width` pixels wide, and the ten-pixel tolerance.
Pointer PointerAt(int x, int left, int width, int binCount);
// The end or the middle of the range near the pointer: the low end first, then the high end,
// then the middle; kNothing when none is.
Target TargetNear(const Range& range, const Pointer& pointer);

// Dragging: the mode (a Target, kNothing when not dragging) and the x of the last whole-range step.
struct Drag {
    int mode = kNothing;
    int lastX = 0;
};
// A press inside the frame or on a marker (markerTarget: kLowEnd, kHighEnd or kNothing).
void Press(Drag& drag, const Range& range, const Pointer& pointer, int x, bool inHotArea, Target markerTarget);
// A move while dragging: the end follows the bin under the pointer (clamped to 0..n) until it
// would meet the other end; the whole range moves by pixels (8-bit mono) or by the bins the
// pixels stand for, and stops, narrowed, at 0 or n. Returns whether the range changed.
bool DragTo(Drag& drag, Range& range, int x, int bin, int color, int binCount, int width);
// Outside a drag: an empty range becomes 0..n and the ends are kept to 0..n. Returns whether the
// range changed.
bool Normalise(Range& range, int binCount);
// Switching correction on: an inverted range is turned round first, then normalised.
bool NormaliseForCorrection(Range& range, int binCount);
// The hover state: the marker under the pointer, else the target near it.
Target HoverAt(const Range& range, const Pointer& pointer, Target markerTarget);
// The Auto button: the occupied bins of the last drawing (-1..-1 before any or when none).
Range AutoRange(const Statistics& stats);

}  // namespace dv::histogram
