// The line-profile window over a still picture: placed by two clicks on the image window, its
// graph drawn from the samples, frozen while paused, closed by the user and removed by the image
// window's timer, and the next window opened with the boxes of the closed one.
#include <gtest/gtest.h>

#include <cstring>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "res/ids_view.h"
#include "support/WindowHarness.h"
#include "tests/view/ImageDlgFixture.h"
#include "view/ProfileDlg.h"

namespace {

constexpr int kPictureX = 10, kPictureY = 10, kPictureW = 320, kPictureH = 240;

// The CSV dialog answers with a fixed path.
class CsvProfileDlg : public CProfileDlg {
public:
    using CProfileDlg::CProfileDlg;
    std::wstring path;

protected:
    int AskCsvPath(wchar_t* out, size_t size) override {
        wcsncpy(out, path.c_str(), size - 1);
        return 1;
    }
};

class ProfileWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCameraRecord(theApp.m_Camera[0]);
        theApp.m_Camera[0].m_Type = 67;
        theApp.m_Camera[0].m_DisplayMode = 0;
        savedZoom = theApp.m_nZoom[0];
        theApp.m_nZoom[0] = 100;
        savedParam = theApp.m_Profile;
        ASSERT_TRUE(theApp.m_profiles.empty()) << "the test owns the profiles";
        ASSERT_TRUE(dlg.CreateEx(0, nullptr, L"profiles", WS_POPUP | WS_VISIBLE, 0, 0, kPictureW + 40,
                                 kPictureH + 40, nullptr, nullptr));
        HWND picture = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, kPictureX, kPictureY, kPictureW,
                                       kPictureH, dlg.m_hWnd,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_IMAGE_PICTURE)), nullptr,
                                       nullptr);
        ASSERT_NE(picture, nullptr);
        CDibImage& f = dlg.m_ringDisplay[0];
        ASSERT_EQ(1, f.Create(kPictureW, kPictureH, 24));
        Paint(60, 200);
        Pump();
    }
    void TearDown() override {
        if (dlg.m_hWnd) dlg.DestroyWindow();  // destroys every profile window and record
        theApp.m_nProfileMode = 0;
        theApp.m_nProfileSel = theApp.m_nProfileDragPt = -1;
        theApp.m_Profile = savedParam;
        theApp.m_nZoom[0] = savedZoom;
        if (theApp.m_pPrimaryView == &dlg) theApp.m_pPrimaryView = nullptr;
        ResetCameraRecord(theApp.m_Camera[0]);
    }
    // Left half `left`, right half `right` (grey).
    void Paint(BYTE left, BYTE right) {
        CDibImage& f = dlg.m_ringDisplay[0];
        for (int y = 0; y < f.m_nHeight; ++y) {
            BYTE* row = f.Row(y);
            std::memset(row, left, f.m_nWidth / 2 * 3);
            std::memset(row + f.m_nWidth / 2 * 3, right, (f.m_nWidth - f.m_nWidth / 2) * 3);
        }
    }
    static void Pump() {
        for (int i = 0; i < 4; ++i) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            Sleep(20);
        }
    }
    // What the control panel's profile entry does, then two clicks from (x1, y) to (x2, y).
    LineProfileRecord* PlaceLine(int x1, int x2, int y) {
        auto record = std::make_unique<LineProfileRecord>();
        record->x1 = record->y1 = record->x2 = record->y2 = -1;
        theApp.m_profiles.push_back(std::move(record));
        theApp.m_nProfileMode = 1;
        theApp.m_nProfileSel = static_cast<int>(theApp.m_profiles.size()) - 1;
        theApp.m_nProfileDragPt = 0;
        for (int x : {x1, x2}) {
            PostMessageW(dlg.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kPictureX + x, kPictureY + y));
            PostMessageW(dlg.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(kPictureX + x, kPictureY + y));
        }
        Pump();
        return theApp.m_profiles.back().get();
    }
    static CProfileDlg* Window(LineProfileRecord* record) { return record ? record->pDlg : nullptr; }
    static void Toggle(CProfileDlg* w, int id, bool on) {
        w->CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED);
        SendMessageW(w->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }

    TestImageDlg dlg;
    int savedZoom = 0;
    LineProfileSettings savedParam;
};

}  // namespace

TEST_F(ProfileWindowTest, APlacedLineOpensItsWindowWhichPausesClosesAndPassesOnItsBoxes) {
    theApp.m_Profile.Param = {};
    theApp.m_Profile.Param.ShowL = 1;
    LineProfileRecord* line = PlaceLine(20, 300, 100);
    EXPECT_EQ(theApp.m_nProfileMode, 0);
    EXPECT_EQ(line->x1, 20);
    EXPECT_EQ(line->x2, 300);
    CProfileDlg* w = Window(line);
    ASSERT_NE(w, nullptr) << "no profile window";
    ASSERT_TRUE(IsWindowVisible(w->m_hWnd));
    EXPECT_EQ(w->m_bShowL, 1);
    EXPECT_EQ(w->m_bShowR, 0);

    ASSERT_EQ(dlg.SampleProfiles(dlg.m_ringDisplay[0], 0), 1);
    ASSERT_GT(line->samples.size(), 200u);
    EXPECT_EQ(line->samples.front().grey, 60);
    EXPECT_EQ(line->samples.back().grey, 200);
    InvalidateRect(w->m_hWnd, nullptr, FALSE);
    Pump();
    const std::wstring dir = testing_support::MakeScratchDir(L"view_profile");
    testing_support::SaveScreenshot(w->m_hWnd, dir + L"\\profile.bmp");
    // The luminance curve in white on black: low on the left, high on the right of the graph.
    ASSERT_FALSE(w->m_graph.IsEmpty());
    const int width = w->m_graph.m_nWidth, height = w->m_graph.m_nHeight, yb = height - 30;
    auto white = [&](int x, int y) {
        const BYTE* p = w->m_graph.Row(height - 1 - y) + x * 3;
        return p[0] == 255 && p[1] == 255 && p[2] == 255;
    };
    EXPECT_TRUE(white(50 + (width - 50) / 4, yb - (yb * 60) / 256));
    EXPECT_TRUE(white(50 + 3 * (width - 50) / 4, yb - (yb * 200) / 256));

    // Paused, the samples stay while the picture changes.
    SendMessageW(w->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PROFILE_PAUSE, BN_CLICKED), 0);
    EXPECT_EQ(line->hold, 1);
    Paint(10, 10);
    dlg.SampleProfiles(dlg.m_ringDisplay[0], 0);
    EXPECT_EQ(line->samples.back().grey, 200);
    SendMessageW(w->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PROFILE_PAUSE, BN_CLICKED), 0);
    dlg.SampleProfiles(dlg.m_ringDisplay[0], 0);
    EXPECT_EQ(line->samples.back().grey, 10);

    // Only red, then closed by the user: the timer removes it and keeps its boxes.
    Toggle(w, IDC_PROFILE_SHOW_L, false);
    Toggle(w, IDC_PROFILE_SHOW_R, true);
    PostMessageW(w->m_hWnd, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_EQ(w->m_bClosed, 1);
    EXPECT_FALSE(IsWindowVisible(w->m_hWnd));
    dlg.HeartbeatTick();
    EXPECT_TRUE(theApp.m_profiles.empty());
    EXPECT_EQ(theApp.m_Profile.Param.ShowL, 0);
    EXPECT_EQ(theApp.m_Profile.Param.ShowR, 1);

    LineProfileRecord* next = PlaceLine(30, 200, 50);
    CProfileDlg* w2 = Window(next);
    ASSERT_NE(w2, nullptr);
    EXPECT_EQ(w2->m_bShowL, 0);
    EXPECT_EQ(w2->m_bShowR, 1);
    EXPECT_EQ(w2->IsDlgButtonChecked(IDC_PROFILE_SHOW_R), BST_CHECKED);
    EXPECT_EQ(w2->IsDlgButtonChecked(IDC_PROFILE_SHOW_L), BST_UNCHECKED);
    testing_support::SaveScreenshot(w2->m_hWnd, dir + L"\\profile_red.bmp");
    // A third window copies the second's boxes rather than the settings.
    theApp.m_Profile.Param.ShowR = 0;
    CProfileDlg* w3 = Window(PlaceLine(30, 100, 150));
    ASSERT_NE(w3, nullptr);
    EXPECT_EQ(w3->m_bShowR, 1);
}

TEST_F(ProfileWindowTest, CsvWithEveryBoxOffHoldsOnlyTheSampleNumbers) {
    LineProfileRecord record;
    record.x1 = 0, record.y1 = 0, record.x2 = 2, record.y2 = 0;
    record.samples = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    CsvProfileDlg w(&record);
    w.m_bShowL = 0;
    const std::wstring path = testing_support::MakeScratchDir(L"view_profile_csv") + L"\\off.csv";
    ASSERT_EQ(w.SaveCsv(path.c_str()), 1);
    std::string text(64, '\0');
    FILE* in = _wfopen(path.c_str(), L"rb");
    ASSERT_NE(in, nullptr);
    text.resize(fread(text.data(), 1, text.size(), in));
    fclose(in);
    EXPECT_EQ(text, "0\r\n1\r\n2\r\n");
}

// A sampling on a processing thread repaints the graph of a shown profile window (the live
// picture's profile moves with it), and leaves a hidden one alone.
TEST_F(ProfileWindowTest, ALiveSampleRepaintsAShownWindowAndNotAHiddenOne) {
    LineProfileRecord* line = PlaceLine(20, 300, 100);
    CProfileDlg* w = Window(line);
    ASSERT_NE(w, nullptr);
    Pump();
    auto sampleOnAWorker = [&] { std::thread([&] { dlg.SampleProfiles(dlg.m_ringDisplay[0], 0); }).join(); };
    RECT update = {};
    ValidateRect(w->m_hWnd, nullptr);
    sampleOnAWorker();
    EXPECT_TRUE(GetUpdateRect(w->m_hWnd, &update, FALSE)) << "the shown window was not invalidated";
    Pump();
    ShowWindow(w->m_hWnd, SW_HIDE);
    ValidateRect(w->m_hWnd, nullptr);
    sampleOnAWorker();
    EXPECT_FALSE(GetUpdateRect(w->m_hWnd, &update, FALSE)) << "the hidden window was invalidated";
    // Paused: nothing is sampled, nothing repainted.
    ShowWindow(w->m_hWnd, SW_SHOWNA);
    Pump();
    line->hold = 1;
    ValidateRect(w->m_hWnd, nullptr);
    sampleOnAWorker();
    EXPECT_FALSE(GetUpdateRect(w->m_hWnd, &update, FALSE));
    line->hold = 0;
}

// A whole line dragged partly past an edge stops there with its shape: an end below 0 read as a
// line still being placed, which nothing could grab again and which was never sampled.
TEST_F(ProfileWindowTest, ALineDraggedPastAnEdgeStaysInsideAndCanBeGrabbedAgain) {
    LineProfileRecord* line = PlaceLine(40, 280, 30);
    ASSERT_NE(Window(line), nullptr);
    const struct {
        const char* name;
        int toX, toY;  // where the cursor takes the line's middle (160, 120)
        int x1, y1, x2, y2;
    } cases[] = {
        {"left", 5, 120, 0, 30, 240, 210},
        {"top", 160, 3, 40, 0, 280, 180},
        {"right", 315, 120, 79, 30, 319, 210},
        {"bottom", 160, 237, 40, 59, 280, 239},
    };
    auto send = [&](UINT msg, WPARAM keys, int x, int y) {
        SendMessageW(dlg.m_hWnd, msg, keys, MAKELPARAM(kPictureX + x, kPictureY + y));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        line->x1 = 40, line->y1 = 30, line->x2 = 280, line->y2 = 210;
        send(WM_RBUTTONDOWN, MK_RBUTTON, 160, 120);
        ASSERT_EQ(theApp.m_nProfileDragPt, 2) << "the middle of the line grabs it whole";
        send(WM_MOUSEMOVE, MK_RBUTTON, c.toX, c.toY);
        send(WM_RBUTTONUP, 0, c.toX, c.toY);
        EXPECT_EQ(line->x1, c.x1);
        EXPECT_EQ(line->y1, c.y1);
        EXPECT_EQ(line->x2, c.x2);
        EXPECT_EQ(line->y2, c.y2);
        ASSERT_EQ(dlg.SampleProfiles(dlg.m_ringDisplay[0], 0), 1);
        EXPECT_EQ(line->samples.size(), 300u) << "the line is sampled whole";
        const int midX = (line->x1 + line->x2) / 2, midY = (line->y1 + line->y2) / 2;
        send(WM_RBUTTONDOWN, MK_RBUTTON, midX, midY);
        EXPECT_EQ(theApp.m_nProfileMode, 2) << "grabbed again";
        send(WM_RBUTTONUP, 0, midX, midY);
    }
}

namespace {

// A profile window that counts the grid lines and labels its paint draws.
class CountingProfileDlg : public CProfileDlg {
public:
    using CProfileDlg::CProfileDlg;
    int lines = 0, labels = 0;

protected:
    void GridLine(HDC dc, int x1, int y1, int x2, int y2) override {
        ++lines;
        CProfileDlg::GridLine(dc, x1, y1, x2, y2);
    }
    void GridLabel(HDC dc, int value, int x, int y, int align, bool middle) override {
        ++labels;
        CProfileDlg::GridLabel(dc, value, x, y, align, middle);
    }
};

}  // namespace

// A window shrunk below one grid spacing fell back to steps of 2: a 16-bit profile drew 32,767
// lines and labels per paint. Its paint draws no more grid than the plot has pixels.
TEST(ProfileGraphPaint, ASmallPlotDrawsABoundedGrid) {
    const struct {
        int bits, samples, width, height;
    } cases[] = {{16, 640, 120, 60}, {12, 640, 100, 45}, {8, 2000, 90, 70}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        LineProfileRecord record;
        record.x1 = 0, record.y1 = 0, record.x2 = c.samples, record.y2 = 0;
        record.bits = c.bits;
        record.samples.assign(c.samples, ProfileSample{100, 0, 0, 0});
        CountingProfileDlg w(&record);
        ASSERT_TRUE(w.Create(CProfileDlg::IDD, nullptr));
        w.ShowWindow(SW_SHOWNA);
        HWND graph = GetDlgItem(w.m_hWnd, IDC_PROFILE_GRAPH);
        ASSERT_NE(graph, nullptr);
        SetWindowPos(graph, nullptr, 0, 0, c.width, c.height, SWP_NOMOVE | SWP_NOZORDER);
        w.lines = w.labels = 0;
        InvalidateRect(w.m_hWnd, nullptr, FALSE);
        UpdateWindow(w.m_hWnd);
        ASSERT_EQ(w.m_graph.m_nWidth, c.width) << "painted";
        const int plot = (c.width - 50) + (c.height - 30);
        EXPECT_LE(w.lines, plot);
        EXPECT_LE(w.labels, plot);
        w.DestroyWindow();
    }
}
