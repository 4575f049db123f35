// The geometry the measurement items share: line equations with their vertical and horizontal
// sentinels, the foot of a perpendicular, and the circle through three points.
#pragma once
#include <windows.h>

#include "measure/TArray.h"

// Slopes that stand for a vertical line (the intercept is then its x) and a horizontal line (the
// intercept is its y).
constexpr double kVerticalSlope = 9999.9;
constexpr double kHorizontalSlope = 9998.9;

// A line through two points. The slopes carry the sentinels as the saved and compared values do;
// `vertical` and `horizontal` say what the points gave, so a real slope of 9999.9 is not taken
// for a vertical line.
struct LineEquation {
    double slope = 0.0;
    double intercept = 0.0;
    double perpendicular = 0.0;  // slope of the perpendiculars
    bool vertical = false;
    bool horizontal = false;
};

LineEquation GetLineEquation(double x1, double y1, double x2, double y2);
// The same into three outputs; returns 1.
int GetLineEquation(double x1, double y1, double x2, double y2, double* slope, double* intercept,
                    double* perpendicular);

// The foot of the perpendicular from (x, y) to the line.
DPOINT GetPerpendicularFoot(double x, double y, const LineEquation& line);

// The far corners c0, c1 of the rectangle whose side runs from p0 to p1 and whose opposite side
// runs through p2, parallel to it: c0 opposite p0, c1 opposite p1.
void RectangleFarCorners(const DPOINT& p0, const DPOINT& p1, const DPOINT& p2, DPOINT* c0, DPOINT* c1);

// Circle through three points. Collinear points give the centre (0, 0) and the distance of the
// first point from the origin as radius (1). When the squared radius comes out not positive the
// centre is still stored, the radius is left as it was and the result is 0.
int CircleFromThreePoints(double x1, double y1, double x2, double y2, double x3, double y3, DPOINT* centre,
                          double* radius);

// Pixels a polygon covers on a frame of the given size: the vertices truncated to whole pixels,
// filled by GDI's Polygon with its one-pixel black outline, counted inside the frame. Only the
// part of the frame under the polygon's bounding box is drawn, which counts the same pixels as a
// whole frame. -1 when GDI refuses the polygon or the picture.
long long CountPolygonPixels(const DPOINT* points, int count, int frameWidth, int frameHeight);
