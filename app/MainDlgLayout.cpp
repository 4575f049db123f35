/*
 * Pure arithmetic for the main dialog, with no window calls: it splits the client area into a
 * bottom status strip, the control panel, the thumbnail strip and the image area, and in
 * two-camera mode divides the image area into two image rectangles around a split position. It
 * also turns a splitter drag into a direction and split position, steps the zoom through a fixed
 * cycle, and places a full-screen window on a monitor. It finds the monitor under a point and
 * tracks the cursor entering or leaving a strip at the monitor's bottom. Every value comes in
 * through arguments and goes out through the result or a reference.
 */
#include "app/MainDlgLayout.h"

#include <cstdlib>

namespace dv::app {

MainLayout ComputeMainLayout(const MainLayoutInput& in) {
    MainLayout out;
    const int cw = in.clientWidth;
    // Everything but the status bar shares the height H above it.
    const int H = in.clientHeight - in.statusHeight;
    out.status = {0, H, cw, in.statusHeight};

    // Defaults: the panel is on the right at full height, the image area is at the top left short
    // of both gaps, and the thumbnail sits under it at the same width.
    int panelX = cw - in.panelWidth, panelY = 0, panelH = H;
    int ax = 0, ay = 0, aw = cw - in.panelWidthGap, ah = H - in.thumbHeightGap;
    int tx = 0, ty = H - in.thumbHeight, tw = cw - in.panelWidthGap;

    if (in.panelLeft) {
        panelX = 0;
        ax = in.panelWidthGap;
        tx = in.panelWidthGap;
    }
    if (in.thumbnailTop) {
        ty = 0;
        ay = in.thumbHeightGap;
    }
    // A full-width thumbnail takes the whole width, so the panel is shortened by the thumbnail gap
    // and moved below it when the thumbnail is on top.
    if (in.thumbnailFullWidth) {
        tx = 0;
        tw = cw;
        panelH = H - in.thumbHeightGap;
        panelY = in.thumbnailTop ? in.thumbHeightGap : 0;
    }
    // The panel's rectangle is still computed while it is hidden; only the image area and
    // thumbnail widen to the full client width.
    if (!in.showPanel) {
        ax = 0;
        aw = cw;
        tx = 0;
        tw = cw;
    }
    // This runs last, so a hidden thumbnail also undoes the panel shortening of the full-width
    // case.
    if (!in.showThumbnail) {
        ay = 0;
        ah = H;
        panelY = 0;
        panelH = H;
    }
    out.panelShown = in.showPanel != 0;
    out.thumbnailShown = in.showThumbnail != 0;
    out.panel = {panelX, panelY, in.panelWidth, panelH};
    out.thumbnail = {tx, ty, tw, in.thumbHeight};
    out.imageArea = {ax, ay, aw, ah};

    if (!in.twoCameras) {
        out.image[0] = out.imageArea;
        return out;
    }
    // S moves the split from the middle towards the left or top, and g keeps half the gap on each
    // side: with aw 1000 and S 50, image 0 is 450 - g wide and image 1 starts at ax + 450 + g.
    const int S = in.splitPos;
    const int g = kSplitterGap / 2;
    if (in.sideBySide) {
        const int half = aw / 2;
        out.image[0] = {ax, ay, half - S - g, ah};
        out.image[1] = {ax + half - S + g, ay, half + S - g, ah};
    } else {
        const int half = ah / 2;
        out.image[0] = {ax, ay, aw, half - S - g};
        out.image[1] = {ax, ay + half - S + g, aw, half + S - g};
    }
    return out;
}

SplitResult ComputeSplit(const Placement& area, POINT last, POINT p, int sideBySide) {
    const int dx = std::abs(last.x - p.x);
    const int dy = std::abs(last.y - p.y);
    SplitResult r;
    // The axis that moved more decides the direction, and a tie keeps the current one.
    r.sideBySide = dx > dy ? 1 : dx < dy ? 0 : (sideBySide ? 1 : 0);
    // The split is the area's centre minus the point: with x 0, cx 1000 and p.x 400, splitPos is
    // 500 - 400 = 100.
    r.splitPos = r.sideBySide ? area.cx / 2 + area.x - p.x : area.cy / 2 + area.y - p.y;
    return r;
}

// The rectangle runs from image 0's top left to image 1's bottom right, so it covers both images
// and the gap between them.
RECT SplitterHitRect(const Placement& image0, const Placement& image1) {
    return RECT{image0.x, image0.y, image1.x + image1.cx, image1.y + image1.cy};
}

// Negative zooms are returned unchanged. Zooms 1 to 49 and 0 go to 50, 1600 and above go to 0, so
// the cycle runs 50, 100, ..., 1600, 0, 50.
int ZoomStepUp(int zoom) {
    if (zoom < 0) return zoom;
    if (zoom >= 1600) return 0;
    if (zoom >= 800) return 1600;
    if (zoom >= 400) return 800;
    if (zoom >= 200) return 400;
    if (zoom >= 100) return 200;
    if (zoom >= 50) return 100;
    return 50;
}

// This is the reverse cycle: 0 or below goes to 1600 and 1 to 50 goes to 0. Values above 1600 are
// returned unchanged.
int ZoomStepDown(int zoom) {
    if (zoom <= 0) return 1600;
    if (zoom <= 50) return 0;
    if (zoom <= 100) return 50;
    if (zoom <= 200) return 100;
    if (zoom <= 400) return 200;
    if (zoom <= 800) return 400;
    if (zoom <= 1600) return 800;
    return zoom;
}

// The window starts menuHeight above the monitor and ends statusClientHeight below it, so the menu
// and status bar lie off the monitor's area.
Placement FullScreenPlacement(const RECT& m, int statusClientHeight, int menuHeight) {
    return {m.left, m.top - menuHeight, m.right - m.left, m.bottom - m.top + statusClientHeight + menuHeight};
}

// Returns the first monitor containing the point; with no match, a null array or a zero count it
// returns 0.
int MonitorIndexAt(const RECT* monitors, int count, POINT pt) {
    for (int i = 0; monitors && i < count; ++i)
        if (PtInRect(&monitors[i], pt)) return i;
    return 0;
}

// `peeking` flips only on a crossing: entering the strip returns -kPeekStrip, leaving it returns
// +kPeekStrip, and any other move returns 0.
int PeekHeightChange(const RECT& monitor, POINT cursor, int& peeking) {
    RECT strip = monitor;
    strip.top = monitor.bottom - kPeekStrip;
    const bool inStrip = PtInRect(&strip, cursor) != FALSE;
    if (inStrip && !peeking) {
        peeking = 1;
        return -kPeekStrip;
    }
    if (!inStrip && peeking) {
        peeking = 0;
        return kPeekStrip;
    }
    return 0;
}

}  // namespace dv::app
