// Sharpness of 8-bit and 16-bit pictures on 512-bit vectors: the kernels of the 128-bit forms
// (AdjustSharpenBytesKernel.inl, AdjustSharpenWordsKernel.inl), sixty-four bytes or thirty-two
// 16-bit samples a step, writing the same samples. Run only where the processor and system run
// AVX-512 F and BW (with VL).
#include <immintrin.h>

#include <algorithm>

#include "image/AdjustSse2.h"

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl")
// GCC 12's 512-bit intrinsics start from a self-initialised "undefined" vector, which its
// uninitialised-value check reports once they are inlined (the 32-bit target reports them all).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace adjust::avx512::bytes {
#define DV_ADJUST_BITS 512
#include "image/AdjustSharpenBytesKernel.inl"
#undef DV_ADJUST_BITS
}  // namespace adjust::avx512::bytes

namespace adjust::avx512::words {
#define DV_ADJUST_BITS 512
#include "image/AdjustSharpenWordsKernel.inl"
#undef DV_ADJUST_BITS
}  // namespace adjust::avx512::words

bool SharpenBytesAvx512Bw(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height,
                          int pixelBytes, int r, int32_t k, const ResultScale* bright) {
    return adjust::avx512::bytes::SharpenBytes(dst, dstStride, src, srcStride, width, height, pixelBytes, r, k, bright);
}

bool SharpenWordsAvx512Bw(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height,
                          int pixelSamples, int top, int r, int32_t k, const ResultScale* bright) {
    return adjust::avx512::words::SharpenWords(dst, dstStride, src, srcStride, width, height, pixelSamples, top, r, k,
                                               bright);
}

#pragma GCC diagnostic pop
#pragma GCC pop_options
