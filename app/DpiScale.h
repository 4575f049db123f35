// Sizes given at 96 dpi, scaled by the screen's logical dpi (read once, on first use).
#pragma once
#include <windows.h>

class CDpiScale {
public:
    int ScaleX(int value) { Init(); return MulDiv(value, m_nDpiX, 96); }
    int ScaleY(int value) { Init(); return MulDiv(value, m_nDpiY, 96); }

    BYTE m_bInit = 0;
    int m_nDpiX = 96;
    int m_nDpiY = 96;

private:
    void Init();
};
