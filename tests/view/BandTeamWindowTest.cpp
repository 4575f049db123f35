// A frame above the large-picture size through the real window's pipeline: a simulated colour
// camera of 4608 x 3288 (type 54) streams live with the area of interest on, so its one worker
// processes the visible area in bands on a band team, and the display thread processes the whole
// frame once a second for the navigator. There is one team, made in worker 0's memory: the display
// thread's pass runs on it and makes none of its own; and a stop while a helper of the team is held
// in a band ends the window's threads and the team's.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ThreadRoles.h"
#include "camera/usb2/Usb2SimFixture.h"
#include "res/ids_view.h"
#include "support/WaitUntil.h"
#include "tests/view/ImageDlgFixture.h"
#include "view/BandTeam.h"

namespace {

// Type 54's whole sensor, 4608 x 3288: above the large-picture size (10,000,000 pixels).
constexpr int kType = 54;
constexpr int kWidth = 4608, kHeight = 3288;
static_assert(static_cast<long long>(kWidth) * kHeight > kLargePicturePixels);
constexpr int kPictureW = 320, kPictureH = 240;

// What the band teams of the process did while the test's hook is in place.
struct TeamWatch {
    std::mutex lock;
    std::set<const BandTeam*> workerTeams;   // teams whose runs a frame worker owned
    std::set<const BandTeam*> displayTeams;  // teams whose runs the display thread owned
    std::set<DWORD> helpers;                 // threads that ran a band as a helper
    std::atomic<int> displayRuns{0};
    // A helper's next band is held while armed, until the window's threads are told to end.
    std::atomic<bool> holdArmed{false};
    std::atomic<bool> held{false};
    std::atomic<bool> releasedByStop{false};
    std::atomic<CImageDlg*> window{nullptr};

    void At(const BandTeam::Moment& m) {
        if (m.point == BandTeam::Point::Run) return OwnerRuns(m.team);
        if (m.point != BandTeam::Point::Band || m.runner == 0) return;
        {
            const std::lock_guard<std::mutex> hold(lock);
            helpers.insert(GetCurrentThreadId());
        }
        if (holdArmed.exchange(false)) HoldUntilTheStop();
    }
    void OwnerRuns(const BandTeam* team) {
        const std::wstring role = dv::ThreadRole(GetCurrentThreadId());
        const std::lock_guard<std::mutex> hold(lock);
        if (role == dv::kFrameWorkerThreadRole) workerTeams.insert(team);
        if (role == L"image display") {
            displayTeams.insert(team);
            ++displayRuns;
        }
    }
    // The bound only keeps a broken run from hanging: the stop ends the hold.
    void HoldUntilTheStop() {
        held = true;
        const bool stopped = testing_support::WaitUntil(
            [&] { return window.load()->m_nRunState[kRunStateWorker0].load() == kRunEnd; }, 120000, 1);
        releasedByStop = stopped;
    }
};
TeamWatch* g_watch = nullptr;

class BandTeamWindowTest : public usb2test::Usb2SimTest {
protected:
    void SetUp() override {
        m_bus.AddCamera(kType, 0);
        CCameraUnit& unit = theApp.m_Camera[0];
        ResetCameraRecord(unit);
        ASSERT_EQ(unit.CreateCamera(kType), 1);
        unit.m_SizeEH = kWidth;
        unit.m_SizeEV = kHeight;
        unit.m_Color = 2;         // the Bayer mosaic, demosaiced by the workers
        unit.m_BayerArea = 1;     // only the visible area, once a frame is complete
        unit.m_Sharpness = 20;    // the picture-sized copy of a team's edge rows
        unit.m_DisplayMode = 1;
        ASSERT_EQ(unit.SelectDevice(0, 0), 0);
        savedZoom = dv::view::DefaultImageWindowApp().ZoomPercent(0);
        dv::view::DefaultImageWindowApp().ZoomPercent(0) = 100;  // a small part of the frame is visible
        ASSERT_TRUE(dlg.CreateEx(0, nullptr, L"image", WS_POPUP | WS_VISIBLE, 0, 0, kPictureW + 40, kPictureH + 40,
                                 nullptr, nullptr));
        picture = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 20, 20, kPictureW, kPictureH, dlg.m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_IMAGE_PICTURE)), nullptr, nullptr);
        ASSERT_NE(picture, nullptr);
        watch.window = &dlg;
        g_watch = &watch;
        BandTeam::s_testHook = [](const BandTeam::Moment& m) { g_watch->At(m); };
    }
    void TearDown() override {
        dlg.StopCapture();
        BandTeam::s_testHook = nullptr;  // no team runs once the window's threads have ended
        g_watch = nullptr;
        if (theApp.m_pPrimaryView == &dlg) theApp.m_pPrimaryView = nullptr;
        if (dlg.m_hWnd) dlg.DestroyWindow();
        dv::view::DefaultImageWindowApp().ZoomPercent(0) = savedZoom;
        CCameraUnit& unit = theApp.m_Camera[0];
        unit.DestroyAdapter();
        ResetCameraRecord(unit);
    }
    static void Pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    template <class Holds>
    static bool WaitPumping(Holds holds) {
        return testing_support::WaitUntil([&] {
            Pump();
            return holds();
        });
    }

    TestImageDlg dlg;
    HWND picture = nullptr;
    int savedZoom = 0;
    TeamWatch watch;
};

TEST_F(BandTeamWindowTest, TheDisplayThreadsWholeFramePassRunsOnTheWorkersTeamAndAStopEndsItWhileItRuns) {
    HeartbeatTicker heartbeat(dlg);
    ASSERT_EQ(dlg.StartCapture(), 1) << "start message " << (dlg.messages.empty() ? 0 : dlg.messages.back())
                                     << ", window " << theApp.m_Camera[0].m_SizeEH << " x "
                                     << theApp.m_Camera[0].m_SizeEV;
    EXPECT_EQ(dlg.m_nWorkers.load(), kWorkersLargePicture);
    // A machine of one processor gives one runner: the team is asked for all the same.
    if (dlg.m_nBandRunners.load() < 2) dlg.m_nBandRunners = 2;
    if (theApp.m_pPrimaryView != &dlg) dlg.SetPrimaryView(TRUE);  // the navigator's window

    ASSERT_TRUE(WaitPumping([&] { return dlg.m_bFrameDone.load() == 1 && dlg.m_nProcessedCount.load() >= 2; }))
        << "large frames reach the worker";
    ASSERT_TRUE(WaitPumping([&] { return watch.displayRuns.load() >= 2; }))
        << "the display thread's whole-frame pass runs in bands";
    {
        const std::lock_guard<std::mutex> hold(watch.lock);
        ASSERT_EQ(watch.workerTeams.size(), 1u) << "worker 0 makes its team once";
        EXPECT_EQ(watch.displayTeams, watch.workerTeams) << "the display thread made a team of its own";
        EXPECT_LE(watch.helpers.size(), static_cast<size_t>(dlg.m_nBandRunners.load() - 1))
            << "more helper threads than one team has";
    }

    // A helper held inside a band: its owner waits for it while the stop begins.
    watch.holdArmed = true;
    ASSERT_TRUE(WaitPumping([&] { return watch.held.load(); })) << "a helper reaches a band";
    std::vector<HANDLE> helperThreads;
    {
        const std::lock_guard<std::mutex> hold(watch.lock);
        for (DWORD id : watch.helpers)
            if (HANDLE h = OpenThread(SYNCHRONIZE | THREAD_QUERY_LIMITED_INFORMATION, FALSE, id))
                helperThreads.push_back(h);
    }
    dlg.StopCapture();
    EXPECT_TRUE(watch.releasedByStop.load()) << "the held band ended because the stop began";
    EXPECT_FALSE(dlg.IsRunning());
    EXPECT_EQ(dlg.AbandonedThreads(), 0) << "a thread outlived the stop's wait";
    // The team lived in the worker's memory: its helpers ended before the worker's exit event.
    for (HANDLE h : helperThreads) {
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeThread(h, &code));
        EXPECT_NE(code, static_cast<DWORD>(STILL_ACTIVE)) << "a helper of the team outlived the stop";
        CloseHandle(h);
    }
}

}  // namespace
