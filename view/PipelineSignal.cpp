/*
 * Keeps the event count under a slim lock: Seen reads it shared, Notify raises it exclusively and
 * wakes every waiter after letting go of the lock.
 */
#include "view/PipelineSignal.h"

#include "ConditionWait.h"

namespace dv::view {

uint64_t PipelineSignal::Seen() {
    AcquireSRWLockShared(&m_lock);
    const uint64_t count = m_count;
    ReleaseSRWLockShared(&m_lock);
    return count;
}

uint64_t PipelineSignal::WaitPast(uint64_t seen, DWORD boundMs) {
    if (beforeWait) beforeWait(beforeWaitContext, boundMs);
    SrwExclusive hold(m_lock);
    SleepConditionUntil(m_changed, m_lock, boundMs, [this, seen] {
        if (m_count != seen) return true;
        if (beforeSleep) beforeSleep(beforeSleepContext);
        return false;
    });
    // Read under the lock; it still equals `seen` when the bound ran out with no Notify, the only
    // place that raises it.
    return m_count;
}

void PipelineSignal::Notify() {
    {
        SrwExclusive hold(m_lock);
        ++m_count;
    }
    WakeAllConditionVariable(&m_changed);
}

}  // namespace dv::view
