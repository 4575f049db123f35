// The rules of the panel's save, zoom and gain popups without windows: the zoom steps of "<<"
// and ">>", the file types a save choice sets, which gain rows can be used, the colour gains that
// follow a global gain, and the measurement settings preview of each page.
#include <gtest/gtest.h>

#include <cstring>

#include "app/MeasureApp.h"
#include "image/DibImage.h"
#include "measure/ImageSetDlgS.h"
#include "measure/MeasureSetPreview.h"
#include "measure/SaveSetDlg.h"
#include "measure/ScaleSetDlg.h"

TEST(ZoomPopupSteps, ButtonsStepThroughTheFixedZooms) {
    // The fixed zooms are 50, 100, 200, 400, 800 and 1600. Up gives the smallest one above the
    // value, and stays at 1600 from 1600. Down gives the largest one below, or 0 when none is
    // below. For example, 101 steps up to 200 and down to 100.
    struct {
        int from, up, down;
    } const cases[] = {
        {0, 50, 0},       {49, 50, 0},      {50, 100, 0},      {51, 100, 50},    {99, 100, 50},
        {100, 200, 50},   {101, 200, 100},  {200, 400, 100},   {399, 400, 200},  {400, 800, 200},
        {800, 1600, 400}, {801, 1600, 800}, {1600, 1600, 800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(ZoomPopupStepUp(c.from), c.up);
        EXPECT_EQ(ZoomPopupStepDown(c.from), c.down);
    }
}

TEST(ZoomPopupSteps, TheStatusTextSaysFitForZero) {
    wchar_t text[16];
    // Zoom 0 means fit to the window; any other value is printed with a percent sign.
    ZoomText(text, 16, 0);
    EXPECT_STREQ(text, L"Fit");
    ZoomText(text, 16, 150);
    EXPECT_STREQ(text, L"150%");
}

TEST(SaveFileType, EightBitTypesKeepThe16BitTypeAndTiffOrPngSetBoth) {
    struct {
        int chosen, type8, type16;
    } const cases[] = {{1, 1, 4}, {2, 2, 4}, {3, 3, 3}, {4, 4, 4}, {0, 3, 4}, {5, 3, 4}, {-1, 3, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        SaveSettingsBlock save;
        save.FileType[0] = 3;
        save.FileType[1] = 4;
        ApplySaveFileType(save, c.chosen);
        EXPECT_EQ(save.FileType[0], c.type8);
        EXPECT_EQ(save.FileType[1], c.type16);
    }
    // A fresh block with the 16-bit type at 3 shows that choice 2 leaves that slot as it is rather
    // than resetting it to 4.
    SaveSettingsBlock save;
    save.FileType[1] = 3;
    ApplySaveFileType(save, 2);  // "Jpg"
    EXPECT_EQ(save.FileType[1], 3) << "the 16-bit type stays TIFF";
}

TEST(GainPopupRows, AutomaticExposureDisablesItsOwnRow) {
    struct {
        int autoIris;
        bool sensor, gain, shutter;
    } const cases[] = {
        {0, true, true, true},    {1, true, true, false},   {2, true, false, true},
        {0, false, false, false}, {2, false, false, false}, {3, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.autoIris);
        const GainRowsEnabled rows = GainRowsFor(c.autoIris, c.sensor);
        EXPECT_EQ(rows.gain, c.gain);
        EXPECT_EQ(rows.shutter, c.shutter);
    }
}

TEST(GainPopupRows, ColourGainsFollowTheGainHeldTo255) {
    // The global gain is clamped to 0..255, so 256 gives 255 and -5 gives 0.
    EXPECT_EQ(ColourGainOf(0), 0);
    EXPECT_EQ(ColourGainOf(100), 100);
    EXPECT_EQ(ColourGainOf(255), 255);
    EXPECT_EQ(ColourGainOf(256), 255) << "not wrapped to 0";
    EXPECT_EQ(ColourGainOf(1000), 255);
    EXPECT_EQ(ColourGainOf(-5), 0);
}

namespace {

COLORREF Pixel(const CDibImage& img, int x, int y) {
    ::GdiFlush();
    // The row index is flipped so that y counts from the top, as the drawing coordinates do. The 3
    // bytes of a pixel are in blue, green, red order and are put back together with RGB.
    const BYTE* p = img.Row(img.m_nHeight - 1 - y) + x * 3;
    return RGB(p[2], p[1], p[0]);
}

// Whether a pixel within 2 pixels of (x, y) has the colour (pens of width 1 land within a pixel).
bool Near(const CDibImage& img, int x, int y, COLORREF colour) {
    // Black is matched only at the exact pixel, because black background near the point would
    // otherwise satisfy the search.
    if (colour == RGB(0, 0, 0)) return Pixel(img, x, y) == colour;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (Pixel(img, x + dx, y + dy) == colour) return true;
    return false;
}

// Keeps the settings the preview reads.
class MeasurePreview : public ::testing::Test {
protected:
    // The test overwrites the global settings the preview reads; SetUp saves them and TearDown
    // restores them so later tests see the originals.
    void SetUp() override {
        grid_ = theApp.m_Grid;
        target_ = theApp.m_Target;
        crossColour_ = theApp.m_workspace.m_protoCross.m_crLine;
        crossWidth_ = theApp.m_workspace.m_protoCross.m_nLineWidth;
        counter_ = theApp.m_counter.m_proto.m_crLine;
        // With a 360 by 220 picture, the expected points below work out as H / 3 = 73, W / 3 =
        // 120, W / 6 = 60, H / 4 = 55 and a centre of (180, 110).
        ASSERT_EQ(picture_.Create(360, 220, 24), 1);
    }
    void TearDown() override {
        theApp.m_Grid = grid_;
        theApp.m_Target = target_;
        theApp.m_workspace.m_protoCross.m_crLine = crossColour_;
        theApp.m_workspace.m_protoCross.m_nLineWidth = crossWidth_;
        theApp.m_counter.m_proto.m_crLine = counter_;
    }
    CDibImage picture_;
    GridSettings grid_;
    TargetSettings target_;
    COLORREF crossColour_ = 0, counter_ = 0;
    int crossWidth_ = 0;
};

}  // namespace

// Every sample gets its own colour and width 1, and text is off, so each page's drawing can be
// told apart by colour alone.
TEST_F(MeasurePreview, EachPageDrawsItsSampleOnBlack) {
    theApp.m_Grid.Color = RGB(0, 0, 255);
    theApp.m_Grid.Width = 1;
    theApp.m_workspace.m_protoCross.m_crLine = RGB(255, 0, 0);
    theApp.m_workspace.m_protoCross.m_nLineWidth = 1;
    theApp.m_Target.LineColor = RGB(0, 255, 0);
    theApp.m_Target.LineWidth = 1;
    theApp.m_Target.LinePenStyle = 0;
    theApp.m_Target.CircleColor = RGB(255, 255, 0);
    theApp.m_Target.CircleWidth = 1;
    theApp.m_Target.CirclePenStyle = 0;
    theApp.m_Target.ShowText = 0;
    theApp.m_counter.m_proto.m_crLine = RGB(0, 255, 255);
    struct {
        int tab;
        int x, y;
        COLORREF colour;
    } const cases[] = {
        {kTabCrossLine, 10, 220 / 3, RGB(255, 0, 0)},  // the horizontal line at H / 3
        {kTabCrossLine, 360 / 3, 10, RGB(255, 0, 0)},
        {kTabGrid, 60, 5, RGB(0, 0, 255)},             // x = W / 6
        {kTabGrid, 5, 55, RGB(0, 0, 255)},             // y = H / 4
        {kTabGrid, 30, 30, RGB(0, 0, 0)},
        {kTabCircle, 5, 110, RGB(0, 255, 0)},          // the cross through the centre
        {kTabCircle, 180 + 39, 110 - 3, RGB(255, 255, 0)},  // the circle of radius 40 right of it
        {kTabCounter, 312, 110, RGB(0, 255, 255)},     // the arm of the mark at (310, 110)
        {kTabCounter, 310, 110, RGB(0, 255, 255)},
        {kTabCounter, 315, 110, RGB(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "tab " << c.tab << " at " << c.x << "," << c.y);
        // The picture is filled with grey first, so the black corner check proves the preview
        // cleared the whole picture.
        std::memset(picture_.m_pBits, 0x55, picture_.BufferSize());
        ASSERT_TRUE(DrawMeasurePreview(picture_, c.tab, nullptr));
        EXPECT_TRUE(Near(picture_, c.x, c.y, c.colour));
        EXPECT_EQ(Pixel(picture_, 359, 219), RGB(0, 0, 0)) << "cleared to black";
    }
}

TEST_F(MeasurePreview, TheScalePageWithoutAnEntryLeavesThePreviousDrawing) {
    std::memset(picture_.m_pBits, 0x55, picture_.BufferSize());
    // Without an entry the scale page returns false and does not touch the picture, so the grey
    // fill stays.
    EXPECT_FALSE(DrawMeasurePreview(picture_, kTabScale, nullptr));
    EXPECT_EQ(Pixel(picture_, 100, 100), RGB(0x55, 0x55, 0x55));

    SCALEPARAM e;
    e.Scale.Color = RGB(255, 0, 255);
    e.Scale.Width = 1;
    // With an entry the page clears the picture before drawing, so (100, 100), away from the bar,
    // turns black.
    ASSERT_TRUE(DrawMeasurePreview(picture_, kTabScale, &e));
    EXPECT_TRUE(Near(picture_, 120, 150, RGB(255, 0, 255))) << "the bar";
    EXPECT_TRUE(Near(picture_, 190, 100, RGB(255, 0, 255))) << "its vertical part";
    EXPECT_EQ(Pixel(picture_, 100, 100), RGB(0, 0, 0));
}
