/*
 * SystemClock forwards each call to the matching Win32 function, and CurrentClock returns the
 * installed clock or falls back to it.
 */
#include "Clock.h"

#include <mmsystem.h>

namespace dv {

void SystemClock::Sleep(DWORD milliseconds) { ::Sleep(milliseconds); }
DWORD SystemClock::TimeGetTime() { return ::timeGetTime(); }
DWORD SystemClock::TickCount() { return ::GetTickCount(); }
void SystemClock::BeginPeriod() { ::timeBeginPeriod(1); }
void SystemClock::EndPeriod() { ::timeEndPeriod(1); }

namespace {
SystemClock g_systemClock;
std::atomic<IClock*> g_clock{nullptr};
}  // namespace

IClock& CurrentClock() {
    // Acquire pairs with SetClock's release, so a thread that sees the pointer also sees the
    // clock's setup.
    IClock* clock = g_clock.load(std::memory_order_acquire);
    return clock ? *clock : g_systemClock;
}

void SetClock(IClock* clock) { g_clock.store(clock, std::memory_order_release); }

}  // namespace dv
