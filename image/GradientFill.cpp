/*
 * Checks the entry, requires a 24-bpp destination and paints each row of its region with the same
 * left-to-right BGR gradient.
 */
#include "image/GradientFill.h"

int FillGradient(const ImageDesc* dst, const ImageDesc*, void* params, int, int) {
    bool useDefaults = false;
    if (const int s = CheckEntry(dst, nullptr, params, PARAM_KIND_GRADIENT, false, &useDefaults)) return s;
    if (dst->nBitCount != 24) return IMG_ERR_FORMAT;
    const GradientParams& p = useDefaults ? kGradientDefaults : *static_cast<const GradientParams*>(params);
    const int width = RoiWidth(dst);
    // An empty or inverted region returns before the division by width below.
    if (width <= 0) return IMG_OK;
    double step[3];
    // Start 0, end 255, width 256 gives a step of about 0.996, so column 255 gets 254.
    for (int k = 0; k < 3; ++k) step[k] = (static_cast<double>(p.rgbEnd[k]) - p.rgbStart[k]) / width;
    for (int y = dst->rcRoi.top; y < dst->rcRoi.bottom; ++y) {
        uint8_t* px = PixelAt(dst, dst->rcRoi.left, y);
        for (int j = 0; j < width; ++j, px += 3)
            for (int k = 0; k < 3; ++k)
                px[k] = static_cast<uint8_t>(p.rgbStart[k] + static_cast<int>(j * step[k]));
    }
    return IMG_OK;
}
