// Sharpness of 16-bit samples on 256-bit vectors: the kernel of the 128-bit form
// (AdjustSharpenWordsKernel.inl) eight 32-bit lanes a step, writing the same samples. Run only
// where the processor and system run AVX2.
#include <immintrin.h>

#include <algorithm>

#include "image/AdjustSse2.h"

#pragma GCC push_options
#pragma GCC target("avx2")

namespace adjust::avx2::words {
#define DV_ADJUST_BITS 256
#include "image/AdjustSharpenWordsKernel.inl"
#undef DV_ADJUST_BITS
}  // namespace adjust::avx2::words

bool SharpenWordsAvx2(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height,
                      int pixelSamples, int top, int r, int32_t k, const ResultScale* bright) {
    return adjust::avx2::words::SharpenWords(dst, dstStride, src, srcStride, width, height, pixelSamples, top, r, k, bright);
}

#pragma GCC pop_options
