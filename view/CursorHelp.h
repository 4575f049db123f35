// The help text of status pane 0 while the mouse is over an image window: what the left and the
// right button do in the present state, as two string ids joined.
#pragma once
#include <windows.h>

namespace dv::view {

struct CursorHelpState {
    int mode = 0;                  // the measurement mode: 0 idle, 1 drawing, 2 editing, 3 colour pick
    int kind = -1;                 // kind of the item being drawn, -1 none
    bool placingProfile = false;   // a profile line is being placed
    bool pannable = false;         // zoomed, and the scaled picture exceeds the control by over 16 pixels
    bool chainHasItems = false;
};

struct CursorHelpIds {
    UINT left = 0;   // 0: no text
    UINT right = 0;
};

CursorHelpIds CursorHelpTexts(const CursorHelpState& state);

// Whether a zoomed picture of w x h at factor z exceeds a control of cw x ch by more than 16 pixels.
bool PictureExceedsControl(int zoomPercent, double z, int w, int h, int cw, int ch);

}  // namespace dv::view
