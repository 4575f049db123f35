// The capture thread of a started image window, driven by a camera with scripted frame statuses,
// trigger results and snapshots.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "support/WaitUntil.h"
#include "tests/view/ImageDlgFixture.h"

namespace {

class ScriptedCamera : public RecordingCamera {
public:
    std::deque<int> statuses, triggers, snapshots;
    size_t frameBytes = 0;
    std::atomic<int> images{0}, rearms{0}, waits{0};

    int GetFrameStatus() override { return Next(statuses, 2); }
    int GetImage(void* buffer, int, int, int) override {
        const int n = ++images;
        if (buffer) std::memset(buffer, 10 * n, frameBytes);
        return 0;
    }
    int WaitTriggerFrame() override {
        ++waits;
        const int r = Next(triggers, 21);
        if (r == 21) Sleep(1);
        return r;
    }
    int RearmTrigger() override { return ++rearms, 1; }
    int GetSnapshot(void* buffer, int, int, int) override {
        const int r = Next(snapshots, 0);
        if (r == 0 && buffer) std::memset(buffer, 77, frameBytes);
        return r;
    }
    bool Drained() {
        std::lock_guard<std::mutex> lock(m_script);
        return statuses.empty() && triggers.empty() && snapshots.empty();
    }

private:
    int Next(std::deque<int>& script, int idle) {
        std::lock_guard<std::mutex> lock(m_script);
        if (script.empty()) return idle;
        const int r = script.front();
        script.pop_front();
        return r;
    }
    std::mutex m_script;
};

class CaptureLoopWindowTest : public ImageDlgTest {
protected:
    void SetUp() override {
        ImageDlgTest::SetUp();
        Unit().m_Color = 0;  // 8-bit grey: the camera fills the display slot
        Unit().m_Gamma = 100;
        for (auto& lut : Unit().m_ToneLut8)
            for (int i = 0; i < 256; ++i) lut[i] = static_cast<uint8_t>(i);
        scripted.frameBytes = static_cast<size_t>(DibStride(64, 8)) * 48;
        dlg.SetCameraOps(&scripted);
        ticker = std::make_unique<HeartbeatTicker>(dlg);
    }
    void TearDown() override {
        ticker.reset();
        ImageDlgTest::TearDown();
    }
    template <typename Pred>
    static bool WaitFor(Pred pred) {
        return testing_support::WaitUntil(pred);
    }
    bool AllEnded() {
        for (auto& s : dlg.m_nRunState)
            if (s.load() != 0) return false;
        return true;
    }

    ScriptedCamera scripted;
    std::unique_ptr<HeartbeatTicker> ticker;
};

TEST_F(CaptureLoopWindowTest, FramesFillSlotsInTurnAndACameraStopEndsEveryThread) {
    scripted.statuses = {3, 2, 3, 1};
    ASSERT_EQ(1, dlg.StartCapture());
    ASSERT_TRUE(WaitFor([&] { return AllEnded(); })) << "the camera's stop ends every thread";
    EXPECT_EQ(2u, dlg.m_nFrameCount.load());
    EXPECT_EQ(2, dlg.m_nWriteSlot.load());
    EXPECT_EQ(10, dlg.m_ringDisplay[0].m_pBits[0]);
    EXPECT_EQ(20, dlg.m_ringDisplay[1].m_pBits[100]);
    EXPECT_EQ(1, Unit().m_DisplayMode) << "no stop was requested";
    dlg.StopCapture();  // finds the exit events set
    EXPECT_EQ(0, dlg.AbandonedThreads());
}

TEST_F(CaptureLoopWindowTest, TriggeredFramesGoIntoTheDisplaySlotAndAFailedSnapshotRearms) {
    Unit().m_DisplayMode = 2;
    scripted.triggers = {0, 0};
    scripted.snapshots = {5, 0};  // the first snapshot fails
    ASSERT_EQ(1, dlg.StartCapture());
    ASSERT_TRUE(WaitFor([&] { return scripted.Drained() && scripted.rearms.load() >= 3; }));
    // The loop goes on waiting for triggers after the last frame: no further arming by then.
    const int waited = scripted.waits.load();
    ASSERT_TRUE(WaitFor([&] { return scripted.waits.load() >= waited + 3; }));
    EXPECT_EQ(3, scripted.rearms.load()) << "first arming, after the failed snapshot, after the frame";
    const int slot = dlg.m_nDisplaySlot.load();
    EXPECT_EQ(77, dlg.m_ringDisplay[slot].m_pBits[0]);
    EXPECT_EQ(0u, dlg.m_nFrameCount.load()) << "trigger mode leaves the counter alone";
    dlg.StopCapture();
    EXPECT_TRUE(AllEnded());
}

TEST_F(CaptureLoopWindowTest, StaleHeartbeatTakesNoFrame) {
    ticker.reset();
    dlg.m_dwHeartbeat = timeGetTime() - 5000;
    scripted.statuses = {3, 3, 3};
    ASSERT_EQ(1, dlg.StartCapture());
    dlg.m_dwHeartbeat = timeGetTime() - 5000;  // the start may not touch it; keep it stale
    Sleep(150);  // a chance to take a frame wrongly; on a slow machine the check only gets weaker
    EXPECT_EQ(0, scripted.images.load());
    EXPECT_EQ(0u, dlg.m_nFrameCount.load());
    dlg.m_dwHeartbeat = timeGetTime();  // a fresh tick resumes capture
    EXPECT_TRUE(WaitFor([&] { return dlg.m_nFrameCount.load() >= 1; }));
    dlg.StopCapture();
}

}  // namespace
