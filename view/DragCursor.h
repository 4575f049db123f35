// The size cursors shown while an item's handle is dragged: the four-way cursor for points and
// centres, and for a circle's rim the two-way cursor along the drag's direction.
#pragma once
#include <windows.h>

#include "measure/MeasureBase.h"

namespace dv::view {

// The system cursor (an IDC_SIZE* id) for a drag from (x1, y1) to (x2, y2) on the screen, by the
// direction's angle in 45-degree sectors; null when the two share an x or a y exactly.
LPCWSTR DragCursorForAngle(double x1, double y1, double x2, double y2);
// Loads that cursor from the system and sets it; nothing when it is null.
void CursorForDragAngle(double x1, double y1, double x2, double y2);

// The cursor for the grabbed handle of `item` with the mouse at picture point (x, y): the rim of a
// circle by the angle from its centre, every other handle the four-way cursor. Null: the cursor
// stays as it is.
LPCWSTR DragCursorForItem(const CMeasureBase& item, double x, double y);

}  // namespace dv::view
