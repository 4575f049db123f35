// The live picture end to end inside one image window: a simulated type-67 camera streams, the
// capture thread fills the ring, the workers process and the display thread draws into the
// window's picture control. Two screenshots of the picture differ and neither is uniform.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "support/WaitUntil.h"
#include "support/WindowHarness.h"
#include "res/ids_view.h"
#include "tests/view/SimCameraFixture.h"
#include "tests/view/ThumbnailFixture.h"
#include "view/FrameOverlay.h"
#include "view/ToneCurve.h"
#include "view/ToneCurveDlg.h"

namespace {

constexpr int kPictureW = 320, kPictureH = 240;

class DisplayWindowTest : public SimType67Test {
protected:
    void SetUp() override {
        CCameraUnit& unit = AddType67Record();
        unit.m_Gamma = 100;  // processing that leaves the levels as they are
        for (auto& lut : unit.m_ToneLut8)
            for (int i = 0; i < 256; ++i) lut[i] = static_cast<uint8_t>(i);
        ASSERT_EQ(unit.SelectDevice(0, 0), 0);
        savedZoom = dv::view::DefaultImageWindowApp().ZoomPercent(0);
        dv::view::DefaultImageWindowApp().ZoomPercent(0) = 0;  // fitted to the picture control
        ASSERT_TRUE(dlg.CreateEx(0, nullptr, L"image", WS_POPUP | WS_VISIBLE, 0, 0, kPictureW + 40, kPictureH + 40,
                                 nullptr, nullptr));
        picture = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 20, 20, kPictureW, kPictureH, dlg.m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_IMAGE_PICTURE)), nullptr,
                                  nullptr);
        ASSERT_NE(picture, nullptr);
        Pump();
        // The window's 100 ms timer keeps the heartbeat; here a thread stands in for it.
        ticker = std::thread([this] {
            while (!stopTicker) {
                dlg.m_dwHeartbeat = timeGetTime();
                Sleep(50);
            }
        });
    }
    void TearDown() override {
        dlg.StopCapture();
        stopTicker = true;
        if (ticker.joinable()) ticker.join();
        if (theApp.m_pPrimaryView == &dlg) theApp.m_pPrimaryView = nullptr;
        if (dlg.m_hWnd) dlg.DestroyWindow();
        dv::view::DefaultImageWindowApp().ZoomPercent(0) = savedZoom;
        ReleaseRecord();
    }
    static void Pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    // Waits (bounded, pumping) until `n` more frames have been processed.
    bool WaitProcessed(uint64_t n) {
        const uint64_t target = dlg.m_nProcessedCount.load() + n;
        return testing_support::WaitUntil([&] {
            Pump();
            return dlg.m_nProcessedCount.load() >= target;
        });
    }
    // Shots, pumping, until `drawn` holds for one (the display thread draws in its own time) or
    // a generous bound; the last shot is returned either way.
    template <typename Drawn>
    std::vector<unsigned char> ShotOnce(Drawn drawn) {
        std::vector<unsigned char> bgr = Shot();
        for (const DWORD since = GetTickCount(); !drawn(bgr) && GetTickCount() - since < 15000;) {
            Pump();
            Sleep(20);
            bgr = Shot();
        }
        return bgr;
    }
    // A live frame is on the screen: the control no longer shows one flat colour.
    static bool Drawn(const std::vector<unsigned char>& bgr) {
        if (bgr.empty()) return false;
        const auto [lo, hi] = std::minmax_element(bgr.begin(), bgr.end());
        return *hi - *lo > 40;
    }
    std::vector<unsigned char> Shot() {
        std::vector<unsigned char> bgr;
        int w = 0, h = 0;
        EXPECT_TRUE(testing_support::CaptureWindow(picture, bgr, w, h));
        EXPECT_EQ(kPictureW, w);
        EXPECT_EQ(kPictureH, h);
        return bgr;
    }

    TestImageDlg dlg;
    HWND picture = nullptr;
    int savedZoom = 0;
    std::atomic<bool> stopTicker{false};
    std::thread ticker;
};

TEST_F(DisplayWindowTest, LivePictureMovesOnTheScreen) {
    theApp.m_Camera[0].m_DisplayMode = 1;
    ASSERT_EQ(dlg.StartCapture(), 1);
    ASSERT_TRUE(WaitProcessed(3)) << "frames reach the workers";
    ASSERT_TRUE(WaitProcessed(2));
    const std::vector<unsigned char> first = ShotOnce(Drawn);  // the display thread draws in its own time
    ASSERT_TRUE(WaitProcessed(5));
    const std::vector<unsigned char> second = ShotOnce([&](const std::vector<unsigned char>& bgr) {
        size_t differing = 0;
        for (size_t i = 0; i < first.size() && i < bgr.size(); ++i) differing += first[i] != bgr[i];
        return differing > first.size() / 100;
    });
    const std::wstring dir = testing_support::MakeScratchDir(L"display_window");
    testing_support::SaveScreenshot(picture, dir + L"\\second.bmp");
    ASSERT_EQ(first.size(), second.size());
    ASSERT_FALSE(first.empty());

    const auto [lo, hi] = std::minmax_element(second.begin(), second.end());
    EXPECT_GT(*hi - *lo, 40) << "the picture is not uniform";
    size_t differing = 0;
    for (size_t i = 0; i < first.size(); ++i) differing += first[i] != second[i];
    EXPECT_GT(differing, first.size() / 100) << "the picture moves";
    EXPECT_GT(dlg.m_nDisplayFrames.load() + static_cast<int>(dlg.m_dDisplayFps.load()), 0);
}

// While an AVI records, the picture carries the recording text of the window's language in its
// corner, whole (its ink ends inside the picture) and red; the shots are kept with the dialogs'
// in the artefacts.
TEST_F(DisplayWindowTest, RecordingOverlayShowsItsWholeTextInEitherLanguage) {
    thumbtest::ProgramModules modules;
    ASSERT_NE(modules.japanese, nullptr);
    ASSERT_NE(modules.english, nullptr);
    const HINSTANCE savedExe = theApp.m_hResExe, savedEnglish = theApp.m_hResEnglish;
    const int savedLanguage = theApp.m_nLanguage, savedPos = theApp.m_nRecTextPos;
    theApp.m_hResExe = modules.japanese;
    theApp.m_hResEnglish = modules.english;
    theApp.m_nRecTextPos = 1;  // top-left: a cut text would reach the picture's right edge
    theApp.m_Camera[0].m_DisplayMode = 1;
    ASSERT_EQ(dlg.StartCapture(), 1);
    ASSERT_TRUE(WaitProcessed(3)) << "frames reach the workers";
    const std::wstring dir = testing_support::MakeScratchDir(L"recording_overlay");
    // Red ink's columns in the shot: the first and the last, -1 when there is none.
    auto redColumns = [](const std::vector<unsigned char>& bgr) {
        std::pair<int, int> cols{-1, -1};
        for (size_t i = 0; i + 2 < bgr.size(); i += 3) {
            if (bgr[i] != 0 || bgr[i + 1] != 0 || bgr[i + 2] != 255) continue;
            const int x = static_cast<int>((i / 3) % kPictureW);
            cols.first = cols.first < 0 ? x : std::min(cols.first, x);
            cols.second = std::max(cols.second, x);
        }
        return cols;
    };
    for (int language : {0, 1}) {
        SCOPED_TRACE(language ? "English" : "Japanese");
        theApp.m_nLanguage = language;
        const std::wstring avi = dir + (language ? L"\\en.avi" : L"\\ja.avi");
        ::DeleteFileW(avi.c_str());
        ASSERT_EQ(dlg.StartRecording(avi.c_str()), 1);
        const std::vector<unsigned char> shot =
            ShotOnce([&](const std::vector<unsigned char>& bgr) { return redColumns(bgr).second >= 0; });
        testing_support::SaveScreenshot(picture, testing_support::ArtefactDir(L"cut_texts") +
                                                     (language ? L"\\recording_en.bmp" : L"\\recording_ja.bmp"));
        EXPECT_EQ(dlg.StopRecording(), 1);
        const auto [first, last] = redColumns(shot);
        ASSERT_GE(last, 0) << "the recording text is drawn";
        EXPECT_LT(first, kPictureW / 4) << "in the top-left corner";
        EXPECT_LT(last, kPictureW - 1) << "the text runs past the picture's right edge";
        WaitProcessed(2);
    }
    dlg.StopCapture();
    theApp.m_nLanguage = savedLanguage;
    theApp.m_nRecTextPos = savedPos;
    theApp.m_hResExe = savedExe;
    theApp.m_hResEnglish = savedEnglish;
}

// The tone curve popup edits the live camera's curve: a point raised in the middle brightens the
// frames the window processes from then on.
TEST_F(DisplayWindowTest, AnEditedToneCurveChangesTheLivePicture) {
    thumbtest::ProgramModules modules;
    ASSERT_NE(modules.japanese, nullptr);
    theApp.m_nCurCamera = 0;
    CCameraUnit& unit = theApp.m_Camera[0];
    dv::view::ResetToneCurves(unit);
    unit.m_DisplayMode = 1;
    ASSERT_EQ(dlg.StartCapture(), 1);
    ASSERT_TRUE(WaitProcessed(5));
    auto mean = [](const std::vector<unsigned char>& bgr) {
        double sum = 0;
        for (unsigned char v : bgr) sum += v;
        return bgr.empty() ? 0.0 : sum / static_cast<double>(bgr.size());
    };
    const double before = mean(ShotOnce(Drawn));

    CToneCurveDlg popup;
    ASSERT_TRUE(popup.Create(IDD_TONE_CURVE, nullptr));
    const RECT plot = popup.PlotRect();
    popup.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(plot.left + 100, plot.top + 256 - 240));
    popup.SendMessage(WM_LBUTTONUP, 0, 0);
    EXPECT_GE(unit.m_ToneLut8[0][100], 235);
    ASSERT_TRUE(WaitProcessed(5));
    const double after = mean(ShotOnce([&](const std::vector<unsigned char>& bgr) { return mean(bgr) > before + 30; }));
    EXPECT_GT(after, before + 30) << before << " -> " << after;
    popup.DestroyWindow();
    dlg.StopCapture();
    dv::view::ResetToneCurves(unit);
}

}  // namespace

namespace {

// Direct drawing paths and the composite on a real window, with a still frame: left half black,
// right half white, 40 x 30 pixels, into a picture control of 80 x 60.
class DrawFrameWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCameraRecord(theApp.m_Camera[0]);
        theApp.m_Camera[0].m_Type = 67;
        savedZoom = dv::view::DefaultImageWindowApp().ZoomPercent(0);
        savedGrid = theApp.m_Grid;
        ASSERT_TRUE(dlg.CreateEx(0, nullptr, L"draw", WS_POPUP | WS_VISIBLE, 0, 0, 120, 100, nullptr, nullptr));
        picture = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 10, 10, 80, 60, dlg.m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_IMAGE_PICTURE)), nullptr,
                                  nullptr);
        ASSERT_NE(picture, nullptr);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        CDibImage& f = dlg.m_ringDisplay[0];
        ASSERT_EQ(1, f.Create(40, 30, 8));
        f.SetColorTable(0, nullptr, 0, 256);
        for (int y = 0; y < 30; ++y) {
            std::memset(f.Row(y), 0, 20);
            std::memset(f.Row(y) + 20, 255, 20);
        }
    }
    void TearDown() override {
        dv::view::DefaultImageWindowApp().ZoomPercent(0) = savedZoom;
        theApp.m_Grid = savedGrid;
        if (dlg.m_hWnd) dlg.DestroyWindow();
        ResetCameraRecord(theApp.m_Camera[0]);
    }
    // Draws the frame at `zoom` percent and returns the picture control's screen pixels (BGR).
    std::vector<unsigned char> DrawAt(int zoom) {
        dv::view::DefaultImageWindowApp().ZoomPercent(0) = zoom;
        HDC dc = GetDC(dlg.m_hWnd);
        EXPECT_EQ(1, dlg.DrawFrame(dc, dlg.m_ringDisplay[0]));
        ReleaseDC(dlg.m_hWnd, dc);
        // The window's surface reaches the screen while its thread runs messages.
        for (int i = 0; i < 5; ++i) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            Sleep(30);
        }
        std::vector<unsigned char> bgr;
        int w = 0, h = 0;
        EXPECT_TRUE(testing_support::CaptureWindow(picture, bgr, w, h));
        width = w;
        return bgr;
    }
    int Level(const std::vector<unsigned char>& bgr, int x, int y) const { return bgr[(y * width + x) * 3 + 1]; }
    COLORREF Colour(const std::vector<unsigned char>& bgr, int x, int y) const {
        const unsigned char* p = &bgr[(y * width + x) * 3];
        return RGB(p[2], p[1], p[0]);
    }

    TestImageDlg dlg;
    HWND picture = nullptr;
    int savedZoom = 0;
    int width = 0;
    GridSettings savedGrid;
};

TEST_F(DrawFrameWindowTest, DirectPathsAtEveryZoom) {
    struct Case {
        int zoom;
        int blackX, whiteX, y;
    } cases[] = {
        {0, 30, 50, 30},    // fitted: 2x, the edge at 40
        {50, 5, 15, 5},     // half size in the top-left corner, edge at 10
        {100, 10, 30, 10},  // one blit, edge at 20
        {200, 30, 50, 30},  // stretched, edge at 40
    };
    for (const Case& c : cases) {
        const std::vector<unsigned char> shot = DrawAt(c.zoom);
        ASSERT_FALSE(shot.empty());
        EXPECT_LT(Level(shot, c.blackX, c.y), 30) << c.zoom;
        EXPECT_GT(Level(shot, c.whiteX, c.y), 225) << c.zoom;
    }
}

// A colour frame fitted or scaled down reaches the screen with the very bytes of the picture the
// frame is scaled into (the window's drawing hands the screen wider pixels of its own).
TEST_F(DrawFrameWindowTest, ColourFrameReachesTheScreenAsScaled) {
    CDibImage& f = dlg.m_ringDisplay[0];
    ASSERT_EQ(1, f.Create(40, 30, 24));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            uint8_t* p = f.Row(y) + 3 * x;
            p[0] = static_cast<uint8_t>(6 * x + y);
            p[1] = static_cast<uint8_t>(8 * y + 1);
            p[2] = static_cast<uint8_t>((x * y * 7) ^ 0x5A);
        }
    struct Case {
        int zoom;
        dv::view::FrameView view;
    } cases[] = {
        {0, {0, 1.0, 0.0, 0.0, 0, 1}},
        {50, {50, 0.5, 0.0, 0.0, 0, 1}},
    };
    for (const Case& c : cases) {
        CDibImage expected;
        ASSERT_EQ(1, expected.Create(80, 60, 24));
        ASSERT_EQ(1, dv::view::DrawFrameInto(expected, f, c.view));
        const std::vector<unsigned char> shot = DrawAt(c.zoom);
        ASSERT_EQ(size_t{80 * 60 * 3}, shot.size());
        int differing = 0;
        for (int y = 0; y < 60; ++y)  // the shot top-down, the picture bottom-up
            differing += std::memcmp(&shot[static_cast<size_t>(y) * 80 * 3], expected.Row(59 - y), 80 * 3) != 0;
        EXPECT_EQ(0, differing) << "rows that differ at zoom " << c.zoom;
        EXPECT_NE(Level(shot, 5, 2), Level(shot, 5, 12)) << "the frame is on the screen at zoom " << c.zoom;
    }
}

TEST_F(DrawFrameWindowTest, GridMovesDrawingToTheComposite) {
    theApp.m_Grid.ShowFlg = 1;
    theApp.m_Grid.Interval = 10;
    theApp.m_Grid.Width = 1;
    theApp.m_Grid.Color = static_cast<int>(RGB(255, 0, 0));
    const std::vector<unsigned char> shot = DrawAt(100);
    EXPECT_EQ(RGB(255, 0, 0), Colour(shot, 10, 5)) << "grid column at x 10";
    EXPECT_EQ(RGB(0, 0, 0), Colour(shot, 5, 5));
    EXPECT_EQ(RGB(255, 255, 255), Colour(shot, 25, 5));
}

}  // namespace

namespace {

// The saved picture takes the application's grid and the current calibration's scale bar.
TEST_F(DrawFrameWindowTest, SavedPictureTakesTheApplicationsSettings) {
    ASSERT_EQ(0, theApp.m_scaleChain.m_nCount) << "the test owns the calibration chain";
    SCALEPARAM first, second;
    second.x = second.y = 1.0;
    second.Size = {50, 50, 50, 50};  // 100 pixels per unit
    second.Scale.Pos = {35, 25};
    second.Scale.Size.x = second.Scale.Size.y = 0.1;  // a bar of 10 pixels
    second.Scale.Color = RGB(0, 0, 255);
    second.Scale.Width = 1;
    second.Scale.Save = 1;
    theApp.m_scaleChain.AddCopy(first);
    theApp.m_scaleChain.AddCopy(second);
    const ScaleSelection savedScale = theApp.m_Scale;
    theApp.m_Scale.Select = 1;
    theApp.m_Scale.ShowScale = 1;
    theApp.m_Grid.ShowFlg = 1;
    theApp.m_Grid.Save = 1;
    theApp.m_Grid.Interval = 10;
    theApp.m_Grid.Color = static_cast<int>(RGB(255, 0, 0));

    CDibImage saved;
    ASSERT_EQ(1, dlg.RenderOverlaysForSave(saved, dlg.m_ringDisplay[0]));
    theApp.m_Scale = savedScale;
    theApp.m_scaleChain.RemoveAll();
    ASSERT_EQ(40, saved.m_nWidth);
    ASSERT_EQ(8, saved.m_nBpp) << "the frame's size and depth";
    auto level = [&](int x, int y) { return saved.Row(saved.m_nHeight - 1 - y)[x]; };
    EXPECT_NE(0, level(10, 5)) << "grid line on the black half";
    EXPECT_EQ(0, level(5, 5));
    EXPECT_NE(255, level(28, 25)) << "scale bar from x 25 to 35 on the white half";
    EXPECT_EQ(255, level(22, 26));
    EXPECT_EQ(0, dlg.m_ringDisplay[0].Row(29)[10]) << "the frame itself is untouched";
}

}  // namespace
