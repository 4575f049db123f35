// Bayer demosaicing: turns a raw colour mosaic (8-bit, or 16-bit samples with nBits significant
// bits) into blue, green, red pixels by bilinear interpolation at the centre of each 2 x 2 window.
#pragma once
#include "image/BayerParams.h"

// Kernels for 8-bit mosaics (BayerParams::nMethod).
enum BayerMethod : int32_t {
    BAYER_METHOD_PLAIN = 0,   // integer kernel, exact rounding
    BAYER_METHOD_SSE2 = 1,    // sixteen pixels per step; sums truncated to sixteenths before the gain
    BAYER_METHOD_SSE3 = 2,    // same output as method 1
    BAYER_METHOD_STRIPS = 3,  // no kernel of its own: only the two edge strips (and the border pass)
};

// Library entry (ImageProcFn shape): demosaics src into dst over their regions of interest.
// 8-bit mosaics need a 24- or 32-bit destination, 16-bit mosaics a 48- or 64-bit one; any other
// pair is refused with IMG_ERR_FORMAT before anything is written. With rowEnd > rowBegin an 8-bit
// mosaic writes only destination memory rows [rowBegin, rowEnd) (each row depends on the source
// alone, so bands of rows on several threads give the bytes of one call); otherwise every row.
// A 16-bit mosaic ignores the range.
int DemosaicBayer(const ImageDesc* dst, const ImageDesc* src, void* params, int rowBegin, int rowEnd);

struct BayerPhase {
    int32_t nPhase;       // effective phase
    int32_t nColParity;   // bit 1 of the effective phase
    int32_t nRowParity;   // bit 0 of the effective phase
};

// Phase of the mosaic seen from (left, top): an odd left shifts the layout by a column, an odd top
// by a row. A phase outside 0..3 is returned unchanged with both parities 0.
BayerPhase BayerPhaseForRoi(int32_t phase, int32_t left, int32_t top);

// The gain factor the kernels apply (128 for 100 %), bounded so that no product overflows.
uint32_t BayerGainFactor(int32_t percent);
