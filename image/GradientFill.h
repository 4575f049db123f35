// A horizontal colour gradient over the region of a 24-bpp image: FillGradient.
#pragma once
#include <cstdint>

#include "image/ImageDesc.h"

struct GradientParams : ImgParams {
    uint8_t rgbStart[4];  // blue, green, red; the fourth byte is not read
    uint8_t rgbEnd[4];
};
static_assert(sizeof(GradientParams) == 20);
static_assert(kParamKindSize[PARAM_KIND_GRADIENT] == sizeof(GradientParams));

inline constexpr GradientParams kGradientDefaults{
    {sizeof(GradientParams), PARAM_KIND_GRADIENT, 0}, {0, 0, 0, 0}, {255, 255, 255, 0}};

// Column left + j of every row of the region gets start + trunc(j * (end - start) / W) per byte;
// the last column stops one step short of the end colour. A destination that is not 24 bpp gives
// IMG_ERR_FORMAT and is not touched. The source and a, b are not read.
int FillGradient(const ImageDesc* dst, const ImageDesc* src, void* params, int a, int b);
