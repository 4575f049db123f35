// What the right button can grab on a picture besides measurement items, and how a drag moves it:
// the five handles of the calibration entry's reference cross, its scale bar, the ends and the
// segment of a line profile, and the sight position. All points are picture pixels.
#pragma once
#include <windows.h>

#include "measure/ScaleParam.h"
#include "view/FrameAnalysis.h"

namespace dv::view {

// Handle numbers of a calibration drag (the application's m_nScaleDrag).
constexpr int kScaleDragNone = -1;
constexpr int kScaleDragCentre = 0;
constexpr int kScaleDragBar = 10;
constexpr int kHandleHalf = 10;      // handles are 20 x 20 squares around their points
constexpr int kBarTolerance = 5;     // the scale bar's lines are grabbed within +-5
constexpr int kMinArmLength = 20;    // no arm of the cross is dragged shorter
constexpr double kProfileTolerance = 10.0;

// Drag fields of an entry while its bar is dragged: corner x, y, bar lengths x, y, grab offset x, y.
enum ScaleDragField { kDragCornerX, kDragCornerY, kDragLengthX, kDragLengthY, kDragOffsetX, kDragOffsetY };

// The scale bar's lengths in pixels: Lx = real bar length x over units per pixel of the cross (and
// the same for y); 0 where the cross has no span.
SIZE ScaleBarPixels(const SCALEPARAM& entry);
// The cross handle (0 centre, 1 left, 2 right, 3 upper, 4 lower end) whose square holds (x, y);
// when squares overlap the last one wins. -1 for none.
int HitCrossHandle(const SCALEPARAM& entry, int x, int y);
// Whether (x, y) lies on the scale bar: the horizontal bar, and for the horizontal and vertical
// style the vertical bar (which wins where both are hit). `offset` gets the grab offset from the
// bar's corner.
bool HitScaleBar(const SCALEPARAM& entry, int x, int y, POINT* offset);
// Grabs the entry at (x, y) by the shown parts (cross handles first, then the bar): the handle
// number, or -1. The bar's corner, lengths and grab offset go into the entry's drag fields.
int GrabScale(SCALEPARAM& entry, int x, int y, bool showCross, bool showBar);
// Moves the grabbed part to (x, y): the centre, one arm's end, or the bar (less the grab
// offset). Every arm stays at least 20 long.
void DragScale(SCALEPARAM& entry, int handle, int x, int y);

// What of a profile line lies within 10 of (x, y): 0 the first end, 1 the second, 2 the segment
// (the foot of the perpendicular inside the segment's bounding box); -1 nothing. Only placed lines.
int HitProfile(const LineProfileRecord& line, double x, double y);
// Moves the dragged part of a profile line to the cursor (x, y): end 0 or 1 to the point, or (2)
// the whole line by the cursor's offset from the grab point (`grab`: grab x, y and the ends x1,
// y1, x2, y2 at grab time). Within a `width` x `height` picture the ends stay inside it, the
// whole line keeping its shape: an end below 0 would read as a line still being placed.
void DragProfile(LineProfileRecord& line, int dragPt, const double grab[6], int x, int y, int width, int height);
// Whether (x, y) lies in the square of +-10 around `centre`.
bool InHandleSquare(POINT centre, int x, int y);

}  // namespace dv::view
