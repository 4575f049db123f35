// A frame above the large-picture size through the real window's pipeline: a simulated colour
// camera of 4608 x 3288 (type 54) streams live with the area of interest on, so its one worker
// processes the visible area in bands on a band team, and the display thread processes the whole
// frame once a second for the navigator. There is one team, made in worker 0's memory: the display
// thread's pass runs on it and makes none of its own; and a stop while a helper of the team is held
// in a band ends the window's threads and the team's. The still save and the trigger loop borrow
// that team too: the still is the frame the window shows, whole, and a stop during the save ends
// every thread.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "ThreadRoles.h"
#include "WideFormat.h"
#include "camera/usb2/Usb2SimFixture.h"
#include "image/PictureFile.h"
#include "res/ids_view.h"
#include "support/WaitUntil.h"
#include "support/WindowHarness.h"
#include "tests/view/ImageDlgFixture.h"
#include "view/BandTeam.h"

namespace {

// Type 54's whole sensor, 4608 x 3288: above the large-picture size (10,000,000 pixels).
constexpr int kType = 54;
constexpr int kWidth = 4608, kHeight = 3288;
static_assert(static_cast<long long>(kWidth) * kHeight > kLargePicturePixels);
constexpr int kPictureW = 320, kPictureH = 240;

constexpr wchar_t kDisplayRole[] = L"image display";
constexpr wchar_t kCaptureRole[] = L"image capture";
constexpr wchar_t kSaverRole[] = L"test still save";

// What the band teams of the process did while the test's hook is in place.
struct TeamWatch {
    std::mutex lock;
    std::map<std::wstring, std::set<const BandTeam*>> teamsOfRole;  // teams whose runs a role owned
    std::set<DWORD> helpers;                 // threads that ran a band as a helper
    std::vector<HANDLE> helperThreads;       // those threads, opened as they ran
    std::atomic<int> displayRuns{0};
    std::atomic<int> highestHelper{0};       // the highest helper number that ran a band
    // A helper's next band is held while armed, until the window's threads are told to end.
    std::atomic<bool> holdArmed{false};
    std::atomic<bool> held{false};
    std::atomic<bool> releasedByStop{false};
    // Worker 0's next run is held while armed, holding its frame's turn on the team, until let go
    // or until the window's threads are told to end.
    std::atomic<bool> holdWorkerArmed{false};
    std::atomic<bool> workerHeld{false};
    std::atomic<bool> workerLetGo{false};
    // The helper of this number cannot start (0: every one starts).
    std::atomic<int> failingStart{0};
    std::atomic<CImageDlg*> window{nullptr};

    void At(const BandTeam::Moment& m) {
        if (m.point == BandTeam::Point::Start) return Starts(m.runner);
        if (m.point == BandTeam::Point::Run) return OwnerRuns(m.team);
        if (m.point != BandTeam::Point::Band || m.runner == 0) return;
        {
            const std::lock_guard<std::mutex> hold(lock);
            if (helpers.insert(GetCurrentThreadId()).second)
                helperThreads.push_back(OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId()));
            highestHelper = std::max(highestHelper.load(), m.runner);
        }
        if (holdArmed.exchange(false)) HoldUntilTheStop();
    }
    void Starts(int runner) const {
        if (runner == failingStart.load())
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    void OwnerRuns(const BandTeam* team) {
        const std::wstring role = dv::ThreadRole(GetCurrentThreadId());
        {
            const std::lock_guard<std::mutex> hold(lock);
            teamsOfRole[role].insert(team);
            if (role == kDisplayRole) ++displayRuns;
        }
        if (role == dv::kFrameWorkerThreadRole && holdWorkerArmed.exchange(false)) {
            workerHeld = true;
            testing_support::WaitUntil([&] { return workerLetGo.load() || Stopping(); }, 120000, 1);
        }
    }
    ~TeamWatch() { Forget(); }
    // What a run of the window before saw, forgotten.
    void Forget() {
        const std::lock_guard<std::mutex> hold(lock);
        teamsOfRole.clear();
        helpers.clear();
        for (HANDLE h : helperThreads)
            if (h) CloseHandle(h);
        helperThreads.clear();
        highestHelper = 0;
        workerHeld = false;
        workerLetGo = false;
    }
    std::set<const BandTeam*> TeamsOf(const std::wstring& role) {
        const std::lock_guard<std::mutex> hold(lock);
        return teamsOfRole[role];
    }
    bool Stopping() const { return window.load()->m_nRunState[kRunStateWorker0].load() == kRunEnd; }
    // The bound only keeps a broken run from hanging: the stop ends the hold.
    void HoldUntilTheStop() {
        held = true;
        releasedByStop = testing_support::WaitUntil([&] { return Stopping(); }, 120000, 1);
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
        // A picture, not black: the gains, gamma and tone tables a reset record leaves at 0.
        unit.m_BayerRGain = unit.m_BayerGGain = unit.m_BayerBGain = 100;
        unit.m_Gamma = 100;
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 256; ++i) unit.m_ToneLut8[k][i] = static_cast<uint8_t>(i);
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
        ticker.reset();
        BandTeam::s_testHook = nullptr;  // no team runs once the window's threads have ended
        CImageDlg::s_stillSaveHook = nullptr;
        dlg.beforeStillFrameWait = nullptr;
        dlg.SetApp(nullptr);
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
    // A start whose threads take no frame until the band runners are set: a machine of few
    // processors gives few runners, and the team is asked for `runners` all the same.
    void StartWithRunners(int runners, int displayMode) {
        theApp.m_Camera[0].m_DisplayMode = displayMode;
        ticker.reset();
        dlg.m_dwHeartbeat = 0;  // the pipeline waits for the ticker's first beat
        ASSERT_EQ(dlg.StartCapture(), 1) << "start message " << (dlg.messages.empty() ? 0 : dlg.messages.back());
        EXPECT_EQ(dlg.m_nWorkers.load(), kWorkersLargePicture);
        dlg.m_nBandRunners = std::max(dlg.m_nBandRunners.load(), runners);
        ticker = std::make_unique<HeartbeatTicker>(dlg);
    }
    // The still named `name` in the save folder against the shown slot's frame processed whole
    // again by this thread alone (the window's threads have ended): the same bytes.
    void ExpectStillIsTheShownFrame(const std::wstring& name) {
        ASSERT_FALSE(dlg.IsRunning());
        CDibImage still;
        ASSERT_EQ(LoadImageFile((app.folder + name).c_str(), still, 8), 1) << "no still";
        const int slot = dlg.m_nDisplaySlot.load();
        FrameWorkMemory memory;  // this thread's own, ended with the check
        FrameWorkMemory::Lend lend(memory);
        dlg.ProcessWholeFrame(slot);
        const CDibImage& frame = dlg.m_ringDisplay[slot];
        ASSERT_EQ(still.m_nWidth, frame.m_nWidth);
        ASSERT_EQ(still.m_nHeight, frame.m_nHeight);
        ASSERT_EQ(still.m_nBpp, frame.m_nBpp);
        int differing = 0;
        for (int y = 0; y < frame.m_nHeight; ++y)
            if (std::memcmp(still.Row(y), frame.Row(y), static_cast<size_t>(frame.m_nWidth) * 3) != 0) ++differing;
        EXPECT_EQ(differing, 0) << "rows of the still that are not the frame's";
    }
    // Every helper thread seen has ended.
    void ExpectHelpersEnded() {
        const std::lock_guard<std::mutex> hold(watch.lock);
        for (HANDLE h : watch.helperThreads)
            EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0) << "a helper of the team outlived the stop";
    }

    // A thread of the test that should end: joined once `ended` holds. One that does not within the
    // generous bound is stuck (a deadlock): the test fails and leaves it, rather than hang.
    static void JoinEnded(std::thread& t, const std::atomic<bool>& ended) {
        if (WaitPumping([&] { return ended.load(); })) return t.join();
        ADD_FAILURE() << "a thread of the test never ended";
        t.detach();
    }
    // Saves silently as BMP under running numbers into a scratch folder of the test.
    class StillApp : public dv::view::ImageWindowApp {
    public:
        SaveSettingsBlock save{};
        std::wstring folder;
        int intervalSaving = 0;  // with the timer at 0: a still at every triggered frame
        SaveSettingsBlock& Save() override { return save; }
        const wchar_t* StillFolder() override { return folder.c_str(); }
        int AutoSaveRunning() override { return intervalSaving; }
        int AutoSaveTimer() override { return 0; }
    };
    void SaveInto(const wchar_t* scratch, const wchar_t* base) {
        app.folder = testing_support::MakeScratchDir(scratch) + L"\\";
        app.save.Auto = 1;
        app.save.AutoMode = 1;
        app.save.FileType[0] = 1;
        wcscpy(app.save.Base, base);
        CImageDlg::s_nStillNumber = 0;
        dlg.SetApp(&app);
    }

    TestImageDlg dlg;
    HWND picture = nullptr;
    int savedZoom = 0;
    TeamWatch watch;
    StillApp app;
    std::unique_ptr<HeartbeatTicker> ticker;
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
        ASSERT_EQ(watch.TeamsOf(dv::kFrameWorkerThreadRole).size(), 1u) << "worker 0 makes its team once";
        EXPECT_EQ(watch.TeamsOf(kDisplayRole), watch.TeamsOf(dv::kFrameWorkerThreadRole))
            << "the display thread made a team of its own";
        const std::lock_guard<std::mutex> hold(watch.lock);
        EXPECT_LE(watch.helpers.size(), static_cast<size_t>(dlg.m_nBandRunners.load() - 1))
            << "more helper threads than one team has";
    }

    // A helper held inside a band: its owner waits for it while the stop begins.
    watch.holdArmed = true;
    ASSERT_TRUE(WaitPumping([&] { return watch.held.load(); })) << "a helper reaches a band";
    dlg.StopCapture();
    EXPECT_TRUE(watch.releasedByStop.load()) << "the held band ended because the stop began";
    EXPECT_FALSE(dlg.IsRunning());
    EXPECT_EQ(dlg.AbandonedThreads(), 0) << "a thread outlived the stop's wait";
    // The team lived in the worker's memory: its helpers ended before the worker's exit event.
    ExpectHelpersEnded();
}

// A still saved on a pipeline thread (as the display thread's interval save does) while worker 0
// is in the middle of a frame in bands: the save waits for that frame and its turn on the team,
// processes the frame whole on worker 0's team, and the still is the frame the window shows. A
// stop that comes while the save writes, or while it waits for worker 0's frame, ends every
// thread and the team's.
TEST_F(BandTeamWindowTest, AStillSaveWaitsForWorker0sFrameAndSavesTheShownFrameOnItsTeam) {
    const struct {
        const char* name;
        bool stopWhileWaiting;  // else while the save writes
    } cases[] = {
        {"a stop while the save writes", false},
        {"a stop while the save waits for worker 0's frame", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        watch.Forget();
        SaveInto(L"band_still", L"band");
        StartWithRunners(2, 1);
        if (theApp.m_pPrimaryView != &dlg) dlg.SetPrimaryView(TRUE);  // the display thread's passes too
        ASSERT_TRUE(WaitPumping([&] { return dlg.m_bFrameDone.load() == 1 && dlg.m_nProcessedCount.load() >= 2; }))
            << "large frames reach the worker";

        watch.holdWorkerArmed = true;
        ASSERT_TRUE(WaitPumping([&] { return watch.workerHeld.load(); })) << "worker 0 begins a frame in bands";
        std::atomic<bool> waiting{false}, written{false}, ended{false};
        dlg.beforeStillFrameWait = [&] {
            waiting = true;
            if (!c.stopWhileWaiting) watch.workerLetGo = true;
        };
        CImageDlg::s_stillSaveHook = [&](int stage) {
            if (stage != CImageDlg::kStillPictureWritten) return;
            written = true;
            testing_support::WaitUntil([&] { return watch.Stopping(); }, 120000, 1);
        };
        int saved = -1;
        std::thread saver([&] {
            dv::NameCurrentThread(kSaverRole);
            FrameWorkMemory memory;  // lent as a pipeline thread lends its own
            FrameWorkMemory::Lend lend(memory);
            saved = dlg.SaveStill(1);
            ended = true;
        });
        EXPECT_TRUE(WaitPumping([&] { return c.stopWhileWaiting ? waiting.load() : written.load(); }))
            << "the save reaches the point of the stop";
        dlg.StopCapture();
        JoinEnded(saver, ended);
        CImageDlg::s_stillSaveHook = nullptr;
        dlg.beforeStillFrameWait = nullptr;

        EXPECT_EQ(saved, 1);
        EXPECT_FALSE(dlg.IsRunning());
        EXPECT_EQ(dlg.AbandonedThreads(), 0) << "a thread outlived the stop's wait";
        ExpectHelpersEnded();
        const std::set<const BandTeam*> workers = watch.TeamsOf(dv::kFrameWorkerThreadRole);
        const std::set<const BandTeam*> saverTeams = watch.TeamsOf(kSaverRole);
        EXPECT_EQ(workers.size(), 1u) << "worker 0 makes its team once";
        EXPECT_TRUE(std::includes(workers.begin(), workers.end(), saverTeams.begin(), saverTeams.end()))
            << "the save made a team of its own";
        // Worker 0 is alive while the save writes: the save runs on its team. A stop while the
        // save waits may end worker 0 first, and the save then runs alone.
        if (!c.stopWhileWaiting) {
            EXPECT_FALSE(saverTeams.empty()) << "the save processed the frame without the team";
        }
        ExpectStillIsTheShownFrame(L"band0001.bmp");
    }
}

// The trigger loop processes each triggered frame on worker 0's team and saves it (interval saving
// at every frame) on that team too; its save is held once the picture is written, until a stop
// begins. The still is the frame the window shows, whole; the stop ends every thread and the team's.
// A helper of the team that cannot start leaves the team smaller, and the program goes on.
TEST_F(BandTeamWindowTest, TheTriggerLoopProcessesAndSavesItsFramesOnWorker0sTeam) {
    const struct {
        const char* name;
        int failingStart;  // the helper that cannot start, 0 none
    } cases[] = {
        {"every helper starts", 0},
        {"the second helper cannot start", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        watch.Forget();
        watch.failingStart = c.failingStart;
        SaveInto(L"band_trigger", L"trig");
        app.intervalSaving = 1;
        // The first still whose frame ran on a team is held.
        std::atomic<bool> written{false};
        std::atomic<int> number{0};
        CImageDlg::s_stillSaveHook = [&](int stage) {
            if (stage != CImageDlg::kStillPictureWritten || written.load()) return;
            if (watch.TeamsOf(kCaptureRole).empty()) return;
            number = CImageDlg::s_nStillNumber.load();
            written = true;
            testing_support::WaitUntil([&] { return watch.Stopping(); }, 120000, 1);
        };
        StartWithRunners(3, 2);
        EXPECT_TRUE(WaitPumping([&] { return written.load(); })) << "a triggered frame is saved";
        dlg.StopCapture();
        CImageDlg::s_stillSaveHook = nullptr;
        watch.failingStart = 0;

        EXPECT_FALSE(dlg.IsRunning());
        EXPECT_EQ(dlg.AbandonedThreads(), 0) << "a thread outlived the stop's wait";
        ExpectHelpersEnded();
        EXPECT_EQ(watch.TeamsOf(kCaptureRole).size(), 1u) << "the trigger loop's frames ran on one team";
        if (c.failingStart) {
            EXPECT_LT(watch.highestHelper.load(), c.failingStart) << "a helper that never started";
        }
        // The held save was the trigger loop's last: the slot holds its frame.
        wchar_t name[32], next[32];
        dv::FormatWide(name, L"trig%04d.bmp", number.load());
        dv::FormatWide(next, L"trig%04d.bmp", number.load() + 1);
        EXPECT_EQ(GetFileAttributesW((app.folder + next).c_str()), INVALID_FILE_ATTRIBUTES) << "a still after the stop";
        ExpectStillIsTheShownFrame(name);
    }
}

}  // namespace
