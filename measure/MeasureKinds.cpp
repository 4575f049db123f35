/*
 * Holds the fifteen kinds as a table indexed by kind, so entry k carries kind k and
 * FindMeasureKind can return &kKinds[k] after a bounds check. CreateMeasureItem builds an item
 * through the entry's create function and then stamps the kind, since the factories leave it
 * unset; kinds 1 and 6 share one class and differ only by that stamp. MeasureRowCount reads the
 * entry's row rule and the item's point count to give the rows it has now.
 */
#include "measure/MeasureKinds.h"

#include <iterator>
#include <new>

#include "measure/AngleItems.h"
#include "measure/AreaItems.h"
#include "measure/CountPoints.h"
#include "measure/DrawItems.h"
#include "measure/LengthItems.h"

namespace {

template <class T>
CMeasureBase* Make(int) {
    // With nothrow new a failed allocation yields null, which CreateMeasureItem passes on to its
    // caller.
    return new (std::nothrow) T;
}
template <>
CMeasureBase* Make<CLengthLine>(int showXY) {
    return new (std::nothrow) CLengthLine(showXY);
}

using enum RowRule;
using enum StyleSource;
using enum RowList;
using enum FinishRule;

// kind, class, layout points, complete at, finish, finish min, finish fixes the mouse point, rows, fixed rows,
// values, style, list
const MeasureKindInfo kKinds[kMeasureKindCount] = {
    {0, Make<CLengthLine>, 3, 2, Discard, 0, 0, LineXY, 0, 3, MeasureProto, MeasureList},
    {1, Make<CLengthCircle>, 5, 3, Nothing, 0, 0, FixedRows, 4, 4, MeasureProto, MeasureList},
    {2, Make<CLengthVertical>, kPerPoint, kOpenEnded, Join, 2, 1, PointsLess2, 0, kPerPoint, MeasureProto, MeasureList},
    {3, Make<CLengthCONTLine>, kPerPoint, kOpenEnded, Join, 2, 1, Points, 0, kPerPoint, MeasureProto, MeasureList},
    {4, Make<CLengthTwoCircle>, 10, 6, Nothing, 0, 0, FixedRows, 3, 3, MeasureProto, MeasureList},
    {5, Make<CAreaLine>, kPerPoint, kOpenEnded, Join, 2, 1, FixedRows, 1, 1, MeasureProto, MeasureList},
    {6, Make<CLengthCircle>, 5, 3, Nothing, 0, 0, FixedRows, 4, 4, MeasureProto, MeasureList},
    {7, Make<CAreaRect>, 4, 3, Join, 1, 1, FixedRows, 1, 1, MeasureProto, MeasureList},
    {8, Make<CAreaRhombus>, 4, 3, Nothing, 0, 0, FixedRows, 1, 1, MeasureProto, MeasureList},
    {9, Make<CAngleTrigone>, 3, 3, Nothing, 0, 0, FixedRows, 1, 1, MeasureProto, MeasureList},
    {10, Make<CAngleTwoLine>, 8, 4, Nothing, 0, 0, FixedRows, 1, 1, MeasureProto, MeasureList},
    {11, Make<CDrawCrossLine>, 1, 1, Nothing, 0, 0, NoRows, 0, 0, CrossProto, NoList},
    {12, Make<CDrawScale>, 3, 2, Nothing, 0, 0, NoRows, 0, 0, MeasureProto, NoList},
    {13, Make<CDrawText>, 1, 1, Nothing, 0, 0, NoRows, 0, 0, MeasureProto, NoList},
    {14, Make<CCountPoints>, kPerPoint, kOpenEnded, Join, 0, 0, FixedRows, 1, 1, CounterProto, CounterList},
};
static_assert(std::size(kKinds) == kMeasureKindCount);

}  // namespace

const MeasureKindInfo* FindMeasureKind(int kind) {
    if (kind < 0 || kind >= kMeasureKindCount) return nullptr;
    return &kKinds[kind];
}

CMeasureBase* CreateMeasureItem(int kind, int showXY) {
    const MeasureKindInfo* info = FindMeasureKind(kind);
    if (!info) return nullptr;
    CMeasureBase* item = info->create(showXY);
    // A null item from a failed allocation is returned as is, without a kind.
    if (item) item->m_nKind = kind;
    return item;
}

int MeasureRowCount(const CMeasureBase& item) {
    const MeasureKindInfo* info = FindMeasureKind(item.m_nKind);
    if (!info) return 0;
    const int n = item.m_nPoints;
    using enum RowRule;
    switch (info->rows) {
    case NoRows: return 0;
    case FixedRows: return info->fixedRows;
    case LineXY: {
        // An item of another class that lands under this rule counts as one row.
        auto* line = dynamic_cast<const CLengthLine*>(&item);
        return line && line->m_bShowXY ? 3 : 1;
    }
    // Example: 5 points give 3 rows; 2 points or fewer give none.
    case PointsLess2: return n > 2 ? n - 2 : 0;
    case Points: return n > 0 ? n : 0;
    }
    // Reached only for a rule value outside the enum's five names.
    return 0;
}
