// Hit testing of every kind: which handle of an item (point, label, centre or rim) lies under the
// mouse; and the removal of one counted point.
#include <cmath>
#include <iterator>

#include "measure/MeasureBase.h"
#include "measure/MeasureItemsLock.h"

namespace {

struct Probe {
    CMeasureBase& item;
    double x, y, t;

    // Square test: half-open on the upper side, so neighbouring squares never share a position.
    bool Square(const DPOINT& p) const { return p.x - t <= x && x < p.x + t && p.y - t <= y && y < p.y + t; }
    bool Point(int i) const { return i >= 0 && i < item.m_points.m_nCount && Square(item.m_points[i]); }
    bool Label(int i) const { return i >= 0 && i < item.m_labels.m_nCount && Square(item.m_labels[i]); }
    // Ring test (closed) of the circle centred on point `centre` whose radius is the x of point `radius`.
    bool Ring(int centre, int radius) const {
        if (centre >= item.m_points.m_nCount || radius >= item.m_points.m_nCount) return false;
        const DPOINT& c = item.m_points[centre];
        const double r = item.m_points[radius].x;
        const double d = std::hypot(x - c.x, y - c.y);
        return r - t <= d && d <= r + t;
    }
    int Grab(int handle) {
        item.m_nGrab = handle;
        return 1;
    }
    // The first of points first .. last hit.
    int Points(int first, int last) {
        for (int i = first; i <= last; ++i)
            if (Point(i)) return Grab(i);
        return 0;
    }
    int Labels(int first, int last) {
        for (int i = first; i <= last; ++i) {
            if (!Label(i)) continue;
            item.m_bGrabLabel = 1;
            return Grab(i);
        }
        return 0;
    }
    int N() const { return item.m_nPoints; }
};

int HitEnds(Probe& p) { return p.Points(0, 2); }

int HitCircle(Probe& p) {
    if (p.Point(3)) return p.Grab(0);
    return p.Ring(3, 4) ? p.Grab(1) : 0;
}

int HitPerpendicular(Probe& p) {
    p.item.m_bGrabLabel = 0;
    if (p.Points(0, p.N() - 1)) return 1;
    return p.N() >= 3 ? p.Labels(2, p.N() - 1) : 0;
}

int HitPolyline(Probe& p) {
    p.item.m_bGrabLabel = 0;
    if (p.Points(0, p.N() - 1)) return 1;
    return p.N() >= 1 ? p.Labels(1, p.N()) : 0;  // label n is the total's
}

int HitTwoCircles(Probe& p) {
    if (p.Point(6)) return p.Grab(0);
    if (p.Point(8)) return p.Grab(2);
    if (p.Ring(6, 7)) return p.Grab(1);
    return p.Ring(8, 9) ? p.Grab(3) : 0;
}

// The placed points and the handle after them (label or centre).
int HitPointsAndHandle(Probe& p) { return p.Points(0, p.N()); }

int HitRectangle(Probe& p) {
    if (p.Points(0, p.N() - 1)) return 1;
    return p.Point(3) ? p.Grab(3) : 0;
}

int HitPlacedPoints(Probe& p) { return p.Points(0, p.N() - 1); }

int HitFirstPoint(Probe& p) { return p.Point(0) ? p.Grab(0) : 0; }

using HitFn = int (*)(Probe&);
const HitFn kHitTest[] = {
    HitEnds,        HitCircle,       HitPerpendicular, HitPolyline,        HitTwoCircles,
    HitPointsAndHandle, HitCircle,   HitRectangle,     HitPointsAndHandle, HitPlacedPoints,
    HitPointsAndHandle, HitFirstPoint, HitEnds,        HitFirstPoint,      HitPlacedPoints,
};
static_assert(std::size(kHitTest) == kMeasureKindCount);

}  // namespace

int CMeasureBase::HitTest(double x, double y, double t) {
    if (m_nKind < 0 || m_nKind >= kMeasureKindCount) return 0;
    Probe p{*this, x, y, t};
    return kHitTest[m_nKind](p);
}

int CMeasureBase::DeleteSelectedPoint() {
    ScopedMeasureItemsLock lock;  // a display thread may be drawing the points
    if (m_nGrab >= 0 && m_nGrab < m_nPoints && m_points.RemoveAt(m_nGrab, 1)) --m_nPoints;
    if (m_nPoints > 0) {
        if (Reach(m_values, 0)) m_values[0] = m_nPoints;
        UpdateList();
        return 1;
    }
    RemoveFromList();
    return 0;
}
