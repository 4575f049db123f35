/*
 * Hit-tests and drags the calibration entry's reference cross and scale bar, and a line profile's
 * ends or segment. GrabScale decides what the right button took and, for the bar, stores the grab
 * state in the entry's Drag fields. DragScale then moves that part on each mouse move, reading the
 * grab offset back. For profiles, HitProfile picks the part and DragProfile moves it, keeping the
 * line inside the picture.
 */
#include "view/DragHandles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace dv::view {

SIZE ScaleBarPixels(const SCALEPARAM& e) {
    const int spanX = std::abs(static_cast<int>(e.Size.left + e.Size.right));
    const int spanY = std::abs(static_cast<int>(e.Size.top + e.Size.bottom));
    SIZE s = {};
    // The cross's e.x units cover spanX pixels, so units per pixel is e.x / spanX. For example e.x
    // 10 over a span of 100 + 100 is 0.05 per pixel, and a bar of 2 units becomes 40 pixels. A
    // zero unit count or span leaves that length at 0.
    if (e.x != 0.0 && spanX != 0) s.cx = static_cast<LONG>(e.Scale.Size.x / (e.x / spanX));
    if (e.y != 0.0 && spanY != 0) s.cy = static_cast<LONG>(e.Scale.Size.y / (e.y / spanY));
    return s;
}

bool InHandleSquare(POINT c, int x, int y) {
    return x >= c.x - kHandleHalf && x <= c.x + kHandleHalf && y >= c.y - kHandleHalf && y <= c.y + kHandleHalf;
}

int HitCrossHandle(const SCALEPARAM& e, int x, int y) {
    const POINT handles[5] = {
        e.Pos,
        {e.Pos.x - e.Size.left, e.Pos.y},
        {e.Pos.x + e.Size.right, e.Pos.y},
        {e.Pos.x, e.Pos.y - e.Size.top},
        {e.Pos.x, e.Pos.y + e.Size.bottom},
    };
    int hit = kScaleDragNone;
    // Each square is tested without breaking, so the highest-numbered handle wins; an end beats
    // the centre where their squares overlap.
    for (int i = 0; i < 5; ++i)
        if (InHandleSquare(handles[i], x, y)) hit = i;
    return hit;
}

bool HitScaleBar(const SCALEPARAM& e, int x, int y, POINT* offset) {
    const SIZE bar = ScaleBarPixels(e);
    const POINT c = e.Scale.Pos;
    bool hit = false;
    POINT grab = {};
    // The horizontal bar runs left from the corner and the vertical one upward. Both bounds are
    // strict, so the corner pixel itself is not on the bar.
    if (c.x - bar.cx < x && x < c.x && std::abs(y - c.y) < kBarTolerance) {
        hit = true;
        grab = {x - c.x, 0};
    }
    if (e.Scale.Type == 1 && std::abs(x - c.x) < kBarTolerance && c.y - bar.cy < y && y < c.y) {
        hit = true;
        grab = {0, y - c.y};
    }
    if (hit && offset) *offset = grab;
    return hit;
}

int GrabScale(SCALEPARAM& e, int x, int y, bool showCross, bool showBar) {
    int handle = showCross ? HitCrossHandle(e, x, y) : kScaleDragNone;
    POINT offset = {};
    // The bar is tried only when no cross handle was hit, so a handle lying over the bar takes
    // precedence.
    if (handle == kScaleDragNone && showBar && HitScaleBar(e, x, y, &offset)) {
        const SIZE bar = ScaleBarPixels(e);
        e.Drag[kDragCornerX] = e.Scale.Pos.x;
        e.Drag[kDragCornerY] = e.Scale.Pos.y;
        e.Drag[kDragLengthX] = bar.cx;
        e.Drag[kDragLengthY] = bar.cy;
        e.Drag[kDragOffsetX] = offset.x;
        e.Drag[kDragOffsetY] = offset.y;
        handle = kScaleDragBar;
    }
    return handle;
}

void DragScale(SCALEPARAM& e, int handle, int x, int y) {
    switch (handle) {
    case 0: e.Pos = {x, y}; break;
    case 1: e.Size.left = e.Pos.x - x; break;
    case 2: e.Size.right = x - e.Pos.x; break;
    case 3: e.Size.top = e.Pos.y - y; break;
    case 4: e.Size.bottom = y - e.Pos.y; break;
    case kScaleDragBar: e.Scale.Pos = {x - e.Drag[kDragOffsetX], y - e.Drag[kDragOffsetY]}; break;
    default: return;
    }
    // The arms are clamped after every move, including a centre or bar move, so an entry holding a
    // shorter arm gets it lengthened on any drag.
    e.Size.left = std::max<LONG>(e.Size.left, kMinArmLength);
    e.Size.right = std::max<LONG>(e.Size.right, kMinArmLength);
    e.Size.top = std::max<LONG>(e.Size.top, kMinArmLength);
    e.Size.bottom = std::max<LONG>(e.Size.bottom, kMinArmLength);
}

int HitProfile(const LineProfileRecord& line, double x, double y) {
    if (line.x2 < 0 || line.y2 < 0) return -1;  // still being placed
    const double x0 = line.x1, y0 = line.y1, x1 = line.x2, y1 = line.y2;
    if (std::hypot(x - x0, y - y0) < kProfileTolerance) return 0;
    if (std::hypot(x - x1, y - y1) < kProfileTolerance) return 1;
    const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    if (len2 <= 0.0) return -1;
    // t places the perpendicular's foot along the segment, 0 at the first end and 1 at the second;
    // the bounding-box test on the foot keeps hits within the segment's span.
    const double t = ((x - x0) * dx + (y - y0) * dy) / len2;
    const double fx = x0 + t * dx, fy = y0 + t * dy;
    const bool inBox = fx >= std::min(x0, x1) && fx <= std::max(x0, x1) && fy >= std::min(y0, y1) &&
                       fy <= std::max(y0, y1);
    return inBox && std::hypot(x - fx, y - fy) < kProfileTolerance ? 2 : -1;
}

namespace {

// The shift d of a segment spanning [a, b] that keeps it inside [0, size - 1]; a segment longer
// than the picture keeps its low end at 0.
int ClampShift(int d, int a, int b, int size) {
    if (size <= 0) return d;
    const int low = -std::min(a, b), high = size - 1 - std::max(a, b);
    // For example ends 10 and 90 in a picture 100 wide allow shifts from -10 to 9, so a drag of 20
    // moves the line by 9.
    return std::max(low, std::min(d, high));
}

int ClampTo(int v, int size) { return size > 0 ? std::max(0, std::min(v, size - 1)) : v; }

}  // namespace

void DragProfile(LineProfileRecord& line, int dragPt, const double grab[6], int x, int y, int width, int height) {
    switch (dragPt) {
    case 0: line.x1 = ClampTo(x, width), line.y1 = ClampTo(y, height); break;
    case 1: line.x2 = ClampTo(x, width), line.y2 = ClampTo(y, height); break;
    case 2: {
        const int x1 = static_cast<int>(grab[2]), y1 = static_cast<int>(grab[3]);
        const int x2 = static_cast<int>(grab[4]), y2 = static_cast<int>(grab[5]);
        const int dx = ClampShift(static_cast<int>(x - grab[0]), x1, x2, width);
        const int dy = ClampShift(static_cast<int>(y - grab[1]), y1, y2, height);
        line.x1 = x1 + dx, line.y1 = y1 + dy;
        line.x2 = x2 + dx, line.y2 = y2 + dy;
        break;
    }
    default: break;
    }
}

}  // namespace dv::view
