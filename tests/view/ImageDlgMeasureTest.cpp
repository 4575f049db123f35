// Measurement items on an image window: the camera filter and flags of DrawMeasureItem, a still
// picture with one item of every kind drawn by the window and burnt into a picture for saving,
// and the items following the mouse while drawn or edited.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/WindowHarness.h"
#include "measure/AutoCounter.h"
#include "measure/MeasureItems.h"
#include "res/ids_view.h"
#include "tests/view/ImageDlgFixture.h"

namespace {

// The items draw lines in pure red and labels in pure blue, so the checks below find them by
// testing for exactly these colour values in captured or saved pixels.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
// Every byte of the frame is set to 64, so a red or blue pixel can only come from an item; the
// last check of the still-picture test reads this value back to show the frame was not drawn on.
constexpr BYTE kBackground = 64;
// The frame is made the same size as the picture control, so at 100 % one frame pixel falls on one
// control pixel and only the (10, 10) offset separates picture from client coordinates.
constexpr int kPictureX = 10, kPictureY = 10, kPictureW = 320, kPictureH = 240;

// The still picture of camera 0 in a window with its picture control, at 100 %; the application's
// measurement settings and the item chain are restored afterwards.
class ItemWindowTest : public ::testing::Test {
protected:
    // Camera 0 is type 67 with display mode 0, the still picture; the zoom, the measurement
    // settings, the link flag, the counter's save flag and the cross-position flag are saved first
    // because the tests change them.
    void SetUp() override {
        ResetCameraRecord(theApp.m_Camera[0]);
        theApp.m_Camera[0].m_Type = 67;
        theApp.m_Camera[0].m_DisplayMode = 0;
        savedZoom = dv::view::DefaultImageWindowApp().ZoomPercent(0);
        dv::view::DefaultImageWindowApp().ZoomPercent(0) = 100;
        savedMeasure = theApp.m_Measure;
        savedLink = theApp.m_TwoCamMode[8];
        savedCounterSave = theApp.m_counter.m_bSaveFlg;
        savedCrossPos = theApp.m_workspace.m_bCrossShowPos;
        // TearDown empties the whole chain, so a chain that already held items would lose them.
        ASSERT_EQ(0, theApp.m_workspace.m_chain.m_nCount) << "the test owns the item chain";
        ASSERT_TRUE(dlg.CreateEx(0, nullptr, L"items", WS_POPUP | WS_VISIBLE, 0, 0, kPictureW + 40, kPictureH + 40,
                                 nullptr, nullptr));
        picture = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, kPictureX, kPictureY, kPictureW, kPictureH,
                                  dlg.m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_IMAGE_PICTURE)),
                                  nullptr, nullptr);
        ASSERT_NE(picture, nullptr);
        // The window's creation messages are handled before the frame is made in display slot 0.
        Pump();
        CDibImage& f = dlg.m_ringDisplay[0];
        // Create returns 1 on success; a 24-bit slot is what the window paints as the still
        // picture.
        ASSERT_EQ(1, f.Create(kPictureW, kPictureH, 24));
        std::memset(f.m_pBits, kBackground, f.BufferSize());
    }
    void TearDown() override {
        theApp.m_workspace.DiscardNewItem();
        theApp.m_workspace.m_chain.RemoveAll();
        theApp.m_Measure = savedMeasure;
        theApp.m_TwoCamMode[8] = savedLink;
        theApp.m_counter.m_bSaveFlg = savedCounterSave;
        theApp.m_workspace.m_bCrossShowPos = savedCrossPos;
        dv::view::DefaultImageWindowApp().ZoomPercent(0) = savedZoom;
        if (dlg.m_hWnd) dlg.DestroyWindow();
        ResetCameraRecord(theApp.m_Camera[0]);
    }
    // Five rounds of draining the queue with 30 ms sleeps give paints queued by earlier paints
    // time to run, about 150 ms in all.
    static void Pump() {
        for (int i = 0; i < 5; ++i) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            Sleep(30);
        }
    }
    // An item of the kind in red with blue labels, unit "m", two decimals, one unit per pixel.
    static CMeasureBase* Styled(int kind, std::initializer_list<DPOINT> points, int placed = -1) {
        // The style comes from a stack object through CopyStyle. Points go into m_points by index,
        // so a kind can carry more points than are placed: the circle below lists five but passes
        // 3 as placed.
        CMeasureBase* item = CreateMeasureItem(kind, 0);
        CMeasureBase style;
        style.m_nUnit = 1;
        style.m_nDecimals = 2;
        style.m_dUnitX = style.m_dUnitY = 1.0;
        style.m_crLine = kRed;
        style.m_nLineWidth = 1;
        style.m_crText = kBlue;
        style.m_font.lfHeight = 12;
        style.m_font.lfQuality = NONANTIALIASED_QUALITY;
        wcscpy(style.m_font.lfFaceName, L"Tahoma");
        item->CopyStyle(style);
        int i = 0;
        for (const DPOINT& p : points) item->m_points[i++] = p;
        item->m_nPoints = placed >= 0 ? placed : i;
        return item;
    }
    // Joins the item to the application's chain (an id, no rows) and computes it.
    CMeasureBase* Join(CMeasureBase* item) {
        // Calculate runs against display slot 0 after the item is added, so its values exist
        // before any drawing.
        theApp.m_workspace.m_chain.Add(item);
        item->Calculate(&dlg.m_ringDisplay[0]);
        return item;
    }
    // A black 160 x 120 picture to draw on; two blanks compare equal until something is drawn.
    static CDibImage Blank() {
        CDibImage img;
        EXPECT_EQ(1, img.Create(160, 120, 24));
        std::memset(img.m_pBits, 0, img.BufferSize());
        return img;
    }
    static bool SamePixels(const CDibImage& a, const CDibImage& b) {
        // GDI may batch drawing, so GdiFlush makes it reach the DIB bits before they are compared.
        GdiFlush();
        return std::memcmp(a.m_pBits, b.m_pBits, a.BufferSize()) == 0;
    }
    static std::wstring ArtefactDir() {
        std::wstring dir = testing_support::BinDir() + L"\\artefacts";
        // The failure when the directory already exists is ignored.
        CreateDirectoryW(dir.c_str(), nullptr);
        dir += L"\\test_view_items";
        CreateDirectoryW(dir.c_str(), nullptr);
        return dir;
    }
    // The client position of a picture point at 100 % and origin 0.
    static POINT Client(double x, double y) {
        // Fractions are truncated; Client(50, 70) gives (60, 80).
        return POINT{kPictureX + static_cast<LONG>(x), kPictureY + static_cast<LONG>(y)};
    }

    TestImageDlg dlg;
    HWND picture = nullptr;
    int savedZoom = 0;
    MeasureDisplaySettings savedMeasure;
    int savedLink = 0;
    int savedCounterSave = 0;
    int savedCrossPos = 0;
};

// m_TwoCamMode[8] acts as the measure link: another camera's item is drawn only while it is 1,
// while the window's own camera's items are drawn either way. The return value is 1 only when
// something was drawn; a null item or a null DC returns 0.
TEST_F(ItemWindowTest, ItemsOfTheOtherCameraOnlyWithTheMeasureLink) {
    CMeasureBase* item = Styled(kKindLengthLine, {{10, 10}, {150, 10}, {20, 20}});
    item->m_nId = 1;
    item->m_nCamera = 1;
    const RECT extent{0, 0, 160, 120};
    CDibImage img = Blank();
    theApp.m_TwoCamMode[8] = 0;
    EXPECT_EQ(0, dlg.DrawMeasureItem(item, img.m_hDC, 0, 0, extent, 1, 1));
    EXPECT_TRUE(SamePixels(img, Blank())) << "not drawn";
    theApp.m_TwoCamMode[8] = 1;
    EXPECT_EQ(1, dlg.DrawMeasureItem(item, img.m_hDC, 0, 0, extent, 1, 1));
    EXPECT_FALSE(SamePixels(img, Blank()));
    item->m_nCamera = 0;
    theApp.m_TwoCamMode[8] = 0;
    EXPECT_EQ(1, dlg.DrawMeasureItem(item, img.m_hDC, 0, 0, extent, 1, 1)) << "its own camera";
    EXPECT_EQ(0, dlg.DrawMeasureItem(nullptr, img.m_hDC, 0, 0, extent, 1, 1));
    EXPECT_EQ(0, dlg.DrawMeasureItem(item, nullptr, 0, 0, extent, 1, 1));
    // The item was never added to the chain, so the test deletes it itself.
    item->DeleteItem();
}

// Each row gives the flag DrawMeasureItem is expected to pass to Draw: the line follows ShowFlg
// and the cross follows m_bCrossShowPos.
TEST_F(ItemWindowTest, NumberingFlagsByKind) {
    CMeasureBase* line = Styled(kKindLengthLine, {{10, 10}, {150, 10}, {20, 20}});
    CMeasureBase* cross = Styled(kKindCrossLine, {{60, 50}});
    line->m_nId = cross->m_nId = 1;
    // A row number gives the line something to number, so drawings with the flag on and off
    // differ.
    line->m_rowNumbers[0] = 3;
    const RECT extent{0, 0, 160, 120};
    struct Case {
        CMeasureBase* item;
        int showFlg, crossPos, expected;
    } cases[] = {
        {line, 1, 0, 1}, {line, 0, 1, 0}, {cross, 1, 0, 0}, {cross, 0, 1, 1},
    };
    for (const Case& c : cases) {
        theApp.m_Measure.ShowFlg = c.showFlg;
        theApp.m_workspace.m_bCrossShowPos = c.crossPos;
        CDibImage drawn = Blank(), expected = Blank();
        ASSERT_EQ(1, dlg.DrawMeasureItem(c.item, drawn.m_hDC, 0, 0, extent, 1, 1));
        // The same item is drawn directly with the expected flag; equal pixels show which flag the
        // window chose.
        ASSERT_EQ(1, c.item->Draw(expected.m_hDC, 0, 0, extent, 1, 1, c.expected));
        EXPECT_TRUE(SamePixels(drawn, expected)) << c.item->m_nKind << " " << c.showFlg << " " << c.crossPos;
    }
    line->DeleteItem();
    cross->DeleteItem();
}

TEST_F(ItemWindowTest, EveryKindOnAStillPictureAndBurntIntoTheSavedPicture) {
    const CDibImage& frame = dlg.m_ringDisplay[0];
    Join(Styled(kKindLengthLine, {{10, 10}, {90, 10}, {20, 20}}));
    // The circle and the later area items place three points and carry the rest of their listed
    // points as given.
    Join(Styled(kKindLengthCircle, {{130, 40}, {150, 20}, {170, 40}, {150, 40}, {20, 20}}, 3));
    Join(Styled(kKindLengthVertical, {{200, 10}, {300, 10}, {250, 50}}));
    Join(Styled(kKindLengthContLine, {{10, 60}, {60, 60}, {60, 100}}));
    Join(Styled(kKindLengthTwoCircle, {{100, 90}, {110, 80}, {120, 90}, {150, 90}, {160, 80}, {170, 90},
                                       {110, 90}, {10, 10}, {160, 90}, {10, 10}}, 6));
    Join(Styled(kKindAreaLine, {{200, 60}, {260, 60}, {260, 110}}));
    Join(Styled(kKindAreaCircle, {{0, 0}, {0, 0}, {0, 0}, {295, 100}, {15, 15}}, 3));
    Join(Styled(kKindAreaRect, {{10, 130}, {70, 130}, {40, 170}, {40, 150}}, 3));
    Join(Styled(kKindAreaRhombus, {{100, 130}, {150, 130}, {170, 170}, {135, 150}}, 3));
    Join(Styled(kKindAngleTrigone, {{200, 180}, {200, 130}, {250, 130}}));
    Join(Styled(kKindAngleTwoLine, {{260, 140}, {310, 140}, {285, 125}, {285, 190}}, 4));
    Join(Styled(kKindCrossLine, {{20, 220}}));
    Join(Styled(kKindScale, {{100, 200}, {200, 200}, {150, 200}}, 2));
    CMeasureBase* text = Join(Styled(kKindText, {{220, 195}}));
    // The text is set after Join, so Calculate ran on the item before it had a text.
    wcscpy(dynamic_cast<CDrawText*>(text)->m_szText, L"Dravion");
    Join(Styled(kKindCountPoints, {{60, 195}, {80, 205}}));
    CMeasureBase* other = Join(Styled(kKindCountPoints, {{300, 230}}));
    // This item belongs to camera 1 and no link is set, so neither the screen nor the saved
    // picture may show it.
    other->m_nCamera = 1;  // the other window's
    ASSERT_EQ(16, theApp.m_workspace.m_chain.m_nCount);

    // Picture points each kind's geometry passes through, away from the labels.
    const POINT on[] = {
        {50, 10}, {130, 40}, {310, 10}, {30, 60}, {100, 90}, {230, 60}, {280, 100}, {10, 150},
        {125, 130}, {200, 160}, {270, 140}, {300, 220}, {150, 200}, {60, 195}, {80, 205},
    };
    // The still picture drawn by the window's paint.
    InvalidateRect(dlg.m_hWnd, nullptr, FALSE);
    // The invalidation is only posted; pumping lets WM_PAINT draw the still picture before the
    // capture.
    Pump();
    std::vector<unsigned char> bgr;
    int w = 0, h = 0;
    ASSERT_TRUE(testing_support::CaptureWindow(picture, bgr, w, h));
    ASSERT_EQ(kPictureW, w);
    testing_support::SaveScreenshot(picture, ArtefactDir() + L"\\window.bmp");
    auto screen = [&](int x, int y) {
        // The captured rows are read top-down with three bytes per pixel in B, G, R order, so the
        // bytes are reversed into an RGB value.
        const unsigned char* p = &bgr[(static_cast<size_t>(y) * w + x) * 3];
        return RGB(p[2], p[1], p[0]);
    };
    // A 3 x 3 search allows a line to land one pixel off the listed point.
    auto nearOnScreen = [&](POINT p, COLORREF c) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (screen(p.x + dx, p.y + dy) == c) return true;
        return false;
    };
    for (const POINT& p : on) EXPECT_TRUE(nearOnScreen(p, kRed)) << "on the screen at " << p.x << ", " << p.y;
    EXPECT_FALSE(nearOnScreen({300, 230}, kRed)) << "camera 1's item";
    // The text item starts at (220, 195); more than 10 blue pixels in an 80 x 15 box show its text
    // was drawn.
    int textPixels = 0;
    for (int y = 195; y < 210; ++y)
        for (int x = 220; x < 300; ++x) textPixels += screen(x, y) == kBlue;
    EXPECT_GT(textPixels, 10) << "the text item";

    // Burnt into the picture for saving, at full size.
    theApp.m_Measure.SaveFlg = 1;
    // Both flags are on, so the measurement items and the counted points both go into the saved
    // picture.
    theApp.m_counter.m_bSaveFlg = 1;
    CDibImage saved;
    ASSERT_EQ(1, dlg.RenderOverlaysForSave(saved, frame));
    EXPECT_EQ(1, saved.SaveBmpFile((ArtefactDir() + L"\\saved.bmp").c_str()));
    auto burnt = [&](POINT p) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                // The saved DIB is bottom-up: picture row y is stored row height - 1 - y, so y =
                // 10 in a 240-high picture reads stored row 229.
                const BYTE* q = saved.Row(saved.m_nHeight - 1 - (p.y + dy)) + (p.x + dx) * 3;
                if (RGB(q[2], q[1], q[0]) == kRed) return true;
            }
        return false;
    };
    for (const POINT& p : on) EXPECT_TRUE(burnt(p)) << "saved at " << p.x << ", " << p.y;
    EXPECT_FALSE(burnt({300, 230}));

    // Without the save flags nothing goes in; counted points follow the counter's own flag.
    theApp.m_Measure.SaveFlg = 0;
    // With only the measurement flag off, the line at (50, 10) is missing but the counted point at
    // (60, 195) is still burnt in.
    ASSERT_EQ(1, dlg.RenderOverlaysForSave(saved, frame));
    EXPECT_FALSE(burnt({50, 10}));
    EXPECT_TRUE(burnt({60, 195}));
    theApp.m_counter.m_bSaveFlg = 0;
    ASSERT_EQ(1, dlg.RenderOverlaysForSave(saved, frame));
    EXPECT_FALSE(burnt({60, 195}));
    // Stored row 229 is picture row 10, and byte 150 is pixel 50's blue byte, where the saved
    // picture has red.
    EXPECT_EQ(kBackground, frame.Row(kPictureH - 1 - 10)[50 * 3]) << "the frame itself is untouched";
}

TEST_F(ItemWindowTest, NewItemPointFollowsTheMouse) {
    CMeasureWorkspace& ws = theApp.m_workspace;
    // With no item being drawn the call returns 0 and changes nothing.
    EXPECT_EQ(0, dlg.UpdateNewItemPoint(Client(5, 5))) << "no item being drawn";
    ASSERT_EQ(1, ws.BeginItem(kKindLengthLine, 0, theApp.m_counter.m_proto));
    CMeasureBase* line = ws.m_pNew;
    line->m_dUnitX = line->m_dUnitY = 1.0;
    line->m_points[0] = {20, 30};
    line->m_nPoints = 1;
    // Camera 1 is set only so the check below can show the window resets it to its own camera.
    line->m_nCamera = 1;
    // Client (60, 80) maps back to picture (50, 70). With one unit per pixel, the length from (20,
    // 30) is sqrt(30² + 40²) = 50.
    ASSERT_EQ(1, dlg.UpdateNewItemPoint(Client(50, 70)));
    EXPECT_EQ(50, line->m_points[1].x);
    EXPECT_EQ(70, line->m_points[1].y);
    EXPECT_EQ(0, line->m_nCamera) << "drawn in this window";
    EXPECT_DOUBLE_EQ(50, line->m_values[0]) << "computed with the point following the mouse";

    // An open-ended item's arrays grow to the point after the placed ones.
    ws.DiscardNewItem();
    ASSERT_EQ(1, ws.BeginItem(kKindCountPoints, 0, theApp.m_counter.m_proto));
    CMeasureBase* counted = ws.m_pNew;
    // m_nPoints equals the array's count, so the next point's index is past the array's end and
    // the array must grow to take it.
    counted->m_nPoints = counted->m_points.m_nCount;
    ASSERT_EQ(1, dlg.UpdateNewItemPoint(Client(7, 8)));
    EXPECT_EQ(7, counted->m_points[counted->m_nPoints].x);
}

TEST_F(ItemWindowTest, GrabbedHandleFollowsTheMouseAndStillPicturesAreRedrawn) {
    CMeasureWorkspace& ws = theApp.m_workspace;
    CMeasureBase* circle = Join(Styled(kKindLengthCircle, {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {20, 20}}, 3));
    CMeasureBase* bar = Join(Styled(kKindScale, {{10, 10}, {50, 10}, {30, 10}}, 2));
    CMeasureBase* cross = Join(Styled(kKindCrossLine, {{60, 60}}));
    // With no item being edited the call returns 0.
    EXPECT_EQ(0, dlg.MoveItemPoint(Client(1, 1))) << "no item being edited";

    ws.m_pNew = circle;
    ws.m_nMode = 2;
    circle->m_nGrab = 1;  // the rim
    // Pending updates are cleared, so an update region found afterwards can only come from the
    // move.
    ValidateRect(dlg.m_hWnd, nullptr);
    ASSERT_EQ(1, dlg.MoveItemPoint(Client(130, 140)));
    EXPECT_DOUBLE_EQ(50, circle->m_points[4].x);
    EXPECT_DOUBLE_EQ(50, circle->m_values[0]) << "recomputed";
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(dlg.m_hWnd, &update, FALSE)) << "a still picture is drawn again";

    ws.m_pNew = bar;
    // The bar's midpoint starts at (30, 10); moving it to (30, 40) carries both ends down 30, so
    // point 0's y goes from 10 to 40 and point 1 stays at x = 50.
    bar->m_nGrab = 2;  // the midpoint carries the bar
    ASSERT_EQ(1, dlg.MoveItemPoint(Client(30, 40)));
    EXPECT_EQ(40, bar->m_points[0].y);
    EXPECT_EQ(50, bar->m_points[1].x);

    ws.m_pNew = cross;
    cross->m_nGrab = 0;
    // With display mode 1 the move is expected to add no update region.
    theApp.m_Camera[0].m_DisplayMode = 1;  // live: the display thread draws it
    ValidateRect(dlg.m_hWnd, nullptr);
    ASSERT_EQ(1, dlg.MoveItemPoint(Client(70, 80)));
    EXPECT_EQ(70, cross->m_points[0].x);
    EXPECT_EQ(80, cross->m_points[0].y);
    EXPECT_FALSE(GetUpdateRect(dlg.m_hWnd, &update, FALSE));
    // The editing state is cleared before TearDown, so no item in the chain is left as the one
    // being edited.
    ws.m_pNew = nullptr;
    ws.m_nMode = 0;
}

// A final count on the window's picture adds one counting item; a final run whose work buffers
// cannot be had adds none, not an item of the last run's particles.
TEST_F(ItemWindowTest, AFinalCountWithoutItsBuffersAddsNoItem) {
    CAutoCounter& counter = theApp.m_counter;
    const COLORREF savedColour = counter.m_crColor;
    const int savedLevel = counter.m_nLevel, savedMin = counter.m_nMin, savedMax = counter.m_nMax;
    // Squares of byte value 200 match the grey counting colour, and a 6 x 6 square of 36 pixels
    // falls between the minimum 1 and maximum 10000.
    counter.m_crColor = RGB(200, 200, 200);
    counter.m_nLevel = 20;
    counter.m_nMin = 1;
    counter.m_nMax = 10000;
    auto paint = [&](std::initializer_list<POINT> squares) {
        CDibImage& f = dlg.m_ringDisplay[0];
        std::memset(f.m_pBits, kBackground, f.BufferSize());
        for (const POINT& at : squares)
            for (int y = at.y; y < at.y + 6; ++y) std::memset(f.Row(y) + at.x * 3, 200, 6 * 3);
    };
    // Three squares give one counting item with three points.
    paint({{40, 40}, {120, 60}, {200, 150}});
    dlg.AutoCountByColor(1);
    CMeasureChain& chain = theApp.m_workspace.m_chain;
    ASSERT_EQ(1, chain.m_nCount);
    ASSERT_TRUE(chain.ToFirst());
    EXPECT_EQ(kKindCountPoints, chain.m_pCur->m_nKind);
    EXPECT_EQ(3, chain.m_pCur->m_nPoints);

    // Each work buffer fails in turn, only for the scope of ScopedCountBufferFailure.
    for (const int buffer : {kCountMapBuffer, kCountSpareBuffer}) {
        SCOPED_TRACE(buffer == kCountMapBuffer ? "mark map" : "spare buffer");
        // One square is painted, so a run that went through anyway would give a count other than
        // the earlier three.
        paint({{60, 60}});
        {
            ScopedCountBufferFailure fail(buffer);
            dlg.AutoCountByColor(1);
        }
        EXPECT_EQ(1, chain.m_nCount) << "no item from the earlier run's particles";
        EXPECT_TRUE(counter.m_particles.empty());
        EXPECT_EQ(0, counter.m_nResultCount);
    }
    // The chain holds the first run's item, which TearDown's check does not allow to remain; the
    // counter settings are restored afterwards.
    chain.RemoveAll();
    counter.m_crColor = savedColour;
    counter.m_nLevel = savedLevel;
    counter.m_nMin = savedMin;
    counter.m_nMax = savedMax;
}

}  // namespace
