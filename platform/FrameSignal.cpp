#include "FrameSignal.h"

#include "ConditionWait.h"

namespace dv {

void FrameSignal::Set() {
    AcquireSRWLockExclusive(&m_lock);
    m_signalled = true;
    ReleaseSRWLockExclusive(&m_lock);
    WakeConditionVariable(&m_set);
}

bool FrameSignal::Wait(DWORD boundMs) {
    AcquireSRWLockExclusive(&m_lock);
    const bool signalled = SleepConditionUntil(m_set, m_lock, boundMs, [this] { return m_signalled; });
    m_signalled = false;
    ReleaseSRWLockExclusive(&m_lock);
    return signalled;
}

}  // namespace dv
