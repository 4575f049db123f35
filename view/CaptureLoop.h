// The two capture loops of an image window as plain functions over the window's shared state and
// a seam for the per-frame work, so that scripted frame statuses can drive them in tests.
//
// Live loop: polls the camera for a new frame, fills the next ring slot under the ring lock and
// advances the frame counter after the lock is left. Trigger loop: waits for each triggered frame,
// fetches, processes and draws it in the display slot under the ring lock, and re-arms the
// trigger. Both take frames only while the window's 100 ms timer keeps the heartbeat younger
// than 500 ms, and every sleep runs inside a 1 ms timer period.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "Clock.h"
#include "view/PipelineSignal.h"

namespace dv::view {

// Frame status of the camera.
constexpr int kFrameStopped = 1;
constexpr int kFrameNone = 2;
constexpr int kFrameNew = 3;
// Trigger wait results.
constexpr int kTriggerReady = 0;
constexpr int kTriggerTimeout = 21;

// A heartbeat this old (ms) or older stops the taking of frames.
constexpr DWORD kStaleHeartbeatMs = 501;
// Camera type 25 drops this many new frames after each start.
constexpr int kStartFramesDropped = 2;

// The newest complete frame as one word: its frame count above, its ring slot in the low byte.
// The capture thread publishes count and slot with one store, so a worker never pairs a new count
// with the slot of an older frame (which it would then process in place a second time).
constexpr int kNewestFrameSlotBits = 8;
inline uint64_t PackNewestFrame(uint64_t count, int slot) {
    return count << kNewestFrameSlotBits | static_cast<uint8_t>(slot);
}
inline uint64_t NewestFrameCount(uint64_t word) { return word >> kNewestFrameSlotBits; }
inline int NewestFrameSlot(uint64_t word) { return static_cast<int>(word & ((1u << kNewestFrameSlotBits) - 1)); }

// The window's members the loops read and write.
struct CaptureShared {
    std::atomic<DWORD>* heartbeat = nullptr;
    std::atomic<int>* runStates = nullptr;  // [0] capture, then display and workers
    int runStateCount = 0;
    std::atomic<uint64_t>* frameCount = nullptr;
    std::atomic<int>* writeSlot = nullptr;
    std::atomic<int>* ringSize = nullptr;
    std::atomic<int>* displaySlot = nullptr;
    std::atomic<int>* skipNextTrigger = nullptr;
    CRITICAL_SECTION* ringLock = nullptr;
    // The pipeline's time: the window's timer stamps the heartbeat with the system's multimedia
    // timer, so the loops read the same one. Null: the system clock.
    dv::IClock* clock = nullptr;
    // Count and slot of the newest filled slot in one word (PackNewestFrame), stored after the
    // counter and the write slot; the workers read only this. Null: not published.
    std::atomic<uint64_t>* newestFrame = nullptr;
    // Per slot (ringSize of them): the frame count the slot holds (0 while it is written), and
    // how many threads process it now (0: none). The capture thread never fills a slot a worker holds,
    // and a worker processes a slot only while it still holds the frame it claimed. Null: not kept.
    std::atomic<uint64_t>* slotFrames = nullptr;
    std::atomic<int>* slotBusy = nullptr;
    // Notified per published frame (the workers wait on it), and both when the loop ends every
    // thread. Null: nobody waits.
    PipelineSignal* newFrame = nullptr;
    PipelineSignal* processed = nullptr;
};

// The per-frame work the loops hand out.
class ICaptureWork {
public:
    virtual ~ICaptureWork() = default;
    // Live mode.
    virtual int FrameStatus() = 0;                // kFrameStopped, kFrameNone or kFrameNew
    virtual bool DropsStartFrames() { return false; }  // camera type 25
    virtual int FillSlot(int slot) = 0;           // 1: the slot holds a frame (advance), 0: dropped
    // Trigger mode.
    virtual int RearmTrigger() { return 1; }
    virtual int WaitTriggerFrame() { return kTriggerTimeout; }
    virtual int FetchTriggeredFrame(int /*slot*/) { return 1; }  // 0: the frame is in the slot
    virtual void ProcessAndDraw(int /*slot*/) {}                  // under the ring lock
    virtual void AfterTriggeredFrame(int /*slot*/) {}             // interval save, navigator copy
};

// The live loop; returns 1 when it ends (run state 0, or the camera stopped: then every run
// state is set to 0 so the other threads end too).
int RunCaptureLoop(const CaptureShared& shared, ICaptureWork& work);

// The trigger loop; returns 1. A failed fetch re-arms the trigger, so the next trigger is taken.
int RunTriggerCaptureLoop(const CaptureShared& shared, ICaptureWork& work);

// Whether the heartbeat allows taking frames at `now` (a zero heartbeat: the timer has not run).
bool HeartbeatFresh(DWORD heartbeat, DWORD now);

// The pipeline's clock: `clock`, or the system clock when null.
dv::IClock& PipelineClock(dv::IClock* clock = nullptr);

// Sleep inside a 1 ms timer period.
void PipelineSleep(DWORD milliseconds, dv::IClock* clock = nullptr);

// Waits (100 ms steps) until the window's timer has run once or the run state drops to 0.
void WaitForFirstHeartbeat(const std::atomic<DWORD>& heartbeat, const std::atomic<int>& runState,
                           dv::IClock* clock = nullptr);

}  // namespace dv::view
