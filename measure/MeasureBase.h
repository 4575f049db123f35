// CMeasureBase: the base of every measurement and drawing item (15 kinds, 14 classes). An item
// keeps its points in picture pixels, its values, its style and the bookkeeping of its rows in a
// result list (a list-view in report view whose rows carry the item's id as their parameter).
#pragma once
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "measure/MeasureRecord.h"
#include "measure/TArray.h"

class CDibImage;

// Item kinds.
enum MeasureKind : int {
    kKindLengthLine = 0,
    kKindLengthCircle = 1,
    kKindLengthVertical = 2,
    kKindLengthContLine = 3,
    kKindLengthTwoCircle = 4,
    kKindAreaLine = 5,
    kKindAreaCircle = 6,
    kKindAreaRect = 7,
    kKindAreaRhombus = 8,
    kKindAngleTrigone = 9,
    kKindAngleTwoLine = 10,
    kKindCrossLine = 11,
    kKindScale = 12,
    kKindText = 13,
    kKindCountPoints = 14,
};
constexpr int kMeasureKindCount = 15;

// Characters of a value text that hold any double with nine decimals (up to 309 digits before the
// point), with its number, component, unit and suffix: a shorter cell would cut a large value
// into another number.
constexpr int kValueTextChars = 400;

class CMeasureBase {
public:
    CMeasureBase();
    // Deep copy of every array; the copy is not linked to any chain.
    CMeasureBase(const CMeasureBase& other);
    // Items are never assigned: a member-wise copy would share the arrays of two items.
    CMeasureBase& operator=(const CMeasureBase&) = delete;
    // Virtual, so that an item deleted through the base (the chain, DeleteItem) is destroyed whole.
    virtual ~CMeasureBase() = default;

    // The six operations of the item classes, in their slot order. The list operations return 0
    // when m_hList is not a window or the item's first row is not in it.
    // Inserts the item's rows at the end of its list, numbered on from the rows already there.
    virtual int AddToList();
    // Writes the name, value and unit columns of the item's rows; the base has none (0).
    virtual int UpdateList();
    // Deletes the item's rows (or the selected ones); 0 when the item should be deleted.
    virtual int RemoveFromList();
    // Stores the row numbers first, first + 1, ... of the item's rows; returns the number of rows.
    virtual int Renumber(int first);
    // The value text of a label or a list cell (a buffer of kValueTextChars holds any value) ("%d: " with a number > 0 and the unit, then the
    // value with the item's decimals, then the unit prefix when asked for, then the suffix).
    virtual void FormatValue(wchar_t* text, size_t size, double value, int number, int withUnit,
                             const wchar_t* suffix);
    // Fills the item from its measurement record (`length` bytes of payload); the base reads none (0).
    virtual int LoadFromRecord(const void* payload, size_t length);

    // A new item of the same class holding a deep copy of this one (null when memory runs out).
    virtual CMeasureBase* Clone() const;

    // Recomputes the values and derived handles from the points, by kind, then refreshes the rows.
    // While the item is being drawn (id 0) the point after the placed ones follows the mouse and
    // counts. `frame` gives the polygon area its picture size; without it the area stays as it was.
    // 0 when the kind has too few points to compute, or for a counting item left without points
    // (its rows are removed then).
    int Calculate(const CDibImage* frame = nullptr);
    // Moves the grabbed handle (m_nGrab; a label when m_bGrabLabel) of an item being edited to
    // (x, y) and updates the handles that depend on it. 0 when the handle is not one of the item's.
    int SetPoint(double x, double y);

    // Draws the item into `dc` with its pen, font and colours: picture point (x, y) lands on
    // ((x + ox) zx, (y + oy) zy). `extent` is the drawing area (the cross line runs to its right and
    // bottom edges, the perpendicular's base line across it); `showNumber` puts the row numbers
    // before the values (the cross line: its coordinates). Rows selected in the result list show in
    // inverted colours. Default label places of kinds 2, 3 and 5 are written back into the item, so
    // drawing holds the items' lock. 0 without a context, or for a measuring or drawing kind
    // without a placed point (the cross line and the text need none).
    int Draw(HDC dc, double ox, double oy, const RECT& extent, double zx, double zy, int showNumber);

    // Looks for a handle of the item within `t` picture pixels of (x, y), in the kind's order:
    // 1 with m_nGrab (and m_bGrabLabel for the labelled kinds) set, else 0.
    int HitTest(double x, double y, double t);
    // Removes the grabbed point of a counting item: its value and row follow the new count, and
    // the row goes with the last point. 1 while points remain, 0 when none is left (the item is
    // then to be deleted).
    int DeleteSelectedPoint();

    // Label i where the user put it, else `fallback`, which is stored as its place (the label
    // arrays grown by their growth rule; a label that cannot be stored is just drawn there).
    DPOINT LabelPosition(int i, const DPOINT& fallback);

    // Reads the selected state of the item's rows into m_selected (index per row as the kind keeps
    // its rows). 0 without a list or a row of the item.
    int ReadListSelection();

    // Appends the item in an export mode (MeasureExport.cpp): 3 its measurement record, returning
    // the bytes with the length field; 1 or 2 its result rows as tab- or comma-separated UTF-16
    // lines numbered by list position, returning 1. 0 when it wrote nothing: an item of a kind
    // with rows but without a list or a row of its own, or a drawing kind in a text mode.
    int WriteRecord(std::vector<uint8_t>& out, int mode);
    // The unit prefix of m_nUnit: "u", "m", "c" or empty.
    const wchar_t* UnitPrefix() const;

    // Grows each of the six arrays by ten zeroed elements, then copies unit, decimals, units per
    // pixel, line colour and width, font and text colour from the prototype.
    void CopyStyle(const CMeasureBase& proto);
    // Frees the arrays and deletes the item (one that is not in a chain).
    void DeleteItem();

    int m_nId = 0;                    // 0 while the item is being drawn
    CMeasureBase* m_pPrev = nullptr;  // chain links
    CMeasureBase* m_pNext = nullptr;
    int m_nKind = 0;
    int m_nPoints = 0;                // points the user has placed
    CTArray<DPOINT> m_points;
    int m_nUnit = 0;                  // 0 "u", 1 "m", 2 "c", 3 none
    int m_nDecimals = 0;              // 2..9; any other value means 1
    double m_dUnitX = 0.0;            // units per pixel
    double m_dUnitY = 0.0;
    int m_nCamera = 0;                // camera index 0 or 1
    int m_nGrab = 0;
    int m_bGrabLabel = 0;
    CTArray<int> m_labelMoved;
    HWND m_hList = nullptr;
    // 1 while the item has a row in m_hList. The list's thread keeps it (rows are inserted and
    // deleted there), so a save on another thread, which may not ask that list, can leave out an
    // item whose rows are gone.
    std::atomic<int> m_bHasRows{0};
    CTArray<int> m_selected;
    CTArray<int> m_rowNumbers;
    CTArray<double> m_values;
    COLORREF m_crLine = 0;
    int m_nLineWidth = 0;
    LOGFONTW m_font = {};
    COLORREF m_crText = 0;
    CTArray<DPOINT> m_labels;

protected:
    // Inserts `count` rows at the end of the list, stores their numbers in m_rowNumbers from
    // `numberIndex` on; 0 without a list window.
    int InsertRows(int count, int numberIndex);
    // Stores first, first + 1, ... for `count` rows from `numberIndex`; returns `count`.
    int StoreRowNumbers(int first, int count, int numberIndex);
    // Sets m_bHasRows from the list (on the list's thread, after rows were inserted or deleted).
    void NoteRows();
    // Writes name, value and unit of every row from the kinds' row texts; 0 without a list or row.
    int WriteValueRows();
    // Writes the three text columns of row `row` of the list.
    void WriteRow(int row, const wchar_t* name, const wchar_t* value, const wchar_t* unit);
    // Removes point i with its label and label flag, lowering the point count.
    void RemovePoint(int i);
    // Makes index i of an item array valid by the arrays' growth rule.
    template <class T>
    static int Reach(CTArray<T>& a, int i) {
        return i < a.m_nCount ? 1 : a.EnsureIndex(i);
    }
};

// The chain and the workspace destroy items this way.
inline void DeleteChainNode(CMeasureBase* item) {
    if (item) item->DeleteItem();
}
// The chain's copy insert: a deep copy of the whole item, its class kept.
inline CMeasureBase* CopyChainNode(const CMeasureBase& value) { return value.Clone(); }

// The item classes derive through this, which gives each its deep copy.
template <class Derived>
class CMeasureItem : public CMeasureBase {
public:
    CMeasureBase* Clone() const override {
        return new (std::nothrow) Derived(static_cast<const Derived&>(*this));
    }
    // Every kind reads its record by the layout table of MeasureRecord.cpp.
    int LoadFromRecord(const void* payload, size_t length) override {
        return dv::measure::LoadItemRecord(*this, payload, length);
    }
};
