// The live picture of a DirectShow camera inside one image window: the camera record's capture
// device builds its graph on the simulated source registered in the build's prefix, the sample
// grabber hands every frame to the window's BufferCB, which draws it into the picture control.
// The picture moves, and again after a format change (a new size, the graph built anew). A
// recording holds every frame the graph delivered while it was on.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "support/WindowHarness.h"
#include "res/ids_view.h"
#include "tests/view/AviCheck.h"
#include "tests/view/ImageDlgFixture.h"

namespace {

constexpr int kPictureW = 320, kPictureH = 240;

// Counts the frames the sample grabber hands over, each once its callback is done.
class CountingImageDlg : public TestImageDlg {
public:
    std::atomic<int> delivered{0};
    HRESULT STDMETHODCALLTYPE BufferCB(double time, BYTE* buffer, LONG length) override {
        const HRESULT hr = TestImageDlg::BufferCB(time, buffer, length);
        ++delivered;
        return hr;
    }
};

class DirectShowWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        CCameraUnit& unit = Unit();
        ResetCameraRecord(unit);
        ASSERT_EQ(unit.CreateCamera(1), 1);
        ASSERT_NE(unit.m_pCapture, nullptr);
        unit.m_Color = 2;
        unit.m_Gamma = 100;  // processing that leaves the levels as they are
        for (auto& lut : unit.m_ToneLut8)
            for (int i = 0; i < 256; ++i) lut[i] = static_cast<uint8_t>(i);
        unit.m_SizeEH = 640;
        unit.m_SizeEV = 480;
        savedZoom = dv::view::DefaultImageWindowApp().ZoomPercent(0);
        dv::view::DefaultImageWindowApp().ZoomPercent(0) = 0;  // fitted to the picture control
        ASSERT_TRUE(dlg.CreateEx(0, nullptr, L"image", WS_POPUP | WS_VISIBLE, 0, 0, kPictureW + 40, kPictureH + 40,
                                 nullptr, nullptr));
        picture = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 20, 20, kPictureW, kPictureH, dlg.m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_IMAGE_PICTURE)), nullptr,
                                  nullptr);
        ASSERT_NE(picture, nullptr);
        Pump();
    }
    void TearDown() override {
        dlg.StopCapture();
        if (theApp.m_pPrimaryView == &dlg) theApp.m_pPrimaryView = nullptr;
        if (dlg.m_hWnd) dlg.DestroyWindow();
        dv::view::DefaultImageWindowApp().ZoomPercent(0) = savedZoom;
        Unit().DestroyAdapter();
        ResetCameraRecord(Unit());
    }
    static CCameraUnit& Unit() { return theApp.m_Camera[0]; }
    static void Pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    // Waits (bounded, pumping) until `n` more frames have been drawn.
    bool WaitDrawn(int n) {
        const int target = drawn + n;
        for (int i = 0; i < 1000; ++i) {
            drawn += dlg.m_nDisplayFrames.exchange(0);
            if (drawn >= target) return true;
            Pump();
            Sleep(10);
        }
        return false;
    }
    std::vector<unsigned char> Shot() {
        std::vector<unsigned char> bgr;
        int w = 0, h = 0;
        EXPECT_TRUE(testing_support::CaptureWindow(picture, bgr, w, h));
        return bgr;
    }
    static int Spread(const std::vector<unsigned char>& bgr) {
        if (bgr.empty()) return 0;
        const auto [lo, hi] = std::minmax_element(bgr.begin(), bgr.end());
        return *hi - *lo;
    }
    // Two screenshots a few frames apart: the chart shows and its square and counter move.
    void ExpectMovingPicture() {
        ASSERT_TRUE(WaitDrawn(3)) << "no frame reaches the window";
        const std::vector<unsigned char> first = Shot();
        ASSERT_TRUE(WaitDrawn(5));
        const std::vector<unsigned char> second = Shot();
        EXPECT_GT(Spread(second), 100) << "the picture is uniform";
        EXPECT_NE(first, second) << "the picture does not move";
    }

    CountingImageDlg dlg;
    HWND picture = nullptr;
    int savedZoom = 0;
    int drawn = 0;
};

TEST_F(DirectShowWindowTest, PictureMovesAndAgainAfterAFormatChange) {
    CCameraUnit& unit = Unit();
    unit.m_DisplayMode = 1;
    ASSERT_EQ(dlg.StartCapture(), 1);
    ASSERT_TRUE(unit.m_pCapture->IsRunning()) << "the graph does not run";
    EXPECT_EQ(unit.m_pCapture->m_hWnd, dlg.m_hWnd);
    ExpectMovingPicture();
    if (HasFatalFailure()) return;
    testing_support::SaveScreenshot(picture, testing_support::MakeScratchDir(L"dshow_window") + L"\\640x480.bmp");

    // A new size: the next start sets it on the device and the frames come in that size.
    dlg.StopCapture();
    EXPECT_FALSE(unit.m_pCapture->IsRunning());
    unit.m_SizeEH = 320;
    unit.m_SizeEV = 240;
    ASSERT_EQ(dlg.StartCapture(), 1);
    ASSERT_TRUE(unit.m_pCapture->IsRunning());
    EXPECT_EQ(unit.m_pCapture->GetWidth(), 320);
    EXPECT_EQ(dlg.m_ringDisplay[dlg.m_nDisplaySlot.load()].m_nWidth, 320);
    ExpectMovingPicture();
    testing_support::SaveScreenshot(picture, testing_support::MakeScratchDir(L"dshow_window_320") + L"\\320x240.bmp");
}

}  // namespace

namespace {

using avi_check::LoadFile;

TEST_F(DirectShowWindowTest, ARecordingHoldsEveryFrameDeliveredWhileItWasOn) {
    CCameraUnit& unit = Unit();
    unit.m_SizeEH = 320;
    unit.m_SizeEV = 240;
    unit.m_DisplayMode = 1;
    // A first run gives the display slot its size; between the runs no frame comes, so the
    // recording's frames are exactly those of the second run.
    ASSERT_EQ(dlg.StartCapture(), 1);
    ASSERT_TRUE(WaitDrawn(1)) << "no frame reaches the window";
    dlg.StopCapture();
    const std::wstring path = testing_support::MakeScratchDir(L"dshow_record") + L"\\dshow.avi";
    DeleteFileW(path.c_str());
    ASSERT_EQ(dlg.StartRecording(path.c_str()), 1);
    dlg.delivered = 0;
    ASSERT_EQ(dlg.StartCapture(), 1);
    for (int i = 0; i < 3000 && dlg.delivered.load() < 6; ++i) {
        Pump();
        Sleep(10);
    }
    dlg.StopCapture();  // the streaming thread has ended when the graph has stopped
    const int delivered = dlg.delivered.load();
    ASSERT_GE(delivered, 6) << "too few frames came";
    const CDibImage& last = dlg.m_ringDisplay[dlg.m_nDisplaySlot.load()];
    const std::vector<uint8_t> shown(last.m_pBits, last.m_pBits + last.BufferSize());
    ASSERT_EQ(dlg.StopRecording(), 1);

    const std::vector<uint8_t> f = LoadFile(path);
    const uint32_t frameBytes = 320 * 3 * 240;
    const std::vector<avi_check::Segment> segments = avi_check::CheckAvi(f, frameBytes);
    const std::vector<uint64_t> frames = avi_check::AllFrames(segments);
    EXPECT_EQ(frames.size(), static_cast<size_t>(delivered)) << "one recorded frame for each frame delivered";
    EXPECT_EQ(riff_walker::U32(f, 64), 320u);
    EXPECT_EQ(riff_walker::U32(f, 68), 240u);
    ASSERT_FALSE(frames.empty());
    ASSERT_EQ(shown.size(), frameBytes);
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), f.begin() + frames.back() + 8)) << "the last frame as shown";
}

}  // namespace
