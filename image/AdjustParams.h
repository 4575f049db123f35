// Parameter block of kind PARAM_KIND_ADJUST: the user's picture settings that AdjustImage applies
// to a frame, one operation per call (AdjustParams::nType).
#pragma once
#include <cstdint>
#include "image/ImageDesc.h"

enum AdjustType : int32_t {
    ADJUST_HUE_SATURATION = 1,
    ADJUST_GAMMA = 2,
    ADJUST_TONE_LUT = 3,
    ADJUST_CONTRAST = 4,
    ADJUST_SHARPNESS = 5,
    ADJUST_BRIGHTNESS = 6,
};

struct AdjustParams : ImgParams {
    int32_t nType;         // AdjustType
    int32_t nBits;         // significant bits of 16-bit samples: 10, 12, 13, 14 or 16
    int32_t bLsbAligned;   // 16-bit grey: 1 = nBits bits from bit 0, 0 = whole 16-bit range
    int32_t nHue;          // degrees
    int32_t nLightness;    // 8-bit units
    int32_t nSaturation;   // 8-bit units
    int32_t nGamma;        // gamma x 100
    const uint8_t* pLut;   // 256 entries, 8-bit grey
    const uint8_t* pLutR;  // 256 entries each, 24/32-bit channels
    const uint8_t* pLutG;
    const uint8_t* pLutB;
    const uint16_t* pLut16;  // top + 1 entries: 16-bit grey and 48/64-bit samples
    int32_t nContrastCut;    // 8-bit units
    int32_t nSharpRadius;    // half-size of the box window
    int32_t nSharpStrength;  // tenths
    int32_t nGain;           // brightness, -255..255

    AdjustParams()
        : ImgParams{kParamKindSize[PARAM_KIND_ADJUST], PARAM_KIND_ADJUST, 0},
          nType(0),
          nBits(10),
          bLsbAligned(1),
          nHue(0),
          nLightness(0),
          nSaturation(0),
          nGamma(100),
          pLut(nullptr),
          pLutR(nullptr),
          pLutG(nullptr),
          pLutB(nullptr),
          pLut16(nullptr),
          nContrastCut(0),
          nSharpRadius(2),
          nSharpStrength(0),
          nGain(0) {}
};
static_assert(sizeof(AdjustParams) == 76 || sizeof(void*) != 4, "AdjustParams is 76 bytes on 32-bit Windows");
static_assert(kParamKindSize[PARAM_KIND_ADJUST] == sizeof(AdjustParams));

class AdjustCache;

// The block with a table cache attached. A caller that adjusts frame after frame (one per
// processing worker) keeps an AdjustCache and passes this block, so the tables that depend only
// on the settings (gamma, contrast, brightness, the hue and saturation maps) are rebuilt when a
// setting changes rather than on every frame. AdjustImage recognises it by its size and tag; a
// plain 76-byte block works as before, with the tables built on the call's stack.
struct AdjustParamsEx : AdjustParams {
    static constexpr uint32_t kTag = 0x434A4441;  // "ADJC"
    uint32_t nTag;
    AdjustCache* pCache;  // owned by the caller; used by one thread at a time

    explicit AdjustParamsEx(AdjustCache* cache = nullptr) : AdjustParamsEx(AdjustParams(), cache) {}
    // The settings of `base` with the cache attached.
    AdjustParamsEx(const AdjustParams& base, AdjustCache* cache) : AdjustParams(base), nTag(kTag), pCache(cache) {
        nSize = static_cast<int32_t>(sizeof(AdjustParamsEx));
        nKind = PARAM_KIND_ADJUST;
    }
};
