/*
 * Averages 2 x 2 boxes along two rows sixteen bytes per SSE2 step, with a scalar loop for the
 * remainder, and picks once per process between this form and the AVX2 one.
 */
#include "image/ResizeBoxPairs.h"

#include <emmintrin.h>

#include "image/CpuCaps.h"

namespace {

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Four byte vectors summed in 16-bit lanes (at most 4 x 255) and divided by four.
inline __m128i MeanOfFour(__m128i a, __m128i b, __m128i c, __m128i d) {
    const __m128i z = _mm_setzero_si128();
    // Widening to 16-bit lanes keeps sums up to 1020 from overflowing; the shift by 2 truncates,
    // and the saturating pack never clips because the means stay at or below 255.
    const __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, z), _mm_unpacklo_epi8(b, z)),
                                     _mm_add_epi16(_mm_unpacklo_epi8(c, z), _mm_unpacklo_epi8(d, z)));
    const __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, z), _mm_unpackhi_epi8(b, z)),
                                     _mm_add_epi16(_mm_unpackhi_epi8(c, z), _mm_unpackhi_epi8(d, z)));
    return _mm_packus_epi16(_mm_srli_epi16(lo, 2), _mm_srli_epi16(hi, 2));
}

}  // namespace

void MeanPairBoxes(const uint8_t* a, const uint8_t* b, int pixelBytes, int begin, int end, uint8_t* out) {
    int m = begin;
    // A step reads 16 bytes at m and at m + pixelBytes on both rows, inside the header's read
    // range while m + 16 <= end.
    for (; m + 16 <= end; m += 16, out += 16) {
        const __m128i v = MeanOfFour(Load(a + m), Load(a + m + pixelBytes), Load(b + m), Load(b + m + pixelBytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    }
    // Scalar tail with the same truncated mean: 10, 11, 12 and 13 sum to 46, and 46 >> 2 gives 11.
    for (; m < end; ++m, ++out)
        *out = static_cast<uint8_t>((a[m] + a[m + pixelBytes] + b[m] + b[m + pixelBytes]) >> 2);
}

MeanPairBoxesFn MeanPairBoxesFor(uint32_t simdWord, bool avx2) {
    return (simdWord & SIMD_SSE42) && avx2 ? MeanPairBoxesAvx2 : MeanPairBoxes;
}

MeanPairBoxesFn ProcessorMeanPairBoxes() {
    // The static is set on the first call only, so the capability probes run once.
    static const MeanPairBoxesFn form = MeanPairBoxesFor(ProcessorSimdFlags(), ProcessorHasAvx2());
    return form;
}
