// Brightness of byte samples sixteen at a time, by the same single-precision product its table
// holds (a table read per byte costs more than the arithmetic of sixteen).
#include "image/AdjustSse2.h"

namespace {

inline __m128i Scale16(__m128i v, __m128 factor) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
    auto four = [factor](__m128i x32) { return _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(x32), factor)); };
    const __m128i a = _mm_packs_epi32(four(_mm_unpacklo_epi16(lo, zero)), four(_mm_unpackhi_epi16(lo, zero)));
    const __m128i b = _mm_packs_epi32(four(_mm_unpacklo_epi16(hi, zero)), four(_mm_unpackhi_epi16(hi, zero)));
    return _mm_packus_epi16(a, b);  // clamps to 0..255
}

}  // namespace

bool ScaleBytesSse2(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rowBytes, int height,
                    float factor, const uint16_t* table) {
    const __m128 f = _mm_set1_ps(factor);
    alignas(16) uint8_t all[256];
    for (int v = 0; v < 256; ++v) all[v] = static_cast<uint8_t>(v);
    for (int v = 0; v < 256; v += 16) {
        __m128i* p = reinterpret_cast<__m128i*>(all + v);
        _mm_store_si128(p, Scale16(_mm_load_si128(p), f));
    }
    for (int v = 0; v < 256; ++v)
        if (all[v] != table[v]) return false;
    // The row's last bytes through the checked table.
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = src + static_cast<intptr_t>(y) * srcStride;
        uint8_t* out = dst + static_cast<intptr_t>(y) * dstStride;
        int i = 0;
        for (; i + 16 <= rowBytes; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Scale16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), f));
        for (; i < rowBytes; ++i) out[i] = static_cast<uint8_t>(table[in[i]]);
    }
    return true;
}
