// The arithmetic of the main dialog's layout, kept apart from the windows so that every rule can
// be checked with numbers: where the status bar, control panel, thumbnail pane and image windows
// go, where the splitter lands, the zoom steps, and the full-screen rectangles.
#pragma once
#include <windows.h>

namespace dv::app {

// What the layout depends on. Lengths are in pixels, already scaled for the screen's dpi.
struct MainLayoutInput {
    int clientWidth = 0;
    int clientHeight = 0;
    int statusHeight = 0;
    int panelWidth = 0;         // dx(200)
    int panelWidthGap = 0;      // dx(210)
    int thumbHeight = 0;        // dy(130)
    int thumbHeightGap = 0;     // dy(140)
    int showPanel = 1;          // m_bShowMenu
    int showThumbnail = 1;      // m_bShowThumbnail
    int panelLeft = 0;          // m_Design.MenuLR
    int thumbnailTop = 0;       // m_Design.TNTB
    int thumbnailFullWidth = 0; // m_Design.TNPriority
    int twoCameras = 0;
    int sideBySide = 1;         // m_Design.Flg
    int splitPos = 0;           // m_Design.SplitPos
};

// x, y, width, height of one placed window.
struct Placement {
    int x = 0, y = 0, cx = 0, cy = 0;
    bool operator==(const Placement&) const = default;
};

struct MainLayout {
    Placement status;
    Placement panel;       // meaningful when panelShown
    Placement thumbnail;   // meaningful when thumbnailShown
    Placement imageArea;
    Placement image[2];    // image[1] only with two cameras
    bool panelShown = false;
    bool thumbnailShown = false;
};

// The gap between the two image windows (not scaled by dpi).
constexpr int kSplitterGap = 10;

MainLayout ComputeMainLayout(const MainLayoutInput& in);

// The splitter after a move to `p` (client coordinates), from the last drag point: the dominant
// direction of the movement picks the orientation (equal: it stays), and the gap is centred on
// the cursor.
struct SplitResult {
    int sideBySide = 1;
    int splitPos = 0;
};
SplitResult ComputeSplit(const Placement& imageArea, POINT last, POINT p, int sideBySide);

// The rectangle from image window 0's top-left to image window 1's bottom-right, in which a
// splitter drag starts.
RECT SplitterHitRect(const Placement& image0, const Placement& image1);

// Zoom steps of the status pane and the control panel (percent, 0 = fit).
int ZoomStepUp(int zoom);
int ZoomStepDown(int zoom);

// Full screen on `monitor`: the status bar lies just below the monitor's bottom edge, and the
// window starts `menuHeight` above the top.
Placement FullScreenPlacement(const RECT& monitor, int statusClientHeight, int menuHeight);
// The first monitor that holds `pt`, 0 when none does.
int MonitorIndexAt(const RECT* monitors, int count, POINT pt);

// Height of the status strip at the monitor's bottom that pulls the status bar into view.
constexpr int kPeekStrip = 20;
// The height change of one peek tick: -20 to show the bar, +20 to hide it again, 0 for none;
// `peeking` is updated.
int PeekHeightChange(const RECT& monitor, POINT cursor, int& peeking);

}  // namespace dv::app
