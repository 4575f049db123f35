// Site-by-site correction of a raw 8- or 16-bit frame: each pixel is scaled (and in one form
// offset) by a coefficient chosen by its place in a pattern two columns wide and two or four
// rows high. The coefficients come from the camera's own record.
#pragma once
#include <cstdint>
#include "image/BayerParams.h"
#include "image/ImageDesc.h"

// The per-site record BayerParams::pSiteGains points to; owned by the caller, only read.
struct SiteGains {
    int32_t nPhase;     // bit 0: first row in row state 1; bit 1: first column of parity 1
    int32_t anCoef[8];  // gains in 1/128 (mode non-zero: 4 rows x 2; mode 0: gains 0..3, offsets 4..7)
    int32_t nBits;      // 16-bit frames: significant bits, giving the top value
};
static_assert(sizeof(SiteGains) == 40);

// dst and src (the same image in place, or null for in place) of one depth; reads only
// pSiteGains and nSiteMode of the block. A block without a site record: IMG_ERR_NULL_ARG.
int ApplyMosaicGains(const ImageDesc* dst, const ImageDesc* src, void* params, int a, int b);

// One row of 16-bit samples: out[j] = clamp(offset + trunc(gain x in[j] / 128), 0, top), with the
// gain and offset of column parity j & 1 (entry 0 for even columns). The gains and offsets lie
// within +-2^14, so the arithmetic stays in 32 bits. `in` and `out` are the same samples or do
// not overlap.
void MosaicGainWordsRow(const uint16_t* in, uint16_t* out, int count, const int32_t gain[2], const int32_t offset[2],
                        int32_t top);
// The same sixteen samples a step on 256-bit vectors, writing the same samples (run only where the
// processor and system run AVX2).
void MosaicGainWordsRowAvx2(const uint16_t* in, uint16_t* out, int count, const int32_t gain[2],
                            const int32_t offset[2], int32_t top);
