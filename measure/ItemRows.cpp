// The texts of the items' rows in the result lists: names and units from the measurement text
// table of the current language, values with the item's decimals; removal of selected rows and
// reading the list's selection back into the items.
#include <cwchar>
#include <iterator>

#include "WideFormat.h"
#include "app/MeasureApp.h"
#include "measure/MeasureItems.h"
#include "measure/ResultList.h"

namespace {

using dv::measure::FindItemRow;

// Chooses the unit column: Length puts "m" after the prefix, CircleArea puts the prefix before the
// square entry, and Area and Degree take their table entries with the prefix in place of "%s".
enum class UnitText { Length, CircleArea, Area, Degree };

// Name entry and unit of each row of a kind; rows past the listed ones repeat the last.
struct RowTexts {
    int names[4];
    UnitText units[4];
    int count;  // listed rows
};
// One entry per kind, indexed by m_nKind; with a count of 0 no rows are written from it. Example:
// a kind listing 2 rows asked for row 5 uses names[1] and units[1].
const RowTexts kRowTexts[kMeasureKindCount] = {
    {{5}, {UnitText::Length}, 1},
    {{21, 7, 6, 8}, {UnitText::Length, UnitText::Length, UnitText::Length, UnitText::CircleArea}, 4},
    {{9}, {UnitText::Length}, 1},
    {{11, 10}, {UnitText::Length, UnitText::Length}, 2},
    {{7, 7, 20}, {UnitText::Length, UnitText::Length, UnitText::Length}, 3},
    {{12}, {UnitText::Area}, 1},
    {{21, 7, 6, 8}, {UnitText::Length, UnitText::Length, UnitText::Length, UnitText::CircleArea}, 4},
    {{13}, {UnitText::Area}, 1},
    {{14}, {UnitText::Area}, 1},
    {{3}, {UnitText::Degree}, 1},
    {{4}, {UnitText::Degree}, 1},
    {{}, {}, 0},
    {{}, {}, 0},
    {{}, {}, 0},
    {{}, {}, 0},
};
static_assert(std::size(kRowTexts) == kMeasureKindCount);

constexpr int kTextSize = 128;
constexpr int kNameEntryLine = 5;
constexpr int kEntryAreaFormat = 0;  // "%s㎡"
constexpr int kEntryDegree = 1;
constexpr int kEntrySquare = 2;      // "㎡"

// An entry of the measurement text table with the unit prefix in place of its "%s". The entry is
// never used as a format: a translation with any other "%" shows as it stands.
void EntryText(wchar_t* out, size_t size, int entry, const wchar_t* prefix) {
    out[0] = 0;
    if (entry < 0 || entry >= kMeasureTextCount) return;
    const wchar_t* src = g_szMeasureText[entry];
    // Only the first "%s" is replaced, and the text after it is copied, at most kMeasureTextLength
    // characters. Example: entry "A%sB" with prefix "x" gives "AxB".
    const wchar_t* hole = std::wcsstr(src, L"%s");
    if (!hole) {
        dv::FormatWide(out, size, L"%.*s", kMeasureTextLength, src);
        return;
    }
    dv::FormatWide(out, size, L"%.*s%s%.*s", static_cast<int>(hole - src), src, prefix, kMeasureTextLength, hole + 2);
}

void UnitColumn(wchar_t* out, size_t size, UnitText unit, const wchar_t* prefix) {
    switch (unit) {
    case UnitText::Length: dv::FormatWide(out, size, L"%sm", prefix); return;
    case UnitText::CircleArea: {
        wchar_t square[kTextSize];
        EntryText(square, kTextSize, kEntrySquare, prefix);
        dv::FormatWide(out, size, L"%s%s", prefix, square);
        return;
    }
    case UnitText::Area: EntryText(out, size, kEntryAreaFormat, prefix); return;
    case UnitText::Degree: EntryText(out, size, kEntryDegree, prefix); return;
    }
}

}  // namespace

int MeasureRowTexts(const CMeasureBase& item, int row, wchar_t* name, size_t nameSize, wchar_t* unit,
                    size_t unitSize, double* value) {
    if (item.m_nKind < 0 || item.m_nKind >= kMeasureKindCount) return 0;
    const RowTexts& texts = kRowTexts[item.m_nKind];
    // Returns 0 for a kind with no listed rows or a row outside MeasureRowCount; a value past the
    // array reads as 0.0.
    if (texts.count == 0 || row < 0 || row >= MeasureRowCount(item)) return 0;
    const int t = row < texts.count ? row : texts.count - 1;
    const wchar_t* prefix = item.UnitPrefix();
    EntryText(name, nameSize, texts.names[t], prefix);
    // Appended only while the name leaves room, so a full buffer keeps the name as it is.
    if (item.m_nKind == kKindLengthLine && row > 0) {  // the X and Y components of a line
        const size_t n = std::wcslen(name);
        if (n < nameSize) dv::FormatWide(name + n, nameSize - n, L"%s", row == 1 ? L"X:" : L"Y:");
    }
    UnitColumn(unit, unitSize, texts.units[t], prefix);
    // Values of kKindLengthVertical start at index 2, as its selection does in ReadListSelection.
    const int v = (item.m_nKind == kKindLengthVertical ? 2 : 0) + row;
    *value = v < item.m_values.m_nCount ? item.m_values[v] : 0.0;
    return 1;
}

void CMeasureBase::WriteRow(int row, const wchar_t* name, const wchar_t* value, const wchar_t* unit) {
    dv::measure::SetListText(m_hList, row, dv::measure::kColumnName, name);
    dv::measure::SetListText(m_hList, row, dv::measure::kColumnValue, value);
    dv::measure::SetListText(m_hList, row, dv::measure::kColumnUnit, unit);
}

// Rows are consecutive from the item's first row found by its id; values go in without row number
// or unit, the unit having its own column. Returns 0 when the item has no row or its kind lists
// none.
int CMeasureBase::WriteValueRows() {
    if (m_nKind < 0 || m_nKind >= kMeasureKindCount) return 0;
    const int first = FindItemRow(m_hList, m_nId);
    if (first < 0) return 0;
    const RowTexts& texts = kRowTexts[m_nKind];
    if (texts.count == 0) return 0;
    const int valueBase = m_nKind == kKindLengthVertical ? 2 : 0;
    const wchar_t* prefix = UnitPrefix();
    const int rows = MeasureRowCount(*this);
    for (int j = 0; j < rows; ++j) {
        const int t = j < texts.count ? j : texts.count - 1;
        wchar_t name[kTextSize], value[kValueTextChars], unit[kTextSize];
        EntryText(name, kTextSize, texts.names[t], prefix);
        const int v = valueBase + j;
        FormatValue(value, kValueTextChars, v < m_values.m_nCount ? m_values[v] : 0.0, 0, 0, L"");
        UnitColumn(unit, kTextSize, texts.units[t], prefix);
        WriteRow(first + j, name, value, unit);
    }
    return 1;
}

// Every row takes the line's name entry plus "", "X:" or "Y:" and the length unit; rows stop at
// the lesser of the row count and the values held.
int CLengthLine::UpdateList() {
    const int first = FindItemRow(m_hList, m_nId);
    if (first < 0) return 0;
    static const wchar_t* const kComponent[] = {L"", L"X:", L"Y:"};
    const wchar_t* prefix = UnitPrefix();
    wchar_t entry[kTextSize], name[kTextSize], value[kValueTextChars], unit[kTextSize];
    EntryText(entry, kTextSize, kNameEntryLine, prefix);
    UnitColumn(unit, kTextSize, UnitText::Length, prefix);
    const int rows = MeasureRowCount(*this);
    for (int j = 0; j < rows && j < m_values.m_nCount; ++j) {
        dv::FormatWide(name, kTextSize, L"%s%s", entry, kComponent[j]);
        // Cleared first because FormatComponentValue writes nothing for a hidden or unknown
        // component.
        value[0] = 0;
        FormatComponentValue(value, kValueTextChars, m_values[j], 0, 0, L"", j);
        WriteRow(first + j, name, value, unit);
    }
    return 1;
}

void CLengthLine::FormatComponentValue(wchar_t* text, size_t size, double value, int number, int withUnit,
                                       const wchar_t* suffix, int component) {
    if (!text || size == 0 || component < 0 || component > 2) return;
    if (!m_bShowXY && component != 0) return;
    static const wchar_t* const kComponent[] = {L"", L"X:", L"Y:"};
    // Decimals outside 2 to 9 fall back to 1. Example: component 1, number 3, withUnit set,
    // decimals 2, value 1.5 give "X:3: 1.50", then the unit prefix and suffix.
    const int decimals = m_nDecimals >= 2 && m_nDecimals <= 9 ? m_nDecimals : 1;
    const int n = number > 0 && withUnit
                      ? dv::FormatWide(text, size, L"%s%d: %.*f", kComponent[component], number, decimals, value)
                      : dv::FormatWide(text, size, L"%s%.*f", kComponent[component], decimals, value);
    // A negative count is taken as failure, and nothing is appended.
    if (n < 0) return;
    dv::FormatWide(text + n, size - n, L"%s%s", withUnit ? UnitPrefix() : L"", suffix ? suffix : L"");
}

// These kinds all write their rows from kRowTexts through WriteValueRows.
int CLengthCircle::UpdateList() { return WriteValueRows(); }
int CLengthVertical::UpdateList() { return WriteValueRows(); }
int CLengthCONTLine::UpdateList() { return WriteValueRows(); }
int CLengthTwoCircle::UpdateList() { return WriteValueRows(); }
int CAreaLine::UpdateList() { return WriteValueRows(); }
int CAreaRect::UpdateList() { return WriteValueRows(); }
int CAreaRhombus::UpdateList() { return WriteValueRows(); }
int CAngleTrigone::UpdateList() { return WriteValueRows(); }
int CAngleTwoLine::UpdateList() { return WriteValueRows(); }

int CCountPoints::UpdateList() {
    const int first = FindItemRow(m_hList, m_nId);
    if (first < 0) return 0;
    wchar_t text[16];
    // The count of placed points goes into the name column of the item's single row.
    dv::FormatWide(text, L"%d", m_nPoints);
    dv::measure::SetListText(m_hList, first, dv::measure::kColumnName, text);
    return 1;
}

int CCountPoints::RemoveFromList() {
    const int first = FindItemRow(m_hList, m_nId);
    if (first < 0) return 0;
    dv::measure::DeleteListRow(m_hList, first);
    NoteRows();
    return 1;
}

// Point i goes from the three arrays indexed by point, keeping them aligned; m_values and
// m_selected are left as they are.
void CMeasureBase::RemovePoint(int i) {
    m_points.RemoveAt(i, 1);
    m_labels.RemoveAt(i, 1);
    m_labelMoved.RemoveAt(i, 1);
    --m_nPoints;
}

namespace {
// An index outside m_selected counts as not selected.
int Selected(const CMeasureBase& item, int i) { return i >= 0 && i < item.m_selected.m_nCount && item.m_selected[i]; }
}  // namespace

int CLengthVertical::RemoveFromList() {
    const int first = FindItemRow(m_hList, m_nId);
    if (first < 0) return 0;
    // Point i shows in row first + i - 2; going from the last point down keeps the rows and points
    // still to visit at their indices when one is deleted.
    for (int i = m_nPoints - 1; i >= 2; --i) {
        if (!Selected(*this, i)) continue;
        RemovePoint(i);
        dv::measure::DeleteListRow(m_hList, first + i - 2);
    }
    NoteRows();
    // With only the two base points left the result is 0 and nothing is recalculated.
    if (m_nPoints <= 2) return 0;
    Calculate();
    return 1;
}

int CLengthCONTLine::RemoveFromList() {
    const int first = FindItemRow(m_hList, m_nId);
    if (first < 0) return 0;
    bool all = Selected(*this, 0);  // the total row takes the whole polyline
    for (int i = m_nPoints - 1; i >= 0; --i) {
        if (!Selected(*this, i) && !all) continue;
        RemovePoint(i);
        dv::measure::DeleteListRow(m_hList, first + i);
        // Once fewer than three points remain, every point still visited goes too. Example: four
        // points with row 2 selected leave three, which stay and are recalculated; with rows 1 and
        // 2 selected the count falls to 2, point 0 goes as well, and the loop below removes the
        // last one.
        if (m_nPoints < 3) all = true;
    }
    if (m_nPoints < 3) {  // too short to stay: the rest goes too
        while (m_nPoints > 0) RemovePoint(m_nPoints - 1);
        CMeasureBase::RemoveFromList();
    }
    NoteRows();
    if (m_nPoints <= 2) return 0;
    Calculate();
    return 1;
}

int CMeasureBase::ReadListSelection() {
    const int first = FindItemRow(m_hList, m_nId);
    if (first < 0) return 0;
    int rows = 0, index = 0;
    switch (m_nKind) {
    case kKindLengthLine: case kKindAreaLine: case kKindAreaRect: case kKindAreaRhombus:
    case kKindAngleTrigone: case kKindAngleTwoLine: case kKindCountPoints: rows = 1; break;
    case kKindLengthCircle: case kKindAreaCircle: rows = 4; break;
    case kKindLengthTwoCircle: rows = 3; break;
    case kKindLengthContLine: rows = m_nPoints; break;
    case kKindLengthVertical: rows = m_nPoints - 2; index = 2; break;
    default: return 0;
    }
    // Copies each row's list selection into m_selected, from index 2 for the vertical kind so
    // entries match its points; entries outside m_selected are skipped, and kinds without rows
    // returned 0 above.
    for (int j = 0; j < rows; ++j)
        if (Reach(m_selected, index + j)) m_selected[index + j] = dv::measure::IsListRowSelected(m_hList, first + j);
    return 1;
}
