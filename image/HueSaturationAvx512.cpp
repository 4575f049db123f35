// The 24/32-bit hue and saturation conversion thirty-two pixels at a time in 512-bit vectors: the
// kernel of HueSaturationKernel.inl (as the 256-bit form), with mask registers for the selects, a
// word permute for the channel roles and word permutes of the quotient's parts in place of the
// position step's division, and byte permutes (VBMI) between pixels and channels. Run only where the
// processor and system run AVX-512 BW and VBMI.
#include <immintrin.h>

#include <algorithm>

#include "image/HueSaturation.h"

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vl,avx512vbmi,avx2")

// The intrinsics' undefined fillers (plain extracts, broadcasts, and any spill on the 32-bit
// target) draw false warnings of uninitialised values from this compiler.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace hsl::avx512 {
#define DV_HSL_WIDTH 512
#include "image/HueSaturationKernel.inl"
#undef DV_HSL_WIDTH
}  // namespace hsl::avx512

int RotateHslRowAvx512(uint8_t* px, int count, int pixelBytes, int32_t wholeSectors, int32_t partSector,
                       const HslPairTables& pair) {
    return hsl::avx512::RotateRow(px, count, pixelBytes, wholeSectors, partSector, pair);
}

void HslPositionsAvx512(const uint16_t* n, const uint16_t* chroma, uint16_t* pos, int count) {
    hsl::avx512::PositionsOf(n, chroma, pos, count);
}

#pragma GCC diagnostic pop
#pragma GCC pop_options
