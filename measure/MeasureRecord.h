// Measurement records: the little-endian record of each item kind that follows the item out to a
// ".mes" file or a picture file and back. A record is a u32 length L and L bytes of payload; the
// payload starts with the i32 kind and holds, by kind, the point count, points, unit index,
// values, style (line colour and width, LOGFONTW, text colour), labels, label flags and text.
// Which fields a kind has, and how many of each, is the table in MeasureRecord.cpp.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class CMeasureBase;

namespace dv::measure {

#pragma pack(push, 4)
// The style block every payload carries (at the end, or before labels, flags and text).
struct RecordStyle {
    int32_t lineColor;  // COLORREF
    int32_t lineWidth;
    LOGFONTW font;      // face name in UTF-16
    int32_t textColor;  // COLORREF
};
#pragma pack(pop)
static_assert(sizeof(LOGFONTW) == 92, "LOGFONTW is 92 bytes in a record");
static_assert(sizeof(RecordStyle) == 104, "the style block of a record is 104 bytes");

// Text of a text item in its record: 1024 UTF-16 units.
constexpr int kRecordTextUnits = 1024;

// The most points a record of an item drawn by hand may count. Items are drawn, listed and
// hit-tested point by point under the items' lock on every mouse move: a damaged file's count of
// a million would stall the program. Far above any item drawn by hand.
constexpr int kMaxRecordPoints = 10000;

// The most points a record of `kind` may count, one rule for the writer and the reader: the
// kinds of a fixed layout the points it has room for; the counting item as many as the automatic
// counter finds particles (kMaxParticleLabels), far past kMaxRecordPoints; every other kind
// kMaxRecordPoints. -1 for a kind without a record.
int MaxRecordPoints(int kind);

// Payload length of a kind for point count n; -1 for a kind without a record (outside 0..14) or a
// count the kind's layout cannot take.
long long RecordPayloadLength(int kind, long long n);

// Appends the item's record (u32 length, payload) to `out`; returns the bytes appended (length
// field included), 0 for a kind without a record or an item counting more points than its kind's
// MaxRecordPoints (a record the reader would refuse is not written). Points, values, labels and flags come from the
// start of the item's arrays; an entry an array does not hold is written as zeros.
size_t AppendItemRecord(const CMeasureBase& item, std::vector<uint8_t>& out);

// Fills the item from a payload of `length` bytes: its arrays grow as the kind's loader grows
// them (keeping what they hold), then kind, point count, points, unit, values, style, labels,
// flags and text are copied. 0, the item untouched, for a null payload or one whose kind, length
// or point count does not fit the item's layout, or whose values lie outside the bounds of
// measure/RecordBounds.h (a point or label beyond reach or not finite, a unit outside the table,
// a value not finite, a pen or font the drawing cannot take).
int LoadItemRecord(CMeasureBase& item, const void* payload, size_t length);

}  // namespace dv::measure
