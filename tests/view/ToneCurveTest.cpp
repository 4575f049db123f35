// Tone curves: the natural spline and the tables it fills (reset, a point added, the end point
// dragged, the R curve in the deep tables, two and three points, frames pinning whole tables
// while the curve changes), and the popup editing the points with the mouse, asking for a redraw
// of a still picture, with screenshots in both languages.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "app/AppMessages.h"
#include "app/MeasureApp.h"
#include "res/ids_view.h"
#include "tests/view/ThumbnailFixture.h"
#include "view/ToneCurve.h"
#include "view/ToneCurveDlg.h"

using namespace dv::view;

namespace {

class ToneTables : public ::testing::Test {
protected:
    void SetUp() override { ResetToneCurves(cam()); }
    void TearDown() override { ResetToneCurves(cam()); }
    static CCameraUnit& cam() { return theApp.m_Camera[1]; }
    void AddPoint(int curve, int x, int y) {
        if (cam().m_TonePoints[curve][x] < 0) ++cam().m_ToneCurveType[curve];
        cam().m_TonePoints[curve][x] = y;
    }
};

}  // namespace

TEST_F(ToneTables, ResetIsTheIdentityEverywhere) {
    cam().m_ToneLut8[2][10] = 99;
    cam().m_ToneLut16[40000] = 7;
    ResetToneCurves(cam());
    UpdateCurve(cam(), 0);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(cam().m_ToneCurveType[c], 2);
        EXPECT_EQ(cam().m_TonePoints[c][0], 0);
        EXPECT_EQ(cam().m_TonePoints[c][1], -1);
        EXPECT_EQ(cam().m_TonePoints[c][255], 255);
        for (int x = 0; x < 256; ++x) ASSERT_EQ(cam().m_ToneLut8[c][x], x) << c;
    }
    for (int x = 0; x < 65536; ++x) ASSERT_EQ(cam().m_ToneLut16[x], x);
    for (int x = 0; x < 1024; ++x) ASSERT_EQ(cam().m_ToneLut10[x], x);
}

TEST_F(ToneTables, ACurveThroughThreePointsHitsThem) {
    AddPoint(0, 128, 200);
    UpdateCurve(cam(), 0);
    EXPECT_EQ(cam().m_ToneLut8[0][0], 0);
    EXPECT_EQ(cam().m_ToneLut8[0][128], 200);
    EXPECT_EQ(cam().m_ToneLut8[0][255], 255);
    EXPECT_GT(cam().m_ToneLut8[0][64], 64) << "the curve bends up towards the raised point";
    for (int x = 1; x < 256; ++x) EXPECT_GE(cam().m_ToneLut8[0][x] + 1, cam().m_ToneLut8[0][x - 1]) << x;
    for (int c = 1; c < 4; ++c) EXPECT_EQ(cam().m_ToneLut8[c][128], 200) << "RGB writes R, G and B";
    EXPECT_EQ(cam().m_ToneLut10[128], 200);
    EXPECT_EQ(cam().m_ToneLut10[1023], 1023) << "above the last point: slope 1";
}

TEST_F(ToneTables, TheEndPointDraggedLeftContinuesWithSlopeOne) {
    cam().m_TonePoints[0][255] = -1;
    cam().m_TonePoints[0][200] = 255;
    UpdateCurve(cam(), 0);
    for (int x = 200; x < 256; ++x) EXPECT_EQ(cam().m_ToneLut8[0][x], 255) << x;
    EXPECT_EQ(cam().m_ToneLut10[300], 355);
    EXPECT_EQ(cam().m_ToneLut12[4095], 4095);
    EXPECT_EQ(cam().m_ToneLut16[1000], 1055);
}

TEST_F(ToneTables, TheRCurveFillsTheDeepTablesAndLeavesTheRgbTable) {
    AddPoint(1, 100, 30);
    UpdateCurve(cam(), 1);
    EXPECT_EQ(cam().m_ToneLut8[1][100], 30);
    EXPECT_EQ(cam().m_ToneLut8[0][100], 100) << "the RGB table stays";
    EXPECT_EQ(cam().m_ToneLut8[2][100], 100);
    EXPECT_EQ(cam().m_ToneLut10[100], 30);
    EXPECT_EQ(cam().m_ToneLut16[100], 30);
}

// A frame pins the tables it reads: a curve changed meanwhile is published beside them, and the
// change after that waits until the frame lets its tables go.
TEST_F(ToneTables, AFrameKeepsTheWholeTablesItPinnedWhileTheCurveChanges) {
    std::optional<dv::TablePin<uint16_t>> frame(cam().m_ToneLut16.Pin());
    AddPoint(0, 128, 200);
    UpdateCurve(cam(), 0);
    for (int x = 0; x < 65536; ++x) ASSERT_EQ(frame->get()[x], x) << "the frame's table changed under it";
    EXPECT_EQ(cam().m_ToneLut16.Pin().get()[128], 200) << "the next frame reads the new curve";
    std::atomic<bool> done{false};
    std::thread edit([&] {
        AddPoint(0, 64, 100);
        UpdateCurve(cam(), 0);
        done = true;
    });
    Sleep(50);  // a chance to finish wrongly; on a slow machine the check only gets weaker
    EXPECT_FALSE(done.load()) << "the second change fills the buffer the frame still reads";
    for (int x = 0; x < 65536; ++x) ASSERT_EQ(frame->get()[x], x);
    frame.reset();
    edit.join();
    EXPECT_EQ(cam().m_ToneLut16.Pin().get()[64], 100);
}

// Frames on several threads while the curve flips between two shapes: every frame sees one whole
// table of either shape, never a mix.
TEST_F(ToneTables, FramesReadingWhileTheCurveFlipsSeeOneWholeTable) {
    auto table8 = [this] {
        const auto pin = cam().m_ToneLut8.Pin();
        return std::vector<uint8_t>(pin.get()[0], pin.get()[0] + 256);
    };
    const std::vector<uint8_t> straight = table8();
    AddPoint(0, 128, 30);
    UpdateCurve(cam(), 0);
    const std::vector<uint8_t> bent = table8();
    ASSERT_NE(straight, bent);
    std::atomic<bool> editing{true};
    std::atomic<int> mixed{0}, frames{0};
    std::vector<std::thread> readers;
    for (int k = 0; k < 3; ++k)
        readers.emplace_back([&] {
            while (editing.load()) {
                const auto pin = cam().m_ToneLut8.Pin();
                const uint8_t* t = pin.get()[0];
                const bool whole = std::equal(t, t + 256, straight.begin()) || std::equal(t, t + 256, bent.begin());
                if (!whole) ++mixed;
                ++frames;
            }
        });
    for (int flip = 0; flip < 200; ++flip) {
        cam().m_TonePoints[0][128] = flip % 2 ? 30 : -1;
        cam().m_ToneCurveType[0] = flip % 2 ? 3 : 2;
        UpdateCurve(cam(), 0);
    }
    editing = false;
    for (auto& r : readers) r.join();
    EXPECT_GT(frames.load(), 0);
    EXPECT_EQ(mixed.load(), 0);
}

TEST(NaturalSpline, TwoAndThreePointsStayInsideTheirArrays) {
    // Exactly n entries each: anything read past them would be garbage in the result.
    const float X2[] = {0.0f, 100.0f}, Y2[] = {0.0f, 50.0f};
    EXPECT_FLOAT_EQ(EvalNaturalSpline(2, X2, Y2, 50.0f), 25.0f);
    EXPECT_FLOAT_EQ(EvalNaturalSpline(2, X2, Y2, -10.0f), -5.0f);
    EXPECT_FLOAT_EQ(EvalNaturalSpline(2, X2, Y2, 150.0f), 100.0f) << "slope 1 above the last point";
    const float X3[] = {0.0f, 128.0f, 255.0f}, Y3[] = {0.0f, 200.0f, 255.0f};
    EXPECT_NEAR(EvalNaturalSpline(3, X3, Y3, 128.0f), 200.0f, 1e-3f);
    EXPECT_NEAR(EvalNaturalSpline(3, X3, Y3, 0.0f), 0.0f, 1e-3f);
    // Natural ends: the middle slope is the mean of the chords' slopes weighted as a spline makes it.
    const float X3s[] = {0.0f, 1.0f, 2.0f}, Y3s[] = {0.0f, 1.0f, 0.0f};
    EXPECT_NEAR(EvalNaturalSpline(3, X3s, Y3s, 0.5f), 0.6875f, 1e-5f);
}

namespace {

class ToneCurvePopup : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_NE(modules.japanese, nullptr);
        modules.Use(GetParam());
        app.texts = modules.Of(GetParam());
        ASSERT_TRUE(main.CreateMain(200, 200));
        app.main = &main;
        theApp.m_nCurCamera = 0;
        ResetToneCurves(Cam());
        Cam().m_DisplayMode = 0;  // a still picture
        dlg.SetApp(&app);
        ASSERT_TRUE(dlg.Create(IDD_TONE_CURVE, nullptr));
        dlg.ShowWindow(SW_SHOW);
        plot = dlg.PlotRect();
    }
    void TearDown() override {
        dlg.DestroyWindow();
        main.DestroyWindow();
        ResetToneCurves(Cam());
        Cam().m_DisplayMode = 0;
    }
    static CCameraUnit& Cam() { return theApp.m_Camera[0]; }
    LPARAM At(int x, int y) const { return MAKELPARAM(plot.left + x, plot.top + 256 - y); }

    thumbtest::ProgramModules modules;
    thumbtest::TestApp app;
    thumbtest::RecordingMain main;
    CToneCurveDlg dlg;
    RECT plot = {};
};

}  // namespace

TEST_P(ToneCurvePopup, PointsAreAddedGrabbedMovedAndDeletedWithTheMouse) {
    EXPECT_EQ(plot.right - plot.left, 256);
    EXPECT_EQ(plot.bottom - plot.top, 256);
    // A click away from the points adds one.
    dlg.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(128, 200));
    dlg.SendMessage(WM_LBUTTONUP, 0, At(128, 200));
    EXPECT_EQ(Cam().m_TonePoints[0][128], 200);
    EXPECT_EQ(Cam().m_ToneCurveType[0], 3);
    EXPECT_EQ(Cam().m_ToneLut8[0][128], 200);
    EXPECT_EQ(main.Count(WM_APP_REDRAW_CAMERA), 1) << "a still picture is drawn again";

    // A click within 10 of it grabs it; a vertical drag leaves it; a sideways one moves it.
    dlg.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(130, 195));
    EXPECT_EQ(dlg.m_nDragX, 128);
    dlg.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(128, 100));
    EXPECT_EQ(Cam().m_TonePoints[0][128], 200) << "a move in the same column changes nothing";
    dlg.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(140, 180));
    EXPECT_EQ(Cam().m_TonePoints[0][128], -1);
    EXPECT_EQ(Cam().m_TonePoints[0][140], 180);
    EXPECT_EQ(Cam().m_ToneCurveType[0], 3);
    // The shot is kept for a look; nothing is read from its pixels.
    Sleep(100);
    ::UpdateWindow(dlg.m_hWnd);
    Sleep(100);
    EXPECT_TRUE(testing_support::SaveScreenshot(
        dlg.m_hWnd, thumbtest::ArtefactPath(GetParam() ? L"tone_curve_en.bmp" : L"tone_curve_ja.bmp")));
    // Out of the graph: deleted while more than two points remain.
    dlg.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(plot.right + 20, plot.top + 20));
    EXPECT_EQ(Cam().m_TonePoints[0][140], -1);
    EXPECT_EQ(Cam().m_ToneCurveType[0], 2);
    EXPECT_EQ(dlg.m_nDragX, -1);
    dlg.SendMessage(WM_LBUTTONUP, 0, 0);
    // The two end points stay.
    dlg.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(1, 1));
    EXPECT_EQ(dlg.m_nDragX, 0);
    dlg.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(plot.left - 30, plot.top + 20));
    EXPECT_EQ(Cam().m_TonePoints[0][0], 0);
    EXPECT_EQ(Cam().m_ToneCurveType[0], 2);
    dlg.SendMessage(WM_LBUTTONUP, 0, 0);
}

TEST_P(ToneCurvePopup, TheCurveListChoosesTheCurveAndResetRestoresAll) {
    HWND box = ::GetDlgItem(dlg.m_hWnd, IDC_TONE_CURVE_BOX);
    EXPECT_EQ(SendMessageW(box, CB_GETCOUNT, 0, 0), 4);
    SendMessageW(box, CB_SETCURSEL, 2, 0);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TONE_CURVE_BOX, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
    EXPECT_EQ(dlg.m_nCurve, 2);
    Cam().m_DisplayMode = 1;  // live: the frames show the tables by themselves
    dlg.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(60, 120));
    dlg.SendMessage(WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(Cam().m_TonePoints[2][60], 120);
    EXPECT_EQ(Cam().m_ToneLut8[2][60], 120);
    EXPECT_EQ(Cam().m_ToneLut8[0][60], 60);
    EXPECT_EQ(main.Count(WM_APP_REDRAW_CAMERA), 0);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TONE_RESET, BN_CLICKED), 0);
    EXPECT_EQ(Cam().m_TonePoints[2][60], -1);
    EXPECT_EQ(Cam().m_ToneLut8[2][60], 60);
    EXPECT_EQ(Cam().m_ToneLut16[60], 60);
}

INSTANTIATE_TEST_SUITE_P(Languages, ToneCurvePopup, ::testing::Values(0, 1));
