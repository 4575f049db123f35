// Parameter block of the bit-depth conversions (kind PARAM_KIND_BIT_DEPTH): how many significant
// bits a 16-bit sample carries and where they sit. The header's flip flag is not read.
#pragma once
#include "image/ImageDesc.h"

struct BitDepthParams : ImgParams {
    int32_t nBits;        // N: 10, 12, 13, 14 or 16
    int32_t bLsbAligned;  // 1: value in the low N bits; 0: in the high N bits

    constexpr BitDepthParams(int32_t bits = 10, int32_t lsbAligned = 1)
        : ImgParams{sizeof(BitDepthParams), PARAM_KIND_BIT_DEPTH, 0}, nBits(bits), bLsbAligned(lsbAligned) {}
};
static_assert(sizeof(BitDepthParams) == 20);
static_assert(kParamKindSize[PARAM_KIND_BIT_DEPTH] == sizeof(BitDepthParams));
