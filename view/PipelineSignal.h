// A count of pipeline events that threads wait on instead of polling: Notify advances it and wakes
// every waiter. A waiter takes Seen() before it looks at the shared state, then WaitPast(seen):
// an event between the look and the wait ends the wait at once, so none is missed.
// A slim reader/writer lock and a condition variable of the system: they wait and wake inside the
// process, where the runtime's portable condition variable goes through a kernel semaphore for
// every notification (a round trip per frame for each waiting thread).
#pragma once
#include <windows.h>

#include <cstdint>

namespace dv::view {

class PipelineSignal {
public:
    PipelineSignal() = default;
    PipelineSignal(const PipelineSignal&) = delete;
    PipelineSignal& operator=(const PipelineSignal&) = delete;

    uint64_t Seen();
    // Waits until an event after `seen`, or `boundMs` (a backstop, not a turn); returns the count.
    uint64_t WaitPast(uint64_t seen, DWORD boundMs);
    void Notify();

    // Test seam: called (no lock held) as a waiter is about to wait with its bound (null: nothing).
    void (*beforeWait)(void* context, DWORD boundMs) = nullptr;
    void* beforeWaitContext = nullptr;
    // Test seam: called with the lock held as a waiter finds no event past its count and is about
    // to sleep (null: nothing). A Notify on another thread then lands while the waiter sleeps.
    void (*beforeSleep)(void* context) = nullptr;
    void* beforeSleepContext = nullptr;

private:
    SRWLOCK m_lock = SRWLOCK_INIT;
    CONDITION_VARIABLE m_changed = CONDITION_VARIABLE_INIT;
    uint64_t m_count = 0;
};

}  // namespace dv::view
