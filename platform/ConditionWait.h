// A slim reader/writer lock of the system held exclusively for a scope, and the bounded wait on
// such a lock and a condition variable, which the in-process signals share: the caller holds the
// lock exclusively; the wait ends when `done()` holds or the bound has passed. A wake without the
// change (the system allows them) waits again for what is left of the bound, so the bound is a
// backstop and never a shorter turn.
#pragma once
#include <windows.h>

namespace dv {

class SrwExclusive {
public:
    explicit SrwExclusive(SRWLOCK& lock) : m_lock(lock) { AcquireSRWLockExclusive(&m_lock); }
    ~SrwExclusive() { ReleaseSRWLockExclusive(&m_lock); }
    SrwExclusive(const SrwExclusive&) = delete;
    SrwExclusive& operator=(const SrwExclusive&) = delete;

private:
    SRWLOCK& m_lock;
};

template <class Done>
bool SleepConditionUntil(CONDITION_VARIABLE& cv, SRWLOCK& lock, DWORD boundMs, Done done) {
    const ULONGLONG deadline = GetTickCount64() + boundMs;
    while (!done()) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return false;
        if (!SleepConditionVariableSRW(&cv, &lock, static_cast<DWORD>(deadline - now), 0) &&
            GetLastError() == ERROR_TIMEOUT)
            return done();
    }
    return true;
}

}  // namespace dv
