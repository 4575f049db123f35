// Means of 2 x 2 boxes along a pair of source rows, thirty-two box starts at a time in 256-bit
// vectors: the same truncated means as the sixteen-byte form (ResizeBoxPairs.cpp), which takes
// the tail. Run only where the processor and system run AVX2.
#include <immintrin.h>

#include "image/ResizeBoxPairs.h"

#pragma GCC push_options
#pragma GCC target("avx2")

namespace {

inline __m256i Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// Four byte vectors summed in 16-bit lanes (at most 4 x 255) and divided by four. Unpacking and
// packing both work within each 128-bit half, so the bytes come back in their places.
inline __m256i MeanOfFour(__m256i a, __m256i b, __m256i c, __m256i d) {
    const __m256i z = _mm256_setzero_si256();
    const __m256i lo = _mm256_add_epi16(_mm256_add_epi16(_mm256_unpacklo_epi8(a, z), _mm256_unpacklo_epi8(b, z)),
                                        _mm256_add_epi16(_mm256_unpacklo_epi8(c, z), _mm256_unpacklo_epi8(d, z)));
    const __m256i hi = _mm256_add_epi16(_mm256_add_epi16(_mm256_unpackhi_epi8(a, z), _mm256_unpackhi_epi8(b, z)),
                                        _mm256_add_epi16(_mm256_unpackhi_epi8(c, z), _mm256_unpackhi_epi8(d, z)));
    return _mm256_packus_epi16(_mm256_srli_epi16(lo, 2), _mm256_srli_epi16(hi, 2));
}

}  // namespace

void MeanPairBoxesAvx2(const uint8_t* a, const uint8_t* b, int pixelBytes, int begin, int end, uint8_t* out) {
    int m = begin;
    for (; m + 32 <= end; m += 32, out += 32) {
        const __m256i v = MeanOfFour(Load(a + m), Load(a + m + pixelBytes), Load(b + m), Load(b + m + pixelBytes));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
    }
    MeanPairBoxes(a, b, pixelBytes, m, end, out);
}

#pragma GCC pop_options
