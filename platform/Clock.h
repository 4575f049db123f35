// Time for the device protocols: the fixed waits, the millisecond timer and the tick counter go
// through one replaceable clock, so simulated devices answer at once in tests while the program
// waits as the devices need.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <utility>

namespace dv {

class IClock {
public:
    virtual ~IClock() = default;
    virtual void Sleep(DWORD milliseconds) = 0;
    virtual DWORD TimeGetTime() = 0;   // the multimedia timer, milliseconds
    virtual DWORD TickCount() = 0;     // the system tick counter, milliseconds
    virtual void BeginPeriod() = 0;    // timer resolution of 1 ms around driver transfers
    virtual void EndPeriod() = 0;
};

// The system clock: Sleep, timeGetTime, GetTickCount, timeBeginPeriod/timeEndPeriod (1 ms).
class SystemClock final : public IClock {
public:
    void Sleep(DWORD milliseconds) override;
    DWORD TimeGetTime() override;
    DWORD TickCount() override;
    void BeginPeriod() override;
    void EndPeriod() override;
};

// A clock for tests: time stands still until a wait or Advance moves it; a wait returns at once
// after moving the time by its length. Shared by every thread that uses it.
class ManualClock final : public IClock {
public:
    explicit ManualClock(DWORD start = 1000) : m_now(start) {}
    void Sleep(DWORD milliseconds) override {
        const DWORD now = m_now.fetch_add(milliseconds) + milliseconds;
        if (m_onSleep) m_onSleep(now);
    }
    // Called on the waiting thread at the end of each wait, with the time then: a test lets go
    // there of what the program waits for. Set before the clock is in use.
    void OnSleep(std::function<void(DWORD now)> hook) { m_onSleep = std::move(hook); }
    DWORD TimeGetTime() override { return m_now.load(); }
    DWORD TickCount() override { return m_now.load(); }
    void BeginPeriod() override {
        m_periods.fetch_add(1);
        m_begun.fetch_add(1);
    }
    void EndPeriod() override { m_periods.fetch_sub(1); }
    void Advance(DWORD milliseconds) { m_now.fetch_add(milliseconds); }
    int OpenPeriods() const { return m_periods.load(); }  // begun and not yet ended
    int BegunPeriods() const { return m_begun.load(); }   // begun in all

private:
    std::atomic<DWORD> m_now;
    std::function<void(DWORD)> m_onSleep;
    std::atomic<int> m_periods{0};
    std::atomic<int> m_begun{0};
};

// The clock in use: the system clock unless one was installed.
IClock& CurrentClock();
// Installs a clock (nullptr: the system clock again). The caller keeps it alive while installed.
void SetClock(IClock* clock);

// The timer resolution at 1 ms for the life of a scope (short pauses of the device protocols).
class ScopedTimerPeriod {
public:
    ScopedTimerPeriod() { CurrentClock().BeginPeriod(); }
    ~ScopedTimerPeriod() { CurrentClock().EndPeriod(); }
    ScopedTimerPeriod(const ScopedTimerPeriod&) = delete;
    ScopedTimerPeriod& operator=(const ScopedTimerPeriod&) = delete;
};

// Installs a clock for the life of a scope.
class ScopedClock {
public:
    explicit ScopedClock(IClock& clock) { SetClock(&clock); }
    ~ScopedClock() { SetClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace dv
