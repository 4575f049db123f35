/*
 * Implements the base item's list bookkeeping, value text and life cycle. Inserting appends rows
 * at the end of the result list, numbers them by list position and records those numbers in
 * m_rowNumbers. Removing deletes every row that carries the item's id. Both then refresh
 * m_bHasRows from the list. CopyStyle presizes the arrays and takes the display settings from a
 * prototype, and DeleteItem frees the arrays before deleting the object.
 */
#include "measure/MeasureBase.h"

#include <cwchar>

#include "WideFormat.h"
#include "measure/ResultList.h"

namespace {
// Room every item's arrays get with its style.
constexpr int kStyleRoom = 10;
}  // namespace

CMeasureBase::CMeasureBase() = default;

// m_bHasRows is copied through load() because std::atomic has no copy constructor.
CMeasureBase::CMeasureBase(const CMeasureBase& other)
    : m_nId(other.m_nId),
      m_nKind(other.m_nKind),
      m_nPoints(other.m_nPoints),
      m_points(other.m_points),
      m_nUnit(other.m_nUnit),
      m_nDecimals(other.m_nDecimals),
      m_dUnitX(other.m_dUnitX),
      m_dUnitY(other.m_dUnitY),
      m_nCamera(other.m_nCamera),
      m_nGrab(other.m_nGrab),
      m_bGrabLabel(other.m_bGrabLabel),
      m_labelMoved(other.m_labelMoved),
      m_hList(other.m_hList),
      m_bHasRows(other.m_bHasRows.load()),
      m_selected(other.m_selected),
      m_rowNumbers(other.m_rowNumbers),
      m_values(other.m_values),
      m_crLine(other.m_crLine),
      m_nLineWidth(other.m_nLineWidth),
      m_font(other.m_font),
      m_crText(other.m_crText),
      m_labels(other.m_labels) {}

int CMeasureBase::InsertRows(int count, int numberIndex) {
    if (!IsWindow(m_hList)) return 0;
    const int first = dv::measure::ListRowCount(m_hList);
    for (int j = 0; j < count; ++j) {
        // Numbers are 1-based list positions. With 4 rows already present, a two-row item gets
        // positions 4 and 5, numbered 5 and 6.
        const int number = first + j + 1;
        dv::measure::InsertListRow(m_hList, first + j, number, m_nId);
        // When Reach cannot make the index, the row is still inserted; only its number is not
        // kept.
        if (Reach(m_rowNumbers, numberIndex + j)) m_rowNumbers[numberIndex + j] = number;
    }
    NoteRows();
    return 1;
}

void CMeasureBase::NoteRows() { m_bHasRows = dv::measure::FindItemRow(m_hList, m_nId) >= 0 ? 1 : 0; }

int CMeasureBase::StoreRowNumbers(int first, int count, int numberIndex) {
    for (int j = 0; j < count; ++j)
        if (Reach(m_rowNumbers, numberIndex + j)) m_rowNumbers[numberIndex + j] = first + j;
    // Returns count whether or not every slot could be stored.
    return count;
}

int CMeasureBase::AddToList() { return InsertRows(1, 0); }

int CMeasureBase::UpdateList() { return 0; }

int CMeasureBase::RemoveFromList() {
    int row = dv::measure::FindItemRow(m_hList, m_nId);
    if (row < 0) return 0;
    while (row >= 0) {
        dv::measure::DeleteListRow(m_hList, row);
        // The search goes on from row - 1 because deleting a row moves the following rows up into
        // its place.
        row = dv::measure::FindItemRow(m_hList, m_nId, row - 1);
    }
    NoteRows();
    return 1;
}

int CMeasureBase::Renumber(int first) { return StoreRowNumbers(first, 1, 0); }

void CMeasureBase::FormatValue(wchar_t* text, size_t size, double value, int number, int withUnit,
                               const wchar_t* suffix) {
    if (!text || size == 0) return;
    // For example, decimals 3 formats 2.5 as "2.500", while decimals 0, 1 or 10 all give one
    // decimal.
    const int decimals = m_nDecimals >= 2 && m_nDecimals <= 9 ? m_nDecimals : 1;
    int n = number > 0 && withUnit ? dv::FormatWide(text, size, L"%d: %.*f", number, decimals, value)
                                   : dv::FormatWide(text, size, L"%.*f", decimals, value);
    if (n < 0) return;
    const wchar_t* prefix = withUnit ? UnitPrefix() : L"";
    // n is the number of characters already written, so the prefix and suffix follow the value
    // directly. For example, value 2.5, decimals 2, number 0, withUnit 1, m_nUnit 1 and suffix "m"
    // give "2.50mm".
    dv::FormatWide(text + n, size - n, L"%s%s", prefix, suffix ? suffix : L"");
}

const wchar_t* CMeasureBase::UnitPrefix() const {
    static const wchar_t* const kPrefix[] = {L"u", L"m", L"c", L""};
    // A unit outside 0..3 gives an empty prefix, the same as unit 3.
    return m_nUnit >= 0 && m_nUnit < 4 ? kPrefix[m_nUnit] : L"";
}

int CMeasureBase::LoadFromRecord(const void*, size_t) { return 0; }

CMeasureBase* CMeasureBase::Clone() const { return new (std::nothrow) CMeasureBase(*this); }

void CMeasureBase::CopyStyle(const CMeasureBase& proto) {
    m_points.Grow(m_points.m_nCount, kStyleRoom);
    m_labelMoved.Grow(m_labelMoved.m_nCount, kStyleRoom);
    m_selected.Grow(m_selected.m_nCount, kStyleRoom);
    m_rowNumbers.Grow(m_rowNumbers.m_nCount, kStyleRoom);
    m_values.Grow(m_values.m_nCount, kStyleRoom);
    m_labels.Grow(m_labels.m_nCount, kStyleRoom);
    m_nUnit = proto.m_nUnit;
    m_nDecimals = proto.m_nDecimals;
    m_dUnitX = proto.m_dUnitX;
    m_dUnitY = proto.m_dUnitY;
    m_crLine = proto.m_crLine;
    m_nLineWidth = proto.m_nLineWidth;
    m_font = proto.m_font;
    m_crText = proto.m_crText;
}

void CMeasureBase::DeleteItem() {
    m_points.Free();
    m_labelMoved.Free();
    m_selected.Free();
    m_rowNumbers.Free();
    m_values.Free();
    m_labels.Free();
    // The virtual destructor destroys the derived item as well. The item must have been created
    // with new and must not be used after this call.
    delete this;
}
