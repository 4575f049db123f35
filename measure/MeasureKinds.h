// The fifteen item kinds as data: the class that serves each, its point layout, its result rows
// and values, where its style comes from, which list holds its rows and how it is completed.
#pragma once
#include "measure/MeasureBase.h"

// How many result rows an item of the kind has (n = the item's point count).
enum class RowRule : int {
    NoRows,       // drawing kinds
    FixedRows,    // `fixedRows`
    LineXY,       // 3 when the line has its X and Y rows, else 1
    PointsLess2,  // n - 2: one per measured point after the base line
    Points,       // n: the total, then one per segment
};

// Which prototype gives a new item its style.
enum class StyleSource : int { MeasureProto, CrossProto, CounterProto };
// Which list of the control panel holds the rows.
enum class RowList : int { NoList, MeasureList, CounterList };
// What the finishing action (right button) does to an item of the kind being drawn.
enum class FinishRule : int {
    Nothing,  // the item waits for its last point
    Discard,  // an unfinished line is dropped
    Join,     // with at least `finishMin` points placed it joins the chain
};

constexpr int kPerPoint = -1;   // one value (or point) per placed point
constexpr int kOpenEnded = 0;   // no point count completes the item

struct MeasureKindInfo {
    int kind;
    CMeasureBase* (*create)(int showXY);  // the kind's class, kind not yet set
    int layoutPoints;  // point slots of the layout: placed points and derived handles; kPerPoint
    int completeAt;    // placed points that complete the item; kOpenEnded
    FinishRule finish;
    int finishMin;
    int finishFixesPoint;  // the finishing action fixes the point that follows the mouse too
    RowRule rows;
    int fixedRows;
    int values;        // values held; kPerPoint
    StyleSource style;
    RowList list;
};

// The kind's entry; null outside 0..14.
const MeasureKindInfo* FindMeasureKind(int kind);
// A new item of the kind's class with its kind set; null for a kind outside 0..14 or without memory.
// `showXY` reaches only the line (kind 0).
CMeasureBase* CreateMeasureItem(int kind, int showXY);
// The result rows the item has now.
int MeasureRowCount(const CMeasureBase& item);
// Name and unit columns of result row `row` of the item, as its list shows them, and the value
// the row shows (ItemRows.cpp). 0 for a row the item does not have.
int MeasureRowTexts(const CMeasureBase& item, int row, wchar_t* name, size_t nameSize, wchar_t* unit,
                    size_t unitSize, double* value);
