// The 24/32-bit hue and saturation conversion sixteen pixels at a time in 256-bit vectors: the
// kernel of HueSaturationKernel.inl, the same values as the eight-pixel form
// (HueSaturationSse2.cpp) lane for lane. Run only where the processor and system run AVX2.
#include <immintrin.h>

#include <algorithm>

#include "image/HueSaturation.h"

#pragma GCC push_options
#pragma GCC target("avx2")

namespace hsl::avx2 {
#define DV_HSL_WIDTH 256
#include "image/HueSaturationKernel.inl"
#undef DV_HSL_WIDTH
}  // namespace hsl::avx2

int RotateHslRowAvx2(uint8_t* px, int count, int pixelBytes, int32_t wholeSectors, int32_t partSector,
                     const HslPairTables& pair) {
    return hsl::avx2::RotateRow(px, count, pixelBytes, wholeSectors, partSector, pair);
}

void HslPositionsAvx2(const uint16_t* n, const uint16_t* chroma, uint16_t* pos, int count) {
    hsl::avx2::PositionsOf(n, chroma, pos, count);
}

#pragma GCC pop_options
