// Parameter block of kind PARAM_KIND_BAYER, shared by the demosaicing, the automatic white balance
// and the mosaic site gains. The header's flip flag is the block's vertical-flip flag.
#pragma once
#include "image/ImageDesc.h"

// Per-site gain record the site-gains entry reads; defined beside that entry.
struct SiteGains;

struct BayerParams : ImgParams {
    int32_t nGainB;     // blue gain in percent (demosaicing; written by white balance)
    int32_t nGainG;     // green gain in percent; the demosaicing does not apply it
    int32_t nGainR;     // red gain in percent (demosaicing; written by white balance)
    int32_t nPhase;     // mosaic colour layout 0..3: GBRG, RGGB, BGGR, GRBG
    int32_t nReserved;  // kept for the block's layout; nothing reads it
    int32_t nMinGain;   // lower clamp of the automatic gains
    int32_t nMaxGain;   // upper clamp of the automatic gains
    int32_t nMethod;    // 8-bit kernel: 0 plain, 1 SSE2, 2 SSE3, 3 strips only
    int32_t bPostPass;  // non-zero: fill the outer two-pixel frame after an 8-bit mosaic
    int32_t nBits;      // significant bits of 16-bit samples: 10, 12, 13, 14 or 16
    const SiteGains* pSiteGains;  // per-site record, owned by the caller
    int32_t nSiteMode;  // form of the per-site record

    BayerParams()
        : ImgParams{static_cast<int32_t>(sizeof(BayerParams)), PARAM_KIND_BAYER, 0},
          nGainB(100),
          nGainG(100),
          nGainR(100),
          nPhase(0),
          nReserved(0),
          nMinGain(0),
          nMaxGain(600),
          nMethod(0),
          bPostPass(0),
          nBits(10),
          pSiteGains(nullptr),
          nSiteMode(0) {}
};
static_assert(sizeof(BayerParams) == 60 || sizeof(void*) != 4, "BayerParams is 60 bytes on 32-bit Windows");
static_assert(kParamKindSize[PARAM_KIND_BAYER] == sizeof(BayerParams));
