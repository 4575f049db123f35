// Item geometry and calculation: the shared routines, every kind's values, and the handles that
// follow an edited point.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "image/DibImage.h"
#include "image/PixelCallbacks.h"
#include "measure/ItemGeometry.h"
#include "measure/MeasureItems.h"

namespace {
// An item of `kind` that has joined (id 1) with the given points and units per pixel.
CMeasureBase* Item(int kind, std::initializer_list<DPOINT> points, double ux = 1.0, double uy = 1.0, int id = 1) {
    CMeasureBase* item = CreateMeasureItem(kind, 0);
    item->CopyStyle(CMeasureBase{});
    item->m_nId = id;
    item->m_dUnitX = ux;
    item->m_dUnitY = uy;
    int i = 0;
    for (const DPOINT& p : points) item->m_points[i++] = p;
    item->m_nPoints = i;
    return item;
}
struct ItemHolder {
    CMeasureBase* p;
    ~ItemHolder() { p->DeleteItem(); }
    CMeasureBase* operator->() { return p; }
};
}  // namespace

TEST(ItemGeometry, LineEquationWithItsSentinels) {
    struct Case { double x1, y1, x2, y2, slope, intercept, perp; bool vertical, horizontal; } cases[] = {
        {5, 1, 5, 9, kVerticalSlope, 5, kHorizontalSlope, true, false},
        {1, 5, 9, 5, kHorizontalSlope, 5, kVerticalSlope, false, true},
        {0, 0, 2, 4, 2, 0, -0.5, false, false},
        {1, 3, 3, 2, -0.5, 3.5, 2, false, false},
    };
    for (const auto& c : cases) {
        double s, i, p;
        EXPECT_EQ(GetLineEquation(c.x1, c.y1, c.x2, c.y2, &s, &i, &p), 1);
        EXPECT_EQ(s, c.slope);
        EXPECT_EQ(i, c.intercept);
        EXPECT_EQ(p, c.perp);
        const LineEquation l = GetLineEquation(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(l.vertical, c.vertical);
        EXPECT_EQ(l.horizontal, c.horizontal);
    }
}

TEST(ItemGeometry, PerpendicularFoot) {
    const DPOINT v = GetPerpendicularFoot(9, 4, GetLineEquation(5, 1, 5, 9));
    EXPECT_EQ(v.x, 5);
    EXPECT_EQ(v.y, 4);
    const DPOINT h = GetPerpendicularFoot(3, 8, GetLineEquation(1, 5, 9, 5));
    EXPECT_EQ(h.x, 3);
    EXPECT_EQ(h.y, 5);
    const DPOINT d = GetPerpendicularFoot(0, 2, GetLineEquation(0, 0, 2, 2));
    EXPECT_NEAR(d.x, 1, 1e-12);
    EXPECT_NEAR(d.y, 1, 1e-12);
    // A real slope of 9999.9 is a steep line, not a vertical one.
    const LineEquation steep = GetLineEquation(0, 0, 1, 9999.9);
    EXPECT_EQ(steep.slope, kVerticalSlope);
    EXPECT_FALSE(steep.vertical);
    const DPOINT f = GetPerpendicularFoot(1, 0, steep);
    EXPECT_NEAR(f.x, 1.0 / (9999.9 * 9999.9 + 1), 1e-12);
    EXPECT_NEAR(f.y, f.x * 9999.9, 1e-9);
}

TEST(ItemGeometry, CircleThroughThreePoints) {
    DPOINT c{-1, -1};
    double r = -1;
    EXPECT_EQ(CircleFromThreePoints(0, 0, 2, 0, 1, 1, &c, &r), 1);
    EXPECT_NEAR(c.x, 1, 1e-12);
    EXPECT_NEAR(c.y, 0, 1e-12);
    EXPECT_NEAR(r, 1, 1e-12);
    // Collinear points: centre at the origin, through the first point.
    EXPECT_EQ(CircleFromThreePoints(1, 1, 2, 2, 3, 3, &c, &r), 1);
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, 0);
    EXPECT_DOUBLE_EQ(r, std::sqrt(2.0));
    // Points so far out that the test value is not a number: no circle, the radius untouched.
    r = 7;
    EXPECT_EQ(CircleFromThreePoints(1e200, 0, 0, 1e200, -1e200, 0, &c, &r), 0);
    EXPECT_EQ(r, 7);
}

TEST(ItemCalculate, LengthValues) {
    ItemHolder line{Item(kKindLengthLine, {{0, 0}, {3, 4}}, 0.5, 0.5)};
    ASSERT_EQ(line->Calculate(), 1);
    EXPECT_DOUBLE_EQ(line->m_values[0], 2.5);
    EXPECT_DOUBLE_EQ(line->m_values[1], 1.5);
    EXPECT_DOUBLE_EQ(line->m_values[2], 2.0);

    // A circle of radius 10 pixels at one unit per pixel, from its stored radius.
    ItemHolder circle{Item(kKindLengthCircle, {{0, 10}, {10, 0}, {0, -10}, {0, 0}, {10, 10}})};
    ASSERT_EQ(circle->Calculate(), 1);
    EXPECT_DOUBLE_EQ(circle->m_values[0], 10);
    EXPECT_DOUBLE_EQ(circle->m_values[1], 20);
    EXPECT_NEAR(circle->m_values[2], 62.83185, 1e-5);
    EXPECT_NEAR(circle->m_values[3], 314.159, 1e-3);
    EXPECT_EQ(circle->m_values[3], 100 * static_cast<double>(3.1415927f));

    // While drawn, the circle comes from its three points and is stored in points 3 and 4.
    ItemHolder drawing{Item(kKindAreaCircle, {{0, 0}, {2, 0}, {1, 1}}, 1, 1, 0)};
    drawing->m_nPoints = 2;  // the third point follows the mouse
    ASSERT_EQ(drawing->Calculate(), 1);
    EXPECT_NEAR(drawing->m_points[3].x, 1, 1e-12);
    EXPECT_NEAR(drawing->m_points[4].x, 1, 1e-12);
    EXPECT_NEAR(drawing->m_values[1], 2, 1e-12);

    ItemHolder vertical{Item(kKindLengthVertical, {{0, 0}, {10, 0}, {5, 3}, {2, -4}}, 0.5, 0.5)};
    ASSERT_EQ(vertical->Calculate(), 1);
    EXPECT_DOUBLE_EQ(vertical->m_values[2], 1.5);
    EXPECT_DOUBLE_EQ(vertical->m_values[3], 2.0);
    ItemHolder baseOnly{Item(kKindLengthVertical, {{0, 0}, {10, 0}})};
    EXPECT_EQ(baseOnly->Calculate(), 0);

    ItemHolder polyline{Item(kKindLengthContLine, {{0, 0}, {3, 4}, {3, 10}})};
    ASSERT_EQ(polyline->Calculate(), 1);
    EXPECT_DOUBLE_EQ(polyline->m_values[1], 5);
    EXPECT_DOUBLE_EQ(polyline->m_values[2], 6);
    EXPECT_DOUBLE_EQ(polyline->m_values[0], 11);
    ItemHolder onePoint{Item(kKindLengthContLine, {{0, 0}})};
    EXPECT_EQ(onePoint->Calculate(), 0);

    ItemHolder twoCircles{Item(kKindLengthTwoCircle, {{0, 0}, {2, 0}, {1, 1}, {10, 0}, {14, 0}, {12, 2}})};
    twoCircles->m_nId = 0;
    twoCircles->m_nPoints = 5;
    ASSERT_EQ(twoCircles->Calculate(), 1);
    EXPECT_NEAR(twoCircles->m_values[0], 2, 1e-12);
    EXPECT_NEAR(twoCircles->m_values[1], 4, 1e-12);
    EXPECT_NEAR(twoCircles->m_values[2], 11, 1e-12);
}

TEST(ItemCalculate, Angles) {
    struct Case { DPOINT a, v, b; double degrees; } cases[] = {
        {{10, 0}, {0, 0}, {0, 10}, 90}, {{10, 0}, {0, 0}, {-10, 0}, 180}, {{10, 0}, {0, 0}, {10, 10}, 45},
        {{0, 10}, {0, 0}, {10, 0}, 90},
    };
    for (const auto& c : cases) {
        ItemHolder angle{Item(kKindAngleTrigone, {c.a, c.v, c.b})};
        ASSERT_EQ(angle->Calculate(), 1);
        EXPECT_NEAR(angle->m_values[0], c.degrees, 1e-6);
        wchar_t text[32];
        angle->m_nDecimals = 2;
        angle->FormatValue(text, 32, angle->m_values[0], 0, 0, L"");
        EXPECT_EQ(std::wcstod(text, nullptr), c.degrees);  // exact to the shown decimals
    }
}

TEST(ItemCalculate, TwoLineAngle) {
    // Perpendicular lines: 90 at once, the far ends and the intersection untouched.
    ItemHolder perpendicular{Item(kKindAngleTwoLine, {{0, 0}, {10, 0}, {5, -5}, {5, 5}, {7, 7}, {8, 8}, {9, 9}})};
    ASSERT_EQ(perpendicular->Calculate(), 1);
    EXPECT_EQ(perpendicular->m_values[0], 90);
    EXPECT_EQ(perpendicular->m_points[4].x, 7);
    EXPECT_EQ(perpendicular->m_points[5].x, 8);
    EXPECT_EQ(perpendicular->m_points[6].x, 9);

    ItemHolder parallel{Item(kKindAngleTwoLine, {{0, 0}, {10, 5}, {0, 3}, {10, 8}})};
    ASSERT_EQ(parallel->Calculate(), 1);
    EXPECT_EQ(parallel->m_values[0], 0);

    ItemHolder crossing{Item(kKindAngleTwoLine, {{0, 0}, {0, 10}, {-10, -10}, {10, 10}})};
    ASSERT_EQ(crossing->Calculate(), 1);
    EXPECT_NEAR(crossing->m_points[5].x, 0, 1e-12);
    EXPECT_NEAR(crossing->m_points[5].y, 0, 1e-12);
    EXPECT_EQ(crossing->m_points[4].y, 10);  // far end of line 1
    EXPECT_EQ(crossing->m_points[6].x, 10);  // far end of line 2 (a tie takes the second point)
    EXPECT_EQ(crossing->m_points[6].y, 10);
    EXPECT_NEAR(crossing->m_values[0], 45, 1e-6);
}

TEST(ItemCalculate, RectangleAndParallelogramAreas) {
    struct Case { int kind; DPOINT a, b, c; double ux, uy, area; } cases[] = {
        {kKindAreaRect, {0, 0}, {8, 0}, {3, 8}, 1, 1, 64},
        {kKindAreaRect, {0, 0}, {0, 8}, {5, 3}, 1, 1, 40},
        {kKindAreaRect, {0, 0}, {4, 4}, {-4, 4}, 2, 1, 64},  // the scaled figure's area
        {kKindAreaRhombus, {0, 0}, {10, 0}, {10, 5}, 1, 1, 50},  // 90 degrees
        {kKindAreaRhombus, {0, 0}, {10, 0}, {12.5, 5 * std::sqrt(3.0) / 2}, 1, 1, 25 * std::sqrt(3.0)},  // 60
        {kKindAreaRhombus, {0, 0}, {10, 0}, {10, 5}, 2, 0.25, 25},
    };
    for (const auto& c : cases) {
        ItemHolder item{Item(c.kind, {c.a, c.b, c.c}, c.ux, c.uy)};
        item->m_nId = 0;  // completes at its third point: computed while it is still drawn
        item->m_nPoints = 2;
        ASSERT_EQ(item->Calculate(), 1);
        EXPECT_NEAR(item->m_values[0], c.area, 1e-9) << c.kind << " " << c.b.x << "," << c.b.y;
    }
    // The rectangle's centre handle: the mean of its four corners.
    ItemHolder rect{Item(kKindAreaRect, {{0, 0}, {8, 0}, {3, 8}}, 1, 1, 0)};
    rect->m_nPoints = 2;
    rect->Calculate();
    EXPECT_EQ(rect->m_points[3].x, 4);
    EXPECT_EQ(rect->m_points[3].y, 4);
    // With only one corner the second follows the mouse: an axis-parallel rectangle.
    ItemHolder first{Item(kKindAreaRect, {{1, 1}, {5, 4}}, 2, 1, 0)};
    first->m_nPoints = 1;
    first->Calculate();
    EXPECT_EQ(first->m_values[0], 24);
    EXPECT_EQ(first->m_points[3].x, 3);
}

namespace {
// The polygon counted the long way: a whole frame-sized white picture.
long long FullFrameCount(const std::vector<POINT>& poly, int w, int h) {
    CDibImage work;
    work.Create(w, h, 24);
    work.FillColor(nullptr, RGB(255, 255, 255));
    work.SelectSolidBrush(BS_SOLID, RGB(0, 0, 0), 0);
    Polygon(work.m_hDC, poly.data(), static_cast<int>(poly.size()));
    return work.ProcessClipped(CountZeroPixels, &work, nullptr, 0, 0);
}
}  // namespace

TEST(ItemCalculate, PolygonAreaThroughTheDibEngine) {
    const DPOINT square[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    EXPECT_EQ(CountPolygonPixels(square, 4, 100, 100), 121);  // the outline counts
    const DPOINT triangle[] = {{0, 0}, {10, 0}, {0, 10}};
    EXPECT_EQ(CountPolygonPixels(triangle, 3, 100, 100), 66);
    // Cut by the frame's edges, counted as on a whole frame.
    const DPOINT across[] = {{-20.7, 5.2}, {50.9, -9}, {70, 40.5}, {30, 70}, {5, 45}};
    std::vector<POINT> truncated;
    for (const DPOINT& p : across) truncated.push_back({static_cast<LONG>(p.x), static_cast<LONG>(p.y)});
    EXPECT_EQ(CountPolygonPixels(across, 5, 60, 50), FullFrameCount(truncated, 60, 50));
    const DPOINT outside[] = {{-20, -20}, {-5, -20}, {-5, -5}};
    EXPECT_EQ(CountPolygonPixels(outside, 3, 60, 50), 0);

    CDibImage frame;
    ASSERT_EQ(frame.Create(100, 100, 24), 1);
    ItemHolder area{Item(kKindAreaLine, {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 0.5, 2)};
    ASSERT_EQ(area->Calculate(&frame), 1);
    EXPECT_EQ(area->m_values[0], 121);
    // A polygon GDI refuses (one vertex) keeps its area.
    area->m_nPoints = 1;
    ASSERT_EQ(area->Calculate(&frame), 1);
    EXPECT_EQ(area->m_values[0], 121);
}

TEST(ItemCalculate, CountedPoints) {
    ItemHolder count{Item(kKindCountPoints, {{1, 1}, {2, 2}, {3, 3}})};
    ASSERT_EQ(count->Calculate(), 1);
    EXPECT_EQ(count->m_values[0], 3);
    count->m_nPoints = 0;
    EXPECT_EQ(count->Calculate(), 0);  // no list, no rows to remove
}

TEST(ItemSetPoint, HandlesThatFollow) {
    ItemHolder line{Item(kKindLengthLine, {{0, 0}, {10, 0}, {5, 0}})};
    line->m_nGrab = 1;
    ASSERT_EQ(line->SetPoint(10, 10), 1);
    EXPECT_EQ(line->m_points[2].y, 5);  // the label anchor back in the middle
    line->m_nGrab = 2;
    line->SetPoint(40, 40);
    EXPECT_EQ(line->m_points[2].x, 40);

    ItemHolder circle{Item(kKindLengthCircle, {{0, 0}, {0, 0}, {0, 0}, {5, 5}, {1, 1}})};
    circle->m_nGrab = 1;
    circle->SetPoint(8, 9);
    EXPECT_EQ(circle->m_points[4].x, 5);
    circle->m_nGrab = 0;
    circle->SetPoint(1, 2);
    EXPECT_EQ(circle->m_points[3].y, 2);

    ItemHolder scale{Item(kKindScale, {{0, 0}, {10, 0}, {5, 0}})};
    scale->m_nGrab = 2;
    scale->SetPoint(6, 3);
    EXPECT_EQ(scale->m_points[0].x, 1);
    EXPECT_EQ(scale->m_points[1].y, 3);
    scale->m_nGrab = 0;
    scale->SetPoint(-9, 3);
    EXPECT_EQ(scale->m_points[2].x, 1);

    ItemHolder polyline{Item(kKindLengthContLine, {{0, 0}, {1, 1}, {2, 2}})};
    for (int i = 0; i < 4; ++i) polyline->m_labelMoved[i] = 1;
    polyline->m_nGrab = 1;
    polyline->SetPoint(7, 7);
    EXPECT_EQ(polyline->m_labelMoved[0], 1);
    EXPECT_EQ(polyline->m_labelMoved[1], 0);
    EXPECT_EQ(polyline->m_labelMoved[2], 0);
    polyline->m_bGrabLabel = 1;
    polyline->m_nGrab = 0;
    polyline->SetPoint(3, 4);
    EXPECT_EQ(polyline->m_labels[0].y, 4);
    EXPECT_EQ(polyline->m_labelMoved[0], 1);

    ItemHolder twoLines{Item(kKindAngleTwoLine, {{0, 0}, {4, 0}, {0, 4}, {4, 4}})};
    twoLines->m_nGrab = 3;
    twoLines->SetPoint(8, 8);
    EXPECT_EQ(twoLines->m_points[7].x, 3);
    EXPECT_EQ(twoLines->m_points[7].y, 3);

    ItemHolder rhombus{Item(kKindAreaRhombus, {{0, 0}, {4, 0}, {6, 4}})};
    rhombus->m_nGrab = 2;
    rhombus->SetPoint(8, 6);
    EXPECT_EQ(rhombus->m_points[3].x, 4);
    EXPECT_EQ(rhombus->m_points[3].y, 3);
    rhombus->m_nGrab = 99;
    EXPECT_EQ(rhombus->SetPoint(1, 1), 0);
}

TEST(ItemSetPoint, TwoCornerRectangleKeepsItsLabelBetweenTheCorners) {
    // Finished after its first corner: corners 0 and 1, point 2 unused (zero), label at point 3.
    for (int grab : {0, 1}) {
        ItemHolder rect{Item(kKindAreaRect, {{10, 20}, {50, 60}, {0, 0}, {30, 40}})};
        rect->m_nPoints = 2;
        rect->m_nGrab = grab;
        ASSERT_EQ(rect->SetPoint(90, 100), 1);
        const DPOINT& a = rect->m_points[0];
        const DPOINT& b = rect->m_points[1];
        EXPECT_DOUBLE_EQ(rect->m_points[3].x, (a.x + b.x) / 2) << "corner " << grab;
        EXPECT_DOUBLE_EQ(rect->m_points[3].y, (a.y + b.y) / 2) << "corner " << grab;
    }
    // A three-point rectangle keeps its label where the parallelogram rule puts it.
    ItemHolder full{Item(kKindAreaRect, {{0, 0}, {8, 0}, {8, 6}, {4, 3}})};
    full->m_nPoints = 3;
    full->m_nGrab = 2;
    ASSERT_EQ(full->SetPoint(8, 10), 1);
    EXPECT_DOUBLE_EQ(full->m_points[3].x, 4);
    EXPECT_DOUBLE_EQ(full->m_points[3].y, 5);
}
