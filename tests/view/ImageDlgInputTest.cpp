// The mouse on an image window showing a still picture (camera stopped), driven by posted
// messages: items placed, completed, finished, edited and deleted; the calibration cross dragged;
// a zoomed picture panned; the wheel. Also the completion of every kind by its point count, and
// the items finished by clicks that come without a move in between.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/AppMessages.h"
#include "measure/MeasureItems.h"
#include "measure/MeasureItemsLock.h"
#include "measure/ResultList.h"
#include "res/ids_view.h"
#include "support/WindowHarness.h"
#include "tests/measure/ListFixture.h"
#include "tests/view/ImageDlgFixture.h"
#include "tests/view/ThumbnailFixture.h"
#include "view/DragHandles.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr BYTE kBackground = 64;
constexpr int kPictureX = 10, kPictureY = 10, kPictureW = 320, kPictureH = 240;

class InputWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCameraRecord(theApp.m_Camera[0]);
        theApp.m_Camera[0].m_Type = 67;
        theApp.m_Camera[0].m_DisplayMode = 0;
        savedZoom = theApp.m_nZoom[0];
        theApp.m_nZoom[0] = 100;
        savedScale = theApp.m_Scale;
        ASSERT_EQ(0, theApp.m_workspace.m_chain.m_nCount) << "the test owns the item chain";
        ASSERT_EQ(0, theApp.m_scaleChain.m_nCount) << "the test owns the calibration chain";
        CMeasureBase& proto = theApp.m_workspace.m_proto;
        savedLine = proto.m_crLine;
        savedWidth = proto.m_nLineWidth;
        savedUnitX = proto.m_dUnitX;
        savedUnitY = proto.m_dUnitY;
        proto.m_crLine = kRed;
        proto.m_nLineWidth = 1;
        proto.m_dUnitX = proto.m_dUnitY = 1.0;
        theApp.m_workspace.m_hResultList = list.Handle();
        ASSERT_TRUE(main.CreateMain(100, 100));
        savedMain = theApp.m_pMainWnd;
        theApp.m_pMainWnd = &main;
        savedTexts = theApp.m_hResExe;
        theApp.m_hResExe = GetModuleHandleW(nullptr);  // the help texts of status pane 0
        ASSERT_TRUE(dlg.CreateEx(0, nullptr, L"input", WS_POPUP | WS_VISIBLE, 0, 0, kPictureW + 40, kPictureH + 40,
                                 nullptr, nullptr));
        picture = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, kPictureX, kPictureY, kPictureW, kPictureH,
                                  dlg.m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_IMAGE_PICTURE)),
                                  nullptr, nullptr);
        ASSERT_NE(picture, nullptr);
        CDibImage& f = dlg.m_ringDisplay[0];
        ASSERT_EQ(1, f.Create(kPictureW, kPictureH, 24));
        std::memset(f.m_pBits, kBackground, f.BufferSize());
        Pump();
    }
    void TearDown() override {
        theApp.m_workspace.DiscardNewItem();
        {
            ScopedMeasureItemsLock lock;
            theApp.m_workspace.m_nMode = 0;
            theApp.m_workspace.m_pNew = nullptr;
        }
        theApp.m_workspace.m_chain.RemoveAll();
        theApp.m_workspace.m_hResultList = nullptr;
        theApp.m_scaleChain.RemoveAll();
        theApp.m_Scale = savedScale;
        theApp.m_nScaleDrag = -1;
        CMeasureBase& proto = theApp.m_workspace.m_proto;
        proto.m_crLine = savedLine;
        proto.m_nLineWidth = savedWidth;
        proto.m_dUnitX = savedUnitX;
        proto.m_dUnitY = savedUnitY;
        theApp.m_nZoom[0] = savedZoom;
        if (dlg.m_hWnd) dlg.DestroyWindow();
        if (theApp.m_pPrimaryView == &dlg) theApp.m_pPrimaryView = nullptr;
        theApp.m_pMainWnd = savedMain;
        theApp.m_hResExe = savedTexts;
        main.DestroyWindow();
        ResetCameraRecord(theApp.m_Camera[0]);
    }
    static void Pump() {
        for (int i = 0; i < 4; ++i) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            Sleep(20);
        }
    }
    // Client position of picture point (x, y) at 100 % and origin 0.
    static LPARAM At(int x, int y) { return MAKELPARAM(kPictureX + x, kPictureY + y); }
    void Post(UINT msg, WPARAM wp, LPARAM lp) { PostMessageW(dlg.m_hWnd, msg, wp, lp); }
    void Click(int x, int y) {
        Post(WM_MOUSEMOVE, 0, At(x, y));
        Post(WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
        Post(WM_LBUTTONUP, 0, At(x, y));
        Pump();
    }
    // A click where the mouse already is: no move comes before it.
    void ClickInPlace(double x, double y) {
        Post(WM_LBUTTONDOWN, MK_LBUTTON, At(static_cast<int>(x), static_cast<int>(y)));
        Post(WM_LBUTTONUP, 0, At(static_cast<int>(x), static_cast<int>(y)));
        Pump();
    }
    void RightClick(int x, int y) {
        Post(WM_RBUTTONDOWN, MK_RBUTTON, At(x, y));
        Post(WM_RBUTTONUP, 0, At(x, y));
        Pump();
    }
    // The newest help text of status pane 0, and whether it says a left click sets a point.
    std::wstring HelpPane() const {
        const thumbtest::RecordingMain::Message* m = nullptr;
        for (auto it = main.messages.rbegin(); it != main.messages.rend() && !m; ++it)
            if (it->msg == WM_APP_SET_STATUS_TEXT && it->wp == 0) m = &*it;
        return m ? m->text : L"";
    }
    bool HelpSaysDrawing() const {
        wchar_t draw[128] = {};
        LoadStringW(GetModuleHandleW(nullptr), IDS_VIEW_HELP_LEFT_DRAW, draw, 128);
        EXPECT_NE(draw[0], 0) << "the help texts are the test module's";
        return draw[0] && HelpPane().rfind(draw, 0) == 0;
    }
    static CMeasureBase* Begin(int kind) {
        EXPECT_EQ(1, theApp.m_workspace.BeginItem(kind, 0, theApp.m_counter.m_proto));
        return theApp.m_workspace.m_pNew;
    }

    thumbtest::RecordingMain main;
    CWnd* savedMain = nullptr;
    HINSTANCE savedTexts = nullptr;
    TestImageDlg dlg;
    HWND picture = nullptr;
    ResultListFixture list;
    int savedZoom = 0;
    ScaleSelection savedScale;
    COLORREF savedLine = 0;
    int savedWidth = 0;
    double savedUnitX = 0.0, savedUnitY = 0.0;
};

}  // namespace

TEST_F(InputWindowTest, TwoClicksPlaceALineWithItsRowAndItIsDrawn) {
    CMeasureWorkspace& ws = theApp.m_workspace;
    CMeasureBase* line = Begin(kKindLengthLine);
    Click(40, 100);
    EXPECT_EQ(ws.m_chain.m_nCount, 0) << "one point placed";
    EXPECT_EQ(line->m_nPoints, 1);
    Click(240, 100);
    ASSERT_EQ(ws.m_chain.m_nCount, 1);
    EXPECT_EQ(ws.m_chain.GetById(line->m_nId), line);
    EXPECT_DOUBLE_EQ(line->m_values[0], 200.0);
    ASSERT_EQ(list.Rows(), 1);
    EXPECT_EQ(list.Param(0), line->m_nId);
    // The next line waits for its points.
    EXPECT_EQ(ws.m_nMode, 1);
    ASSERT_NE(ws.m_pNew, nullptr);
    EXPECT_NE(ws.m_pNew, line);

    InvalidateRect(dlg.m_hWnd, nullptr, FALSE);
    Pump();
    std::vector<unsigned char> bgr;
    int w = 0, h = 0;
    ASSERT_TRUE(testing_support::CaptureWindow(picture, bgr, w, h));
    testing_support::SaveScreenshot(picture, testing_support::MakeScratchDir(L"view_input") + L"\\line.bmp");
    auto red = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            const unsigned char* p = &bgr[(static_cast<size_t>(y + dy) * w + x) * 3];
            if (RGB(p[2], p[1], p[0]) == kRed) return true;
        }
        return false;
    };
    EXPECT_TRUE(red(60, 100));
    EXPECT_TRUE(red(140, 100));
    EXPECT_TRUE(red(220, 100));
    EXPECT_FALSE(red(140, 160));

    // A right click drops the started line.
    Click(20, 20);
    RightClick(20, 30);
    EXPECT_EQ(ws.m_nMode, 0);
    EXPECT_EQ(ws.m_pNew, nullptr);
    EXPECT_EQ(ws.m_chain.m_nCount, 1);
}

TEST_F(InputWindowTest, APolygonIsFinishedByTheRightButton) {
    CMeasureWorkspace& ws = theApp.m_workspace;
    CMeasureBase* polygon = Begin(kKindAreaLine);
    Click(50, 50);
    RightClick(60, 60);
    EXPECT_EQ(ws.m_nMode, 1) << "one point is too few";
    EXPECT_EQ(ws.m_chain.m_nCount, 0);
    Click(150, 50);
    Click(150, 150);
    Post(WM_MOUSEMOVE, 0, At(50, 150));
    Pump();
    RightClick(50, 150);
    EXPECT_EQ(ws.m_nMode, 0);
    ASSERT_EQ(ws.m_chain.m_nCount, 1);
    EXPECT_EQ(polygon->m_nPoints, 4) << "the point under the mouse is fixed too";
    EXPECT_NEAR(polygon->m_values[0], 10000.0, 300.0);
    EXPECT_EQ(list.Rows(), 1);
}

TEST_F(InputWindowTest, ACountedPointIsEditedAndDeletedUnderTheCursor) {
    CMeasureWorkspace& ws = theApp.m_workspace;
    CMeasureBase* counted = Begin(kKindCountPoints);
    Click(50, 50);
    Click(120, 80);
    Click(200, 60);
    Post(WM_MOUSEMOVE, 0, At(200, 60));
    RightClick(200, 60);
    ASSERT_EQ(ws.m_chain.m_nCount, 1);
    ASSERT_EQ(counted->m_nPoints, 3);
    EXPECT_EQ(ws.m_nMode, 0);

    // The right button on a point enters editing; the Delete key removes that point.
    Post(WM_RBUTTONDOWN, MK_RBUTTON, At(120, 80));
    Pump();
    EXPECT_EQ(ws.m_nMode, 2);
    EXPECT_EQ(ws.m_pNew, counted);
    POINT screen = {kPictureX + 120, kPictureY + 80};
    ClientToScreen(dlg.m_hWnd, &screen);
    ASSERT_TRUE(SetCursorPos(screen.x, screen.y));
    EXPECT_EQ(dlg.DeleteItemAtCursor(), 1);
    EXPECT_EQ(ws.m_nMode, 0);
    EXPECT_EQ(ws.m_pNew, nullptr);
    ASSERT_EQ(counted->m_nPoints, 2);
    EXPECT_EQ(counted->m_points[0].x, 50);
    EXPECT_EQ(counted->m_points[1].x, 200);
    // Not editing: the key does nothing.
    screen = {kPictureX + 50, kPictureY + 50};
    ClientToScreen(dlg.m_hWnd, &screen);
    ASSERT_TRUE(SetCursorPos(screen.x, screen.y));
    EXPECT_EQ(dlg.DeleteItemAtCursor(), 1);
    EXPECT_EQ(counted->m_nPoints, 2);
    Post(WM_RBUTTONUP, 0, At(120, 80));
    Pump();
}

TEST_F(InputWindowTest, CrossLinesScalesAndTextsLeaveTheChainByTheDeleteKey) {
    CMeasureWorkspace& ws = theApp.m_workspace;
    Begin(kKindCrossLine);
    Click(100, 100);
    ASSERT_EQ(ws.m_chain.m_nCount, 1);
    EXPECT_EQ(ws.m_nMode, 0);
    Post(WM_RBUTTONDOWN, MK_RBUTTON, At(100, 100));
    Pump();
    ASSERT_EQ(ws.m_nMode, 2);
    POINT screen = {kPictureX + 100, kPictureY + 100};
    ClientToScreen(dlg.m_hWnd, &screen);
    ASSERT_TRUE(SetCursorPos(screen.x, screen.y));
    dlg.DeleteItemAtCursor();
    EXPECT_EQ(ws.m_chain.m_nCount, 0);
    EXPECT_EQ(ws.m_pNew, nullptr);
    Post(WM_RBUTTONUP, 0, At(100, 100));
    Pump();
}

TEST_F(InputWindowTest, ACalibrationHandleIsDraggedAndItsArmKeptAtTwenty) {
    auto* entry = new SCALEPARAM;
    entry->Pos = {160, 120};
    entry->Size = {50, 50, 50, 50};
    entry->x = entry->y = 100.0;
    theApp.m_scaleChain.Add(entry);
    theApp.m_Scale.Select = 0;
    theApp.m_Scale.ShowCAL = 1;
    Post(WM_RBUTTONDOWN, MK_RBUTTON, At(212, 118));  // the right end at (210, 120)
    Pump();
    EXPECT_EQ(theApp.m_nScaleDrag, 2);
    Post(WM_MOUSEMOVE, MK_RBUTTON, At(250, 140));
    Pump();
    EXPECT_EQ(entry->Size.right, 90);
    Post(WM_MOUSEMOVE, MK_RBUTTON, At(165, 140));
    Pump();
    EXPECT_EQ(entry->Size.right, 20) << "5 pixels long: kept at 20";
    Post(WM_RBUTTONUP, 0, At(165, 140));
    Pump();
    EXPECT_EQ(theApp.m_nScaleDrag, -1);
    Post(WM_MOUSEMOVE, 0, At(260, 140));
    Pump();
    EXPECT_EQ(entry->Size.right, 20) << "the drag has ended";

    // The centre moves the whole cross.
    Post(WM_RBUTTONDOWN, MK_RBUTTON, At(160, 120));
    Post(WM_MOUSEMOVE, MK_RBUTTON, At(100, 90));
    Post(WM_RBUTTONUP, 0, At(100, 90));
    Pump();
    EXPECT_EQ(entry->Pos.x, 100);
    EXPECT_EQ(entry->Pos.y, 90);
    EXPECT_EQ(entry->Size.left, 50);
}

TEST_F(InputWindowTest, PanningAtFourHundredPercent) {
    theApp.m_nZoom[0] = 400;
    dlg.m_dScrollX = -100.0;
    dlg.m_dScrollY = -100.0;
    dlg.UpdateScrollBars();
    Post(WM_LBUTTONDOWN, MK_LBUTTON, At(100, 100));
    Post(WM_MOUSEMOVE, MK_LBUTTON, At(140, 120));
    Pump();
    EXPECT_DOUBLE_EQ(dlg.m_dScrollX.load(), -90.0);  // 40 screen pixels are 10 picture pixels
    EXPECT_DOUBLE_EQ(dlg.m_dScrollY.load(), -95.0);
    Post(WM_MOUSEMOVE, MK_LBUTTON, At(300, 230));
    Pump();
    EXPECT_DOUBLE_EQ(dlg.m_dScrollX.load(), -50.0);
    // Past the picture's left and top edges the origin stops at 0.
    Post(WM_LBUTTONUP, 0, At(300, 230));
    Post(WM_LBUTTONDOWN, MK_LBUTTON, At(0, 0));
    Post(WM_MOUSEMOVE, MK_LBUTTON, At(319, 239));
    Post(WM_LBUTTONUP, 0, At(319, 239));
    Pump();
    EXPECT_DOUBLE_EQ(dlg.m_dScrollX.load(), 0.0);
    EXPECT_DOUBLE_EQ(dlg.m_dScrollY.load(), -7.75);  // 67.5 up from -67.5 would pass 0 on x only
    EXPECT_EQ(dlg.m_bPanning, 0);
    // A plain move without the button pans nothing.
    dlg.m_dScrollX = -100.0;
    Post(WM_MOUSEMOVE, 0, At(10, 10));
    Pump();
    EXPECT_DOUBLE_EQ(dlg.m_dScrollX.load(), -100.0);
}

TEST_F(InputWindowTest, TheWheelScrollsAZoomedPictureAndNotAFittedOne) {
    POINT screen = {kPictureX + 50, kPictureY + 50};
    ClientToScreen(dlg.m_hWnd, &screen);
    theApp.m_nZoom[0] = 0;
    dlg.UpdateScrollBars();
    Post(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    Pump();
    EXPECT_DOUBLE_EQ(dlg.m_dScrollY.load(), 0.0);

    theApp.m_nZoom[0] = 400;
    dlg.m_dScrollY = -100.0;
    dlg.UpdateScrollBars();
    Post(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    Pump();
    EXPECT_DOUBLE_EQ(dlg.m_dScrollY.load(), -112.0);  // bar 400 + 50, a quarter of it
    Post(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    Pump();
    // Back up 50 from the bar's position of the origin now (448).
    EXPECT_DOUBLE_EQ(dlg.m_dScrollY.load(), -99.0);
}

// The kinds with a point count complete at that count; the open-ended ones keep growing until the
// right button finishes them. Clicked without moves in between, as a mouse that has not moved
// gives them. Afterwards what the window shows agrees with what a click does: a line is followed
// by the next one (the help still says a left click sets a point), every other kind ends the
// drawing (the panel is asked to repaint its label, the help no longer says so) and a click
// places nothing.
TEST_F(InputWindowTest, CompletionByKind) {
    struct Case {
        int kind;
        int clicks;  // the click that completes it; 0 open-ended
    } cases[] = {
        {kKindLengthLine, 2}, {kKindLengthCircle, 3}, {kKindAreaCircle, 3}, {kKindLengthTwoCircle, 6},
        {kKindAreaRect, 3}, {kKindAreaRhombus, 3}, {kKindAngleTrigone, 3}, {kKindAngleTwoLine, 4},
        {kKindCrossLine, 1}, {kKindScale, 2}, {kKindLengthVertical, 0}, {kKindLengthContLine, 0},
        {kKindAreaLine, 0}, {kKindCountPoints, 0},
    };
    CMeasureWorkspace& ws = theApp.m_workspace;
    const DPOINT points[] = {{40, 40}, {120, 40}, {80, 100}, {200, 60}, {260, 60}, {230, 120}, {60, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CMeasureBase* item = Begin(c.kind);
        ASSERT_NE(item, nullptr);
        const int upTo = c.clicks ? c.clicks : 6;
        const int repaintsBefore = main.Count(WM_APP_INVALIDATE);
        Post(WM_MOUSEMOVE, 0, At(static_cast<int>(points[0].x), static_cast<int>(points[0].y)));  // into the picture
        Pump();
        EXPECT_TRUE(HelpSaysDrawing()) << "status pane 0: " << testing::PrintToString(HelpPane());
        for (int i = 0; i < upTo; ++i) {
            EXPECT_EQ(ws.m_chain.m_nCount, 0) << "before click " << i + 1;
            ClickInPlace(points[i].x, points[i].y);
            if (ws.m_chain.m_nCount == 0) {
                EXPECT_EQ(item->m_nPoints, i + 1) << "click " << i + 1 << " placed";
            }
        }
        if (c.clicks == 0) {
            EXPECT_EQ(ws.m_chain.m_nCount, 0);
            EXPECT_EQ(item->m_nPoints, upTo);
            EXPECT_EQ(ws.m_nMode, 1);
            RightClick(static_cast<int>(points[upTo].x), static_cast<int>(points[upTo].y));
        }
        ASSERT_EQ(ws.m_chain.m_nCount, 1);
        EXPECT_EQ(item->m_nCamera, 0);
        // Lines are drawn one after the other; every other kind ends the drawing.
        const bool armed = c.kind == kKindLengthLine;
        EXPECT_EQ(ws.m_nMode, armed ? 1 : 0);
        EXPECT_EQ(HelpSaysDrawing(), armed) << "status pane 0: " << testing::PrintToString(HelpPane());
        if (!armed) {
            EXPECT_GT(main.Count(WM_APP_INVALIDATE), repaintsBefore) << "the panel's label is lit no longer";
        }
        if (c.kind == kKindScale) {
            EXPECT_DOUBLE_EQ(item->m_points[2].x, 80.0) << "the midpoint";
            EXPECT_DOUBLE_EQ(item->m_points[2].y, 40.0);
        }
        // The next click starts the next line, and nothing for the other kinds.
        ClickInPlace(points[0].x, points[0].y);
        EXPECT_EQ(ws.m_pNew != nullptr && ws.m_pNew->m_nPoints == 1, armed);
        EXPECT_EQ(ws.m_chain.m_nCount, 1);
        ws.DiscardNewItem();
        ws.m_chain.RemoveAll();
        dv::measure::DeleteAllListRows(list.Handle());
    }
    // Idle, and editing anything but a text: a click places nothing.
    EXPECT_EQ(dlg.AddItemPoint(10, 10), 0);
}

// Clicks without a move in between, the last one the finishing right click, as a mouse that has
// not moved gives them: every kind that fixes the point following the mouse at its finishing
// measures the points clicked, with no point at the picture's origin. After each click the point
// following the mouse is under it (the preview line starts there, not at the origin).
TEST_F(InputWindowTest, FinishedWithoutMovesTheItemMeasuresThePointsClicked) {
    struct Case {
        const char* name;
        int kind;
        std::vector<DPOINT> left;
        DPOINT right;
    } cases[] = {
        {"perpendicular", kKindLengthVertical, {{40, 60}, {280, 100}, {120, 180}}, {200, 30}},
        {"polyline", kKindLengthContLine, {{40, 40}, {200, 60}, {260, 200}}, {100, 180}},
        // The right click where the last left click was: four corners, as a user finishes them.
        {"polygon", kKindAreaLine, {{60, 50}, {250, 70}, {230, 200}, {80, 180}}, {80, 180}},
        {"rectangle", kKindAreaRect, {{60, 60}, {220, 100}}, {120, 200}},
    };
    auto cross = [](DPOINT o, DPOINT a, DPOINT b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    auto length = [](DPOINT a, DPOINT b) { return std::hypot(a.x - b.x, a.y - b.y); };
    CMeasureWorkspace& ws = theApp.m_workspace;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMeasureBase* item = Begin(c.kind);
        ASSERT_NE(item, nullptr);
        for (const DPOINT& p : c.left) {
            ClickInPlace(p.x, p.y);
            const DPOINT following = item->m_points[item->m_nPoints];
            EXPECT_EQ(following.x, p.x) << "the point following the mouse is under it";
            EXPECT_EQ(following.y, p.y);
        }
        RightClick(static_cast<int>(c.right.x), static_cast<int>(c.right.y));
        ASSERT_EQ(ws.m_chain.m_nCount, 1) << "finished";
        EXPECT_EQ(ws.m_nMode, 0);
        std::vector<DPOINT> clicked = c.left;
        clicked.push_back(c.right);
        const int n = static_cast<int>(clicked.size());
        ASSERT_EQ(item->m_nPoints, n);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(item->m_points[i].x, clicked[i].x) << "point " << i;
            EXPECT_EQ(item->m_points[i].y, clicked[i].y) << "point " << i;
        }
        switch (c.kind) {
        case kKindLengthVertical:  // each measured point's distance from the base line
            for (int k = 2; k < n; ++k)
                EXPECT_NEAR(item->m_values[k], std::fabs(cross(clicked[0], clicked[1], clicked[k])) /
                                                   length(clicked[0], clicked[1]), 1e-9) << "point " << k;
            break;
        case kKindLengthContLine: {
            double total = 0;
            for (int i = 1; i < n; ++i) total += length(clicked[i - 1], clicked[i]);
            EXPECT_NEAR(item->m_values[0], total, 1e-9);
            break;
        }
        case kKindAreaLine: {  // pixels filled: the enclosed area to within half the outline
            double area = 0, outline = 0;
            for (int i = 0; i < n; ++i) {
                area += cross({0, 0}, clicked[i], clicked[(i + 1) % n]) / 2;
                outline += length(clicked[i], clicked[(i + 1) % n]);
            }
            EXPECT_NEAR(item->m_values[0], std::fabs(area), outline / 2);
            break;
        }
        case kKindAreaRect:
            EXPECT_NEAR(item->m_values[0], std::fabs(cross(clicked[0], clicked[1], clicked[2])), 1e-6);
            break;
        }
        ws.m_chain.RemoveAll();
        dv::measure::DeleteAllListRows(list.Handle());
    }
}
