// Parameter block of ResizeImage (kind PARAM_KIND_RESIZE): the method, the opacity of a 32-bpp
// source and the sample layout of a 16-bpp source. The header's flip flag selects the workers that
// read the source region from its last memory row upward.
#pragma once
#include "image/ImageDesc.h"

enum ResizeMethod : int32_t {
    RESIZE_NEAREST = 0,
    RESIZE_AREA = 1,
    RESIZE_FAST_NEAREST = 2,  // nearest without range tests: regions must lie inside both images
    RESIZE_BILINEAR = 3,
    RESIZE_BICUBIC = 4,
};

struct ResizeParams : ImgParams {
    int32_t nMethod;      // ResizeMethod
    int32_t nOpacity;     // percent weight of a 32-bpp source against the destination's pixel
    int32_t nBits;        // significant bits of 16-bpp source samples: 10, 12, 13, 14 or 16
    int32_t bLsbAligned;  // 1: value in the low nBits bits; 0: in the high nBits bits
};
static_assert(sizeof(ResizeParams) == 28);
static_assert(kParamKindSize[PARAM_KIND_RESIZE] == sizeof(ResizeParams));

// What a block of kind PARAM_KIND_DEFAULTS stands for: unflipped nearest, opaque, 10-bit LSB-aligned.
inline constexpr ResizeParams kResizeDefaults{{sizeof(ResizeParams), PARAM_KIND_RESIZE, 0}, RESIZE_NEAREST, 100, 10, 1};
