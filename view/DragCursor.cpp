#include "view/DragCursor.h"

#include <cmath>

namespace dv::view {

namespace {

// Degrees of a turn over this divisor, as the angle items measure.
constexpr double kTurn = 6.2831853;

// Sector starts from 23 degrees on, 45 apart, counter-clockwise from pointing right.
const LPCWSTR kSectorCursors[] = {IDC_SIZENESW, IDC_SIZENS, IDC_SIZENWSE, IDC_SIZEWE};
constexpr double kFirstSector = 23;
constexpr double kSector = 45;

// The rim's angle cursor from the centre held at point `centre`, when the item has it.
LPCWSTR RimCursor(const CMeasureBase& item, int centre, double x, double y) {
    if (centre >= item.m_points.m_nCount) return nullptr;
    return DragCursorForAngle(item.m_points[centre].x, item.m_points[centre].y, x, y);
}

}  // namespace

LPCWSTR DragCursorForAngle(double x1, double y1, double x2, double y2) {
    if (x1 == x2 || y1 == y2) return nullptr;
    double e = std::atan2(y2 - y1, x2 - x1) * 360.0 / kTurn;
    e = e >= 0 ? 360.0 - e : -e;  // grows counter-clockwise on the screen
    if (e < kFirstSector || e >= kFirstSector + 7 * kSector) return IDC_SIZEWE;
    const int sector = static_cast<int>((e - kFirstSector) / kSector);
    return kSectorCursors[sector % 4];
}

void CursorForDragAngle(double x1, double y1, double x2, double y2) {
    if (LPCWSTR id = DragCursorForAngle(x1, y1, x2, y2)) SetCursor(LoadCursorW(nullptr, id));
}

LPCWSTR DragCursorForItem(const CMeasureBase& item, double x, double y) {
    switch (item.m_nKind) {
    case kKindLengthCircle:
    case kKindAreaCircle: return item.m_nGrab != 0 ? RimCursor(item, 3, x, y) : IDC_SIZEALL;
    case kKindLengthTwoCircle:
        switch (item.m_nGrab) {
        case 0:
        case 2: return IDC_SIZEALL;
        case 1: return RimCursor(item, 6, x, y);
        case 3: return RimCursor(item, 8, x, y);
        default: return nullptr;
        }
    default: return IDC_SIZEALL;
    }
}

}  // namespace dv::view
