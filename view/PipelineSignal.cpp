#include "view/PipelineSignal.h"

namespace dv::view {

uint64_t PipelineSignal::Seen() {
    AcquireSRWLockShared(&m_lock);
    const uint64_t count = m_count;
    ReleaseSRWLockShared(&m_lock);
    return count;
}

// A wake without an event (the system allows them) waits again for what is left of the bound.
uint64_t PipelineSignal::WaitPast(uint64_t seen, DWORD boundMs) {
    if (beforeWait) beforeWait(beforeWaitContext, boundMs);
    const ULONGLONG deadline = GetTickCount64() + boundMs;
    AcquireSRWLockExclusive(&m_lock);
    while (m_count == seen) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) break;
        if (!SleepConditionVariableSRW(&m_changed, &m_lock, static_cast<DWORD>(deadline - now), 0) &&
            GetLastError() == ERROR_TIMEOUT)
            break;
    }
    const uint64_t count = m_count;
    ReleaseSRWLockExclusive(&m_lock);
    return count;
}

void PipelineSignal::Notify() {
    AcquireSRWLockExclusive(&m_lock);
    ++m_count;
    ReleaseSRWLockExclusive(&m_lock);
    WakeAllConditionVariable(&m_changed);
}

}  // namespace dv::view
