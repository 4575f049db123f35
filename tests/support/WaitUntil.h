// Waiting in a test for something another thread or process does: the condition is polled until it
// holds or a deadline on the clock passes. A count of sleeps stands for no time at all on a busy
// machine, where each sleep lasts longer than asked and the other side runs late.
#pragma once
#include <windows.h>

namespace testing_support {

// Bound on waiting for something that does happen: a passing test never waits it out, and a busy
// machine can delay a thread, a window or a file by seconds.
constexpr DWORD kGenerousWaitMs = 30000;

// Polls `holds` (every `pollMs`) until it returns true or `timeoutMs` of clock time have passed;
// returns whether it held. `holds` may pump messages when the waiting thread owns windows.
template <class Holds>
bool WaitUntil(Holds holds, DWORD timeoutMs = kGenerousWaitMs, DWORD pollMs = 5) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!holds()) {
        if (GetTickCount64() >= deadline) return holds();
        Sleep(pollMs);
    }
    return true;
}
}  // namespace testing_support
