/*
 * Derives line equations from two points, flagging exactly vertical and horizontal lines besides
 * giving them sentinel slopes, and builds the perpendicular foot and a rectangle's far corners on
 * them, testing the flags before any slope arithmetic. The circle through three points is solved
 * in closed form. Polygon coverage is filled in black on a white 8-bit work image cut to the
 * polygon's box within the frame, then counted by ProcessClipped with CountZeroPixels.
 */
#include "measure/ItemGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/DibImage.h"
#include "image/PixelCallbacks.h"

LineEquation GetLineEquation(double x1, double y1, double x2, double y2) {
    LineEquation l;
    // Exact comparison, made first, so two equal points count as vertical. Example: (3, 1) and (3,
    // 5) give a vertical line with intercept 3.
    if (x1 - x2 == 0) {
        l.vertical = true;
        l.slope = kVerticalSlope;
        l.intercept = x1;
        l.perpendicular = kHorizontalSlope;
        return l;
    }
    if (y1 - y2 == 0) {
        l.horizontal = true;
        l.slope = kHorizontalSlope;
        l.intercept = y1;
        l.perpendicular = kVerticalSlope;
        return l;
    }
    // The perpendicular slope is -1 / slope: (0, 0) and (2, 1) give slope 0.5, intercept 0 and
    // perpendicular -2.
    l.slope = (y1 - y2) / (x1 - x2);
    l.intercept = y1 - l.slope * x1;
    l.perpendicular = (x2 - x1) / (y1 - y2);
    return l;
}

int GetLineEquation(double x1, double y1, double x2, double y2, double* slope, double* intercept,
                    double* perpendicular) {
    const LineEquation l = GetLineEquation(x1, y1, x2, y2);
    if (slope) *slope = l.slope;
    if (intercept) *intercept = l.intercept;
    if (perpendicular) *perpendicular = l.perpendicular;
    return 1;
}

DPOINT GetPerpendicularFoot(double x, double y, const LineEquation& line) {
    if (line.vertical) return {line.intercept, y};
    if (line.horizontal) return {x, line.intercept};
    const double s = line.slope;
    // Meeting point of the line with the perpendicular through (x, y). Example: slope 1, intercept
    // 0, point (2, 0): fx = 2 / 2 = 1, fy = (2 - 1) / 1 + 0 = 1, foot (1, 1).
    const double fx = (y * s + x - s * line.intercept) / (s * s + 1);
    const double fy = s == 0 ? y : (x - fx) / s + y;
    return {fx, fy};
}

void RectangleFarCorners(const DPOINT& p0, const DPOINT& p1, const DPOINT& p2, DPOINT* c0, DPOINT* c1) {
    const LineEquation side = GetLineEquation(p0.x, p0.y, p1.x, p1.y);
    if (side.vertical) {
        *c0 = {p2.x, p0.y};
        *c1 = {p2.x, p1.y};
        return;
    }
    if (side.horizontal) {
        *c0 = {p0.x, p2.y};
        *c1 = {p1.x, p2.y};
        return;
    }
    const double s = side.slope, p = side.perpendicular;
    const double d = p2.y - p2.x * s;  // the parallel through p2
    // Each corner is where the perpendicular through q meets the parallel through p2. Example: p0
    // (0, 0), p1 (1, 1), p2 (0, 2): s = 1, p = -1, d = 2, so c0 = (-1, 1) and c1 = (0, 2).
    auto corner = [&](const DPOINT& q) {
        const double x = (d - (q.y - q.x * p)) / (p - s);
        return DPOINT{x, x * s + d};
    };
    *c0 = corner(p0);
    *c1 = corner(p1);
}

int CircleFromThreePoints(double x1, double y1, double x2, double y2, double x3, double y3, DPOINT* centre,
                          double* radius) {
    const double g = (y1 - y3) * (x1 - x2);
    const double h = (y1 - y2) * (x1 - x3);
    const double l = 2 * (g - h);
    const double k = 2 * (h - g);
    // l is -k, so both are zero exactly when g equals h, as for collinear points: (0, 0), (1, 1),
    // (2, 2) give g = h = 2, centre (0, 0) and radius 0.
    if (l == 0 || k == 0) {
        *centre = {0.0, 0.0};
        *radius = std::sqrt(x1 * x1 + y1 * y1);
        return 1;
    }
    const double r = x1 * x1 - x3 * x3 + y1 * y1 - y3 * y3;
    const double t = x1 * x1 - x2 * x2 + y1 * y1 - y2 * y2;
    const double cx = -(((y1 - y2) * r - (y1 - y3) * t) / l);
    const double cy = -(((x1 - x2) * r - (x1 - x3) * t) / k);
    *centre = {cx, cy};
    // cx² + cy² - q is the squared distance from the first point to the centre. Example: (1, 0),
    // (0, 1), (-1, 0) give l = 4, k = -4, centre (0, 0), q = -1, radius 1.
    const double q = 2 * y1 * cy + 2 * x1 * cx - x1 * x1 - y1 * y1;
    if (!(q < cx * cx + cy * cy)) return 0;  // also when q is not a number: the radius stays as it was
    *radius = std::sqrt(cx * cx + cy * cy - q);
    return 1;
}

long long CountPolygonPixels(const DPOINT* points, int count, int frameWidth, int frameHeight) {
    if (!points || count < 1 || frameWidth <= 0 || frameHeight <= 0) return -1;
    constexpr double kFar = 1e9;  // beyond any frame; keeps the conversion to whole pixels defined
    std::vector<POINT> poly(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double x = std::isfinite(points[i].x) ? std::clamp(points[i].x, -kFar, kFar) : 0.0;
        const double y = std::isfinite(points[i].y) ? std::clamp(points[i].y, -kFar, kFar) : 0.0;
        poly[i] = {static_cast<LONG>(x), static_cast<LONG>(y)};
    }
    LONG minX = poly[0].x, maxX = poly[0].x, minY = poly[0].y, maxY = poly[0].y;
    for (const POINT& p : poly) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const LONG left = std::max<LONG>(minX, 0), top = std::max<LONG>(minY, 0);
    // The + 1 makes the box include its largest column and row; the box is then cut to the frame.
    const LONG right = std::min<LONG>(maxX + 1, frameWidth), bottom = std::min<LONG>(maxY + 1, frameHeight);
    if (left >= right || top >= bottom) return 0;  // wholly outside the frame
    CDibImage work;
    if (!work.Create(right - left, bottom - top, 8)) return -1;
    std::memset(work.m_pBits, 0xFF, work.BufferSize());  // white
    if (!work.SelectSolidBrush(BS_SOLID, RGB(0, 0, 0), 0)) return -1;
    for (POINT& p : poly) {
        p.x -= left;
        p.y -= top;
    }
    if (!Polygon(work.m_hDC, poly.data(), count)) return -1;
    return work.ProcessClipped(CountZeroPixels, &work, nullptr, 0, 0);
}
