// A frame signal between a camera adapter's capture thread and one waiter, with the contract of an
// auto-reset event: a Set before the wait ends the next wait at once, and a wait takes the signal.
// A slim reader/writer lock and a condition variable of the system: the wait and the wake stay
// inside the process, where a kernel event costs a server round trip for each Set and each wait.
#pragma once
#include <windows.h>

namespace dv {

class FrameSignal {
public:
    FrameSignal() = default;
    FrameSignal(const FrameSignal&) = delete;
    FrameSignal& operator=(const FrameSignal&) = delete;

    void Set();
    // Waits until set, at most boundMs (a backstop); true when set (the signal is taken).
    bool Wait(DWORD boundMs);

    // Test seam: called with the lock held as a waiter finds the signal unset and is about to sleep
    // (null: nothing). A Set on another thread then lands while the waiter sleeps.
    void (*beforeSleep)(void* context) = nullptr;
    void* beforeSleepContext = nullptr;

private:
    SRWLOCK m_lock = SRWLOCK_INIT;
    CONDITION_VARIABLE m_set = CONDITION_VARIABLE_INIT;
    bool m_signalled = false;
};

}  // namespace dv
