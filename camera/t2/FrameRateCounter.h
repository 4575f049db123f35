// A frame-rate counter: frames counted over a period of the injectable clock's ticks. Each T2
// adapter keeps its own, so that two cameras capturing at once report their own rates. Only the
// capture thread counts; the rate it reports goes to the adapter's atomic m_fFrameRate.
#pragma once
#include <windows.h>

class CFrameRateCounter {
public:
    static constexpr DWORD kDefaultPeriodMs = 1000;

    // Counts one frame; true with the rate in frames per second when the period has passed.
    bool Count(DWORD periodMs, float* rate);
    void Reset();

private:
    int m_nCount = 0;
    DWORD m_dwStamp = 0;
    bool m_bStarted = false;
};
