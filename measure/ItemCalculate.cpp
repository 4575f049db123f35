// Calculate and SetPoint of every kind: the values in calibrated units and the derived handles.
#include <cmath>
#include <iterator>

#include "image/DibImage.h"
#include "measure/ItemGeometry.h"
#include "measure/MeasureBase.h"

namespace {

// Single-precision pi widened to double, as the values have always been computed with.
constexpr double kPi = static_cast<double>(3.1415927f);
// Degrees of a turn over this divisor (not 2 pi exactly, so angles come out about 1e-9 larger).
constexpr double kTurn = 6.2831853;

DPOINT Mid(const DPOINT& a, const DPOINT& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
double Distance(const DPOINT& a, const DPOINT& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// What one item's computation works with.
struct Work {
    CMeasureBase& item;
    int n;  // effective point count: the placed points, plus the one following the mouse
    DPOINT& P(int i) { return item.m_points[i]; }
    double Ux() const { return item.m_dUnitX; }
    double Uy() const { return item.m_dUnitY; }
    // The length of a pixel difference in units, each axis with its own scale.
    double Scaled(double dx, double dy) const { return std::hypot(dx * Ux(), dy * Uy()); }
    double Scaled(const DPOINT& a, const DPOINT& b) const { return Scaled(a.x - b.x, a.y - b.y); }
    // The single scale of circles.
    double CircleScale() const { return std::sqrt(Ux() * Uy()); }
    // The area of the parallelogram spanned by two pixel vectors, in square units.
    double ScaledArea(double ax, double ay, double bx, double by) const {
        return std::fabs(ax * Ux() * by * Uy() - ay * Uy() * bx * Ux());
    }
    bool Points(int count) const { return item.m_points.m_nCount >= count; }
    bool Values(int count) {
        return count <= item.m_values.m_nCount || item.m_values.EnsureIndex(count - 1);
    }
    void Value(int i, double v) { item.m_values[i] = v; }
};

// The direction of the ray from `at` to `e`, in degrees, 0..360 as the angle items measure it.
double RayDirection(const DPOINT& at, const DPOINT& e) {
    double t = std::atan2(e.y - at.y, at.x - e.x) * 360.0 / kTurn;
    return t >= 0 ? 360.0 - t : -t;
}
double AngleBetween(double a, double b) {
    double d = std::fabs(a - b);
    return d > 180.0 ? 360.0 - d : d;
}

int CalcLine(Work& w, const CDibImage*) {
    if (!w.Points(3) || !w.Values(3)) return 0;
    const double dx = (w.P(0).x - w.P(1).x) * w.Ux();
    const double dy = (w.P(0).y - w.P(1).y) * w.Uy();
    w.Value(0, std::sqrt(dx * dx + dy * dy));
    w.Value(1, std::fabs(dx));
    w.Value(2, std::fabs(dy));
    if (w.item.m_nPoints < 2) w.P(2) = Mid(w.P(0), w.P(1));
    return 1;
}

// Centre and radius of the circle through points first .. first + 2 into `centreAt` and
// `centreAt` + 1 while the item is drawn; the stored circle once it has an id.
double Circle(Work& w, int first, int centreAt) {
    if (w.item.m_nId == 0) {
        DPOINT c{0, 0};
        double r = 0;
        CircleFromThreePoints(w.P(first).x, w.P(first).y, w.P(first + 1).x, w.P(first + 1).y, w.P(first + 2).x,
                              w.P(first + 2).y, &c, &r);
        w.P(centreAt) = c;
        w.P(centreAt + 1) = {r, r};
    }
    return w.P(centreAt + 1).x;
}

int CalcCircle(Work& w, const CDibImage*) {
    if (!w.Points(5) || !w.Values(4)) return 0;
    const double r = Circle(w, 0, 3);
    const double s = w.CircleScale();
    w.Value(0, r * s);
    w.Value(1, 2 * r * s);
    w.Value(2, 2 * r * s * kPi);
    w.Value(3, r * r * kPi * w.Ux() * w.Uy());
    return 1;
}

int CalcVertical(Work& w, const CDibImage*) {
    if (w.n <= 2 || !w.Points(w.n) || !w.Values(w.n)) return 0;
    const LineEquation base = GetLineEquation(w.P(0).x, w.P(0).y, w.P(1).x, w.P(1).y);
    for (int k = 2; k < w.n; ++k) w.Value(k, w.Scaled(w.P(k), GetPerpendicularFoot(w.P(k).x, w.P(k).y, base)));
    return 1;
}

int CalcPolyline(Work& w, const CDibImage*) {
    if (w.n <= 1 || !w.Points(w.n) || !w.Values(w.n)) return 0;
    double total = 0;
    for (int i = 1; i < w.n; ++i) {
        const double segment = w.Scaled(w.P(i - 1), w.P(i));
        w.Value(i, segment);
        total += segment;
    }
    w.Value(0, total);
    return 1;
}

int CalcTwoCircles(Work& w, const CDibImage*) {
    if (!w.Points(10) || !w.Values(3)) return 0;
    const double r1 = Circle(w, 0, 6);
    const double r2 = Circle(w, 3, 8);
    const double s = w.CircleScale();
    w.Value(0, 2 * r1 * s);
    w.Value(1, 2 * r2 * s);
    w.Value(2, Distance(w.P(6), w.P(8)) * s);
    return 1;
}

int CalcPolygon(Work& w, const CDibImage* frame) {
    const int n = w.item.m_nPoints;  // the point following the mouse is not part of the polygon
    if (!w.Values(1) || !w.Points(n) || !frame) return 1;
    const long long pixels = CountPolygonPixels(w.item.m_points.m_pData, n, frame->m_nWidth, frame->m_nHeight);
    if (pixels >= 0) w.Value(0, static_cast<double>(pixels) * w.Ux() * w.Uy());
    return 1;
}

// The far corners of the rectangle on side 0-1 whose opposite side runs through point 2.
void RectangleCorners(Work& w, DPOINT* c0, DPOINT* c1) { RectangleFarCorners(w.P(0), w.P(1), w.P(2), c0, c1); }

int CalcRectangle(Work& w, const CDibImage*) {
    if (!w.Points(4) || !w.Values(1)) return 0;
    if (w.n == 2) {
        w.Value(0, std::fabs((w.P(0).y - w.P(1).y) * w.Uy() * (w.P(0).x - w.P(1).x) * w.Ux()));
        if (w.item.m_nPoints == 1) w.P(3) = Mid(w.P(0), w.P(1));
    } else if (w.n == 3) {
        DPOINT c0, c1;
        RectangleCorners(w, &c0, &c1);
        // The area of the scaled figure: with unequal units a rectangle of pixels is a
        // parallelogram of units.
        w.Value(0, w.ScaledArea(w.P(1).x - w.P(0).x, w.P(1).y - w.P(0).y, c0.x - w.P(0).x, c0.y - w.P(0).y));
        if (w.item.m_nPoints == 2)
            w.P(3) = {(w.P(0).x + w.P(1).x + c0.x + c1.x) / 4, (w.P(0).y + w.P(1).y + c0.y + c1.y) / 4};
    }
    return 1;
}

int CalcParallelogram(Work& w, const CDibImage*) {
    if (!w.Points(4) || !w.Values(1)) return 0;
    if (w.n == 3)
        w.Value(0, w.ScaledArea(w.P(0).x - w.P(1).x, w.P(0).y - w.P(1).y, w.P(2).x - w.P(1).x, w.P(2).y - w.P(1).y));
    if (w.item.m_nPoints < 3) w.P(3) = Mid(w.P(0), w.P(2));
    return 1;
}

int CalcThreePointAngle(Work& w, const CDibImage*) {
    if (!w.Points(3) || !w.Values(1)) return 0;
    w.Value(0, AngleBetween(RayDirection(w.P(1), w.P(0)), RayDirection(w.P(1), w.P(2))));
    return 1;
}

// Returns -1 when the value was settled without a refresh of the rows (parallel, perpendicular).
int CalcTwoLineAngle(Work& w, const CDibImage*) {
    if (!w.Points(8) || !w.Values(1)) return 0;
    const DPOINT p0 = w.P(0), p1 = w.P(1), p2 = w.P(2), p3 = w.P(3);
    const LineEquation l1 = GetLineEquation(p0.x, p0.y, p1.x, p1.y);
    const LineEquation l2 = GetLineEquation(p2.x, p2.y, p3.x, p3.y);
    const bool general = !l1.vertical && !l1.horizontal && !l2.vertical && !l2.horizontal;
    const bool parallel = (l1.vertical && l2.vertical) || (l1.horizontal && l2.horizontal) ||
                          (general && l1.slope == l2.slope);
    if (parallel) {
        w.Value(0, 0);
        return -1;
    }
    const bool perpendicular = (l1.vertical && l2.horizontal) || (l1.horizontal && l2.vertical) ||
                               (general && l1.slope == l2.perpendicular);
    if (perpendicular) {
        w.Value(0, 90);
        return -1;
    }
    DPOINT in;
    if (l1.vertical) {
        in = {p0.x, p0.x * l2.slope + l2.intercept};
    } else if (l2.vertical) {
        in = {p2.x, p2.x * l1.slope + l1.intercept};
    } else if (l1.horizontal) {
        in = {(p0.y - l2.intercept) / l2.slope, p0.y};
    } else if (l2.horizontal) {
        in = {(p2.y - l1.intercept) / l1.slope, p2.y};
    } else {
        const double x = (l2.intercept - l1.intercept) / (l1.slope - l2.slope);
        in = {x, x * l1.slope + l1.intercept};
    }
    const DPOINT a = Distance(p0, in) > Distance(p1, in) ? p0 : p1;
    const DPOINT b = Distance(p2, in) > Distance(p3, in) ? p2 : p3;
    w.P(4) = a;
    w.P(5) = in;
    w.P(6) = b;
    w.Value(0, AngleBetween(RayDirection(in, a), RayDirection(in, b)));
    return 1;
}

int CalcNothing(Work&, const CDibImage*) { return 1; }

int CalcCount(Work& w, const CDibImage*) {
    if (w.n < 1) return -2;  // no point left: the rows go
    if (!w.Values(1)) return 0;
    w.Value(0, w.item.m_nPoints);
    return 1;
}

using CalcFn = int (*)(Work&, const CDibImage*);
const CalcFn kCalculate[] = {
    CalcLine,       CalcCircle,        CalcVertical,        CalcPolyline,     CalcTwoCircles,
    CalcPolygon,    CalcCircle,        CalcRectangle,       CalcParallelogram, CalcThreePointAngle,
    CalcTwoLineAngle, CalcNothing,     CalcNothing,         CalcNothing,      CalcCount,
};
static_assert(std::size(kCalculate) == kMeasureKindCount);

}  // namespace

int CMeasureBase::Calculate(const CDibImage* frame) {
    if (m_nKind < 0 || m_nKind >= kMeasureKindCount) return 0;
    Work w{*this, m_nPoints + (m_nId == 0 ? 1 : 0)};
    const int r = kCalculate[m_nKind](w, frame);
    if (r == -2) return RemoveFromList();
    if (r != 1) return r == -1 ? 1 : 0;
    if (m_nKind != kKindCrossLine && m_nKind != kKindScale && m_nKind != kKindText) UpdateList();
    return 1;
}

namespace {

struct Edit {
    CMeasureBase& item;
    DPOINT to;
    int grab;
    DPOINT& P(int i) { return item.m_points[i]; }
    bool Has(int count) const { return item.m_points.m_nCount >= count; }
    // The label flag i, reachable by the arrays' growth rule.
    void LabelMoved(int i, int moved) {
        if (i >= 0 && (i < item.m_labelMoved.m_nCount || item.m_labelMoved.EnsureIndex(i))) item.m_labelMoved[i] = moved;
    }
};

int MoveGrabbed(Edit& e) {
    e.P(e.grab) = e.to;
    return 1;
}

int SetLine(Edit& e) {
    if (!e.Has(3)) return 0;
    e.P(e.grab) = e.to;
    if (e.grab != 2) e.P(2) = Mid(e.P(0), e.P(1));
    return 1;
}

// Handle 0 moves the centre at `centreAt`; handle 1 sets the radius held at `centreAt` + 1.
int SetCircleHandle(Edit& e, int handle, int centreAt) {
    if (!e.Has(centreAt + 2)) return 0;
    if (handle == 0) {
        e.P(centreAt) = e.to;
    } else if (handle == 1) {
        const double r = Distance(e.P(centreAt), e.to);
        e.P(centreAt + 1) = {r, r};
    }
    return 1;
}
int SetCircle(Edit& e) { return SetCircleHandle(e, e.grab, 3); }
int SetTwoCircles(Edit& e) { return e.grab < 2 ? SetCircleHandle(e, e.grab, 6) : SetCircleHandle(e, e.grab - 2, 8); }

// Points with a label each (perpendicular, polyline): a label handle moves the label and marks it
// moved; a point puts the labels that depend on it back in their default places.
int SetLabelledPoint(Edit& e, bool polyline) {
    if (e.item.m_bGrabLabel) {
        if (e.grab >= e.item.m_labels.m_nCount) return 0;
        e.item.m_labels[e.grab] = e.to;
        e.LabelMoved(e.grab, 1);
        return 1;
    }
    e.P(e.grab) = e.to;
    e.LabelMoved(e.grab, 0);
    if (polyline) e.LabelMoved(e.grab + 1, 0);
    return 1;
}
int SetVertical(Edit& e) { return SetLabelledPoint(e, false); }
int SetPolyline(Edit& e) { return SetLabelledPoint(e, true); }

int SetPolygon(Edit& e) {
    e.P(e.grab) = e.to;
    e.LabelMoved(0, e.grab == e.item.m_nPoints ? 1 : 0);  // the handle after the vertices is the label
    return 1;
}

int SetQuadrangle(Edit& e) {
    if (!e.Has(4)) return 0;
    e.P(e.grab) = e.to;
    if (e.grab != 3) e.P(3) = Mid(e.P(0), e.P(2));
    return 1;
}

// A rectangle finished after its first corner has only corners 0 and 1 (point 2 is unused): its
// area label stays between those two, as when it was drawn.
int SetRectangle(Edit& e) {
    if (e.item.m_nPoints != 2 || !e.Has(4)) return SetQuadrangle(e);
    e.P(e.grab) = e.to;
    if (e.grab != 3) e.P(3) = Mid(e.P(0), e.P(1));
    return 1;
}

int SetTwoLines(Edit& e) {
    if (!e.Has(8)) return 0;
    e.P(e.grab) = e.to;
    if (e.grab != 7)
        e.P(7) = {(e.P(0).x + e.P(1).x + e.P(2).x + e.P(3).x) / 4, (e.P(0).y + e.P(1).y + e.P(2).y + e.P(3).y) / 4};
    return 1;
}

int SetScale(Edit& e) {
    if (!e.Has(3)) return 0;
    if (e.grab == 2) {  // the midpoint carries the whole bar
        const double dx = e.to.x - e.P(2).x, dy = e.to.y - e.P(2).y;
        for (int i = 0; i < 2; ++i) e.P(i) = {e.P(i).x + dx, e.P(i).y + dy};
        e.P(2) = e.to;
        return 1;
    }
    e.P(e.grab) = e.to;
    e.P(2) = Mid(e.P(0), e.P(1));
    return 1;
}

using SetFn = int (*)(Edit&);
const SetFn kSetPoint[] = {
    SetLine,     SetCircle,   SetVertical,   SetPolyline, SetTwoCircles, SetPolygon,  SetCircle,   SetRectangle,
    SetQuadrangle, MoveGrabbed, SetTwoLines, MoveGrabbed, SetScale,      MoveGrabbed, MoveGrabbed,
};
static_assert(std::size(kSetPoint) == kMeasureKindCount);

}  // namespace

int CMeasureBase::SetPoint(double x, double y) {
    if (m_nKind < 0 || m_nKind >= kMeasureKindCount || m_nGrab < 0 || m_nGrab >= m_points.m_nCount) return 0;
    Edit e{*this, {x, y}, m_nGrab};
    return kSetPoint[m_nKind](e);
}
