// The bounded wait on a slim reader/writer lock and a condition variable of the system, which the
// in-process signals share: the caller holds the lock exclusively; the wait ends when `done()`
// holds or the bound has passed. A wake without the change (the system allows them) waits again
// for what is left of the bound, so the bound is a backstop and never a shorter turn.
#pragma once
#include <windows.h>

namespace dv {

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
