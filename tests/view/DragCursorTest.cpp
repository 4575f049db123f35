// The size cursors of a drag: 45-degree sectors of the drag's direction, and which handle of
// which item takes the angle cursor, the four-way cursor or none.
#include <gtest/gtest.h>

#include <cmath>

#include "measure/MeasureItems.h"
#include "view/DragCursor.h"

using dv::view::DragCursorForAngle;
using dv::view::DragCursorForItem;

namespace {

// The cursor for a drag from (100, 100) by `degrees`, counter-clockwise on the screen from right.
LPCWSTR AtAngle(double degrees) {
    // The angle is turned into radians and the y step is subtracted, because screen y grows
    // downwards; so 90 degrees ends the 50-pixel drag at (150 is not it) (100, 50), straight up,
    // and 0 degrees at (150, 100).
    const double a = degrees * 3.14159265358979 / 180;
    return DragCursorForAngle(100, 100, 100 + 50 * std::cos(a), 100 - 50 * std::sin(a));
}

// Each neighbouring pair of cases sits just either side of a sector boundary near 23, 68, 113, 158
// degrees and so on round the circle, and directions 180 degrees apart share one cursor (23.1 and
// 203.1 both give the NE-SW cursor).
TEST(DragCursor, FortyFiveDegreeSectors) {
    struct Case {
        double degrees;
        LPCWSTR cursor;
    } cases[] = {
        {10, IDC_SIZEWE},    {22.9, IDC_SIZEWE},    {23.1, IDC_SIZENESW}, {45, IDC_SIZENESW},   {67.9, IDC_SIZENESW},
        {68.1, IDC_SIZENS},  {112.9, IDC_SIZENS},   {113.1, IDC_SIZENWSE}, {157.9, IDC_SIZENWSE}, {158.1, IDC_SIZEWE},
        {202.9, IDC_SIZEWE}, {203.1, IDC_SIZENESW}, {247.9, IDC_SIZENESW}, {248.1, IDC_SIZENS},  {292.9, IDC_SIZENS},
        {293.1, IDC_SIZENWSE}, {337.9, IDC_SIZENWSE}, {338.1, IDC_SIZEWE}, {350, IDC_SIZEWE},
    };
    for (const Case& c : cases) EXPECT_EQ(c.cursor, AtAngle(c.degrees)) << c.degrees;
}

// An exactly horizontal or vertical drag, or one of zero length, gives nullptr, so the cursor is
// left as it is; off-axis steps of 30 and 30 fall on the diagonals.
TEST(DragCursor, AlongAnAxisTheCursorStays) {
    EXPECT_EQ(nullptr, DragCursorForAngle(100, 100, 150, 100)) << "straight right, equal y";
    EXPECT_EQ(nullptr, DragCursorForAngle(100, 100, 100, 40)) << "straight up, equal x";
    EXPECT_EQ(nullptr, DragCursorForAngle(100, 100, 100, 100));
    EXPECT_EQ(IDC_SIZENESW, DragCursorForAngle(100, 100, 130, 70)) << "45 degrees up and right";
    // (130, 130) is down and right, -45 degrees, which shares the NW-SE cursor with 135 degrees.
    EXPECT_EQ(IDC_SIZENWSE, DragCursorForAngle(100, 100, 130, 130)) << "down and right";
}

TEST(DragCursor, RimsTakeTheAngleOtherHandlesTheFourWayCursor) {
    CMeasureBase* circle = CreateMeasureItem(kKindAreaCircle, 0);
    circle->CopyStyle(CMeasureBase{});
    // Point 3 is the circle's centre, the point from which a rim handle's drag angle is taken.
    circle->m_points[3] = {100, 100};
    // Grab 1 is a rim handle: from (100, 100) to (130, 70) is 45 degrees up and right, giving the
    // NE-SW cursor.
    circle->m_nGrab = 1;
    EXPECT_EQ(IDC_SIZENESW, DragCursorForItem(*circle, 130, 70));
    EXPECT_EQ(nullptr, DragCursorForItem(*circle, 150, 100)) << "on the centre's row";
    circle->m_nGrab = 0;
    EXPECT_EQ(IDC_SIZEALL, DragCursorForItem(*circle, 130, 70)) << "the centre";
    circle->DeleteItem();

    CMeasureBase* two = CreateMeasureItem(kKindLengthTwoCircle, 0);
    two->CopyStyle(CMeasureBase{});
    two->m_points[6] = {100, 100};
    // Point 6 is the first centre and point 8 the second; grab 1 takes its angle from point 6 and
    // grab 3 from point 8.
    two->m_points[8] = {150, 70};  // (101, 20) lies up and left of it
    struct Case {
        int grab;
        LPCWSTR cursor;
    } cases[] = {
        {0, IDC_SIZEALL}, {2, IDC_SIZEALL}, {1, IDC_SIZENS}, {3, IDC_SIZENWSE}, {4, nullptr}, {-1, nullptr},
    };
    for (const Case& c : cases) {
        two->m_nGrab = c.grab;
        // From point 6 the cursor is 1 right and 80 up, close to vertical, so grab 1 gets NS; from
        // point 8 it is 49 left and 50 up, so grab 3 gets NW-SE; grabs 0 and 2 get the four-way
        // cursor, and 4 and -1 get none.
        EXPECT_EQ(c.cursor, DragCursorForItem(*two, 101, 20)) << c.grab;  // steeply up from centre 1
    }
    two->DeleteItem();

    CMeasureBase* line = CreateMeasureItem(kKindLengthLine, 0);
    line->m_nGrab = 1;
    // A line's grabbed handle gets the four-way cursor, not an angle cursor like a circle's rim.
    EXPECT_EQ(IDC_SIZEALL, DragCursorForItem(*line, 3, 4));
    line->DeleteItem();
}

}  // namespace
