#include "app/DpiScale.h"

void CDpiScale::Init() {
    if (m_bInit) return;
    // A failed query keeps 96 for good.
    m_bInit = 1;
    if (HDC dc = GetDC(nullptr)) {
        m_nDpiX = GetDeviceCaps(dc, LOGPIXELSX);
        m_nDpiY = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(nullptr, dc);
    }
}
