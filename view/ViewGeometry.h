// The image window's geometry as plain functions of sizes, zoom and scroll origin, so the rules
// can be checked without a window. The scroll origin is in image pixels, 0 or negative: the image
// pixel shown at the left (top) edge of the picture control is minus the origin.
#pragma once
#include <windows.h>

namespace dv::view {

// Zoom factor: percent / 100 when zoomed; in fit mode (percent 0) the control's width over the
// image width. An empty image (width 0) gives 1.0 rather than a division by zero.
double ZoomFactor(int zoomPercent, int controlWidth, int imageWidth);

// The part of the image the window shows, in image pixels (see CImageDlg::GetVisibleImageRect).
RECT VisibleImageRect(int zoomPercent, double zoom, int imageWidth, int imageHeight, int clientWidth,
                      int clientHeight, double scrollX, double scrollY);

// A point of the window client into image coordinates within the picture rectangle `area`.
// Fit mode resets the scroll origin to (0, 0) and maps the whole area onto the whole image.
// An empty area maps everything to 0.
void ClientToImagePoint(POINT pt, const RECT& area, int zoomPercent, double zoom, int imageWidth,
                        int imageHeight, double& scrollX, double& scrollY, double& x, double& y);

// Scroll bars of a zoomed view and the clamped scroll origin.
struct ScrollLayout {
    bool showH = false, showV = false;
    int rangeH = 0, pageH = 0, posH = 0;  // range 0..rangeH
    int rangeV = 0, pageV = 0, posV = 0;
    double scrollX = 0.0, scrollY = 0.0;
};

// Fit mode: no bars, origin (0, 0). Zoomed: a bar per axis where the scaled image is larger than
// the control; the origin is clamped to [view / zoom - image, 0]
// (an image smaller than the control keeps the origin 0).
ScrollLayout LayoutScrollBars(int zoomPercent, double zoom, int imageWidth, int imageHeight, int controlWidth,
                              int controlHeight, double scrollX, double scrollY);

// The scroll origin clamped on one axis: never above 0, never below view / zoom - image (when
// that bound is below 0).
double ClampScrollOrigin(double origin, double zoom, int viewSize, int imageSize);

}  // namespace dv::view
