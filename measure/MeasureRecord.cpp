#include "measure/MeasureRecord.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "image/ParticleLabel.h"
#include "measure/MeasureItems.h"
#include "measure/RecordBounds.h"

namespace dv::measure {
namespace {

// A number of entries for point count n: perPoint x n + constant.
struct Count {
    int perPoint;
    int constant;
    constexpr long long Of(long long n) const { return perPoint * n + constant; }
};

// One kind's payload, field by field in file order, and how its loader grows the item's arrays.
struct RecordLayout {
    int kind;
    bool hasCount;   // i32 point count after the kind (the cross line and the text have none)
    Count points;
    bool hasUnit;    // i32 unit index and the values after the points
    Count values;
    Count labels;    // after the style
    Count flags;     // i32 label-moved flags after the labels
    bool hasText;    // 1024 UTF-16 units after the style
    // Growth of the loader: points; values and selected-row flags; labels; label flags.
    Count growPoints, growValues, growLabels, growFlags;
};

constexpr Count kNone{0, 0};
constexpr Count kN{1, 0};
constexpr Count kN1{1, 1};
constexpr Count C(int k) { return {0, k}; }

// kind, count, points, unit, values, labels, flags, text; growth of points, values, labels, flags
constexpr RecordLayout kLayouts[] = {
    {0, true, C(3), true, C(3), kNone, kNone, false, C(10), C(10), kNone, kNone},
    {1, true, C(5), true, C(4), kNone, kNone, false, C(10), C(10), kNone, kNone},
    {2, true, kN, true, kN, kN, kN, false, kN, kN, kN, kN},
    {3, true, kN, true, kN, kN, kN, false, kN, kN, kN, kN},
    {4, true, C(10), true, C(3), C(5), C(5), false, C(10), C(10), C(5), C(5)},
    {5, true, kN1, true, C(1), kNone, C(1), false, kN1, C(10), kNone, C(10)},
    {6, true, C(5), true, C(4), kNone, kNone, false, C(10), C(10), kNone, kNone},
    {7, true, C(4), true, C(1), kNone, kNone, false, C(4), C(10), kNone, kNone},
    {8, true, kN1, true, C(1), kNone, kNone, false, kN1, C(10), kNone, kNone},
    {9, true, kN, true, C(1), kNone, kNone, false, kN, C(10), kNone, kNone},
    {10, true, C(8), true, C(1), kNone, kNone, false, C(10), C(10), kNone, kNone},
    {11, false, C(1), false, kNone, kNone, kNone, false, C(10), C(10), kNone, kNone},
    {12, true, C(3), false, kNone, kNone, kNone, false, C(10), C(10), kNone, kNone},
    {13, false, C(1), false, kNone, kNone, kNone, true, C(10), C(10), kNone, kNone},
    {14, true, kN, true, kN, kN, kN, false, kN, kN, kN, kN},
};
static_assert(std::size(kLayouts) == kMeasureKindCount);

constexpr size_t kPoint = 16, kInt = 4, kDouble = 8;
// The arrays are copied element by element into fields of these widths, and the text whole:
// a wider element or text buffer would shift every field after it, or read past the payload.
static_assert(sizeof(DPOINT) == kPoint && sizeof(double) == kDouble && sizeof(int) == kInt);
static_assert(sizeof(wchar_t) == 2, "texts in a record are UTF-16");
static_assert(sizeof(CDrawText::m_szText) == kRecordTextUnits * sizeof(wchar_t));

constexpr long long Length(const RecordLayout& l, long long n) {
    return kInt + (l.hasCount ? kInt : 0) + kPoint * l.points.Of(n) + (l.hasUnit ? kInt + kDouble * l.values.Of(n) : 0) +
           sizeof(RecordStyle) + kPoint * l.labels.Of(n) + kInt * l.flags.Of(n) +
           (l.hasText ? kRecordTextUnits * sizeof(wchar_t) : 0);
}
// The lengths the records are read and written with.
static_assert(Length(kLayouts[0], 0) == 188 && Length(kLayouts[1], 0) == 228 && Length(kLayouts[6], 0) == 228);
static_assert(Length(kLayouts[2], 3) == 116 + 44 * 3 && Length(kLayouts[3], 0) == 116 && Length(kLayouts[14], 7) == 116 + 44 * 7);
static_assert(Length(kLayouts[4], 0) == 400 && Length(kLayouts[7], 0) == 188 && Length(kLayouts[10], 0) == 252);
static_assert(Length(kLayouts[5], 6) == 144 + 16 * 6 && Length(kLayouts[8], 3) == 140 + 16 * 3);
static_assert(Length(kLayouts[9], 3) == 124 + 16 * 3);
static_assert(Length(kLayouts[11], 0) == 124 && Length(kLayouts[12], 0) == 160 && Length(kLayouts[13], 0) == 2172);

const RecordLayout* LayoutOf(int kind) {
    return kind >= 0 && kind < kMeasureKindCount ? &kLayouts[kind] : nullptr;
}

// Kinds whose records an item of `itemKind` reads: its own, and the other circle kind.
bool ReadsKind(int itemKind, int recordKind) {
    auto circle = [](int k) { return k == kKindLengthCircle || k == kKindAreaCircle; };
    return itemKind == recordKind || (circle(itemKind) && circle(recordKind));
}

// --- Writing ---
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : m_out(out) {}
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        m_out.insert(m_out.end(), b, b + n);
    }
    void I32(int32_t v) { Bytes(&v, sizeof(v)); }
    void F64(double v) { Bytes(&v, sizeof(v)); }
    // Entries 0 .. count-1 of an array, zeros past what it holds.
    template <class T>
    void Array(const CTArray<T>& a, long long count) {
        const T zero{};
        for (long long i = 0; i < count; ++i) Bytes(i < a.m_nCount ? &a[static_cast<int>(i)] : &zero, sizeof(T));
    }

private:
    std::vector<uint8_t>& m_out;
};

// --- Reading (the length has been checked against the layout first) ---
class Reader {
public:
    explicit Reader(const uint8_t* p) : m_p(p) {}
    void Bytes(void* dst, size_t n) {
        std::memcpy(dst, m_p, n);
        m_p += n;
    }
    int32_t I32() {
        int32_t v;
        Bytes(&v, sizeof(v));
        return v;
    }
    double F64() {
        double v;
        Bytes(&v, sizeof(v));
        return v;
    }
    template <class T>
    void Array(CTArray<T>& a, long long count) {
        for (long long i = 0; i < count; ++i) Bytes(&a[static_cast<int>(i)], sizeof(T));
    }

private:
    const uint8_t* m_p;
};

// The values of a payload whose lengths fit its layout: points and labels finite and within the
// picture's reach, a unit of the table, finite values, a pen and a font the drawing can take.
bool ValuesAreSound(const RecordLayout& l, const uint8_t* payload, long long n) {
    Reader r(payload + kInt + (l.hasCount ? kInt : 0));
    auto points = [&r](long long count) {
        for (long long i = 0; i < count; ++i) {
            DPOINT p;
            r.Bytes(&p, sizeof(p));
            if (!RecordPointIsSound(p)) return false;
        }
        return true;
    };
    if (!points(l.points.Of(n))) return false;
    if (l.hasUnit) {
        const int32_t unit = r.I32();
        if (unit < 0 || unit >= kUnitCount) return false;
        for (long long i = 0; i < l.values.Of(n); ++i)
            if (!std::isfinite(r.F64())) return false;
    }
    RecordStyle style;
    r.Bytes(&style, sizeof(style));
    if (!RecordStyleIsSound(style.lineWidth, style.font)) return false;
    return points(l.labels.Of(n));
}

// Grows an array by the loader's amount, keeping its elements, and at least to `needed`.
template <class T>
bool GrowFor(CTArray<T>& a, long long by, long long needed) {
    const long long more = by > needed - a.m_nCount ? by : needed - a.m_nCount;
    if (more <= 0) return true;
    if (more > 0x7FFFFFFF) return false;
    return a.Grow(a.m_nCount, static_cast<int>(more)) == 1;
}

}  // namespace

int MaxRecordPoints(int kind) {
    const RecordLayout* l = LayoutOf(kind);
    if (!l) return -1;
    if (l->points.perPoint == 0) return l->points.constant;
    // The counter's item holds a point per particle found: its record is read back whole.
    if (kind == kKindCountPoints) return static_cast<int>(kMaxParticleLabels);
    return kMaxRecordPoints;
}

long long RecordPayloadLength(int kind, long long n) {
    const RecordLayout* l = LayoutOf(kind);
    if (!l || n < 0 || n > 0x7FFFFFFF) return -1;
    return Length(*l, n);
}

size_t AppendItemRecord(const CMeasureBase& item, std::vector<uint8_t>& out) {
    const RecordLayout* l = LayoutOf(item.m_nKind);
    if (!l) return 0;
    const long long n = item.m_nPoints > 0 ? item.m_nPoints : 0;
    if (l->hasCount && n > MaxRecordPoints(item.m_nKind)) return 0;
    const size_t start = out.size();
    Writer w(out);
    w.I32(static_cast<int32_t>(Length(*l, n)));
    w.I32(item.m_nKind);
    if (l->hasCount) w.I32(static_cast<int32_t>(n));
    w.Array(item.m_points, l->points.Of(n));
    if (l->hasUnit) {
        w.I32(item.m_nUnit);
        w.Array(item.m_values, l->values.Of(n));
    }
    RecordStyle style{};
    style.lineColor = static_cast<int32_t>(item.m_crLine);
    style.lineWidth = item.m_nLineWidth;
    style.font = item.m_font;
    style.textColor = static_cast<int32_t>(item.m_crText);
    w.Bytes(&style, sizeof(style));
    w.Array(item.m_labels, l->labels.Of(n));
    w.Array(item.m_labelMoved, l->flags.Of(n));
    if (l->hasText) {
        wchar_t text[kRecordTextUnits] = {};
        if (auto* t = dynamic_cast<const CDrawText*>(&item)) {
            std::memcpy(text, t->m_szText, sizeof(text));
            text[kRecordTextUnits - 1] = 0;
        }
        w.Bytes(text, sizeof(text));
    }
    return out.size() - start;
}

int LoadItemRecord(CMeasureBase& item, const void* payload, size_t length) {
    if (!payload || length < 2 * kInt) return 0;
    const auto* bytes = static_cast<const uint8_t*>(payload);
    int32_t kind, count = 0;
    std::memcpy(&kind, bytes, kInt);
    const RecordLayout* l = LayoutOf(kind);
    if (!l || !ReadsKind(item.m_nKind, kind)) return 0;
    if (l->hasCount) std::memcpy(&count, bytes + kInt, kInt);
    // The point count must be one the layout has room for and the length must be the layout's.
    if (count < 0 || count > MaxRecordPoints(kind)) return 0;
    if (RecordPayloadLength(kind, count) != static_cast<long long>(length)) return 0;
    auto* text = dynamic_cast<CDrawText*>(&item);
    if (l->hasText && !text) return 0;
    if (!ValuesAreSound(*l, bytes, count)) return 0;

    const long long n = count;
    if (!GrowFor(item.m_points, l->growPoints.Of(n), l->points.Of(n)) ||
        !GrowFor(item.m_values, l->growValues.Of(n), l->values.Of(n)) ||
        !GrowFor(item.m_selected, l->growValues.Of(n), 0) ||
        !GrowFor(item.m_labels, l->growLabels.Of(n), l->labels.Of(n)) ||
        !GrowFor(item.m_labelMoved, l->growFlags.Of(n), l->flags.Of(n)))
        return 0;

    Reader r(bytes + kInt);
    item.m_nKind = kind;
    item.m_nPoints = l->hasCount ? r.I32() : 1;
    r.Array(item.m_points, l->points.Of(n));
    if (l->hasUnit) {
        item.m_nUnit = r.I32();
        r.Array(item.m_values, l->values.Of(n));
    }
    RecordStyle style;
    r.Bytes(&style, sizeof(style));
    item.m_crLine = static_cast<COLORREF>(style.lineColor);
    item.m_nLineWidth = style.lineWidth;
    item.m_font = style.font;
    item.m_font.lfFaceName[LF_FACESIZE - 1] = 0;  // a face name from a file may lack its terminator
    item.m_crText = static_cast<COLORREF>(style.textColor);
    r.Array(item.m_labels, l->labels.Of(n));
    r.Array(item.m_labelMoved, l->flags.Of(n));
    if (l->hasText) {
        r.Bytes(text->m_szText, sizeof(text->m_szText));
        text->m_szText[kRecordTextUnits - 1] = 0;
    }
    return 1;
}

}  // namespace dv::measure
