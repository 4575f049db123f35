// Geometry of the control panel's navigator: the picture fitted into the navigator's area, the
// image window's visible rectangle scaled into it, and the visible rectangle dragged and kept
// inside the picture.
#pragma once
#include <windows.h>

namespace dv::app {

// The largest rectangle of the picture's aspect centred in `area`; an image without pixels
// (width or height 0) counts as the area's own size. An area without size is returned as it is.
RECT FitNavigatorRect(const RECT& area, int imageWidth, int imageHeight);

// `visible` (image pixels) scaled into the fitted rectangle `fitted`, relative to its corner,
// each coordinate truncated towards zero. Empty without an image size.
RECT ScaleVisibleRect(const RECT& fitted, int imageWidth, int imageHeight, const RECT& visible);

// Image pixels one cursor step of `delta` panel pixels moves, truncated towards zero; the scale is
// the whole area's extent over the image's, in floating point (0 when either is not positive).
int NavigatorDragStep(int delta, int areaExtent, int imageExtent);

// `visible` moved by (dx, dy) and shifted back inside an image of the given size: a negative left
// or top moves it to 0, a right or bottom beyond the image ends it there. Its size never changes.
RECT DragVisibleRect(const RECT& visible, int dx, int dy, int imageWidth, int imageHeight);

// Holds the drawing locks of the main dialog's image windows while the navigator reads their
// picture copy and visible rectangle: the display paths and a capture start write both under them.
class NavigatorSourceLock {
public:
    NavigatorSourceLock();
    ~NavigatorSourceLock();
    NavigatorSourceLock(const NavigatorSourceLock&) = delete;
    NavigatorSourceLock& operator=(const NavigatorSourceLock&) = delete;

private:
    CRITICAL_SECTION* m_held[2] = {};
};

}  // namespace dv::app
