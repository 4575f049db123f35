// The 16-bit per-site gains on 256-bit vectors: eight 32-bit products a half, the truncating
// division by 128 as a shift of the product biased toward zero, as the plain form's division.
#include <immintrin.h>

#include "image/MosaicGains.h"

#pragma GCC push_options
#pragma GCC target("avx2")

namespace {

// Eight samples (32-bit lanes) through the parity-alternating gains and offsets.
inline __m256i Eight(__m256i s, __m256i gain, __m256i offset, __m256i top) {
    const __m256i prod = _mm256_mullo_epi32(s, gain);
    const __m256i bias = _mm256_srli_epi32(_mm256_srai_epi32(prod, 31), 25);  // 127 where negative
    const __m256i v = _mm256_add_epi32(_mm256_srai_epi32(_mm256_add_epi32(prod, bias), 7), offset);
    return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), top);
}

}  // namespace

void MosaicGainWordsRowAvx2(const uint16_t* in, uint16_t* out, int count, const int32_t gain[2],
                            const int32_t offset[2], int32_t top) {
    const __m256i g = _mm256_setr_epi32(gain[0], gain[1], gain[0], gain[1], gain[0], gain[1], gain[0], gain[1]);
    const __m256i o =
        _mm256_setr_epi32(offset[0], offset[1], offset[0], offset[1], offset[0], offset[1], offset[0], offset[1]);
    const __m256i t = _mm256_set1_epi32(top);
    int j = 0;
    for (; j + 16 <= count; j += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + j));
        const __m256i lo = Eight(_mm256_cvtepu16_epi32(_mm256_castsi256_si128(v)), g, o, t);
        const __m256i hi = Eight(_mm256_cvtepu16_epi32(_mm256_extracti128_si256(v, 1)), g, o, t);
        // The pack interleaves the halves by 128-bit lane: put the four quarters back in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(lo, hi), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), packed);
    }
    if (j < count) MosaicGainWordsRow(in + j, out + j, count - j, gain, offset, top);  // j is even
}

#pragma GCC pop_options
