// The histogram window: shown 258 x 258 centred on the cursor with the histogram switched on, the
// four tables plotted in their colours, a still picture analysed again, and hidden by a right
// click with the histogram switched off. A screenshot goes to artefacts/test_view/.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "app/AppMessages.h"
#include "app/MeasureApp.h"
#include "support/WaitUntil.h"
#include "tests/view/ThumbnailFixture.h"
#include "view/HistogramDlg.h"

TEST(HistogramWindow, PlotsTheFourTablesNearTheCursorUntilARightClick) {
    thumbtest::ProgramModules modules;
    ASSERT_NE(modules.japanese, nullptr);
    thumbtest::TestApp app;
    thumbtest::RecordingMain main;
    ASSERT_TRUE(main.CreateMain(100, 100));
    app.main = &main;
    theApp.m_nCurCamera = 0;
    theApp.m_Camera[0].m_DisplayMode = 0;  // a still picture
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 256; ++i) theApp.m_histogram[t * 256 + i] = (i / 2 + 40 * t) % 250;

    CHistogramDlg& window = HistogramWindow(&main);
    ASSERT_NE(window.m_hWnd, nullptr);
    window.SetApp(&app);
    SetCursorPos(500, 400);
    window.ShowNearCursor();
    EXPECT_TRUE(IsWindowVisible(window.m_hWnd));
    EXPECT_EQ(theApp.m_bHistogramShown.load(), 1);
    EXPECT_EQ(theApp.m_pHistogramDlg, &window);
    EXPECT_EQ(main.Count(WM_APP_REDRAW_CAMERA), 1) << "the still picture's histogram is made";
    RECT r;
    GetWindowRect(window.m_hWnd, &r);
    EXPECT_EQ(r.right - r.left, 258);
    EXPECT_EQ(r.bottom - r.top, 258);
    EXPECT_EQ((r.left + r.right) / 2, 500);
    EXPECT_EQ((r.top + r.bottom) / 2, 400);

    ::UpdateWindow(window.m_hWnd);
    std::vector<unsigned char> bgr;
    int w = 0, h = 0;
    POINT origin = {0, 0};
    ClientToScreen(window.m_hWnd, &origin);
    const int bx = origin.x - r.left, by = origin.y - r.top;  // the client area inside the border
    auto pixel = [&](int x, int y) { return &bgr[(static_cast<size_t>(by + y) * w + bx + x) * 3]; };
    const int redY = 256 - theApp.m_histogram[3 * 256 + 100];
    // The plot reaches the screen while this thread runs messages, later on a busy machine.
    testing_support::WaitUntil([&] {
        thumbtest::Pump();
        if (!testing_support::CaptureWindow(window.m_hWnd, bgr, w, h)) return false;
        return pixel(100, redY)[2] == 255 && pixel(100, redY)[1] == 0;
    });
    EXPECT_TRUE(testing_support::SaveScreenshot(window.m_hWnd, thumbtest::ArtefactPath(L"histogram.bmp")));
    ASSERT_TRUE(testing_support::CaptureWindow(window.m_hWnd, bgr, w, h));
    const unsigned char* red = pixel(100, redY);
    EXPECT_EQ(red[2], 255);
    EXPECT_EQ(red[1], 0);
    const unsigned char* grey = pixel(10, 256 - theApp.m_histogram[10]);
    EXPECT_EQ(grey[0] + grey[1] + grey[2], 0);
    const unsigned char* paper = pixel(200, 5);
    EXPECT_EQ(paper[0] + paper[1] + paper[2], 3 * 255);

    window.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
    EXPECT_FALSE(IsWindowVisible(window.m_hWnd));
    EXPECT_EQ(theApp.m_bHistogramShown.load(), 0);
    EXPECT_EQ(theApp.m_pHistogramDlg, nullptr);
    window.SetApp(nullptr);
    std::fill(std::begin(theApp.m_histogram), std::end(theApp.m_histogram), 0);
    window.DestroyWindow();
    main.DestroyWindow();
}
