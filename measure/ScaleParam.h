// SCALEPARAM: one calibration entry (real lengths of the reference cross, unit, decimals, and the
// style of its scale bar). The entries form the application's chain CTChain<SCALEPARAM>.
#pragma once
#include <windows.h>

#include "measure/TChain.h"

struct SCALEPARAM {
    int m_nId = 0;
    SCALEPARAM* m_pPrev = nullptr;
    SCALEPARAM* m_pNext = nullptr;
    wchar_t Name[64] = {};
    double x = 0.0;    // real length of the cross's horizontal span, in Unit
    double y = 0.0;    // real length of the vertical span
    int Unit = 0;      // 0 um, 1 mm, 2 cm, 3 m
    int Da = 0;        // decimals 1..9
    POINT Pos = {};    // centre of the reference cross, picture pixels
    RECT Size = {};    // arm lengths of the cross in pixels, from Pos
    struct Bar {
        int Type = 0;  // 0 horizontal bar, 1 horizontal and vertical bar
        POINT Pos = {};
        struct { double x = 0.0; double y = 0.0; } Size;  // real lengths of the bars
        COLORREF Color = 0;
        int Width = 0;
        int Save = 0;
        COLORREF TextColor = 0;
        LOGFONTW Font = {};
    } Scale;
    int Drag[6] = {};  // working values of a scale-bar drag

    // Units per pixel of the entry: the real length over the full span of the cross, each arm
    // counted as at least 1 pixel (arms below 1 leave a span undefined or reversed). The start-up,
    // the drawing of the bar and the calibration dialog all compute it here.
    double UnitsPerPixelX() const;
    double UnitsPerPixelY() const;
};

using CScaleChain = CTChain<SCALEPARAM>;
