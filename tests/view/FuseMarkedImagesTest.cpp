// The marked files of the file list fused into the image window: pictures sharp in different
// halves give a picture sharp in both, a picture of another size is skipped, the progress goes
// to 100 and back to 0, and one marked file fuses nothing.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "app/AppMessages.h"
#include "image/PictureFile.h"
#include "support/WindowHarness.h"
#include "tests/view/FlakyFusion.h"
#include "tests/view/ImageDlgFixture.h"

namespace {

constexpr int kW = 64, kH = 48;

// A window that records the progress it is sent.
class ProgressWnd : public CWnd {
public:
    std::vector<int> progress;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == WM_APP_SET_PROGRESS) progress.push_back(static_cast<int>(wp));
        return CWnd::WindowProc(msg, wp, lp);
    }
};

class ProgressApp : public dv::view::ImageWindowApp {
public:
    explicit ProgressApp(CWnd* main) : m_main(main) {}
    CWnd* MainWnd() override { return m_main; }

private:
    CWnd* m_main;
};

// Sharpness of a picture's half: the sum of absolute differences of horizontal neighbours.
long long Detail(const CDibImage& p, bool right) {
    long long sum = 0;
    const int from = right ? p.m_nWidth / 2 + 1 : 1, to = right ? p.m_nWidth : p.m_nWidth / 2;
    for (int y = 0; y < p.m_nHeight; ++y) {
        const BYTE* row = p.Row(y);
        for (int x = from; x < to; ++x) sum += std::abs(row[x * 3] - row[(x - 1) * 3]);
    }
    return sum;
}

// An image window whose fusion fails where the test says; it keeps the fusers' picture counts.
class FlakyFuseDlg : public TestImageDlg {
public:
    std::function<bool(int, int)> fails = [](int, int) { return false; };
    std::array<int, 3> counts{-1, -1, -1};

protected:
    std::unique_ptr<IFusionEngine> NewFusion() override {
        auto fusion = std::make_unique<FlakyFusion>();
        fusion->fails = fails;
        fusion->countsAtEnd = &counts;
        return fusion;
    }
};

class FuseMarkedTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCameraRecord(theApp.m_Camera[0]);
        theApp.m_Camera[0].m_Type = 67;
        theApp.m_Camera[0].m_DisplayMode = 0;
        ASSERT_EQ(theApp.m_fileList.Count(), 0) << "the test owns the file list";
        ASSERT_TRUE(main.CreateEx(0, nullptr, L"main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        dlg.SetApp(&app);
        dir = testing_support::MakeScratchDir(L"view_fusion");
    }
    void TearDown() override {
        theApp.m_fileList.RemoveAll();
        main.DestroyWindow();
        ResetCameraRecord(theApp.m_Camera[0]);
    }
    // A picture with a fine checker in one half and flat grey in the other.
    std::wstring Write(const wchar_t* name, int w, int h, bool sharpRight) {
        CDibImage p;
        EXPECT_EQ(1, p.Create(w, h, 24));
        for (int y = 0; y < h; ++y) {
            BYTE* row = p.Row(y);
            for (int x = 0; x < w; ++x) {
                const bool sharp = (x >= w / 2) == sharpRight;
                std::memset(row + x * 3, sharp ? (((x + y) & 1) ? 230 : 20) : 128, 3);
            }
        }
        const std::wstring path = dir + L"\\" + name;
        EXPECT_EQ(1, SaveImageFile(path.c_str(), p, 90, 8, 0));
        return path;
    }
    void Mark(const std::wstring& path) {
        theApp.m_fileList.AddFile(path.c_str());
        theApp.m_fileList.GetAt(theApp.m_fileList.Count() - 1)->m_bMarked = 1;
    }

    ProgressWnd main;
    ProgressApp app{&main};
    FlakyFuseDlg dlg;
    std::wstring dir;
};

}  // namespace

TEST_F(FuseMarkedTest, TheFirstAndThirdFuseAndTheSecondOfAnotherSizeIsSkipped) {
    const std::wstring first = Write(L"a.bmp", kW, kH, false);
    Mark(first);
    theApp.m_fileList.AddFile(Write(L"unmarked.bmp", kW, kH, true).c_str());
    Mark(Write(L"b.bmp", kW / 2, kH, true));
    Mark(Write(L"c.bmp", kW, kH, true));
    ASSERT_EQ(dlg.FuseMarkedImages(), 1);
    const CDibImage& result = dlg.DisplayImage();
    ASSERT_EQ(result.m_nWidth, kW);
    ASSERT_EQ(result.m_nHeight, kH);
    ASSERT_EQ(result.m_nBpp, 24);
    CDibImage a;
    ASSERT_EQ(1, LoadImageFile(first.c_str(), a, 10));
    // Sharp on both sides: the left from the first picture, the right from the third.
    EXPECT_GT(Detail(result, false), Detail(a, false) / 2);
    EXPECT_GT(Detail(result, true), Detail(a, false) / 2);
    EXPECT_LT(Detail(a, true), Detail(a, false) / 10) << "the fixture is flat on its right";
    ASSERT_FALSE(main.progress.empty());
    EXPECT_EQ(main.progress.back(), 0);
    EXPECT_EQ(main.progress[main.progress.size() - 2], 100);
    for (size_t i = 1; i + 1 < main.progress.size(); ++i) EXPECT_GE(main.progress[i], main.progress[i - 1]);
}

TEST_F(FuseMarkedTest, OneMarkedFileFusesNothing) {
    CDibImage& slot = dlg.m_ringDisplay[0];
    ASSERT_EQ(1, slot.Create(16, 16, 24));
    std::memset(slot.m_pBits, 77, slot.BufferSize());
    Mark(Write(L"only.bmp", kW, kH, false));
    ASSERT_EQ(dlg.FuseMarkedImages(), 1);
    EXPECT_EQ(dlg.DisplayImage().m_nWidth, 16) << "the slot is untouched";
    EXPECT_EQ(dlg.DisplayImage().m_pBits[0], 77);
    EXPECT_EQ(main.progress, std::vector<int>{0});
}

// The fused picture is made at the series' size and swapped in: a slot holding a smaller picture
// is never written past its end. A fusion that fails on one plane or on every picture says so and
// leaves the first picture shown, its three plane series equal.
TEST_F(FuseMarkedTest, AFailedFusionSaysSoAndShowsTheFirstPicture) {
    const std::wstring first = Write(L"first.bmp", kW, kH, false);
    const std::wstring second = Write(L"second.bmp", kW, kH, true);
    CDibImage a;
    ASSERT_EQ(1, LoadImageFile(first.c_str(), a, 10));
    const struct {
        const char* name;
        std::function<bool(int, int)> fails;
        int result;
        int fused;  // pictures each fuser holds at the end
    } cases[] = {
        {"nothing fails", [](int, int) { return false; }, 1, 2},
        {"every picture fails", [](int, int) { return true; }, 0, 0},
        {"the second picture's Cb plane fails", [](int picture, int plane) { return picture == 2 && plane == 1; }, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        theApp.m_fileList.RemoveAll();
        Mark(first);
        Mark(second);
        CDibImage& slot = dlg.m_ringDisplay[0];
        ASSERT_EQ(1, slot.Create(16, 16, 8));
        dlg.fails = c.fails;
        EXPECT_EQ(dlg.FuseMarkedImages(), c.result);
        const CDibImage& shown = dlg.DisplayImage();
        ASSERT_EQ(shown.m_nWidth, kW);
        ASSERT_EQ(shown.m_nHeight, kH);
        ASSERT_EQ(shown.m_nBpp, 24);
        EXPECT_EQ(dlg.counts, (std::array<int, 3>{c.fused, c.fused, c.fused}));
        if (c.result) {
            EXPECT_GT(Detail(shown, true), Detail(a, false) / 2) << "the second picture's sharp half";
            continue;
        }
        for (int y = 0; y < kH; ++y)
            ASSERT_EQ(std::memcmp(shown.Row(y), a.Row(y), kW * 3), 0) << "row " << y << ": not the first picture";
    }
}
