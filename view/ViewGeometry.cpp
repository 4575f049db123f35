/*
 * Maps between the picture control and the image, either in fit mode (zoom percent 0, the whole
 * image stretched over the control) or at a fixed zoom with a scroll origin. ZoomFactor yields the
 * factor the other functions take. ClampScrollOrigin bounds the origin that LayoutScrollBars turns
 * into bar positions, while VisibleImageRect and ClientToImagePoint use the origin as passed.
 */
#include "view/ViewGeometry.h"

#include <algorithm>

namespace dv::view {

double ZoomFactor(int zoomPercent, int controlWidth, int imageWidth) {
    if (zoomPercent != 0) return zoomPercent / 100.0;
    if (imageWidth <= 0) return 1.0;
    // Fit mode example: a 640 wide control over a 1280 wide image gives 0.5.
    return static_cast<double>(controlWidth) / imageWidth;
}

RECT VisibleImageRect(int zoomPercent, double zoom, int imageWidth, int imageHeight, int clientWidth,
                      int clientHeight, double scrollX, double scrollY) {
    RECT r = {0, 0, imageWidth, imageHeight};
    if (zoomPercent == 0 || zoom <= 0.0) return r;
    // The horizontal span follows the scroll only when the scaled image fills the client width;
    // zoom 2, client 800 and scrollX -100 give left 100 and right 500.
    if (!(clientWidth > imageWidth * zoom)) {
        r.left = -static_cast<int>(scrollX);
        r.right = static_cast<int>(clientWidth / zoom) - static_cast<int>(scrollX);
    }
    if (!(imageHeight * zoom < clientHeight)) {
        r.top = -static_cast<int>(scrollY);
        r.bottom = r.top + static_cast<int>(clientHeight / zoom);
    }
    return r;
}

void ClientToImagePoint(POINT pt, const RECT& area, int zoomPercent, double zoom, int imageWidth,
                        int imageHeight, double& scrollX, double& scrollY, double& x, double& y) {
    if (zoomPercent != 0 && zoom > 0.0) {
        // Example: zoom 2, 50 client pixels right of the area and scrollX -100 give x = 25 + 100 =
        // 125.
        x = (pt.x - area.left) / zoom - scrollX;
        y = (pt.y - area.top) / zoom - scrollY;
        return;
    }
    scrollX = 0.0;
    scrollY = 0.0;
    const int areaWidth = area.right - area.left;
    const int areaHeight = area.bottom - area.top;
    x = areaWidth > 0 ? static_cast<double>(imageWidth) / areaWidth * (pt.x - area.left) : 0.0;
    y = areaHeight > 0 ? static_cast<double>(imageHeight) / areaHeight * (pt.y - area.top) : 0.0;
}

double ClampScrollOrigin(double origin, double zoom, int viewSize, int imageSize) {
    if (origin > 0.0) origin = 0.0;
    if (zoom <= 0.0) return origin;
    // Example: view 800, zoom 2 and image 1000 give lowest -600; an image narrower than the view
    // makes lowest 0, which pins the origin at 0.
    const double lowest = std::min(0.0, viewSize / zoom - imageSize);
    return std::max(origin, lowest);
}

ScrollLayout LayoutScrollBars(int zoomPercent, double zoom, int imageWidth, int imageHeight, int controlWidth,
                              int controlHeight, double scrollX, double scrollY) {
    ScrollLayout s;
    if (zoomPercent == 0 || zoom <= 0.0) return s;
    const int scaledW = static_cast<int>(imageWidth * zoom);
    const int scaledH = static_cast<int>(imageHeight * zoom);
    // The bars show the clamped origin, so their thumbs never point outside the image.
    s.scrollX = ClampScrollOrigin(scrollX, zoom, controlWidth, imageWidth);
    s.scrollY = ClampScrollOrigin(scrollY, zoom, controlHeight, imageHeight);
    if (controlWidth < scaledW) {
        s.showH = true;
        s.rangeH = scaledW;
        s.pageH = controlWidth;
        // The position is in scaled pixels: origin -600 at zoom 2 gives 1200, and with page 800
        // the thumb ends exactly at the range of 2000.
        s.posH = -static_cast<int>(s.scrollX * zoom);
    }
    if (controlHeight < scaledH) {
        s.showV = true;
        s.rangeV = scaledH;
        s.pageV = controlHeight;
        s.posV = -static_cast<int>(s.scrollY * zoom);
    }
    return s;
}

}  // namespace dv::view
