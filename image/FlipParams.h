// Parameter block shared by ConvertToDisplay and FlipImage (kind PARAM_KIND_FLIP). Its first three
// fields are the common block header; the third is the vertical flip.
#pragma once
#include <cstddef>
#include "image/ImageDesc.h"

struct FlipParams {
    int32_t nSize;      // at least sizeof(FlipParams)
    int32_t nKind;      // PARAM_KIND_FLIP
    int32_t bFlipV;     // vertical flip (both entries)
    int32_t bMirrorH;   // horizontal mirror (FlipImage)
    int32_t nBits;      // significant bits of 16-bit samples: 10, 12, 13, 14 or 16 (ConvertToDisplay)
    int32_t bTake8Msb;  // non-zero: top 8 of the nBits bits held from bit 0; 0: the sample's high byte
};
static_assert(sizeof(FlipParams) == 24);
static_assert(kParamKindSize[PARAM_KIND_FLIP] == sizeof(FlipParams));
static_assert(offsetof(FlipParams, nSize) == offsetof(ImgParams, nSize) &&
              offsetof(FlipParams, nKind) == offsetof(ImgParams, nKind) &&
              offsetof(FlipParams, bFlipV) == offsetof(ImgParams, bFlip),
              "FlipParams opens with the common block header");

// What a block of kind PARAM_KIND_DEFAULTS stands for: no flip, 10-bit samples, top 8 bits taken.
inline constexpr FlipParams kFlipDefaults{sizeof(FlipParams), PARAM_KIND_FLIP, 0, 0, 10, 1};
