/*
 * Maps the image window's measurement state to help string ids for the left and right buttons, and
 * decides whether a zoomed picture is large enough to pan.
 */
#include "view/CursorHelp.h"

#include "measure/MeasureBase.h"
#include "res/ids_view.h"

namespace dv::view {

CursorHelpIds CursorHelpTexts(const CursorHelpState& s) {
    CursorHelpIds ids;
    if (s.mode == 1) {
        ids.left = IDS_VIEW_HELP_LEFT_DRAW;
        ids.right = s.kind == kKindAreaLine ? IDS_VIEW_HELP_RIGHT_FINISH : IDS_VIEW_HELP_RIGHT_NONE;
        return ids;
    }
    if (s.mode == 2) {
        ids.right = IDS_VIEW_HELP_RIGHT_EDIT_END;
        return ids;
    }
    if (s.placingProfile) ids.left = IDS_VIEW_HELP_LEFT_PROFILE;
    else ids.left = s.pannable ? IDS_VIEW_HELP_LEFT_PAN : IDS_VIEW_HELP_LEFT_NONE;
    ids.right = s.chainHasItems ? IDS_VIEW_HELP_RIGHT_EDIT : IDS_VIEW_HELP_RIGHT_NONE2;
    return ids;
}

// For example z 1.5 and w 500 give 750; in a control 730 wide the excess of 20 beats the slack of
// 16, so the picture exceeds it.
bool PictureExceedsControl(int zoomPercent, double z, int w, int h, int cw, int ch) {
    if (zoomPercent == 0) return false;
    constexpr double kSlack = 16.0;
    return w * z - cw > kSlack || h * z - ch > kSlack;
}

}  // namespace dv::view
