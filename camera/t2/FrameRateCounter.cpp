/*
 * Counts frames between reports and turns the count and the elapsed ticks into frames per second.
 */
#include "camera/t2/FrameRateCounter.h"

#include "Clock.h"

bool CFrameRateCounter::Count(DWORD periodMs, float* rate) {
    const DWORD now = dv::CurrentClock().TickCount();
    if (!m_bStarted) {
        m_bStarted = true;
        m_dwStamp = now;
    }
    ++m_nCount;
    const DWORD elapsed = now - m_dwStamp;
    // A zero elapsed (period 0) never reports, avoiding division by zero; 30 frames over 1000 ms
    // give 30 × 1000 / 1000 = 30.
    if (elapsed < periodMs || elapsed == 0) return false;
    if (rate) *rate = static_cast<float>(m_nCount) * 1000.0f / static_cast<float>(elapsed);
    m_dwStamp = now;
    m_nCount = 0;
    return true;
}

void CFrameRateCounter::Reset() {
    m_nCount = 0;
    m_bStarted = false;
}
