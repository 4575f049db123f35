// A count of pipeline events that threads wait on instead of polling: Notify advances it and wakes
// every waiter. A waiter takes Seen() before it looks at the shared state, then WaitPast(seen):
// an event between the look and the wait ends the wait at once, so none is missed.
#pragma once
#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace dv::view {

class PipelineSignal {
public:
    uint64_t Seen();
    // Waits until an event after `seen`, or `boundMs` (a backstop, not a turn); returns the count.
    uint64_t WaitPast(uint64_t seen, DWORD boundMs);
    void Notify();

    // Test seam: called (no lock held) as a waiter is about to wait with its bound (null: nothing).
    void (*beforeWait)(void* context, DWORD boundMs) = nullptr;
    void* beforeWaitContext = nullptr;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    uint64_t m_count = 0;
};

}  // namespace dv::view
