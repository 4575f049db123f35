// The two-column layout of the image-settings host's parts, computed apart from the windows.
// Parts 0 and 2 form the left column, all other parts the right column, which starts at the left
// column's width so far; the OK, Cancel and Default buttons move down when a column reaches
// below their top; the client area grows to what the columns need and never shrinks.
#pragma once
#include <windows.h>

#include "settings/PartsTable.h"

struct PartBox {
    bool present = false;    // the part object exists
    bool supported = false;  // its IsSupported answered true
    int width = 0, height = 0;  // its client size
};

struct PartsLayout {
    bool shown[kPartCount] = {};
    POINT position[kPartCount] = {};  // of the shown parts
    int buttonShift = 0;              // how far the buttons move down
    int clientWidth = 0, clientHeight = 0;
};

PartsLayout ComputePartsLayout(const PartBox (&parts)[kPartCount], SIZE client, int okButtonTop);
