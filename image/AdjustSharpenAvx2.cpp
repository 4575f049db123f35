// Sharpness of 8-bit pictures on 256-bit vectors: the kernel of the 128-bit form
// (AdjustSharpenBytesKernel.inl) thirty-two samples a step, writing the same bytes. Run only where
// the processor and system run AVX2.
#include <immintrin.h>

#include <algorithm>

#include "image/AdjustSse2.h"

#pragma GCC push_options
#pragma GCC target("avx2")

namespace adjust::avx2::bytes {
#define DV_ADJUST_BITS 256
#include "image/AdjustSharpenBytesKernel.inl"
#undef DV_ADJUST_BITS
}  // namespace adjust::avx2::bytes

bool SharpenBytesAvx2(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height,
                      int pixelBytes, int r, int32_t k, const ResultScale* bright) {
    return adjust::avx2::bytes::SharpenBytes(dst, dstStride, src, srcStride, width, height, pixelBytes, r, k, bright);
}

#pragma GCC pop_options
