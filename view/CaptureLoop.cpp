#include "view/CaptureLoop.h"

#include "Clock.h"

namespace dv::view {

namespace {

constexpr DWORD kFirstHeartbeatPollMs = 100;
constexpr DWORD kStaleSleepMs = 10;
constexpr DWORD kTurnSleepMs = 1;
// A camera that signals its frames is waited for, not polled; the bound only lets the loop look at
// its run state and heartbeat now and then (a stop releases the wait itself).
constexpr DWORD kFrameWaitBoundMs = 100;
constexpr DWORD kPauseSleepMs = 5;
constexpr int kRunGo = 2;
constexpr int kRunEnd = 0;

// Leaves the ring lock on every path out of a scope.
class RingLock {
public:
    explicit RingLock(CRITICAL_SECTION* cs) : m_cs(cs) { EnterCriticalSection(m_cs); }
    ~RingLock() { Leave(); }
    void Leave() {
        if (m_cs) LeaveCriticalSection(m_cs);
        m_cs = nullptr;
    }
    RingLock(const RingLock&) = delete;
    RingLock& operator=(const RingLock&) = delete;

private:
    CRITICAL_SECTION* m_cs;
};

int CaptureState(const CaptureShared& s) { return s.runStates[0].load(); }

void EndAllThreads(const CaptureShared& s) {
    for (int i = 0; i < s.runStateCount; ++i) s.runStates[i] = kRunEnd;
    for (PipelineSignal* signal : {s.newFrame, s.processed})
        if (signal) signal->Notify();
}

bool Fresh(const CaptureShared& s) { return HeartbeatFresh(s.heartbeat->load(), PipelineClock(s.clock).TimeGetTime()); }

// The slot and the counter move on; then the filled slot and its count are published to the
// workers in one store (release: the slot's pixels are complete before a worker sees it).
void AdvanceWriteSlot(const CaptureShared& s, int filled) {
    const int next = filled + 1;
    s.writeSlot->store(next >= s.ringSize->load() ? 0 : next);
    const uint64_t count = s.frameCount->fetch_add(1) + 1;
    if (s.slotFrames) s.slotFrames[filled].store(count, std::memory_order_release);
    if (s.newestFrame) s.newestFrame->store(PackNewestFrame(count, filled), std::memory_order_release);
    if (s.newFrame) s.newFrame->Notify();
}

// The slot to fill: the write slot, or the next one that no worker holds. The slot's count goes
// to 0 before the busy flag is read (a worker sets its flag before it reads the count), so either
// the worker sees the slot being refilled or the capture thread sees the worker: never both miss.
// -1 when every slot is held.
int TakeSlotToFill(const CaptureShared& s) {
    const int size = s.ringSize->load();
    int slot = s.writeSlot->load();
    if (!s.slotFrames || !s.slotBusy || size <= 0) return slot;
    for (int tries = 0; tries < size; ++tries, slot = slot + 1 >= size ? 0 : slot + 1) {
        if (s.slotBusy[slot].load()) continue;
        const uint64_t held = s.slotFrames[slot].exchange(0);
        if (!s.slotBusy[slot].load()) return slot;
        s.slotFrames[slot].store(held);  // a worker took it meanwhile: leave it its frame
    }
    return -1;
}

}  // namespace

bool HeartbeatFresh(DWORD heartbeat, DWORD now) { return heartbeat != 0 && now - heartbeat < kStaleHeartbeatMs; }

IClock& PipelineClock(IClock* clock) {
    static SystemClock system;
    return clock ? *clock : system;
}

void PipelineSleep(DWORD milliseconds, IClock* clock) {
    IClock& c = PipelineClock(clock);
    c.BeginPeriod();
    c.Sleep(milliseconds);
    c.EndPeriod();
}

void WaitForFirstHeartbeat(const std::atomic<DWORD>& heartbeat, const std::atomic<int>& runState, IClock* clock) {
    while (heartbeat.load() == 0 && runState.load() != kRunEnd) PipelineSleep(kFirstHeartbeatPollMs, clock);
}

int RunCaptureLoop(const CaptureShared& s, ICaptureWork& work) {
    WaitForFirstHeartbeat(*s.heartbeat, s.runStates[0], s.clock);
    int dropped = 0;
    while (CaptureState(s) != kRunEnd) {
        if (!Fresh(s)) {
            PipelineSleep(kStaleSleepMs, s.clock);
            continue;
        }
        if (!work.WaitForFrame(kFrameWaitBoundMs)) PipelineSleep(kTurnSleepMs, s.clock);
        if (CaptureState(s) != kRunGo) {
            PipelineSleep(kPauseSleepMs, s.clock);
            continue;
        }
        RingLock lock(s.ringLock);
        // Read again under the lock: a still save pauses the threads and then takes this lock, so
        // a fill that waited for it behind the save's write begins only after the resume.
        if (CaptureState(s) != kRunGo) continue;
        const int status = work.FrameStatus();
        if (status == kFrameStopped) {
            EndAllThreads(s);
            break;
        }
        if (status != kFrameNew) continue;
        if (work.DropsStartFrames() && dropped < kStartFramesDropped) {
            ++dropped;
            continue;
        }
        const int slot = TakeSlotToFill(s);
        if (slot < 0 || !work.FillSlot(slot)) continue;
        lock.Leave();
        AdvanceWriteSlot(s, slot);
    }
    return 1;
}

int RunTriggerCaptureLoop(const CaptureShared& s, ICaptureWork& work) {
    WaitForFirstHeartbeat(*s.heartbeat, s.runStates[0], s.clock);
    if (CaptureState(s) == kRunEnd) return 1;
    work.RearmTrigger();
    while (CaptureState(s) != kRunEnd) {
        if (!Fresh(s) || CaptureState(s) != kRunGo) {
            PipelineSleep(kStaleSleepMs, s.clock);
            continue;
        }
        RingLock lock(s.ringLock);
        const int status = work.WaitTriggerFrame();
        if (status == kTriggerTimeout) continue;  // still armed: wait again
        if (status != kTriggerReady) {
            lock.Leave();
            work.RearmTrigger();
            continue;
        }
        if (s.skipNextTrigger->exchange(0)) {
            lock.Leave();
            work.RearmTrigger();
            continue;
        }
        const int slot = s.displaySlot->load();
        if (work.FetchTriggeredFrame(slot) != 0) {
            // A failed snapshot would leave the camera waiting unarmed: arm it again.
            lock.Leave();
            work.RearmTrigger();
            continue;
        }
        work.ProcessAndDraw(slot);
        lock.Leave();
        work.AfterTriggeredFrame(slot);
        if (CaptureState(s) == kRunEnd) break;
        work.RearmTrigger();
    }
    return 1;
}

}  // namespace dv::view
