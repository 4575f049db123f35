// Draw of every kind: the item's geometry with its pen and its value labels with its font and
// text colour, mapped from picture pixels to device pixels by an offset and a zoom.
#include <algorithm>
#include <cmath>
#include <cwchar>
#include <iterator>

#include "WideFormat.h"
#include "app/MeasureApp.h"
#include "measure/ItemGeometry.h"
#include "measure/MeasureItems.h"
#include "measure/MeasureItemsLock.h"

namespace {

constexpr int kTextSize = kValueTextChars;  // a label holds any value, as a list cell does
constexpr int kEntryDegree = 1;  // "°"
constexpr int kEntrySquare = 2;  // "㎡"
// Device coordinates are kept within this, so far-off points still convert to integers.
constexpr double kFar = 1e8;
constexpr int kCrossArm = 3;     // a cross: two strokes of 2 * 3 + 1 pixels
constexpr int kLabelOffset = 5;  // labels beside a centre or a crossing, device pixels
constexpr double kTotalBelow = 20;  // the polyline's total below its last segment, picture pixels
constexpr double kTickStep = 20;    // scale-bar tick spacing, picture pixels
constexpr double kTickLong = 10;
constexpr double kTickShort = 5;
constexpr int kLongTickEvery = 5;
constexpr int kMaxTicks = 100000;  // a bar from a damaged record still draws in bounded time

int ToDevice(double v) { return std::isfinite(v) ? static_cast<int>(std::clamp(v, -kFar, kFar)) : 0; }

DPOINT Mid(const DPOINT& a, const DPOINT& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

enum class Suffix { Length, Area, Angle };

// One Draw: the mapping, the pens and the font, the item's rows and values. The context's state
// is saved on entry and restored, and the created objects deleted, on leaving.
class Canvas {
public:
    Canvas(CMeasureBase& item, HDC dc, double ox, double oy, const RECT& extent, double zx, double zy, int showNumber)
        : item(item), dc(dc), extent(extent), showNumber(showNumber),
          n(std::min(item.m_nPoints + (item.m_nId == 0 ? 1 : 0), item.m_points.m_nCount)),
          m_ox(ox), m_oy(oy), m_zx(zx), m_zy(zy) {
        m_saved = SaveDC(dc);
        m_pen = CreatePen(PS_SOLID, item.m_nLineWidth, item.m_crLine);
        m_penInverted = CreatePen(PS_SOLID, item.m_nLineWidth, ~item.m_crLine & 0xFFFFFF);
        LOGFONTW lf = item.m_font;
        lf.lfHeight = ToDevice(lf.lfHeight * zy);
        m_font = CreateFontIndirectW(&lf);
        if (m_font) SelectObject(dc, m_font);
        if (m_pen) SelectObject(dc, m_pen);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, item.m_crText);
        // Lines of a label go downwards by the font's height, whichever sign it is given with.
        m_lineHeight = std::abs(static_cast<int>(lf.lfHeight));
        TEXTMETRICW tm{};
        if (m_lineHeight == 0 && GetTextMetricsW(dc, &tm)) m_lineHeight = tm.tmHeight;
    }
    ~Canvas() {
        RestoreDC(dc, m_saved);
        if (m_pen) DeleteObject(m_pen);
        if (m_penInverted) DeleteObject(m_penInverted);
        if (m_font) DeleteObject(m_font);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    POINT Dev(const DPOINT& p) const { return {ToDevice((p.x + m_ox) * m_zx), ToDevice((p.y + m_oy) * m_zy)}; }
    POINT Dev(int i) const { return Dev(P(i)); }
    const DPOINT& P(int i) const { return item.m_points[i]; }
    bool Has(int count) const { return item.m_points.m_nCount >= count; }
    // Device pixels of a picture length along x and y.
    int ScaleX(double v) const { return ToDevice(v * m_zx); }
    int ScaleY(double v) const { return ToDevice(v * m_zy); }
    int LineHeight() const { return m_lineHeight; }

    bool Selected(int row) const { return row >= 0 && row < item.m_selected.m_nCount && item.m_selected[row]; }
    double Value(int i) const { return i >= 0 && i < item.m_values.m_nCount ? item.m_values[i] : 0.0; }
    int RowNumber(int row) const {
        if (!showNumber || row < 0 || row >= item.m_rowNumbers.m_nCount) return 0;
        return item.m_rowNumbers[row];
    }

    void UsePen(bool inverted) {
        HPEN pen = inverted ? m_penInverted : m_pen;
        if (pen) SelectObject(dc, pen);
    }
    void Line(POINT a, POINT b) {
        MoveToEx(dc, a.x, a.y, nullptr);
        LineTo(dc, b.x, b.y);
    }
    void Cross(POINT c) {
        // LineTo leaves out the end pixel: one further, so both arms reach 3 pixels on each side.
        Line({c.x - kCrossArm, c.y}, {c.x + kCrossArm + 1, c.y});
        Line({c.x, c.y - kCrossArm}, {c.x, c.y + kCrossArm + 1});
    }
    // The whole ellipse about c as an arc, so nothing inside it is filled.
    void Ellipse(POINT c, int rx, int ry) {
        if (rx <= 0 || ry <= 0) return;
        Arc(dc, c.x - rx, c.y - ry, c.x + rx, c.y + ry, c.x + rx, c.y, c.x + rx, c.y);
    }
    void Text(POINT at, const wchar_t* text, bool inverted) {
        if (!text || !*text) return;
        SetTextColor(dc, inverted ? ~item.m_crText & 0xFFFFFF : item.m_crText);
        TextOutW(dc, at.x, at.y, text, static_cast<int>(wcslen(text)));
    }
    // The label of value `value` of row `row` with its top-left at `at`.
    void Label(POINT at, int value, int row, Suffix suffix) {
        wchar_t text[kTextSize] = {};
        FormatLabel(text, value, row, suffix);
        Text(at, text, Selected(row));
    }
    void FormatLabel(wchar_t (&text)[kTextSize], int value, int row, Suffix suffix) {
        const int number = RowNumber(row);
        switch (suffix) {
        case Suffix::Length: item.FormatValue(text, kTextSize, Value(value), number, 1, L"m"); return;
        case Suffix::Area: item.FormatValue(text, kTextSize, Value(value), number, 1, g_szMeasureText[kEntrySquare]); return;
        case Suffix::Angle: {
            wchar_t angle[kTextSize] = {};
            item.FormatValue(angle, kTextSize, Value(value), 0, 0, g_szMeasureText[kEntryDegree]);
            if (number > 0) dv::FormatWide(text, kTextSize, L"%d: %s", number, angle);
            else dv::FormatWide(text, kTextSize, L"%s", angle);
            return;
        }
        }
    }
    POINT Beside(POINT p) const { return {p.x + kLabelOffset, p.y + kLabelOffset}; }
    POINT Lower(POINT p, int lines) const { return {p.x, p.y + lines * m_lineHeight}; }

    CMeasureBase& item;
    HDC dc;
    RECT extent;
    int showNumber;
    // Points drawn: the placed ones and, while the item is drawn, the one following the mouse (as
    // far as the point array holds them).
    int n;

private:
    double m_ox, m_oy, m_zx, m_zy;
    int m_saved = 0;
    HPEN m_pen = nullptr;
    HPEN m_penInverted = nullptr;
    HFONT m_font = nullptr;
    int m_lineHeight = 0;
};

// The mean of device points.
POINT MeanOf(const POINT* p, int count) {
    long long x = 0, y = 0;
    for (int i = 0; i < count; ++i) {
        x += p[i].x;
        y += p[i].y;
    }
    return {static_cast<LONG>(x / count), static_cast<LONG>(y / count)};
}

void DrawLine(Canvas& c) {
    if (c.n < 2 || !c.Has(3)) return;
    const bool inverted = c.Selected(0);
    c.UsePen(inverted);
    c.Line(c.Dev(0), c.Dev(1));
    auto* line = dynamic_cast<CLengthLine*>(&c.item);
    if (!line) return;
    // Every line of the label carries the item's number.
    const int number = c.RowNumber(0);
    const int lines = line->m_bShowXY ? 3 : 1;
    const POINT at = c.Dev(2);
    for (int k = 0; k < lines; ++k) {
        wchar_t text[kTextSize] = {};
        line->FormatComponentValue(text, kTextSize, c.Value(k), number, 1, L"m", k);
        c.Text({at.x, at.y + k * (c.LineHeight() + 1)}, text, inverted);
    }
}

// The circle labels: radius, diameter, circumference, area, one below the other.
void CircleLabels(Canvas& c, POINT centre) {
    const POINT at = c.Beside(centre);
    for (int k = 0; k < 3; ++k) c.Label(c.Lower(at, k), k, k, Suffix::Length);
    c.Label(c.Lower(at, 3), 3, 3, Suffix::Area);
}

// The circle through the device positions of points first .. first + 2; false when none.
bool DeviceCircle(Canvas& c, int first, POINT* centre, int* radius) {
    const POINT a = c.Dev(first), b = c.Dev(first + 1), d = c.Dev(first + 2);
    DPOINT m{0, 0};
    double r = 0;
    CircleFromThreePoints(a.x, a.y, b.x, b.y, d.x, d.y, &m, &r);
    *centre = {ToDevice(m.x), ToDevice(m.y)};
    *radius = ToDevice(r);
    return *radius > 0;
}

// The points of a circle being drawn: the circle once its three points are there, else (or when
// they make no circle) crosses. Returns whether the circle stands.
bool DrawCircleInProgress(Canvas& c, int first, POINT* centre) {
    int r = 0;
    if (c.n >= first + 3 && DeviceCircle(c, first, centre, &r)) {
        c.Ellipse(*centre, r, r);
        c.Cross(*centre);
        return true;
    }
    for (int i = first; i < c.n && i < first + 3; ++i) c.Cross(c.Dev(i));
    return false;
}

void DrawCircle(Canvas& c) {
    if (!c.Has(5)) return;
    if (c.item.m_nId == 0) {
        POINT centre{};
        if (DrawCircleInProgress(c, 0, &centre)) CircleLabels(c, centre);
        return;
    }
    c.UsePen(c.Selected(0) || c.Selected(1) || c.Selected(2) || c.Selected(3));
    const POINT centre = c.Dev(3);
    const double r = c.P(4).x;
    c.Ellipse(centre, c.ScaleX(r), c.ScaleY(r));
    c.Cross(centre);
    CircleLabels(c, centre);
}

// The part of the line through a and b that lies in [0, right] x [0, bottom]; false when none.
bool ClipLine(POINT a, POINT b, const RECT& extent, POINT* from, POINT* to) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    if (dx == 0 && dy == 0) return false;
    double lo = -HUGE_VAL, hi = HUGE_VAL;
    auto span = [&](double p, double d, double max) {
        if (d == 0) return p >= 0 && p <= max;
        double t1 = (0 - p) / d, t2 = (max - p) / d;
        if (t1 > t2) std::swap(t1, t2);
        lo = std::max(lo, t1);
        hi = std::min(hi, t2);
        return lo <= hi;
    };
    if (!span(a.x, dx, extent.right) || !span(a.y, dy, extent.bottom)) return false;
    *from = {ToDevice(a.x + lo * dx), ToDevice(a.y + lo * dy)};
    *to = {ToDevice(a.x + hi * dx), ToDevice(a.y + hi * dy)};
    return true;
}

void DrawPerpendicular(Canvas& c) {
    if (c.n < 2) return;
    POINT from{}, to{};
    c.UsePen(false);
    // The base line across the whole drawing area, however large the picture.
    if (ClipLine(c.Dev(0), c.Dev(1), c.extent, &from, &to)) c.Line(from, to);
    c.Cross(c.Dev(0));
    c.Cross(c.Dev(1));
    const LineEquation base = GetLineEquation(c.P(0).x, c.P(0).y, c.P(1).x, c.P(1).y);
    for (int i = 2; i < c.n; ++i) {
        const DPOINT foot = GetPerpendicularFoot(c.P(i).x, c.P(i).y, base);
        c.UsePen(c.Selected(i));
        c.Line(c.Dev(i), c.Dev(foot));
        c.Label(c.Dev(c.item.LabelPosition(i, Mid(c.P(i), foot))), i, i, Suffix::Length);
    }
}

void DrawPolyline(Canvas& c) {
    if (c.n < 2) return;
    for (int i = 1; i < c.n; ++i) {
        c.UsePen(c.Selected(i) || c.Selected(0));
        c.Line(c.Dev(i - 1), c.Dev(i));
        c.Label(c.Dev(c.item.LabelPosition(i, Mid(c.P(i - 1), c.P(i)))), i, i, Suffix::Length);
    }
    DPOINT total = Mid(c.P(c.n - 2), c.P(c.n - 1));
    total.y += kTotalBelow;
    c.Label(c.Dev(c.item.LabelPosition(c.n, total)), 0, 0, Suffix::Length);
}

void DrawTwoCircles(Canvas& c) {
    if (!c.Has(10)) return;
    POINT centre[2]{};
    bool stands[2]{};
    if (c.item.m_nId == 0) {
        stands[0] = DrawCircleInProgress(c, 0, &centre[0]);
        stands[1] = DrawCircleInProgress(c, 3, &centre[1]);
    } else {
        for (int k = 0; k < 2; ++k) {
            centre[k] = c.Dev(6 + 2 * k);
            const double r = c.P(7 + 2 * k).x;
            c.UsePen(c.Selected(k));
            c.Ellipse(centre[k], c.ScaleX(r), c.ScaleY(r));
            c.Cross(centre[k]);
            stands[k] = true;
        }
        c.UsePen(c.Selected(2));
        c.Line(centre[0], centre[1]);
    }
    for (int k = 0; k < 2; ++k)
        if (stands[k]) c.Label(c.Beside(centre[k]), k, k, Suffix::Length);
    if (stands[0] && stands[1]) c.Label(c.Beside(MeanOf(centre, 2)), 2, 2, Suffix::Length);
}

void DrawPolygon(Canvas& c) {
    if (c.n < 2) return;
    const bool finished = c.item.m_nId != 0;
    const bool inverted = c.Selected(0);
    c.UsePen(inverted);
    for (int i = 1; i < c.n; ++i) c.Line(c.Dev(i - 1), c.Dev(i));
    if (!finished) return;  // open while drawn, and without a label
    c.Line(c.Dev(c.n - 1), c.Dev(0));
    const int n = c.n;
    if (n < 3 || !c.item.m_points.EnsureIndex(n)) return;
    if (!(c.item.m_labelMoved.m_nCount > 0 && c.item.m_labelMoved[0])) {
        DPOINT mean{0, 0};
        for (int i = 0; i < n; ++i) {
            mean.x += c.P(i).x;
            mean.y += c.P(i).y;
        }
        c.item.m_points[n] = {mean.x / n, mean.y / n};
    }
    c.Label(c.Dev(n), 0, 0, Suffix::Area);
}

void DrawRectangle(Canvas& c) {
    if (c.n < 2 || !c.Has(4)) return;
    c.UsePen(c.Selected(0));
    const DPOINT p0 = c.P(0), p1 = c.P(1);
    if (c.n == 2) {
        const POINT a = c.Dev(p0), b = c.Dev(DPOINT{p1.x, p0.y}), d = c.Dev(p1), e = c.Dev(DPOINT{p0.x, p1.y});
        const POINT ring[] = {a, b, d, e, a};
        Polyline(c.dc, ring, 5);
    } else {
        DPOINT c0, c1;
        RectangleFarCorners(p0, p1, c.P(2), &c0, &c1);
        const POINT ring[] = {c.Dev(p0), c.Dev(p1), c.Dev(c1), c.Dev(c0), c.Dev(p0)};
        Polyline(c.dc, ring, 5);
        c.Cross(c.Dev(2));
    }
    c.Label(c.Dev(3), 0, 0, Suffix::Area);
}

void DrawParallelogram(Canvas& c) {
    if (c.n < 2 || !c.Has(4)) return;
    c.UsePen(c.Selected(0));
    if (c.n == 2) {
        c.Line(c.Dev(0), c.Dev(1));
    } else {
        const DPOINT p0 = c.P(0), p1 = c.P(1), p2 = c.P(2);
        const DPOINT fourth{p2.x + p0.x - p1.x, p2.y + p0.y - p1.y};
        const POINT ring[] = {c.Dev(p0), c.Dev(p1), c.Dev(p2), c.Dev(fourth), c.Dev(p0)};
        Polyline(c.dc, ring, 5);
    }
    c.Label(c.Dev(3), 0, 0, Suffix::Area);
}

void DrawThreePointAngle(Canvas& c) {
    const int n = std::min(c.n, 3);
    if (n < 2 || !c.Has(3)) return;
    c.UsePen(c.Selected(0));
    for (int i = 1; i < n; ++i) c.Line(c.Dev(i - 1), c.Dev(i));
    if (n < 3) return;
    const POINT p[] = {c.Dev(0), c.Dev(1), c.Dev(2)};
    c.Label(MeanOf(p, 3), 0, 0, Suffix::Angle);
}

void DrawTwoLineAngle(Canvas& c) {
    if (c.n < 2 || !c.Has(8)) return;
    c.UsePen(c.Selected(0));
    c.Line(c.Dev(0), c.Dev(1));
    if (c.n < 4) return;
    c.Line(c.Dev(2), c.Dev(3));
    for (int i = 4; i <= 6; ++i) c.Cross(c.Dev(i));
    const POINT p[] = {c.Dev(0), c.Dev(1), c.Dev(2), c.Dev(3)};
    c.Label(MeanOf(p, 4), 0, 0, Suffix::Angle);
}

void DrawCrossLine(Canvas& c) {
    if (!c.Has(1)) return;
    const POINT at = c.Dev(0);
    c.Line({at.x, 0}, {at.x, c.extent.bottom});
    c.Line({0, at.y}, {c.extent.right, at.y});
    if (!c.showNumber) return;
    wchar_t text[kTextSize];
    dv::FormatWide(text, kTextSize, L"(%.1f , %.1f)", c.P(0).x, c.P(0).y);
    c.Text(c.Beside(at), text, false);
}

// Ticks stand on the left of the bar as seen on the screen going from point 0 to point 1.
void DrawScale(Canvas& c) {
    if (c.n < 2 || !c.Has(2)) return;
    const DPOINT a = c.P(0), b = c.P(1);
    c.Line(c.Dev(a), c.Dev(b));
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (!(length > 0) || !std::isfinite(length)) return;
    const double ux = (b.x - a.x) / length, uy = (b.y - a.y) / length;
    auto tick = [&](const DPOINT& at, double size) {
        c.Line(c.Dev(at), c.Dev(DPOINT{at.x + uy * size, at.y - ux * size}));
    };
    tick(a, kTickLong);
    tick(b, kTickLong);
    const int ticks = static_cast<int>(std::min(length / kTickStep, static_cast<double>(kMaxTicks)));
    for (int k = 1; k <= ticks; ++k) {
        const double d = kTickStep * k;
        tick(DPOINT{a.x + ux * d, a.y + uy * d}, k % kLongTickEvery == 0 ? kTickLong : kTickShort);
    }
}

void DrawText(Canvas& c) {
    auto* text = dynamic_cast<CDrawText*>(&c.item);
    if (!text || !c.Has(1)) return;
    const int length = static_cast<int>(wcsnlen(text->m_szText, kDrawTextLength));
    SetTextColor(c.dc, c.item.m_crText);
    const POINT at = c.Dev(0);
    RECT r{at.x, at.y, at.x, at.y};
    DrawTextW(c.dc, text->m_szText, length, &r, DT_CALCRECT);
    DrawTextW(c.dc, text->m_szText, length, &r, 0);
}

void DrawCounted(Canvas& c) {
    c.UsePen(c.Selected(0));
    for (int i = 0; i < c.n; ++i) c.Cross(c.Dev(i));
}

using DrawFn = void (*)(Canvas&);
const DrawFn kDraw[] = {
    DrawLine,    DrawCircle,    DrawPerpendicular, DrawPolyline,      DrawTwoCircles,
    DrawPolygon, DrawCircle,    DrawRectangle,     DrawParallelogram, DrawThreePointAngle,
    DrawTwoLineAngle, DrawCrossLine, DrawScale,    DrawText,          DrawCounted,
};
static_assert(std::size(kDraw) == kMeasureKindCount);

}  // namespace

DPOINT CMeasureBase::LabelPosition(int i, const DPOINT& fallback) {
    if (!Reach(m_labelMoved, i) || !Reach(m_labels, i)) return fallback;
    if (m_labelMoved[i]) return m_labels[i];
    m_labels[i] = fallback;
    return fallback;
}

int CMeasureBase::Draw(HDC dc, double ox, double oy, const RECT& extent, double zx, double zy, int showNumber) {
    if (!dc || m_nKind < 0 || m_nKind >= kMeasureKindCount) return 0;
    if (m_nPoints < 1 && m_nKind != kKindCrossLine && m_nKind != kKindText) return 0;
    // The labels written back here are the arrays the window's thread grows while editing.
    ScopedMeasureItemsLock lock;
    Canvas canvas(*this, dc, ox, oy, extent, zx, zy, showNumber);
    kDraw[m_nKind](canvas);
    return 1;
}
