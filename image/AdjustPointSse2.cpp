// Byte point operations of the form clamp(trunc((v - offset) x factor), 0, 255) sixteen samples at
// a time in single precision (a table read per byte costs more than the arithmetic of sixteen),
// used where that form equals the operation's table at every value but a few, which are then set
// from the table by comparison.
#include "image/AdjustSse2.h"

namespace {

inline __m128i Scale16(__m128i v, __m128 factor, __m128 offset) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
    auto four = [factor, offset](__m128i x32) {
        return _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(_mm_cvtepi32_ps(x32), offset), factor));
    };
    const __m128i a = _mm_packs_epi32(four(_mm_unpacklo_epi16(lo, zero)), four(_mm_unpackhi_epi16(lo, zero)));
    const __m128i b = _mm_packs_epi32(four(_mm_unpacklo_epi16(hi, zero)), four(_mm_unpackhi_epi16(hi, zero)));
    return _mm_packus_epi16(a, b);  // clamps to 0..255
}

}  // namespace

namespace {

constexpr int kMaxExceptions = 4;

struct Scaler {
    __m128 factor, offset;
    int exceptions = 0;
    __m128i value[kMaxExceptions], result[kMaxExceptions];

    __m128i operator()(__m128i v) const {
        __m128i out = Scale16(v, factor, offset);
        for (int e = 0; e < exceptions; ++e) {
            const __m128i hit = _mm_cmpeq_epi8(v, value[e]);
            out = _mm_or_si128(_mm_andnot_si128(hit, out), _mm_and_si128(hit, result[e]));
        }
        return out;
    }
    // The form at every value, compared with the table.
    bool Matches(const uint16_t* table, uint8_t* all) const {
        for (int v = 0; v < 256; ++v) all[v] = static_cast<uint8_t>(v);
        for (int v = 0; v < 256; v += 16) {
            __m128i* p = reinterpret_cast<__m128i*>(all + v);
            _mm_store_si128(p, (*this)(_mm_load_si128(p)));
        }
        for (int v = 0; v < 256; ++v)
            if (all[v] != table[v]) return false;
        return true;
    }
};

}  // namespace

bool ScaleBytesSse2(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rowBytes, int height,
                    float offset, float factor, const uint16_t* table) {
    Scaler scale;
    scale.factor = _mm_set1_ps(factor);
    scale.offset = _mm_set1_ps(offset);
    alignas(16) uint8_t all[256];
    if (!scale.Matches(table, all)) {
        // A few values where the single-precision product falls on the other side of a whole
        // number than the table's: those take the table's entry.
        for (int v = 0; v < 256; ++v) {
            if (table[v] > 255) return false;
            if (all[v] == table[v]) continue;
            if (scale.exceptions == kMaxExceptions) return false;
            scale.value[scale.exceptions] = _mm_set1_epi8(static_cast<char>(v));
            scale.result[scale.exceptions] = _mm_set1_epi8(static_cast<char>(table[v]));
            ++scale.exceptions;
        }
        if (!scale.Matches(table, all)) return false;
    }
    // The row's last bytes through the checked table.
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = src + static_cast<intptr_t>(y) * srcStride;
        uint8_t* out = dst + static_cast<intptr_t>(y) * dstStride;
        int i = 0;
        for (; i + 16 <= rowBytes; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), scale(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i))));
        for (; i < rowBytes; ++i) out[i] = static_cast<uint8_t>(table[in[i]]);
    }
    return true;
}
