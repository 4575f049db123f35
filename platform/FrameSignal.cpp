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
    const bool signalled = SleepConditionUntil(m_set, m_lock, boundMs, [this] { return m_signalled; });
    m_signalled = false;
    return signalled;
}

}  // namespace dv
