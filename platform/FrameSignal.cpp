#include "FrameSignal.h"

namespace dv {

void FrameSignal::Set() {
    AcquireSRWLockExclusive(&m_lock);
    m_signalled = true;
    ReleaseSRWLockExclusive(&m_lock);
    WakeConditionVariable(&m_set);
}

// A wake without a Set (the system allows them) waits again for what is left of the bound.
bool FrameSignal::Wait(DWORD boundMs) {
    const ULONGLONG deadline = GetTickCount64() + boundMs;
    AcquireSRWLockExclusive(&m_lock);
    while (!m_signalled) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) break;
        if (!SleepConditionVariableSRW(&m_set, &m_lock, static_cast<DWORD>(deadline - now), 0) &&
            GetLastError() == ERROR_TIMEOUT)
            break;
    }
    const bool signalled = m_signalled;
    m_signalled = false;
    ReleaseSRWLockExclusive(&m_lock);
    return signalled;
}

}  // namespace dv
