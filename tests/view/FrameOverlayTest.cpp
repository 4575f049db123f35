/*
 * Tests of the frame overlay code. Most of them fill a flat grey frame, compose it with
 * ComposeFrame or RenderOverlaysForSave, and read single pixels back with Probe against kGrey or
 * the colour of an overlay. Pure helpers are checked on their own: NeedsOverlays, LayoutGrid,
 * TargetUnitFactor, SightPitch and CalibrationAt. Passing nullptr as the device context leaves the
 * result only in the `picture` argument. The `picture` and `work` buffers are often reused across
 * calls, so each compose must rebuild its output from the frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <cstring>
#include <vector>

#include "view/FrameOverlay.h"

using namespace dv::view;

namespace {

// A 24-bit or 8-bit picture filled with one level.
CDibImage Flat(int w, int h, int bpp, BYTE level) {
    CDibImage img;
    EXPECT_EQ(1, img.Create(w, h, bpp));
    if (bpp == 8) img.SetColorTable(0, nullptr, 0, 256);
    // memset fills the whole buffer, row padding included, so every byte holds `level`; a 24-bit
    // frame of level 100 then reads back as kGrey.
    std::memset(img.m_pBits, level, img.BufferSize());
    return img;
}

// Colour of pixel (x, y) counted from the top-left, as RGB().
COLORREF Probe(const CDibImage& img, int x, int y) {
    // GDI may batch drawing into a DIB section; flushing makes pending drawing visible in m_pBits
    // before the bytes are read.
    GdiFlush();
    // Row(0) is the bottom row, so a y counted from the top maps to row m_nHeight-1-y: in a 48-row
    // picture, y 5 is row 42.
    const BYTE* p = img.Row(img.m_nHeight - 1 - y) + x * (img.m_nBpp / 8);
    // An 8-bit pixel is read as its level repeated in all three channels; the colour table is not
    // consulted.
    if (img.m_nBpp == 8) return RGB(p[0], p[0], p[0]);
    // 24- and 32-bit pixels are stored blue, green, red, so p[2] is red.
    return RGB(p[2], p[1], p[0]);
}

// Counts the pixels of the whole picture that equal `c`; it probes one pixel at a time, flushing
// on each.
int CountColour(const CDibImage& img, COLORREF c) {
    int n = 0;
    for (int y = 0; y < img.m_nHeight; ++y)
        for (int x = 0; x < img.m_nWidth; ++x) n += Probe(img, x, y) == c;
    return n;
}

// Matches the level 100 that most test frames are filled with, so an untouched pixel reads as
// kGrey.
constexpr COLORREF kGrey = RGB(100, 100, 100);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A calibration of 100 pixels per unit, blue scale bar at (50, 40). The bar length of 0.2 gives
// 0.2 x 100 = 20 pixels, so the bar spans x 30 to 50.
SCALEPARAM Calibration() {
    SCALEPARAM e;
    e.x = e.y = 1.0;  // 1 mm over 100 pixels
    e.Unit = 1;
    e.Pos = {30, 20};
    e.Size = {50, 50, 50, 50};
    e.Scale.Color = kBlue;
    e.Scale.Width = 1;
    e.Scale.Pos = {50, 40};
    e.Scale.Size.x = e.Scale.Size.y = 0.2;  // 20 pixels
    return e;
}

// Records the items it is asked to draw and marks each with a red pixel at its first point.
class RecordingPainter : public IMeasureItemPainter {
public:
    // The kinds, in the order the overlay code asked for them.
    std::vector<int> kinds;
    void DrawItem(CMeasureBase& item, HDC dc, const OverlayGeometry& g) override {
        kinds.push_back(item.m_nKind);
        // Maps the point (kind, 2); at 100 % with no scroll the tests expect this to land on that
        // same pixel.
        const POINT p = g.Map(item.m_nKind, 2);
        SetPixel(dc, p.x, p.y, kRed);
    }
};

// A heap item of the given kind, handed to a chain through Add.
CMeasureBase* Item(int kind) {
    auto* item = new CMeasureBase();
    item->m_nKind = kind;
    return item;
}

// Starts from inputs that ask for nothing; each case then sets one reason and must turn the
// predicate on by itself.
TEST(FrameOverlayTest, OverlayPredicateNamesEachReason) {
    OverlayInputs none;
    EXPECT_FALSE(NeedsOverlays(none));
    CMeasureWorkspace ws;
    CMeasureBase drawing;
    struct Case {
        const char* name;
        void (*set)(OverlayInputs&);
    } cases[] = {
        {"profile", [](OverlayInputs& in) { in.profileCount = 1; }},
        {"binarisation", [](OverlayInputs& in) { in.binaryFlg = 1; }},
        {"recording text", [](OverlayInputs& in) { in.recTextPos = 4, in.recording = 1; }},
        {"re-timing text", [](OverlayInputs& in) { in.recTextPos = 1, in.retiming = 1; }},
        {"false colour", [](OverlayInputs& in) { in.falseColorMode = 1; }},
        {"grid", [](OverlayInputs& in) { in.grid.ShowFlg = 1; }},
        {"circles", [](OverlayInputs& in) { in.target.ShowCircle = 1; }},
        {"cross line", [](OverlayInputs& in) { in.target.ShowCrossLine = 1; }},
        {"calibration cross", [](OverlayInputs& in) { in.scale.ShowCAL = 1; }},
        {"scale bar", [](OverlayInputs& in) { in.scale.ShowScale = 1; }},
        {"counter", [](OverlayInputs& in) { in.counterResults = 3; }},
    };
    for (const Case& c : cases) {
        OverlayInputs in;
        c.set(in);
        EXPECT_TRUE(NeedsOverlays(in)) << c.name;
    }
    OverlayInputs quiet;
    quiet.recTextPos = 4;  // a corner without a recording draws nothing
    EXPECT_FALSE(NeedsOverlays(quiet));
    // Recording with corner 0 is off as well: the recording text needs both a corner and the
    // recording flag.
    quiet.recTextPos = 0;
    quiet.recording = 1;
    EXPECT_FALSE(NeedsOverlays(quiet));

    // A workspace alone, or drawing mode with no new item, needs nothing; a new item in drawing
    // mode, or any item in the chain, does.
    OverlayInputs items;
    items.workspace = &ws;
    EXPECT_FALSE(NeedsOverlays(items));
    ws.m_nMode = 1;
    EXPECT_FALSE(NeedsOverlays(items)) << "drawing mode without an item";
    ws.m_pNew = &drawing;
    EXPECT_TRUE(NeedsOverlays(items));
    ws.m_nMode = 0;
    ws.m_pNew = nullptr;
    ws.m_chain.Add(Item(kKindLengthLine));
    EXPECT_TRUE(NeedsOverlays(items));
}

// LayoutGrid over a 64x48 picture. A zero or negative interval is invalid. An offset larger than
// the interval keeps its remainder and sign: 25 and -25 with interval 10 give 5 and -5. Counts are
// the picture size over the interval, rounded down: 64/10 = 6 columns, 48/10 = 4 rows, 64/100 = 0.
TEST(FrameOverlayTest, GridLayoutReducesLargeOffsets) {
    struct Case {
        int interval, offsetX, offsetY;
        bool valid;
        int ox, oy, columns, rows;
    } cases[] = {
        {0, 0, 0, false, 0, 0, 0, 0},
        {-3, 0, 0, false, 0, 0, 0, 0},
        {10, 25, -25, true, 5, -5, 6, 4},
        {10, 10, -10, true, 10, -10, 6, 4},  // a magnitude equal to the interval stays
        {1, 0, 0, true, 0, 0, 64, 48},
        {100, 3, 4, true, 3, 4, 0, 0},
    };
    for (const Case& c : cases) {
        GridSettings grid;
        grid.Interval = c.interval;
        grid.OffsetX = c.offsetX;
        grid.OffsetY = c.offsetY;
        const GridLayout l = LayoutGrid(grid, 64, 48);
        ASSERT_EQ(c.valid, l.valid) << c.interval;
        if (!c.valid) continue;
        EXPECT_EQ(c.ox, l.offsetX) << c.interval << "/" << c.offsetX;
        EXPECT_EQ(c.oy, l.offsetY) << c.interval << "/" << c.offsetY;
        EXPECT_EQ(c.columns, l.columns);
        EXPECT_EQ(c.rows, l.rows);
        // LineX(k) is k intervals past the reduced offset: interval 10, offset 5 gives LineX(2) =
        // 25.
        EXPECT_EQ(2 * c.interval + c.ox, l.LineX(2));
    }
}

// TargetUnitFactor takes the calibration's unit first and the target's second, and gives what one
// target unit is in calibration units; unit 4 is pixels and gives 1.
TEST(FrameOverlayTest, SightPitchConvertsTargetUnitsIntoTheCalibrationUnit) {
    EXPECT_DOUBLE_EQ(0.001, TargetUnitFactor(1, 0));  // one um in mm
    EXPECT_DOUBLE_EQ(1000.0, TargetUnitFactor(0, 1));
    EXPECT_DOUBLE_EQ(100.0, TargetUnitFactor(2, 3));  // one m in cm
    EXPECT_DOUBLE_EQ(1.0, TargetUnitFactor(1, 4));
    EXPECT_DOUBLE_EQ(1.0, TargetUnitFactor(2, 2));

    // 60 um with a calibration of 1 mm per 100 pixels: 0.06 mm = 6 pixels, then the zoom.
    SCALEPARAM e = Calibration();
    TargetSettings t;
    t.Interval = 60;
    t.Unit = 0;
    OverlayGeometry g;
    g.zx = 2.0;
    g.zy = 0.5;
    double px = 0, py = 0;
    ASSERT_TRUE(SightPitch(t, e, g, &px, &py));
    EXPECT_NEAR(12.0, px, 1e-9);
    EXPECT_NEAR(3.0, py, 1e-9);
    // In pixels the calibration drops out: 60 x 2.0 = 120 and 60 x 0.5 = 30.
    t.Unit = 4;  // pixels
    ASSERT_TRUE(SightPitch(t, e, g, &px, &py));
    EXPECT_DOUBLE_EQ(120.0, px);
    EXPECT_DOUBLE_EQ(30.0, py);
    t.Unit = 1;
    // Arms below 1 count as 1, as in the calibration dialog: a span of 2 pixels each way.
    e.Size = {0, 0, 0, 0};
    ASSERT_TRUE(SightPitch(t, e, g, &px, &py));
    // The expected value is rebuilt from the same formula, rather than a constant, so only the
    // zeroed arms change.
    EXPECT_NEAR(t.Interval / e.UnitsPerPixelX() * g.zx * TargetUnitFactor(e.Unit, t.Unit), px, 1e-9);
    e.x = std::nan("");  // a length that is no number: no scale
    EXPECT_FALSE(SightPitch(t, e, g, &px, &py));
}

// Empty chain: nullptr. An index in range picks that entry (0 is the first). Past the end gives
// the last, below zero the first. The chain's cursor is neither used nor moved.
TEST(FrameOverlayTest, CurrentCalibrationIsTheSelectedEntryOrTheLast) {
    CScaleChain chain;
    EXPECT_EQ(nullptr, CalibrationAt(chain, 0));
    for (int i = 0; i < 3; ++i) {
        SCALEPARAM e;
        e.m_nId = i + 1;
        chain.AddCopy(e);
    }
    chain.m_pCur = chain.m_pTail->m_pPrev;  // the cursor anywhere
    EXPECT_EQ(1, CalibrationAt(chain, 0)->m_nId);
    EXPECT_EQ(2, CalibrationAt(chain, 1)->m_nId);
    EXPECT_EQ(3, CalibrationAt(chain, 9)->m_nId);
    EXPECT_EQ(1, CalibrationAt(chain, -2)->m_nId) << "a negative selection as stored: the first";
    EXPECT_EQ(2, chain.m_pCur->m_nId) << "the cursor stays";
}

// The picture starts at level 77, so every black pixel checked here was written by DrawFrameInto,
// including areas with no frame behind them.
TEST(FrameOverlayTest, FramePathsFitBelowAtAndAbove100Percent) {
    // A frame whose left half is black and right half white.
    CDibImage frame = Flat(40, 20, 24, 0);
    for (int y = 0; y < 20; ++y) std::memset(frame.Row(y) + 20 * 3, 255, 20 * 3);
    CDibImage picture = Flat(40, 20, 24, 77);

    FrameView fit;  // fit: 40x20 into 40x20 is the frame itself
    ASSERT_EQ(1, DrawFrameInto(picture, frame, fit));
    EXPECT_EQ(RGB(0, 0, 0), Probe(picture, 10, 10));
    EXPECT_EQ(RGB(255, 255, 255), Probe(picture, 30, 10));

    // Source column x lands at x - 10: the black/white edge at source 20 lands at 10, and source
    // ends at picture column 30.
    FrameView at100{100, 1.0, -10.0, 0.0, 0};  // scrolled by 10: the edge moves to column 10
    ASSERT_EQ(1, DrawFrameInto(picture, frame, at100));
    EXPECT_EQ(RGB(0, 0, 0), Probe(picture, 9, 5));
    EXPECT_EQ(RGB(255, 255, 255), Probe(picture, 10, 5));
    EXPECT_EQ(RGB(0, 0, 0), Probe(picture, 35, 5)) << "past the frame's right edge stays black";

    // Two picture columns per source column from source 10: the edge at source 20 lands at (20 -
    // 10) x 2 = 20.
    FrameView at200{200, 2.0, -10.0, 0.0, 0};  // source columns 10..30 over 40 columns: edge at 20
    ASSERT_EQ(1, DrawFrameInto(picture, frame, at200));
    EXPECT_EQ(RGB(0, 0, 0), Probe(picture, 19, 5));
    EXPECT_EQ(RGB(255, 255, 255), Probe(picture, 20, 5));

    // Half size: 40 source columns fill picture columns 0..19, with the edge at 10; columns from
    // 20 on are cleared to black.
    FrameView at50{50, 0.5, 0.0, 0.0, 0};  // the whole frame in the left half, nothing right of it
    ASSERT_EQ(1, DrawFrameInto(picture, frame, at50));
    EXPECT_EQ(RGB(0, 0, 0), Probe(picture, 5, 2));
    EXPECT_EQ(RGB(255, 255, 255), Probe(picture, 15, 2));
    EXPECT_EQ(RGB(0, 0, 0), Probe(picture, 30, 2));
}

// The rectangle is 128x96, twice the 64x48 frame, so in fit mode image point (x, y) lands at
// target (10 + 2x, 10 + 2y).
TEST(FrameOverlayTest, ComposeDrawsGridProfilesAndCalibrationCrossAtTheirPlaces) {
    CDibImage frame = Flat(64, 48, 24, 100);
    OverlayInputs in;
    in.grid.ShowFlg = 1;
    in.grid.Interval = 16;
    in.grid.Width = 1;
    in.grid.Color = static_cast<int>(kRed);
    in.profiles[0] = {4, 40, 24, 40};
    // An end of -1 marks a profile still being placed; it is counted in profileCount yet must not
    // be drawn.
    in.profiles[1] = {4, 44, -1, -1};  // still being placed
    in.profileCount = 2;
    const SCALEPARAM e = Calibration();
    in.calibration = &e;
    in.scale.ShowCAL = 1;

    // Fit mode into a picture twice the frame's size, placed at (10, 10) of a target picture.
    CDibImage target = Flat(200, 150, 24, 0);
    CDibImage picture, work;
    const RECT rect{10, 10, 138, 106};
    ASSERT_EQ(1, ComposeFrame(target.m_hDC, rect, frame, FrameView{}, in, picture, work));
    EXPECT_EQ(kRed, Probe(target, 10 + 32, 10 + 5)) << "grid column 2 at image x 16";
    EXPECT_EQ(kRed, Probe(target, 10 + 5, 10 + 64)) << "grid row 2 at image y 32";
    // Image (20, 25) lies on no grid line (multiples of 16) and on no profile, so it keeps the
    // frame's grey.
    EXPECT_EQ(kGrey, Probe(target, 10 + 40, 10 + 50));
    EXPECT_EQ(kGreen, Probe(target, 10 + 30, 10 + 80)) << "profile at image (15, 40)";
    EXPECT_EQ(kGrey, Probe(target, 10 + 30, 10 + 88)) << "an unplaced profile is not drawn";
    EXPECT_EQ(kGreen, Probe(target, 10 + 2 * 25, 10 + 2 * 20)) << "calibration cross arm";
    // The target was filled with 0, so a pixel outside the rectangle must remain untouched.
    EXPECT_EQ(RGB(0, 0, 0), Probe(target, 5, 5)) << "outside the rectangle";
}

// The composite reaches a window's 32-bit surface through the widened copy exactly as the 24-bit
// picture reached it through the system's own conversion: every pixel of the target, in fit, 100 %
// and zoomed views, with overlays, of a frame whose pixels all differ.
TEST(FrameOverlayTest, TheWidenedCompositeEqualsTheSystemsConversion) {
    CDibImage frame = Flat(67, 45, 24, 0);
    for (int y = 0; y < frame.m_nHeight; ++y)
        for (int x = 0; x < frame.m_nWidth * 3; ++x) frame.Row(y)[x] = static_cast<BYTE>(x * 7 + y * 13);
    OverlayInputs in;
    in.grid.ShowFlg = 1;
    in.grid.Interval = 10;
    in.grid.Width = 1;
    in.grid.Color = static_cast<int>(kRed);
    const struct {
        const char* name;
        FrameView view;
        RECT rect;
    } cases[] = {
        {"fit", FrameView{}, RECT{3, 5, 140, 98}},
        {"100 %", FrameView{100, 1.0, 0, 0, 0}, RECT{0, 0, 67, 45}},
        {"100 %, window wider than the frame", FrameView{100, 1.0, 0, 0, 0}, RECT{2, 1, 90, 60}},
        {"200 %, scrolled", FrameView{200, 2.0, -5, -3, 0}, RECT{1, 1, 77, 51}},
        {"odd width", FrameView{}, RECT{0, 0, 33, 21}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both targets start at 0x5a, so bytes outside the rectangle must be left alone by both
        // paths.
        CDibImage viaSystem = Flat(160, 110, 32, 0x5a), widened = Flat(160, 110, 32, 0x5a);
        CDibImage picture, work, screen;
        ASSERT_EQ(1, ComposeFrame(viaSystem.m_hDC, c.rect, frame, c.view, in, picture, work));
        // The extra `screen` argument selects the widened path; `screen` must come out 32-bit.
        ASSERT_EQ(1, ComposeFrame(widened.m_hDC, c.rect, frame, c.view, in, picture, work, &screen));
        GdiFlush();
        EXPECT_EQ(32, screen.m_nBpp);
        ASSERT_EQ(viaSystem.BufferSize(), widened.BufferSize());
        EXPECT_EQ(0, std::memcmp(viaSystem.m_pBits, widened.m_pBits, viaSystem.BufferSize()));
    }
}

// A frame at 100 %: its visible part reaches the 32-bit surface through the widened copy exactly as
// a BitBlt from the frame's own context put it, also where the part runs past the frame's edges.
TEST(FrameOverlayTest, AFramePartWidenedEqualsItsBitBlt) {
    CDibImage frame = Flat(67, 45, 24, 0);
    for (int y = 0; y < frame.m_nHeight; ++y)
        for (int x = 0; x < frame.m_nWidth * 3; ++x) frame.Row(y)[x] = static_cast<BYTE>(x * 7 + y * 13 + 1);
    const struct {
        const char* name;
        RECT src;
        bool put;
    } cases[] = {
        {"the whole frame", RECT{0, 0, 67, 45}, true},
        {"an inner part", RECT{5, 7, 38, 30}, true},
        {"one column", RECT{66, 0, 67, 45}, true},
        {"past the right and bottom edges", RECT{40, 20, 140, 100}, true},
        {"before the left and top edges", RECT{-10, -6, 30, 20}, true},
        {"wholly outside", RECT{70, 50, 90, 60}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDibImage viaBlt = Flat(160, 110, 32, 0x5a), widened = Flat(160, 110, 32, 0x5a);
        const int w = c.src.right - c.src.left, h = c.src.bottom - c.src.top;
        // BitBlt returns nonzero on success.
        ASSERT_TRUE(BitBlt(viaBlt.m_hDC, 9, 4, w, h, frame.m_hDC, c.src.left, c.src.top, SRCCOPY));
        CDibImage screen;
        EXPECT_EQ(c.put, PutFramePart(widened.m_hDC, 9, 4, frame, c.src, screen));
        GdiFlush();
        EXPECT_EQ(0, std::memcmp(viaBlt.m_pBits, widened.m_pBits, viaBlt.BufferSize()));
    }
}

// Only the red byte (index 2) is 200, every other channel 0, and the threshold is 100, so each
// channel choice has a known answer.
TEST(FrameOverlayTest, BinarisationUsesTheChosenChannel) {
    CDibImage frame = Flat(32, 32, 24, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) frame.Row(y)[x * 3 + 2] = 200;  // red only
    OverlayInputs in;
    in.binaryFlg = 1;
    in.binary = 100;
    CDibImage picture, work;
    const RECT rect{0, 0, 32, 32};
    struct Case { int type; COLORREF expect; } cases[] = {
        {1, RGB(255, 255, 255)},  // red channel above 100
        {2, RGB(0, 0, 0)},        // green
        {0, RGB(0, 0, 0)},        // brightness 0.30 x 200 = 60
        {7, RGB(0, 0, 0)},        // unknown: brightness
    };
    for (const Case& c : cases) {
        in.binaryType = c.type;
        // With no device context the result is read from `picture`, which is reused for all four
        // types.
        ASSERT_EQ(1, ComposeFrame(nullptr, rect, frame, FrameView{100, 1.0, 0, 0, 0}, in, picture, work));
        EXPECT_EQ(c.expect, Probe(picture, 16, 16)) << c.type;
    }
}

// Calibration of 100 pixels per mm, interval 100 um = 10 pixels: circles of radius 10 and 20 about
// (50, 50).
TEST(FrameOverlayTest, SightCirclesAndCrossLineAreOnePixelWideAndLeaveTheSavedWidths) {
    CDibImage frame = Flat(100, 100, 24, 100);
    const SCALEPARAM e = Calibration();  // 100 pixels per mm
    OverlayInputs in;
    in.calibration = &e;
    in.target.ShowCircle = 1;
    in.target.CircleNum = 2;
    in.target.Interval = 100;  // 100 um = 10 pixels
    in.target.Unit = 0;
    in.target.Pos = {50, 50};
    in.target.CircleWidth = 3;
    in.target.CircleColor = static_cast<int>(kRed);
    in.target.ShowCrossLine = 1;
    in.target.DrawCenter = 1;
    in.target.LineWidth = 2;
    in.target.LineColor = static_cast<int>(kBlue);
    const TargetSettings before = in.target;
    CDibImage picture, work;
    ASSERT_EQ(1, ComposeFrame(nullptr, RECT{0, 0, 100, 100}, frame, FrameView{100, 1.0, 0, 0, 0}, in, picture, work));
    // (36, 64) is 14 left and 14 below the centre: sqrt(14^2 + 14^2) = 19.8, on the radius-20
    // circle.
    EXPECT_EQ(kRed, Probe(picture, 36, 64)) << "second circle, radius 20";
    EXPECT_EQ(kGrey, Probe(picture, 53, 53)) << "inside the first circle";
    EXPECT_EQ(kBlue, Probe(picture, 50, 5)) << "vertical cross line";
    EXPECT_EQ(kBlue, Probe(picture, 90, 50));
    // (50, 45) is 5 pixels from the centre, inside the 10-pixel gap the cross line leaves there.
    EXPECT_EQ(kGrey, Probe(picture, 50, 45)) << "gap of 10 pixels around the centre";
    // The composition must not write the one-pixel drawing width back into the settings.
    EXPECT_EQ(before.CircleWidth, in.target.CircleWidth);
    EXPECT_EQ(before.LineWidth, in.target.LineWidth);
    // Drawn one pixel wide: the saved widths 3 and 2 draw what widths 1 draw.
    const int circles = CountColour(picture, kRed), lines = CountColour(picture, kBlue);
    in.target.CircleWidth = 1;
    in.target.LineWidth = 1;
    ASSERT_EQ(1, ComposeFrame(nullptr, RECT{0, 0, 100, 100}, frame, FrameView{100, 1.0, 0, 0, 0}, in, picture, work));
    EXPECT_EQ(circles, CountColour(picture, kRed));
    EXPECT_EQ(lines, CountColour(picture, kBlue));
    // So does a saved picture.
    in.target.SaveFlg = 1;
    in.target.CircleWidth = 3;
    in.target.LineWidth = 2;
    CDibImage saved;
    ASSERT_EQ(1, RenderOverlaysForSave(saved, frame, in));
    const int savedCircles = CountColour(saved, kRed), savedLines = CountColour(saved, kBlue);
    in.target.CircleWidth = 1;
    in.target.LineWidth = 1;
    ASSERT_EQ(1, RenderOverlaysForSave(saved, frame, in));
    EXPECT_EQ(savedCircles, CountColour(saved, kRed));
    EXPECT_EQ(savedLines, CountColour(saved, kBlue));
}

// Default type 0 draws a horizontal bar with vertical ticks at both ends, 3 pixels above and below
// y 40.
TEST(FrameOverlayTest, ScaleBarRunsLeftFromItsPositionWithTicks) {
    CDibImage frame = Flat(100, 100, 24, 100);
    SCALEPARAM e = Calibration();
    OverlayInputs in;
    in.calibration = &e;
    in.scale.ShowScale = 1;
    CDibImage picture, work;
    ASSERT_EQ(1, ComposeFrame(nullptr, RECT{0, 0, 100, 100}, frame, FrameView{100, 1.0, 0, 0, 0}, in, picture, work));
    EXPECT_EQ(kBlue, Probe(picture, 40, 40)) << "bar from x 30 to 50 at y 40";
    EXPECT_EQ(kGrey, Probe(picture, 25, 40));
    EXPECT_EQ(kBlue, Probe(picture, 30, 37)) << "tick at the left end";
    EXPECT_EQ(kBlue, Probe(picture, 50, 43)) << "tick at the position (type 0)";
    EXPECT_EQ(kGrey, Probe(picture, 50, 30)) << "no vertical bar for type 0";

    // Type 1 adds a vertical bar of the same 20 pixels up from y 40 to 20, with a horizontal tick
    // at its top reaching x 47.
    e.Scale.Type = 1;
    ASSERT_EQ(1, ComposeFrame(nullptr, RECT{0, 0, 100, 100}, frame, FrameView{100, 1.0, 0, 0, 0}, in, picture, work));
    EXPECT_EQ(kBlue, Probe(picture, 50, 30)) << "vertical bar from y 40 up to 20";
    EXPECT_EQ(kBlue, Probe(picture, 47, 20)) << "tick at its top";
}

// The item being drawn (m_pNew in mode 1) is painted before the chain, then the chain in its
// stored order.
TEST(FrameOverlayTest, ItemsAreDrawnThroughThePainterInChainOrder) {
    CDibImage frame = Flat(40, 40, 24, 100);
    CMeasureWorkspace ws;
    ws.m_chain.Add(Item(kKindLengthLine));
    ws.m_chain.Add(Item(kKindCountPoints));
    ws.m_chain.Add(Item(kKindText));
    CMeasureBase drawing;
    drawing.m_nKind = kKindAreaRect;
    ws.m_nMode = 1;
    ws.m_pNew = &drawing;
    RecordingPainter painter;
    OverlayInputs in;
    in.workspace = &ws;
    in.painter = &painter;
    CDibImage picture, work;
    ASSERT_EQ(1, ComposeFrame(nullptr, RECT{0, 0, 40, 40}, frame, FrameView{100, 1.0, 0, 0, 0}, in, picture, work));
    EXPECT_EQ((std::vector<int>{kKindAreaRect, kKindLengthLine, kKindCountPoints, kKindText}), painter.kinds);
    // Each marker sits at x = kind; this one checks that kKindText's marker reached the composed
    // picture.
    EXPECT_EQ(kRed, Probe(picture, kKindText, 2));
}

// Every overlay is set up, but no save flag at first. The saved picture must then be the plain
// frame, with no painter calls.
TEST(FrameOverlayTest, SavedPictureCarriesOnlyWhatIsMarkedForSaving) {
    CDibImage frame = Flat(64, 48, 24, 100);
    const SCALEPARAM e = Calibration();
    CMeasureWorkspace ws;
    ws.m_chain.Add(Item(kKindLengthLine));
    ws.m_chain.Add(Item(kKindCountPoints));
    CMeasureBase drawing;
    ws.m_nMode = 1;
    ws.m_pNew = &drawing;
    RecordingPainter painter;
    OverlayInputs in;
    in.grid.ShowFlg = 1;
    in.grid.Interval = 16;
    in.grid.Color = static_cast<int>(kRed);
    in.profiles[0] = {0, 10, 60, 10};
    in.profileCount = 1;
    in.calibration = &e;
    in.scale.ShowCAL = 1;
    in.levelShow = 1;
    in.levelPeakX = 8;
    in.levelTop = 0;
    in.levelBottom = 47;
    in.workspace = &ws;
    in.painter = &painter;

    CDibImage saved;
    // The saved picture keeps the frame's size and 24-bit depth.
    ASSERT_EQ(1, RenderOverlaysForSave(saved, frame, in));
    ASSERT_EQ(64, saved.m_nWidth);
    ASSERT_EQ(24, saved.m_nBpp);
    EXPECT_EQ(kGrey, Probe(saved, 16, 5)) << "grid without its save flag";
    EXPECT_EQ(kGrey, Probe(saved, 40, 10)) << "profiles never";
    EXPECT_EQ(kGrey, Probe(saved, 25, 20)) << "calibration cross never";
    EXPECT_EQ(kGrey, Probe(saved, 8, 30)) << "level line never";
    EXPECT_TRUE(painter.kinds.empty()) << "items without the save flags";

    // measureSaveFlg brings back chain measurement items only: neither the item being drawn nor
    // the count points.
    in.grid.Save = 1;
    in.measureSaveFlg = 1;
    ASSERT_EQ(1, RenderOverlaysForSave(saved, frame, in));
    EXPECT_EQ(kRed, Probe(saved, 16, 5));
    EXPECT_EQ((std::vector<int>{kKindLengthLine}), painter.kinds) << "no item being drawn, no count points";

    painter.kinds.clear();
    // counterSaveFlg alone brings back the count points and nothing else.
    in.measureSaveFlg = 0;
    in.counterSaveFlg = 1;
    ASSERT_EQ(1, RenderOverlaysForSave(saved, frame, in));
    EXPECT_EQ((std::vector<int>{kKindCountPoints}), painter.kinds);
    // The overlays were drawn into `saved`; the frame itself must still be grey.
    EXPECT_EQ(kGrey, Probe(frame, 16, 5)) << "the frame itself is untouched";
}

// An 8-bit frame at level 120 with a colour channel chosen: the level is compared with 100 and
// turns white.
TEST(FrameOverlayTest, SavedGreyPictureIsBinarisedByBrightness) {
    CDibImage frame = Flat(16, 16, 8, 120);
    OverlayInputs in;
    in.binaryFlg = 1;
    in.binary = 100;
    in.binaryType = 2;  // a colour channel: a grey picture has only its level
    CDibImage saved;
    ASSERT_EQ(1, RenderOverlaysForSave(saved, frame, in));
    EXPECT_EQ(RGB(255, 255, 255), Probe(saved, 3, 3));
    // An empty frame gives 0 and nothing to save.
    EXPECT_EQ(0, RenderOverlaysForSave(saved, CDibImage(), in));
}

}  // namespace

namespace {

// Circles far larger than the picture are left out; the ones that cross it are drawn.
TEST(FrameOverlayTest, CirclesAroundThePictureAreLeftOut) {
    // In pixel units with interval 30, circles have radii 30, 60 and 90 about (50, 50); radius 30
    // passes through (50, 20).
    CDibImage frame = Flat(100, 100, 24, 100);
    SCALEPARAM e = Calibration();
    OverlayInputs in;
    in.calibration = &e;
    in.target.ShowCircle = 1;
    in.target.CircleNum = 3;
    in.target.Unit = 4;  // pixels
    in.target.Interval = 30;
    in.target.Pos = {50, 50};
    in.target.CircleWidth = 1;
    in.target.CircleColor = static_cast<int>(kRed);
    CDibImage picture, work;
    ASSERT_EQ(1, ComposeFrame(nullptr, RECT{0, 0, 100, 100}, frame, FrameView{100, 1.0, 0, 0, 0}, in, picture, work));
    EXPECT_EQ(kRed, Probe(picture, 50, 20)) << "radius 30";
    EXPECT_GT(CountColour(picture, kRed), 100) << "radius 60 crosses the picture's edges";
    // With interval 100000 every circle lies far outside. The reused picture must then contain no
    // red at all, so each compose starts again from the frame.
    in.target.Interval = 100000;
    ASSERT_EQ(1, ComposeFrame(nullptr, RECT{0, 0, 100, 100}, frame, FrameView{100, 1.0, 0, 0, 0}, in, picture, work));
    EXPECT_EQ(0, CountColour(picture, kRed));
}

}  // namespace

namespace {

// Counts matches in the half-open rectangle x0 <= x < x1, y0 <= y < y1.
int CountIn(const CDibImage& img, COLORREF c, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += Probe(img, x, y) == c;
    return n;
}

// The recording text is drawn red. Each check demands more than 20 red pixels in the chosen
// quarter and none in the opposite one.
TEST(FrameOverlayTest, RecordingTextSitsInItsCornerOnlyWhileRecording) {
    CDibImage frame = Flat(200, 100, 24, 100);
    OverlayInputs in;
    in.texts.recording = L"REC";
    // A re-timing text is set, but the re-timing flag is not, so it must not appear either.
    in.texts.retiming = L"CONV";
    in.recTextPos = 4;
    in.recording = 1;
    CDibImage picture, work;
    const RECT rect{0, 0, 200, 100};
    ASSERT_EQ(1, ComposeFrame(nullptr, rect, frame, FrameView{100, 1.0, 0, 0, 0}, in, picture, work));
    EXPECT_GT(CountIn(picture, kRed, 100, 50, 200, 100), 20) << "bottom-right";
    EXPECT_EQ(0, CountIn(picture, kRed, 0, 0, 100, 50));
    in.recTextPos = 1;
    ASSERT_EQ(1, ComposeFrame(nullptr, rect, frame, FrameView{100, 1.0, 0, 0, 0}, in, picture, work));
    EXPECT_GT(CountIn(picture, kRed, 0, 0, 100, 50), 20) << "top-left";
    EXPECT_EQ(0, CountIn(picture, kRed, 100, 50, 200, 100));
    in.recording = 0;
    // The grid keeps the frame composed, so the check is the text's absence from a picture that
    // was still drawn.
    in.grid.ShowFlg = 1;  // still composed, without a recording text
    ASSERT_EQ(1, ComposeFrame(nullptr, rect, frame, FrameView{100, 1.0, 0, 0, 0}, in, picture, work));
    EXPECT_EQ(0, CountColour(picture, kRed));
}

// Japanese recording texts are drawn with their glyphs, not as missing-glyph boxes: three
// characters no font has give the boxes' picture to compare with.
TEST(FrameOverlayTest, JapaneseRecordingTextsAreDrawnWithTheirGlyphs) {
    CDibImage frame = Flat(300, 100, 24, 100);
    const RECT rect{0, 0, 300, 100};
    // Returns, for each pixel top-down, whether it is red after drawing `text` in corner 1 while
    // recording.
    auto draw = [&](const wchar_t* text) {
        OverlayInputs in;
        in.texts.recording = text;
        in.recTextPos = 1;
        in.recording = 1;
        CDibImage picture, work;
        EXPECT_EQ(1, ComposeFrame(nullptr, rect, frame, FrameView{100, 1.0, 0, 0, 0}, in, picture, work));
        std::vector<bool> red;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 300; ++x) red.push_back(Probe(picture, x, y) == kRed);
        return red;
    };
    const std::vector<bool> boxes = draw(L"\uFFFF\uFFFF\uFFFF");
    for (const wchar_t* text : {L"\u9332\u753B\u4E2D", L"\u5909\u63DB\u4E2D"}) {  // recording, converting
        const std::vector<bool> drawn = draw(text);
        // A text must leave more than 20 red pixels, and a pattern unlike the boxes' reference.
        EXPECT_GT(std::count(drawn.begin(), drawn.end(), true), 20);
        EXPECT_NE(drawn, boxes) << "drawn as missing-glyph boxes";
    }
}

// A recording text wider than the picture at a fifth of its height is drawn smaller, whole: put
// in the left and in the right corner it is the same ink shifted (a cut text would show its start
// on the left and its end on the right), in either language.
TEST(FrameOverlayTest, ARecordingTextWiderThanThePictureIsShownWhole) {
    // A fifth of 300 is a 60-pixel text height, against a picture only 120 wide.
    constexpr int kW = 120, kH = 300;  // "Converting" at 60 pixels is about twice as wide
    CDibImage frame = Flat(kW, kH, 24, 100);
    // The red mask and the leftmost and rightmost red columns; left = kW and right = -1 mean no
    // ink.
    struct Ink {
        std::vector<bool> red;
        int left = kW, right = -1;
    };
    auto draw = [&](const wchar_t* text, int corner) {
        OverlayInputs in;
        in.texts.recording = text;
        in.recTextPos = corner;
        in.recording = 1;
        CDibImage picture, work;
        EXPECT_EQ(1, ComposeFrame(nullptr, RECT{0, 0, kW, kH}, frame, FrameView{100, 1.0, 0, 0, 0}, in, picture, work));
        Ink ink;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const bool red = Probe(picture, x, y) == kRed;
                ink.red.push_back(red);
                if (red) ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
            }
        return ink;
    };
    for (const wchar_t* text : {L"Converting", L"Under recording", L"\u5909\u63DB\u4E2D\u3067\u3059"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(text)));
        const Ink left = draw(text, 1), right = draw(text, 2);
        ASSERT_GE(left.right, 0) << "drawn";
        // A whole text drawn in either corner is the same ink moved right by `shift`; a negative
        // shift already fails.
        const int shift = right.left - left.left;
        bool same = shift >= 0;
        for (int y = 0; same && y < kH; ++y)
            for (int x = 0; same && x < kW; ++x) {
                // Pixel (x, y) on the right must be red exactly when (x - shift, y) is red on the
                // left; the mask index is y*kW + x.
                const bool moved = x - shift >= 0 && left.red[static_cast<size_t>(y * kW + x - shift)];
                same = right.red[static_cast<size_t>(y * kW + x)] == moved;
            }
        EXPECT_TRUE(same) << "cut at the picture's edge: ink " << left.left << ".." << left.right << " on the left, "
                          << right.left << ".." << right.right << " on the right";
    }
}

// A vertical line at x 30 from y 5 to 35 and a horizontal line at y 20 from x 10 to 50. The checks
// only demand a colour other than grey on the lines and grey just past their ends.
TEST(FrameOverlayTest, LevelLineCrossesAtThePeak) {
    CDibImage frame = Flat(60, 40, 24, 100);
    OverlayInputs in;
    in.levelShow = 1;
    in.levelPeakX = 30;
    in.levelTop = 5;
    in.levelBottom = 35;
    in.levelPeakY = 20;
    in.levelLeft = 10;
    in.levelRight = 50;
    in.falseColorMode = 1;
    // falseColorMode is one of the predicate's reasons, so the frame is composed with its
    // overlays.
    ASSERT_TRUE(NeedsOverlays(in));
    CDibImage picture, work;
    ASSERT_EQ(1, ComposeFrame(nullptr, RECT{0, 0, 60, 40}, frame, FrameView{100, 1.0, 0, 0, 0}, in, picture, work));
    EXPECT_NE(kGrey, Probe(picture, 30, 10));
    EXPECT_NE(kGrey, Probe(picture, 40, 20));
    EXPECT_EQ(kGrey, Probe(picture, 30, 38)) << "below the bottom end";
    EXPECT_EQ(kGrey, Probe(picture, 55, 20)) << "right of the right end";
}

}  // namespace
