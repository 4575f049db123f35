// What the main dialog's windows drew and how often its 100 ms timer ticked, counted for a watcher
// outside the program (a window test reads them with WM_APP_READ_LIVE_FIGURE): over ticks that
// change nothing, nothing is drawn; a changed value is drawn.
#pragma once
#include <atomic>

namespace dv::app {

struct PaintCounts {
    std::atomic<unsigned> mainTicks{0};       // the main dialog's 100 ms timer
    std::atomic<unsigned> statusPaints{0};    // WM_PAINT of the status bar
    std::atomic<unsigned> panelPaints{0};     // WM_PAINT of the control panel or one of its controls
    std::atomic<unsigned> navigatorDraws{0};  // the navigator's picture drawn
    std::atomic<unsigned> imagePaints{0};     // WM_PAINT of an image window or one of its controls
    std::atomic<unsigned> otherPaints{0};     // the main dialog itself or another of its windows
};

PaintCounts& ProgramPaintCounts();

}  // namespace dv::app
