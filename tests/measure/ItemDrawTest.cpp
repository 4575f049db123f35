// Items drawn into a picture: every kind's geometry at zoom 1 and 2 (pixel probes away from the
// labels), the scale bar's ticks, items being drawn, selected rows in inverted colours, the label
// places written back, and the label texts compared with the texts FormatValue gives, rendered in
// the same font at the places the labels belong.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/MeasureApp.h"
#include "image/DibImage.h"
#include "measure/MeasureItems.h"

namespace {

// The probes find geometry by exact colour, so the pen is pure red and nothing else is drawn in
// it. A selected row uses each colour's per-channel inverse: red becomes cyan and blue becomes
// yellow.
constexpr COLORREF kRed = RGB(255, 0, 0);     // line colour
constexpr COLORREF kCyan = RGB(0, 255, 255);  // its inverse
constexpr COLORREF kBlue = RGB(0, 0, 255);    // text colour
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// Label rows are spaced from this height, for example 24 pixels at zoom 2.
constexpr int kFontHeight = 12;

// Both the items' style and Write use this font, so a label and its reference text give the same
// pixels.
LOGFONTW TestFont(int height) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfQuality = NONANTIALIASED_QUALITY;  // text pixels of the text colour only
    wcscpy(lf.lfFaceName, L"Tahoma");
    return lf;
}

// Frees the item through DeleteItem when the scope ends, even after an ASSERT returns early. A
// null pointer is skipped.
struct ItemHolder {
    CMeasureBase* p = nullptr;
    ~ItemHolder() {
        if (p) p->DeleteItem();
    }
    CMeasureBase* operator->() { return p; }
    CMeasureBase& operator*() { return *p; }
};

// An item of the kind in the test style (red one-pixel pen, blue text, unit "m", two decimals),
// joined (id 1) unless `id` is 0, with its points.
CMeasureBase* Item(int kind, std::initializer_list<DPOINT> points, int id = 1, int showXY = 0) {
    CMeasureBase* item = CreateMeasureItem(kind, showXY);
    // A stack item that serves only as the style source for CopyStyle.
    CMeasureBase style;
    style.m_nUnit = 1;
    style.m_nDecimals = 2;
    style.m_dUnitX = style.m_dUnitY = 1.0;
    style.m_crLine = kRed;
    style.m_nLineWidth = 1;
    style.m_crText = kBlue;
    style.m_font = TestFont(kFontHeight);
    item->CopyStyle(style);
    item->m_nId = id;
    int i = 0;
    for (const DPOINT& p : points) {
        // The point array may not reach index i yet, so it is grown before each write.
        item->m_points.EnsureIndex(i);
        item->m_points[i++] = p;
    }
    // With id 0 and four points, for example, m_nPoints is 3, and point 3 is the mouse position.
    item->m_nPoints = id == 0 && i > 0 ? i - 1 : i;  // while drawn, the last point follows the mouse
    return item;
}

class ItemDraw : public ::testing::Test {
protected:
    void SetUp() override {
        // All measure texts are reset, then slots 1 and 2 get the degree and square-metre signs.
        // This keeps a test's labels independent of texts set by an earlier test.
        for (int i = 0; i < kMeasureTextCount; ++i) g_szMeasureText[i][0] = 0;
        wcscpy(g_szMeasureText[1], L"°");
        wcscpy(g_szMeasureText[2], L"㎡");
    }
    // A 24-bit picture with every byte zeroed, so each pixel starts black. EXPECT is used because
    // ASSERT cannot return from a function that returns a value.
    static CDibImage Blank(int w = 200, int h = 200) {
        CDibImage img;
        EXPECT_EQ(1, img.Create(w, h, 24));
        std::memset(img.m_pBits, 0, img.BufferSize());
        return img;
    }
    // Draws over the whole picture from origin (0, 0) with the same zoom on both axes. GdiFlush
    // pushes batched GDI output into the bits before any pixel is read.
    static int Draw(CMeasureBase& item, CDibImage& img, double zoom = 1.0, int showNumber = 0) {
        const RECT extent{0, 0, img.m_nWidth, img.m_nHeight};
        const int r = item.Draw(img.m_hDC, 0, 0, extent, zoom, zoom, showNumber);
        GdiFlush();
        return r;
    }
    static COLORREF Pixel(const CDibImage& img, int x, int y) {
        // Probes outside the picture read as black, so Near can look one pixel past an edge such
        // as x = 0.
        if (x < 0 || y < 0 || x >= img.m_nWidth || y >= img.m_nHeight) return kBlack;
        // Rows are stored bottom-up, so y is flipped. Each pixel is stored blue, green, red and is
        // reordered into an RGB value.
        const BYTE* p = img.Row(img.m_nHeight - 1 - y) + x * 3;
        return RGB(p[2], p[1], p[0]);
    }
    // A pixel of the colour within one pixel of (x, y): truncation and arc rounding move lines by one.
    static bool Near(const CDibImage& img, int x, int y, COLORREF c) {
        // Checks the 3×3 block around (x, y).
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Pixel(img, x + dx, y + dy) == c) return true;
        return false;
    }
    static int Count(const CDibImage& img, COLORREF c) {
        int n = 0;
        for (int y = 0; y < img.m_nHeight; ++y)
            for (int x = 0; x < img.m_nWidth; ++x) n += Pixel(img, x, y) == c;
        return n;
    }
    // A text in the test font (height scaled by `zoom`) with its top-left at (x, y).
    static void Write(CDibImage& img, int x, int y, const std::wstring& text, double zoom = 1.0,
                      COLORREF colour = kBlue) {
        // The height is truncated to an int: 12 × 2 gives 24 at zoom 2.
        LOGFONTW lf = TestFont(static_cast<int>(kFontHeight * zoom));
        HFONT font = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(img.m_hDC, font);
        // With a transparent background only the glyph pixels change, as with the items' labels.
        SetBkMode(img.m_hDC, TRANSPARENT);
        SetTextColor(img.m_hDC, colour);
        TextOutW(img.m_hDC, x, y, text.c_str(), static_cast<int>(text.size()));
        // The previous font is put back before the new one is deleted.
        SelectObject(img.m_hDC, old);
        DeleteObject(font);
        GdiFlush();
    }
    // Every pixel that is not geometry (`line`) is the same in both pictures, and the reference
    // has text at all.
    static void ExpectSameText(const CDibImage& drawn, const CDibImage& reference, COLORREF line = kRed) {
        ASSERT_GT(Count(reference, kBlue), 10) << "the reference has its texts";
        int differing = 0;
        for (int y = 0; y < drawn.m_nHeight; ++y)
            for (int x = 0; x < drawn.m_nWidth; ++x) {
                const COLORREF d = Pixel(drawn, x, y);
                // Geometry pixels in the drawn picture are skipped, so a line may cross a label. A
                // label pixel missing from the drawn picture reads black against the reference's
                // blue and is counted.
                if (d != line && d != Pixel(reference, x, y)) ++differing;
            }
        EXPECT_EQ(0, differing) << "label pixels that differ from the expected texts";
    }
    static std::wstring Value(CMeasureBase& item, double v, int number, const wchar_t* suffix) {
        wchar_t text[128] = {};
        // The reference text comes from the item's own FormatValue, so it follows any change to
        // the label format.
        item.FormatValue(text, 128, v, number, 1, suffix);
        return text;
    }
};

TEST_F(ItemDraw, EveryKindAtZoomOneAndTwo) {
    struct Case {
        const char* name;
        int kind;
        std::vector<DPOINT> points;
        // Probes are in item coordinates and are scaled by the zoom before use.
        std::vector<POINT> on;   // picture points the geometry passes through
        std::vector<POINT> off;  // picture points it leaves alone at both zooms
    } cases[] = {
        {"line", 0, {{10, 10}, {90, 10}, {50, 30}}, {{30, 10}, {80, 10}}, {{30, 20}}},
        {"circle", 1, {{0, 0}, {0, 0}, {0, 0}, {50, 50}, {10, 10}}, {{40, 50}, {50, 40}}, {{45, 50}, {30, 50}}},
        {"circle area", 6, {{0, 0}, {0, 0}, {0, 0}, {50, 50}, {10, 10}}, {{40, 50}, {50, 60}}, {{45, 50}}},
        {"perpendicular", 2, {{10, 20}, {90, 20}, {50, 60}}, {{5, 20}, {95, 20}, {50, 57}}, {{40, 57}}},
        {"polyline", 3, {{10, 40}, {60, 40}, {60, 90}}, {{20, 40}, {60, 50}}, {{20, 50}}},
        {"two circles", 4,
         {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {40, 40}, {10, 10}, {90, 40}, {15, 15}},
         {{30, 40}, {60, 40}, {90, 25}}, {{35, 40}, {90, 30}}},
        {"polygon", 5, {{10, 10}, {60, 10}, {60, 60}}, {{30, 10}, {60, 50}, {30, 30}}, {{30, 20}}},
        {"rectangle", 7, {{10, 10}, {90, 10}, {50, 50}, {50, 30}}, {{10, 30}, {30, 50}, {90, 45}}, {{20, 20}}},
        {"parallelogram", 8, {{10, 10}, {60, 10}, {80, 50}, {45, 30}}, {{35, 10}, {55, 50}, {20, 30}}, {{30, 20}}},
        {"three-point angle", 9, {{10, 60}, {10, 10}, {60, 10}}, {{10, 40}, {40, 10}}, {{40, 40}}},
        {"two-line angle", 10, {{10, 20}, {90, 20}, {50, 5}, {50, 70}, {90, 20}, {50, 20}, {50, 70}, {50, 28}},
         {{20, 20}, {50, 60}}, {{20, 60}}},
        {"cross line", 11, {{40, 30}}, {{40, 99}, {99, 30}}, {{60, 60}}},
        {"scale bar", 12, {{20, 80}, {80, 80}, {50, 80}}, {{30, 80}, {70, 80}}, {{30, 90}}},
        {"counted points", 14, {{20, 20}, {60, 60}}, {{20, 20}, {60, 60}}, {{40, 40}}},
    };
    for (const Case& c : cases) {
        for (double zoom : {1.0, 2.0}) {
            // The item starts without points because the case's points are a vector, not an
            // initializer list.
            ItemHolder item{Item(c.kind, {})};
            for (size_t i = 0; i < c.points.size(); ++i) {
                item->m_points.EnsureIndex(static_cast<int>(i));
                item->m_points[static_cast<int>(i)] = c.points[i];
            }
            // The placed points: the handles after them are derived.
            const int placed[] = {2, 3, 3, 3, 6, 3, 3, 3, 3, 3, 4, 1, 2, 1, 2};
            // The table is indexed by kind from 0 to 14. For example, the circle (kind 1) lists
            // five points but places 3, so its centre and radius handles (points 3 and 4) come
            // from the case. Kinds 2, 3, 5 and 14 use every point given.
            item->m_nPoints = c.kind == 2 || c.kind == 3 || c.kind == 5 || c.kind == 14
                                  ? static_cast<int>(c.points.size())
                                  : placed[c.kind];
            CDibImage img = Blank();
            ASSERT_EQ(1, Draw(*item, img, zoom)) << c.name;
            for (const POINT& p : c.on)
                EXPECT_TRUE(Near(img, static_cast<int>(p.x * zoom), static_cast<int>(p.y * zoom), kRed))
                    << c.name << " at zoom " << zoom << " through (" << p.x << ", " << p.y << ")";
            for (const POINT& p : c.off)
                EXPECT_FALSE(Near(img, static_cast<int>(p.x * zoom), static_cast<int>(p.y * zoom), kRed))
                    << c.name << " at zoom " << zoom << " not at (" << p.x << ", " << p.y << ")";
        }
    }
}

TEST_F(ItemDraw, CircleOfRadiusTenIsTwentyDevicePixelsAtZoomTwoWithTwiceTheFontHeight) {
    // Points 3 and 4 are the centre (50, 50) and the radius 10. At zoom 2 the centre is (100, 100)
    // and the rim lies 20 pixels away, at 80.
    ItemHolder item{Item(kKindLengthCircle, {{0, 0}, {0, 0}, {0, 0}, {50, 50}, {10, 10}})};
    item->m_nPoints = 3;
    // Values 1.5, 3, 4.5 and 6 go to the three length rows and the area row.
    for (int k = 0; k < 4; ++k) item->m_values[k] = 1.5 * (k + 1);
    CDibImage img = Blank();
    ASSERT_EQ(1, Draw(*item, img, 2.0));
    EXPECT_TRUE(Near(img, 80, 100, kRed)) << "rim 20 device pixels left of the centre";
    EXPECT_TRUE(Near(img, 100, 80, kRed));
    EXPECT_FALSE(Near(img, 90, 100, kRed)) << "not at 10";
    // The centre cross is not scaled with the zoom: 3 pixels left of the centre is red, but
    // nothing lies within a pixel of 6 to the left.
    EXPECT_TRUE(Near(img, 97, 100, kRed)) << "the centre's cross keeps its 7 pixels";
    EXPECT_FALSE(Near(img, 94, 100, kRed));

    // Labels at the centre + (5, 5), one line height (24 at zoom 2) apart, in a font twice as high.
    CDibImage reference = Blank();
    // 100 + 5 gives 105 for x and y. The rows are 24 apart, twice the font height.
    const int x = 105, y = 105, line = 2 * kFontHeight;
    for (int k = 0; k < 3; ++k) Write(reference, x, y + k * line, Value(*item, 1.5 * (k + 1), 0, L"m"), 2.0);
    // The fourth row is the area, with the square-metre suffix.
    Write(reference, x, y + 3 * line, Value(*item, 6.0, 0, L"㎡"), 2.0);
    ExpectSameText(img, reference);
}

TEST_F(ItemDraw, NumberedLineLabelWithItsComponents) {
    for (int showXY : {0, 1}) {
        ItemHolder item{Item(kKindLengthLine, {{10, 20}, {150, 20}, {60, 60}}, 1, showXY)};
        item->m_values[0] = 12.5;
        item->m_values[1] = 3.2;
        item->m_values[2] = 11.92;
        // Row numbers for the length and its two components, shown only when Draw is asked for
        // numbers.
        item->m_rowNumbers[0] = 3;
        item->m_rowNumbers[1] = 4;
        item->m_rowNumbers[2] = 5;
        auto* line = dynamic_cast<CLengthLine*>(item.p);
        ASSERT_NE(line, nullptr);
        std::vector<std::wstring> expected;
        // Three labels with components, one without.
        for (int k = 0; k < (showXY ? 3 : 1); ++k) {
            wchar_t text[128] = {};
            line->FormatComponentValue(text, 128, item->m_values[k], 3, 1, L"m", k);
            expected.push_back(text);
        }
        // The row number, a colon and a space, then the value with the style's two decimals.
        EXPECT_EQ(L"3: 12.50mm", expected[0]);
        if (showXY) {
            // Each component label starts with its axis letter, then the number passed.
            EXPECT_EQ(0u, expected[1].rfind(L"X:3:", 0));
            EXPECT_EQ(0u, expected[2].rfind(L"Y:3:", 0));
        }
        CDibImage img = Blank();
        ASSERT_EQ(1, Draw(*item, img, 1.0, 1));
        CDibImage reference = Blank();
        for (size_t k = 0; k < expected.size(); ++k)
            Write(reference, 60, 60 + static_cast<int>(k) * (kFontHeight + 1), expected[k]);
        ExpectSameText(img, reference);

        CDibImage plain = Blank();
        // Drawn again without numbers, the labels must match the texts formatted with number 0.
        ASSERT_EQ(1, Draw(*item, plain, 1.0, 0));
        CDibImage unnumbered = Blank();
        Write(unnumbered, 60, 60, Value(*item, 12.5, 0, L"m"));
        if (showXY) {
            wchar_t text[128] = {};
            line->FormatComponentValue(text, 128, 3.2, 0, 1, L"m", 1);
            Write(unnumbered, 60, 60 + kFontHeight + 1, text);
            line->FormatComponentValue(text, 128, 11.92, 0, 1, L"m", 2);
            Write(unnumbered, 60, 60 + 2 * (kFontHeight + 1), text);
        }
        ExpectSameText(plain, unnumbered);
    }
}

TEST_F(ItemDraw, AngleAndAreaLabelsAtTheirPlaces) {
    ItemHolder angle{Item(kKindAngleTrigone, {{10, 90}, {10, 10}, {100, 10}})};
    angle->m_values[0] = 90.0;
    angle->m_rowNumbers[0] = 2;
    CDibImage img = Blank();
    ASSERT_EQ(1, Draw(*angle, img, 1.0, 1));
    wchar_t degrees[128] = {};
    angle->FormatValue(degrees, 128, 90.0, 0, 0, L"°");
    CDibImage reference = Blank();
    // The mean is ((10 + 10 + 100) / 3, (90 + 10 + 10) / 3) = (40, 36.67), so the label is written
    // at y 36. Its row number prefix is added by hand.
    Write(reference, 40, 36, L"2: " + std::wstring(degrees));  // the mean of the three points
    ExpectSameText(img, reference);

    ItemHolder rect{Item(kKindAreaRect, {{10, 10}, {90, 10}, {50, 50}, {50, 30}})};
    rect->m_values[0] = 3200.0;
    CDibImage area = Blank();
    ASSERT_EQ(1, Draw(*rect, area));
    CDibImage expected = Blank();
    // The rectangle's label sits at its point 3, (50, 30), with no row number because showNumber
    // is 0.
    Write(expected, 50, 30, Value(*rect, 3200.0, 0, L"㎡"));
    ExpectSameText(area, expected);
}

TEST_F(ItemDraw, CrossLineCoordinatesOnlyWithItsFlag) {
    ItemHolder item{Item(kKindCrossLine, {{120, 80}})};
    CDibImage img = Blank();
    ASSERT_EQ(1, Draw(*item, img, 1.0, 1));
    // The vertical arm runs to the extent's last row, 199.
    EXPECT_TRUE(Near(img, 120, 199, kRed)) << "down to the extent's bottom";
    EXPECT_TRUE(Near(img, 199, 80, kRed)) << "across to its right edge";
    CDibImage reference = Blank();
    // Coordinate labels sit 5 pixels right of and below the point, with one decimal.
    Write(reference, 125, 85, L"(120.0 , 80.0)");
    ExpectSameText(img, reference);

    CDibImage quiet = Blank();
    ASSERT_EQ(1, Draw(*item, quiet, 1.0, 0));
    // Without the show-number flag, no blue pixel is drawn at all.
    EXPECT_EQ(0, Count(quiet, kBlue));
}

TEST_F(ItemDraw, ScaleBarTicksEveryTwentyPixelsEveryFifthLong) {
    // A bar of 100 pixels drawn to the right: ticks above it at 20, 40, .. 100 from its start.
    ItemHolder bar{Item(kKindScale, {{50, 100}, {150, 100}, {100, 100}})};
    CDibImage img = Blank();
    ASSERT_EQ(1, Draw(*bar, img));
    // Lists the columns from `from` to `to` whose pixel in row y is red.
    auto ticksAt = [&](int y, int from, int to) {
        std::vector<int> xs;
        for (int x = from; x <= to; ++x)
            if (Pixel(img, x, y) == kRed) xs.push_back(x);
        return xs;
    };
    // Row 97 is 3 pixels above the bar, and the ticks fall every 20 pixels from the start at 50.
    // The start is left out of the range.
    EXPECT_EQ((std::vector<int>{70, 90, 110, 130, 150}), ticksAt(97, 51, 150)) << "five ticks beyond the start";
    // Row 93 is 7 pixels above, where only long ticks reach: the fifth, at 50 + 5 × 20 = 150.
    EXPECT_EQ((std::vector<int>{150}), ticksAt(93, 51, 150)) << "the fifth one long";
    EXPECT_EQ((std::vector<int>{50}), ticksAt(93, 40, 50)) << "a long tick at the start";
    EXPECT_TRUE(ticksAt(103, 40, 160).empty()) << "nothing below a bar drawn to the right";

    // 110 pixels: the fifth tick stands apart from the end tick.
    ItemHolder longer{Item(kKindScale, {{50, 100}, {160, 100}, {105, 100}})};
    img = Blank();
    ASSERT_EQ(1, Draw(*longer, img));
    // The long ticks are the fifth, at 150, and the end tick, at 160.
    EXPECT_EQ((std::vector<int>{150, 160}), ticksAt(93, 51, 170));
    // The end tick at 160 is added after the regular ticks, 10 pixels past the fifth.
    EXPECT_EQ((std::vector<int>{70, 90, 110, 130, 150, 160}), ticksAt(97, 51, 170));
}

TEST_F(ItemDraw, ScaleBarTicksLieLeftOfItsDirectionOnTheScreen) {
    struct Case {
        const char* name;
        DPOINT from, to;
        POINT tick, other;  // three pixels to either side of the first tick
    } cases[] = {
        {"right", {0, 100}, {100, 100}, {20, 97}, {20, 103}},
        {"left", {100, 100}, {0, 100}, {80, 103}, {80, 97}},
        {"up", {100, 100}, {100, 0}, {97, 80}, {103, 80}},
        {"down", {100, 0}, {100, 100}, {103, 20}, {97, 20}},
    };
    for (const Case& c : cases) {
        // Picture y grows downward, so "left" of a rightward bar is up (y 97) and left of a
        // downward bar is to the right (x 103).
        ItemHolder bar{Item(kKindScale, {c.from, c.to, {0, 0}})};
        CDibImage img = Blank();
        ASSERT_EQ(1, Draw(*bar, img));
        // The first tick is 20 pixels from the start, on the left side of the direction of travel.
        EXPECT_EQ(kRed, Pixel(img, c.tick.x, c.tick.y)) << c.name;
        EXPECT_NE(kRed, Pixel(img, c.other.x, c.other.y)) << c.name;
    }
}

TEST_F(ItemDraw, PolygonBeingDrawnIsOpenAndUnlabelled) {
    // Three placed vertices and the one following the mouse.
    ItemHolder item{Item(kKindAreaLine, {{10, 10}, {60, 10}, {60, 60}, {10, 60}}, 0)};
    // With id 0, one of the four points is the mouse point, so three are placed.
    ASSERT_EQ(3, item->m_nPoints);
    CDibImage img = Blank();
    ASSERT_EQ(1, Draw(*item, img));
    // The edge from (60, 60) to the mouse point (10, 60) passes (35, 60).
    EXPECT_TRUE(Near(img, 35, 60, kRed)) << "to the point following the mouse";
    // The closing edge from (10, 60) back to (10, 10) would pass (10, 35).
    EXPECT_FALSE(Near(img, 10, 35, kRed)) << "not closed";
    EXPECT_EQ(0, Count(img, kBlue)) << "no label";
    EXPECT_EQ(10, item->m_points[3].x) << "the mouse point is not made the label";

    // Finished: closed, labelled at the mean of its vertices, which is stored as point n.
    item->m_nId = 7;
    item->m_nPoints = 4;
    item->m_values[0] = 2500;
    img = Blank();
    ASSERT_EQ(1, Draw(*item, img));
    EXPECT_TRUE(Near(img, 10, 35, kRed));
    // The mean vertex is ((10 + 60 + 60 + 10) / 4, (10 + 10 + 60 + 60) / 4) = (35, 35), stored at
    // point 4.
    EXPECT_EQ(35, item->m_points[4].x);
    EXPECT_EQ(35, item->m_points[4].y);
    CDibImage reference = Blank();
    Write(reference, 35, 35, Value(*item, 2500, 0, L"㎡"));
    ExpectSameText(img, reference);
}

TEST_F(ItemDraw, DefaultLabelPlacesAreWrittenBackUnlessMoved) {
    ItemHolder vertical{Item(kKindLengthVertical, {{10, 20}, {90, 20}, {40, 60}, {70, 100}})};
    CDibImage img = Blank();
    ASSERT_EQ(1, Draw(*vertical, img));
    ASSERT_GE(vertical->m_labels.m_nCount, 4);
    EXPECT_EQ(40, vertical->m_labels[2].x);
    // The label is the midpoint of (40, 60) and its foot (40, 20) on the base line y = 20.
    EXPECT_EQ(40, vertical->m_labels[2].y) << "between the point and its foot";
    EXPECT_EQ(60, vertical->m_labels[3].y);

    ItemHolder poly{Item(kKindLengthContLine, {{10, 100}, {60, 100}, {60, 150}})};
    poly->m_labelMoved[1] = 1;
    poly->m_labels[1] = {150, 20};
    img = Blank();
    ASSERT_EQ(1, Draw(*poly, img));
    EXPECT_EQ(150, poly->m_labels[1].x) << "a moved label stays where the user put it";
    EXPECT_EQ(60, poly->m_labels[2].x);
    // The second segment's label is the midpoint of (60, 100) and (60, 150).
    EXPECT_EQ(125, poly->m_labels[2].y);
    EXPECT_EQ(60, poly->m_labels[3].x) << "the total below the last segment";
    EXPECT_EQ(145, poly->m_labels[3].y);
    CDibImage reference = Blank();
    // No Calculate is run, so every label shows the value 0.
    Write(reference, 150, 20, Value(*poly, 0, 0, L"m"));
    Write(reference, 60, 125, Value(*poly, 0, 0, L"m"));
    Write(reference, 60, 145, Value(*poly, 0, 0, L"m"));
    ExpectSameText(img, reference);

    // Labels beyond the arrays' reach grow them.
    ItemHolder bare{CreateMeasureItem(kKindLengthVertical, 0)};
    bare->m_nId = 1;
    for (int i = 0; i < 3; ++i) bare->m_points.EnsureIndex(i);
    bare->m_points[0] = {0, 0};
    bare->m_points[1] = {0, 50};
    bare->m_points[2] = {40, 20};
    bare->m_nPoints = 3;
    ASSERT_EQ(1, Draw(*bare, img));
    ASSERT_GE(bare->m_labels.m_nCount, 3);
    // The foot of (40, 20) on the base line x = 0 is (0, 20), and the midpoint's x is 20.
    EXPECT_EQ(20, bare->m_labels[2].x);
}

TEST_F(ItemDraw, PerpendicularBaseLineSpansAWidePicture) {
    ItemHolder item{Item(kKindLengthVertical, {{10, 10}, {20, 10}, {15, 40}})};
    CDibImage wide = Blank(3000, 60);
    ASSERT_EQ(1, Draw(*item, wide));
    // The horizontal base through (10, 10) and (20, 10) runs across all 3000 columns, not only
    // between its points.
    EXPECT_EQ(kRed, Pixel(wide, 2990, 10));
    EXPECT_EQ(kRed, Pixel(wide, 0, 10));

    ItemHolder slanted{Item(kKindLengthVertical, {{0, 0}, {100, 20}, {50, 50}})};
    wide = Blank(3000, 700);
    ASSERT_EQ(1, Draw(*slanted, wide));
    // The base from (0, 0) to (100, 20) has slope 1/5, so at x = 2990 it lies at y = 598.
    EXPECT_TRUE(Near(wide, 2990, 598, kRed)) << "y = x / 5 to the right edge";
}

TEST_F(ItemDraw, SelectedRowsShowInInvertedColours) {
    ItemHolder line{Item(kKindLengthLine, {{10, 10}, {150, 10}, {60, 40}})};
    line->m_selected[0] = 1;
    CDibImage img = Blank();
    ASSERT_EQ(1, Draw(*line, img));
    // Row 0 is the length, so the pen is cyan. Its label turns yellow, and no blue text is left.
    EXPECT_EQ(kCyan, Pixel(img, 30, 10));
    EXPECT_GT(Count(img, kYellow), 10);
    EXPECT_EQ(0, Count(img, kBlue));

    // A circle with its circumference row selected: inverted pen, only that label inverted.
    ItemHolder circle{Item(kKindLengthCircle, {{0, 0}, {0, 0}, {0, 0}, {50, 50}, {20, 20}})};
    circle->m_nPoints = 3;
    circle->m_selected[2] = 1;
    img = Blank();
    ASSERT_EQ(1, Draw(*circle, img));
    EXPECT_TRUE(Near(img, 30, 50, kCyan));
    // One selected row inverts the whole circle's pen.
    EXPECT_EQ(0, Count(img, kRed));
    CDibImage reference = Blank();
    for (int k = 0; k < 4; ++k)
        Write(reference, 55, 55 + k * kFontHeight, Value(*circle, 0, 0, k == 3 ? L"㎡" : L"m"), 1.0,
              k == 2 ? kYellow : kBlue);
    ExpectSameText(img, reference, kCyan);

    // A polyline: the segment of a selected row, and all of it with the total's row.
    ItemHolder poly{Item(kKindLengthContLine, {{10, 100}, {60, 100}, {60, 150}})};
    poly->m_selected[2] = 1;
    img = Blank();
    ASSERT_EQ(1, Draw(*poly, img));
    // Row 2 is the second segment (60, 100)–(60, 150). The first segment stays red.
    EXPECT_EQ(kRed, Pixel(img, 20, 100));
    EXPECT_EQ(kCyan, Pixel(img, 60, 110));
    poly->m_selected[0] = 1;
    img = Blank();
    ASSERT_EQ(1, Draw(*poly, img));
    // Row 0 is the total, and selecting it inverts every segment.
    EXPECT_EQ(kCyan, Pixel(img, 20, 100));
}

TEST_F(ItemDraw, CircleBeingDrawnFollowsItsThreePoints) {
    // Two placed points and the mouse: the circle through their device positions, centre (50, 50).
    ItemHolder item{Item(kKindLengthCircle, {{30, 50}, {50, 30}, {70, 50}}, 0)};
    // The circle found from the three points is stored in points 3 and 4, so the array must reach
    // index 4.
    item->m_points.EnsureIndex(4);
    CDibImage img = Blank();
    ASSERT_EQ(1, Draw(*item, img, 2.0));
    // The points meet on a circle of centre (50, 50) and radius 20. At zoom 2 the centre is (100,
    // 100) and the lowest rim point is (100, 140).
    EXPECT_TRUE(Near(img, 100, 140, kRed)) << "the circle through (60, 100), (100, 60), (140, 100)";
    EXPECT_TRUE(Near(img, 100, 100, kRed)) << "a cross at its centre";

    // One placed point and the mouse: crosses only.
    item->m_nPoints = 1;
    img = Blank();
    ASSERT_EQ(1, Draw(*item, img));
    EXPECT_TRUE(Near(img, 30, 50, kRed));
    EXPECT_TRUE(Near(img, 50, 30, kRed));
    // (70, 50) is point 2, which is ignored now, and (50, 70) lies on the circle that is no longer
    // drawn.
    EXPECT_FALSE(Near(img, 70, 50, kRed));
    EXPECT_FALSE(Near(img, 50, 70, kRed));
    EXPECT_EQ(0, Count(img, kBlue));
}

TEST_F(ItemDraw, TextItemKeepsItsLineBreaks) {
    ItemHolder item{Item(kKindText, {{20, 30}})};
    auto* text = dynamic_cast<CDrawText*>(item.p);
    ASSERT_NE(text, nullptr);
    // The CR LF pair splits the text into two lines.
    wcscpy(text->m_szText, L"AB\r\nCD");
    CDibImage img = Blank();
    ASSERT_EQ(1, Draw(*item, img));
    auto rows = [&](int from, int to) {
        int n = 0;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < 200; ++x) n += Pixel(img, x, y) == kBlue;
        return n;
    };
    EXPECT_GT(rows(30, 30 + kFontHeight), 5) << "first line at the point";
    EXPECT_GT(rows(30 + kFontHeight, 30 + 3 * kFontHeight), 5) << "second line below it";
    // Nothing is drawn above the point, so the text hangs down from it.
    EXPECT_EQ(0, rows(0, 30));
}

TEST_F(ItemDraw, NothingWithoutContextOrPointsAndTheContextIsLeftAsItWas) {
    ItemHolder line{Item(kKindLengthLine, {{10, 10}, {90, 10}, {50, 10}})};
    // A null device context draws nothing and returns 0.
    EXPECT_EQ(0, line->Draw(nullptr, 0, 0, RECT{0, 0, 10, 10}, 1, 1, 0));
    ItemHolder empty{Item(kKindLengthLine, {})};
    CDibImage img = Blank();
    EXPECT_EQ(0, Draw(*empty, img));
    ItemHolder cross{Item(kKindCrossLine, {{5, 5}})};
    cross->m_nPoints = 0;
    // Even with no placed points, the cross line draws from point 0 and returns 1.
    EXPECT_EQ(1, Draw(*cross, img)) << "the cross line needs no placed point";

    // Taken before a selected item is drawn, with its own pen, font and colours, to show Draw
    // restores the context afterwards.
    HGDIOBJ pen = GetCurrentObject(img.m_hDC, OBJ_PEN);
    HGDIOBJ font = GetCurrentObject(img.m_hDC, OBJ_FONT);
    const COLORREF textColour = GetTextColor(img.m_hDC);
    const int bk = GetBkMode(img.m_hDC);
    line->m_selected[0] = 1;
    ASSERT_EQ(1, Draw(*line, img));
    EXPECT_EQ(pen, GetCurrentObject(img.m_hDC, OBJ_PEN));
    EXPECT_EQ(font, GetCurrentObject(img.m_hDC, OBJ_FONT));
    EXPECT_EQ(textColour, GetTextColor(img.m_hDC));
    EXPECT_EQ(bk, GetBkMode(img.m_hDC));
}

}  // namespace
