// What the right button grabs besides items: the reference cross's five handles, the scale bar
// (the vertical bar winning over the horizontal one), the arms never dragged below 20, and the
// ends and segment of a profile line.
#include <gtest/gtest.h>

#include "view/DragHandles.h"

using namespace dv::view;

namespace {

// A cross at (200, 150) with arms 50 left, 40 up, 60 right, 30 down spanning 110 x 70 pixels that
// stand for 11 x 7 units; a bar of 3 x 2 units with its corner at (400, 300).
SCALEPARAM Entry(int type = 1) {
    SCALEPARAM e;
    e.Pos = {200, 150};
    e.Size = {50, 40, 60, 30};
    e.x = 11.0;
    e.y = 7.0;
    e.Scale.Type = type;
    e.Scale.Pos = {400, 300};
    e.Scale.Size.x = 3.0;
    e.Scale.Size.y = 2.0;
    return e;
}

}  // namespace

TEST(DragHandles, BarLengthsInPixelsFromTheCrossSpans) {
    const SIZE bar = ScaleBarPixels(Entry());
    EXPECT_EQ(bar.cx, 30);  // 3 units at 0.1 unit per pixel
    EXPECT_EQ(bar.cy, 20);
    SCALEPARAM flat = Entry();
    flat.x = 0.0;
    flat.Size.top = flat.Size.bottom = 0;
    EXPECT_EQ(ScaleBarPixels(flat).cx, 0) << "no span, no bar";
    EXPECT_EQ(ScaleBarPixels(flat).cy, 0);
}

TEST(DragHandles, CrossHandlesByTheirSquares) {
    struct Case {
        int x, y, handle;
    } cases[] = {
        {200, 150, 0}, {210, 160, 0}, {211, 150, -1},  // centre, its square's corner, just outside
        {150, 150, 1}, {142, 155, 1},                  // left end at (150, 150)
        {260, 150, 2}, {200, 110, 3}, {200, 180, 4},   // right, upper, lower ends
        {100, 100, -1},
    };
    const SCALEPARAM e = Entry();
    for (const Case& c : cases) EXPECT_EQ(HitCrossHandle(e, c.x, c.y), c.handle) << c.x << "," << c.y;
    // Squares that overlap: the later handle wins.
    SCALEPARAM small = Entry();
    small.Size = {5, 5, 5, 5};
    EXPECT_EQ(HitCrossHandle(small, 200, 150), 4);
}

TEST(DragHandles, ScaleBarGrabWithOffsetAndTheVerticalBarWinning) {
    struct Case {
        int type, x, y;
        bool hit;
        POINT offset;
    } cases[] = {
        {0, 385, 302, true, {-15, 0}},   // on the horizontal bar
        {0, 369, 300, false, {}},        // left of its 30 pixels
        {0, 385, 305, false, {}},        // 5 below: outside +-5
        {0, 400, 290, false, {}},        // the vertical bar is not drawn in style 0
        {1, 400, 290, true, {0, -10}},   // style 1: on the vertical bar
        {1, 398, 298, true, {0, -2}},    // on both: the vertical bar wins
        {1, 400, 279, false, {}},        // above its 20 pixels
    };
    for (const Case& c : cases) {
        POINT offset = {-1, -1};
        EXPECT_EQ(HitScaleBar(Entry(c.type), c.x, c.y, &offset), c.hit) << c.type << ": " << c.x << "," << c.y;
        if (!c.hit) continue;
        EXPECT_EQ(offset.x, c.offset.x);
        EXPECT_EQ(offset.y, c.offset.y);
    }
}

TEST(DragHandles, GrabPrefersTheCrossAndKeepsTheBarsDragFields) {
    SCALEPARAM e = Entry();
    EXPECT_EQ(GrabScale(e, 200, 150, true, true), 0);
    EXPECT_EQ(GrabScale(e, 385, 300, false, true), kScaleDragBar);
    EXPECT_EQ(e.Drag[kDragCornerX], 400);
    EXPECT_EQ(e.Drag[kDragCornerY], 300);
    EXPECT_EQ(e.Drag[kDragLengthX], 30);
    EXPECT_EQ(e.Drag[kDragLengthY], 20);
    EXPECT_EQ(e.Drag[kDragOffsetX], -15);
    EXPECT_EQ(GrabScale(e, 385, 300, false, false), kScaleDragNone) << "no bar shown";
    EXPECT_EQ(GrabScale(e, 200, 150, false, true), kScaleDragNone) << "no cross shown";

    // The bar follows the cursor less the grab offset.
    DragScale(e, kScaleDragBar, 300, 250);
    EXPECT_EQ(e.Scale.Pos.x, 315);
    EXPECT_EQ(e.Scale.Pos.y, 250);
}

TEST(DragHandles, ArmsFollowTheCursorButNeverBelowTwenty) {
    struct Case {
        int handle, x, y;
        RECT size;  // left, top, right, bottom after the drag
        POINT pos;
    } cases[] = {
        {1, 120, 0, {80, 40, 60, 30}, {200, 150}},
        {1, 195, 0, {20, 40, 60, 30}, {200, 150}},   // 5 long: kept at 20
        {1, 260, 0, {20, 40, 60, 30}, {200, 150}},   // past the centre
        {2, 290, 0, {50, 40, 90, 30}, {200, 150}},
        {2, 210, 0, {50, 40, 20, 30}, {200, 150}},
        {3, 0, 100, {50, 50, 60, 30}, {200, 150}},
        {3, 0, 145, {50, 20, 60, 30}, {200, 150}},
        {4, 0, 160, {50, 40, 60, 20}, {200, 150}},
        {0, 10, 20, {50, 40, 60, 30}, {10, 20}},     // the centre moves, the arms stay
    };
    for (const Case& c : cases) {
        SCALEPARAM e = Entry();
        DragScale(e, c.handle, c.x, c.y);
        EXPECT_EQ(e.Size.left, c.size.left) << c.handle << " to " << c.x << "," << c.y;
        EXPECT_EQ(e.Size.top, c.size.top) << c.handle;
        EXPECT_EQ(e.Size.right, c.size.right) << c.handle;
        EXPECT_EQ(e.Size.bottom, c.size.bottom) << c.handle;
        EXPECT_EQ(e.Pos.x, c.pos.x);
        EXPECT_EQ(e.Pos.y, c.pos.y);
    }
}

TEST(DragHandles, ProfileEndsBeforeTheSegment) {
    LineProfileRecord line;
    line.x1 = 100, line.y1 = 100, line.x2 = 200, line.y2 = 200;
    struct Case {
        double x, y;
        int hit;
    } cases[] = {
        {103, 104, 0},   // within 10 of the first end
        {196, 198, 1},
        {150, 158, 2},   // 5.7 from the segment, its foot inside
        {150, 166, -1},  // 11.3 away
        {80, 80, -1},    // on the line's extension, outside the segment
        {110, 100, 2},   // 7.1 from the segment, 10 from the end: the segment
    };
    for (const Case& c : cases) EXPECT_EQ(HitProfile(line, c.x, c.y), c.hit) << c.x << "," << c.y;
    line.x2 = line.y2 = -1;  // still being placed
    EXPECT_EQ(HitProfile(line, 100, 100), -1);
}
