/*
 * Keeps the signal as a flag under a slim lock; Set wakes the condition variable after releasing
 * the lock.
 */
#include "FrameSignal.h"

#include "ConditionWait.h"

namespace dv {

void FrameSignal::Set() {
    {
        SrwExclusive hold(m_lock);
        m_signalled = true;
    }
    WakeConditionVariable(&m_set);
}

bool FrameSignal::Wait(DWORD boundMs) {
    SrwExclusive hold(m_lock);
    const bool signalled = SleepConditionUntil(m_set, m_lock, boundMs, [this] {
        if (m_signalled) return true;
        if (beforeSleep) beforeSleep(beforeSleepContext);
        return false;
    });
    // Cleared after every wait, set or timed out, so a wait takes the signal.
    m_signalled = false;
    return signalled;
}

}  // namespace dv
