/*
 * Places each present and supported part in one of two columns from top to bottom, then derives
 * the button shift and the client size from the columns' heights and widths.
 */
#include "settings/PartsLayout.h"

#include <algorithm>

namespace {
bool InLeftColumn(int number) { return number == kPartBayerConvert || number == kPartSoftfilterColor; }
}  // namespace

PartsLayout ComputePartsLayout(const PartBox (&parts)[kPartCount], SIZE client, int okButtonTop) {
    PartsLayout layout;
    int leftY = 0, rightY = 0, leftW = 0, rightW = 0;
    for (int i = 0; i < kPartCount; ++i) {
        const PartBox& part = parts[i];
        if (!part.present || !part.supported) continue;
        layout.shown[i] = true;
        if (InLeftColumn(i)) {
            layout.position[i] = POINT{0, leftY};
            leftY += part.height;
            leftW = std::max(leftW, part.width);
        } else {
            layout.position[i] = POINT{leftW, rightY};
            rightY += part.height;
            rightW = std::max(rightW, part.width);
        }
    }
    const int bottom = std::max(leftY, rightY);
    layout.clientHeight = client.cy;
    // Example: columns reaching 400 with the OK button's top at 350 give a shift of 50 and a
    // client 50 taller; a right width of 250 beside a left width of 200 in a 300-wide client gives
    // a width of 450.
    if (okButtonTop < bottom) {
        layout.buttonShift = bottom - okButtonTop;
        layout.clientHeight += layout.buttonShift;
    }
    layout.clientWidth = std::max<int>(client.cx, leftW + rightW);
    return layout;
}
