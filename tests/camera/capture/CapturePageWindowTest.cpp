// The property frames of the DirectShow device: the device's own page and the stream-format page
// open as modal frames, show their pages (screenshots in the scratch folder), take a choice and
// close again; the format page without a graph builds a preview graph only for its time.
#include <gtest/gtest.h>
#include <windows.h>
#include <uuids.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "CaptureFixture.h"
#include "sim/dshow/SimCaptureIds.h"
#include "support/WindowHarness.h"

using namespace capture_test;
using namespace testing_support;

namespace {

constexpr DWORD kFrameWaitMs = 15000;
constexpr int kFormatList = 1004;  // the simulated source's format list box

// A modal property frame shown on a thread of its own, so the test can find, picture and close it.
class FrameOnThread {
public:
    template <class Show>
    explicit FrameOnThread(Show show)
        : m_thread([this, show] {
              m_threadId.store(GetCurrentThreadId());
              m_result.store(show());
              m_done.store(true);
          }) {}
    ~FrameOnThread() {
        if (m_thread.joinable()) m_thread.join();
    }
    // The visible top-level window of the thread (the frame), or null after the wait.
    HWND WaitForFrame() {
        for (DWORD waited = 0; waited < kFrameWaitMs && !m_done.load(); waited += 50, Sleep(50)) {
            HWND found = nullptr;
            EnumThreadWindows(m_threadId.load(), [](HWND h, LPARAM lp) WINAPI -> BOOL {
                if (!IsWindowVisible(h)) return TRUE;
                *reinterpret_cast<HWND*>(lp) = h;
                return FALSE;
            }, reinterpret_cast<LPARAM>(&found));
            if (found) {
                Sleep(300);  // the page draws, for the shot (its controls are there once the frame shows)
                return found;
            }
        }
        return nullptr;
    }
    // Waits for the frame's call to return; its result, or -1 when it did not.
    int Result(DWORD timeoutMs = kFrameWaitMs) {
        for (DWORD waited = 0; waited < timeoutMs && !m_done.load(); waited += 20) Sleep(20);
        return m_done.load() ? m_result.load() : -1;
    }

private:
    std::atomic<DWORD> m_threadId{0};
    std::atomic<int> m_result{-1};
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

bool HasChildText(HWND parent, const std::wstring& text) {
    for (HWND h : Descendants(parent))
        if (WindowText(h) == text) return true;
    return false;
}

HWND ChildWithId(HWND parent, int id) {
    for (HWND h : Descendants(parent))
        if (GetDlgCtrlID(h) == id) return h;
    return nullptr;
}

// Presses a frame's button the way a click does.
void Press(HWND frame, int id) { PostMessageW(frame, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

}  // namespace

TEST(CapturePageWindow, DevicePageOpensOnTheRunningGraphAndCloses) {
    const std::wstring shots = MakeScratchDir(L"capture_pages_device");
    WindowCapture c;
    CCapture& capture = *c.capture;
    FrameCounter& frames = c.frames;
    ASSERT_EQ(capture.BuildGraph(), 1);
    ASSERT_TRUE(frames.WaitFrames(2));

    FrameOnThread shown([&] { return capture.ShowDevicePropertyPage(nullptr); });
    HWND frame = shown.WaitForFrame();
    ASSERT_NE(frame, nullptr) << "no property frame";
    EXPECT_TRUE(SaveScreenshot(frame, shots + L"\\device_page.bmp"));
    EXPECT_TRUE(HasChildText(frame, L"Dravion Simulated Camera"));
    EXPECT_TRUE(HasChildText(frame, L"Frames sent:"));
    // The graph keeps running under the page.
    const int before = frames.Frames();
    EXPECT_TRUE(frames.WaitFrames(before + 3));
    Press(frame, IDCANCEL);
    EXPECT_EQ(shown.Result(), 1);
    EXPECT_TRUE(capture.IsRunning());
}

TEST(CapturePageWindow, FormatPageWithoutGraphBuildsATemporaryOneAndReadsTheChoiceBack) {
    const std::wstring shots = MakeScratchDir(L"capture_pages_format");
    CCapture capture;
    FrameOnThread shown([&] { return capture.ShowFormatPropertyPage(nullptr); });
    HWND frame = shown.WaitForFrame();
    ASSERT_NE(frame, nullptr) << "no property frame";
    EXPECT_TRUE(SaveScreenshot(frame, shots + L"\\format_page.bmp"));
    HWND list = ChildWithId(frame, kFormatList);
    ASSERT_NE(list, nullptr) << "no format list on the page";
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);  // the current 640 x 480
    // Choose 800 x 600 as a click does, and confirm.
    SendMessageW(list, LB_SETCURSEL, 2, 0);
    SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(kFormatList, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    Press(frame, IDOK);
    EXPECT_EQ(shown.Result(), 1);
    EXPECT_FALSE(capture.HasGraph()) << "the temporary graph stays";
    EXPECT_EQ(capture.GetWidth(), 800);
    EXPECT_EQ(capture.GetHeight(), 600);
    EXPECT_TRUE(IsEqualGUID(capture.GetSubType(), MEDIASUBTYPE_RGB24));
}

TEST(CapturePageWindow, FormatPageOnARunningGraphRunsItAgain) {
    WindowCapture c;
    CCapture& capture = *c.capture;
    FrameCounter& frames = c.frames;
    ASSERT_EQ(capture.BuildGraph(), 1);
    FrameOnThread shown([&] { return capture.ShowFormatPropertyPage(nullptr); });
    HWND frame = shown.WaitForFrame();
    ASSERT_NE(frame, nullptr) << "no property frame";
    EXPECT_FALSE(capture.IsRunning()) << "the graph runs under the format page";
    Press(frame, IDCANCEL);
    EXPECT_EQ(shown.Result(), 1);
    EXPECT_TRUE(capture.IsRunning());
    const int before = frames.Frames();
    EXPECT_TRUE(frames.WaitFrames(before + 3));
}

namespace {

constexpr int kGainEdit = 1006, kExposureEdit = 1007;  // the simulated source's device page

double MeanLevel(const std::vector<BYTE>& frame) {
    double sum = 0;
    for (BYTE b : frame) sum += b;
    return frame.empty() ? 0 : sum / frame.size();
}

// The mean level of a frame that left the source after now.
double NextMean(FrameCounter& frames) {
    const int before = frames.Frames();
    EXPECT_TRUE(frames.WaitFrames(before + 3));
    return MeanLevel(frames.Newest());
}

// Opens the device page, reads its gain and exposure fields (what the source holds), types the
// new values and confirms.
std::pair<int, int> SetOnDevicePage(CCapture& capture, int gain, int exposure) {
    FrameOnThread shown([&] { return capture.ShowDevicePropertyPage(nullptr); });
    HWND frame = shown.WaitForFrame();
    EXPECT_NE(frame, nullptr) << "no property frame";
    if (!frame) return {};
    HWND gainEdit = ChildWithId(frame, kGainEdit), exposureEdit = ChildWithId(frame, kExposureEdit);
    EXPECT_TRUE(gainEdit && exposureEdit) << "no gain or exposure field on the page";
    if (!gainEdit || !exposureEdit) {
        Press(frame, IDCANCEL);
        shown.Result();
        return {};
    }
    const std::pair<int, int> held{std::stoi(WindowText(gainEdit)), std::stoi(WindowText(exposureEdit))};
    SendMessageW(gainEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(std::to_wstring(gain).c_str()));
    SendMessageW(exposureEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(std::to_wstring(exposure).c_str()));
    Press(frame, IDOK);
    EXPECT_EQ(shown.Result(), 1);
    return held;
}

}  // namespace

TEST(CapturePageWindow, DevicePageGainAndExposureReachTheSourceAndScaleThePicture) {
    WindowCapture c;
    CCapture& capture = *c.capture;
    ASSERT_EQ(capture.BuildGraph(), 1);
    ASSERT_TRUE(c.frames.WaitFrames(2));
    const double start = NextMean(c.frames);
    ASSERT_GT(start, 20.0);

    EXPECT_EQ(SetOnDevicePage(capture, 64, -6), std::make_pair(64, -5)) << "the defaults";
    const double shorter = NextMean(c.frames);
    EXPECT_LT(shorter, start * 0.7) << "half the exposure";

    EXPECT_EQ(SetOnDevicePage(capture, 255, -6), std::make_pair(64, -6));
    const double brighter = NextMean(c.frames);
    EXPECT_GT(brighter, shorter * 1.3) << "four times the gain";

    EXPECT_EQ(SetOnDevicePage(capture, 999, 5), std::make_pair(255, -6));
    EXPECT_EQ(SetOnDevicePage(capture, 64, -5), std::make_pair(255, -6)) << "out of range: refused";
    EXPECT_TRUE(capture.IsRunning());
}
