/*
 * Runs RunCaptureLoop and RunTriggerCaptureLoop against a Window of atomics that CaptureShared
 * points into, a FrozenClock, and a ScriptedWork that answers each call from a script. When a
 * script runs out, ScriptedWork sets run state 0, and the loop under test ends, so each test is
 * finite and its recorded slots, counters and event order can be compared afterwards. Because the
 * clock never moves, a heartbeat stays fresh or stale exactly as a test sets it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "Clock.h"
#include "view/CaptureLoop.h"

using namespace dv::view;

namespace {

// Time stands still: sleeps only yield, so a heartbeat stays as fresh or as stale as it was set.
class FrozenClock final : public dv::IClock {
public:
    // Yielding instead of sleeping lets a loop spin while the test thread changes its state.
    void Sleep(DWORD) override { std::this_thread::yield(); }
    DWORD TimeGetTime() override { return now.load(); }
    DWORD TickCount() override { return now.load(); }
    // Each begun timer period raises open; EndPeriod lowers it, so a nonzero OpenPeriods means a
    // period was never ended.
    void BeginPeriod() override { ++open, ++begun; }
    void EndPeriod() override { --open; }
    int OpenPeriods() const { return open.load(); }
    int BegunPeriods() const { return begun.load(); }
    std::atomic<DWORD> now{100000};

private:
    std::atomic<int> open{0}, begun{0};
};

// The window's shared members, with a ring of `slots` and a fresh heartbeat.
struct Window {
    std::atomic<DWORD> heartbeat{0};
    // Eight run states, all set to 2 by the constructor; 1 pauses the capture loop and 0 ends it.
    std::atomic<int> runStates[8];
    std::atomic<uint64_t> frameCount{0};
    std::atomic<int> writeSlot{0};
    std::atomic<int> ringSize{3};
    std::atomic<int> displaySlot{0};
    std::atomic<int> skipNextTrigger{0};
    CRITICAL_SECTION ring;
    CaptureShared shared;

    explicit Window(int slots = 3) : ringSize(slots) {
        InitializeCriticalSection(&ring);
        for (auto& s : runStates) s = 2;
        // shared holds addresses of this object's members, so a Window must stay where it was
        // built.
        shared = CaptureShared{&heartbeat, runStates, 8, &frameCount, &writeSlot, &ringSize, &displaySlot,
                               &skipNextTrigger, &ring};
    }
    ~Window() { DeleteCriticalSection(&ring); }
    // True once a stop has set every one of the eight run states to 0.
    bool AllEnded() const {
        for (auto& s : runStates)
            if (s.load() != 0) return false;
        return true;
    }
};

// Plays a script of frame statuses and trigger results; when a script runs out the capture run
// state drops to 0, as a stop would set it. Each answer refreshes the heartbeat, as the window's
// timer keeps doing while it runs.
class ScriptedWork : public ICaptureWork {
public:
    ScriptedWork(Window& w, dv::IClock& clock) : m_w(w), m_clock(clock) {}

    std::deque<int> statuses, triggers, fetches;
    int fillResult = 1;
    bool dropsStart = false;
    std::vector<int> filled, processed, after;
    std::vector<std::string> events;
    std::atomic<int> statusCalls{0};
    int rearms = 0;

    int FrameStatus() override {
        ++statusCalls;
        // Each answer refreshes the heartbeat, so a loop never sees it go stale mid-script.
        m_w.heartbeat = m_clock.TimeGetTime();
        return Next(statuses, kFrameNone);
    }
    bool DropsStartFrames() override { return dropsStart; }
    int FillSlot(int slot) override {
        filled.push_back(slot);
        return fillResult;
    }
    int RearmTrigger() override {
        ++rearms;
        events.push_back("rearm");
        return 1;
    }
    int WaitTriggerFrame() override {
        m_w.heartbeat = m_clock.TimeGetTime();
        const int r = Next(triggers, kTriggerTimeout);
        events.push_back("wait " + std::to_string(r));
        return r;
    }
    int FetchTriggeredFrame(int) override {
        const int r = fetches.empty() ? 0 : fetches.front();
        if (!fetches.empty()) fetches.pop_front();
        events.push_back("fetch " + std::to_string(r));
        return r;
    }
    void ProcessAndDraw(int slot) override {
        processed.push_back(slot);
        events.push_back("draw");
    }
    void AfterTriggeredFrame(int slot) override { after.push_back(slot); }

private:
    // An empty script answers the idle value (kFrameNone or kTriggerTimeout) and sets run state 0,
    // as a stop would.
    int Next(std::deque<int>& script, int idle) {
        if (script.empty()) {
            m_w.runStates[0] = 0;
            return idle;
        }
        const int r = script.front();
        script.pop_front();
        return r;
    }
    Window& m_w;
    dv::IClock& m_clock;
};

class CaptureLoopTest : public ::testing::Test {
protected:
    FrozenClock clock;
    Window w;
    ScriptedWork work{w, clock};
    void SetUp() override {
        w.shared.clock = &clock;
        // The heartbeat starts fresh: the loops take no frame until a tick has set it.
        w.heartbeat = clock.TimeGetTime();
    }
};

TEST_F(CaptureLoopTest, NewFramesFillTheRingInTurnAndAdvanceTheCounter) {
    w.ringSize = 2;
    // kFrameNone and the unknown status 7 fill nothing. The three new frames go to slots 0, 1 and
    // 0 of the ring of 2, and the write slot ends at 1, the next slot to fill.
    work.statuses = {kFrameNew, kFrameNone, kFrameNew, 7, kFrameNew};
    EXPECT_EQ(1, RunCaptureLoop(w.shared, work));
    EXPECT_EQ((std::vector<int>{0, 1, 0}), work.filled);
    EXPECT_EQ(3u, w.frameCount.load());
    EXPECT_EQ(1, w.writeSlot.load());
    EXPECT_EQ(0, clock.OpenPeriods()) << "every sleep ends its timer period";
    EXPECT_GT(clock.BegunPeriods(), 0);
}

TEST_F(CaptureLoopTest, DroppedFrameNeitherAdvancesCounterNorSlot) {
    // A fill that fails leaves the write slot at 0, so both attempts target slot 0.
    work.fillResult = 0;
    work.statuses = {kFrameNew, kFrameNew};
    RunCaptureLoop(w.shared, work);
    EXPECT_EQ(2u, work.filled.size());
    EXPECT_EQ(0u, w.frameCount.load());
    EXPECT_EQ(0, w.writeSlot.load());
}

TEST_F(CaptureLoopTest, CameraStopEndsEveryThreadOfTheWindow) {
    // A stopped camera sets every run state to 0, so the last new frame is never asked for, and
    // the ring's critical section is left free.
    work.statuses = {kFrameNew, kFrameStopped, kFrameNew};
    EXPECT_EQ(1, RunCaptureLoop(w.shared, work));
    EXPECT_TRUE(w.AllEnded());
    EXPECT_EQ(1u, work.filled.size());
    EXPECT_EQ(1u, work.statuses.size()) << "nothing is asked after the stop";
    EXPECT_TRUE(TryEnterCriticalSection(&w.ring));
    LeaveCriticalSection(&w.ring);
}

TEST_F(CaptureLoopTest, StartFramesOfType25GoIntoNothing) {
    work.dropsStart = true;
    // With start frames dropped, the first and second new frames are discarded; the third and
    // fourth fill slots 0 and 1.
    work.statuses = {kFrameNew, kFrameNone, kFrameNew, kFrameNew, kFrameNew};
    RunCaptureLoop(w.shared, work);
    EXPECT_EQ((std::vector<int>{0, 1}), work.filled) << "the third new frame is the first taken";
}

TEST_F(CaptureLoopTest, PausedLoopTakesNoFrame) {
    // In run state 1 the loop asks nothing of the camera until it is ended.
    w.runStates[0] = 1;
    std::thread loop([&] { RunCaptureLoop(w.shared, work); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(0, work.statusCalls.load());
    w.runStates[0] = 0;
    loop.join();
}

// A stalled window timer: no frame is fetched until a fresh tick.
TEST_F(CaptureLoopTest, StaleHeartbeatStopsFetchingUntilTheNextTick) {
    // 600 ms old is past the 500 ms bound, and the frozen clock keeps it stale until it is
    // refreshed.
    w.heartbeat = clock.TimeGetTime() - 600;
    work.statuses = {kFrameNew, kFrameNew};
    std::thread loop([&] { RunCaptureLoop(w.shared, work); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(0, work.statusCalls.load());
    w.heartbeat = clock.TimeGetTime();
    loop.join();  // the script runs out and ends the loop
    EXPECT_EQ(2u, w.frameCount.load());
}

TEST_F(CaptureLoopTest, HeartbeatIsFreshBelow501Milliseconds) {
    EXPECT_FALSE(HeartbeatFresh(0, 5000)) << "the timer has not run yet";
    EXPECT_TRUE(HeartbeatFresh(4500, 5000));
    EXPECT_FALSE(HeartbeatFresh(4499, 5000));
    // 0x10 - 0xFFFFFF00 in unsigned arithmetic is 0x110 = 272 ms, so it is fresh.
    EXPECT_TRUE(HeartbeatFresh(0xFFFFFF00u, 0x10u)) << "across the wrap of the counter";
}

TEST_F(CaptureLoopTest, LoopWaitsForTheFirstTickAndLeavesOnAStopMeanwhile) {
    // A heartbeat of 0 means the timer has not run yet; the loop waits for it and still leaves
    // when run state 0 arrives.
    w.heartbeat = 0;
    std::thread loop([&] { RunCaptureLoop(w.shared, work); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(0, work.statusCalls.load());
    w.runStates[0] = 0;
    loop.join();
}

TEST_F(CaptureLoopTest, TriggerLoopRearmsAfterErrorsSkipsAndFailedSnapshots) {
    w.displaySlot = 2;
    // The skip flag throws away the first ready frame and is cleared. Fetch 9 is a failed
    // snapshot, so only the second fetch, 0, is drawn, into display slot 2.
    w.skipNextTrigger = 1;
    work.triggers = {kTriggerTimeout, 5, kTriggerReady, kTriggerReady, kTriggerReady};
    work.fetches = {9, 0};  // the first snapshot fails
    EXPECT_EQ(1, RunTriggerCaptureLoop(w.shared, work));
    const std::vector<std::string> expected = {
        "rearm",                            // the first trigger
        "wait 21",                          // time-out: still armed
        "wait 5", "rearm",                  // an error
        "wait 0", "rearm",                  // thrown away (type 51's first frame)
        "wait 0", "fetch 9", "rearm",       // a dropped snapshot re-arms
        "wait 0", "fetch 0", "draw", "rearm",
        "wait 21",                          // the script ends: the loop is stopped
    };
    EXPECT_EQ(expected, work.events);
    EXPECT_EQ(0, w.skipNextTrigger.load());
    EXPECT_EQ((std::vector<int>{2}), work.processed);
    EXPECT_EQ((std::vector<int>{2}), work.after);
    EXPECT_EQ(0u, w.frameCount.load()) << "trigger mode leaves the counter alone";
}

TEST_F(CaptureLoopTest, TriggerLoopEndsWithoutRearmingWhenStoppedDuringAFrame) {
    class StopDuringFrame : public ScriptedWork {
    public:
        using ScriptedWork::ScriptedWork;
        Window* window = nullptr;
        void AfterTriggeredFrame(int slot) override {
            ScriptedWork::AfterTriggeredFrame(slot);
            // Ending the run in the frame's after step must leave the loop without arming the
            // trigger again, so the second trigger in the script is never read.
            window->runStates[0] = 0;
        }
    } stopping(w, clock);
    stopping.window = &w;
    stopping.triggers = {kTriggerReady, kTriggerReady};
    RunTriggerCaptureLoop(w.shared, stopping);
    EXPECT_EQ(1, stopping.rearms) << "only the first arming";
    EXPECT_EQ(1u, stopping.triggers.size());
}

}  // namespace
