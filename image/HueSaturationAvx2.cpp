// The 24/32-bit hue and saturation conversion sixteen pixels at a time in 256-bit vectors: the
// same arithmetic as the eight-pixel form (HueSaturationSse2.cpp), lane for lane, except the
// reciprocal step (n x (0xFF0000 / C) + 32768) >> 16, which is worked out here instead of read
// from the table: 0xFF0000 / C in single precision truncates to the integer quotient (dividend
// below 2^24, so the rounding error stays under the quotient's distance from the next whole
// number), and n x that quotient + 32768 stays below 2^24 as n <= C.
// 24-bit pixels are split into channels and joined again with byte shuffles, 48 bytes at a time;
// nothing beyond the converted pixels is read or written.
#include "image/HueSaturation.h"

#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")

namespace {

inline __m256i Select(__m256i mask, __m256i a, __m256i b) {
    return _mm256_or_si256(_mm256_and_si256(mask, a), _mm256_andnot_si256(mask, b));
}

inline void MulAdd256(__m256i a, __m256i coef, __m256i* lo, __m256i* hi) {
    const __m256i one = _mm256_set1_epi16(1);
    *lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(a, one), coef);
    *hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(a, one), coef);
}

inline __m256i Shift8Pack(__m256i lo, __m256i hi) {
    return _mm256_packs_epi32(_mm256_srai_epi32(lo, 8), _mm256_srai_epi32(hi, 8));
}

// (n x trunc(0xFF0000 / C) + 32768) >> 16 for eight 32-bit lanes.
inline __m256i PositionHalf(__m256i c32, __m256i n32) {
    const __m256i q = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_set1_ps(16711680.0f), _mm256_cvtepi32_ps(c32)));
    return _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(n32, q), _mm256_set1_epi32(32768)), 16);
}

// The same for sixteen 16-bit lanes, n <= C <= 255; C = 0 (grey, n = 0) gives 0.
inline __m256i Positions(__m256i chroma, __m256i n) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c = _mm256_max_epi16(chroma, _mm256_set1_epi16(1));
    const __m256i lo = PositionHalf(_mm256_unpacklo_epi16(c, zero), _mm256_unpacklo_epi16(n, zero));
    const __m256i hi = PositionHalf(_mm256_unpackhi_epi16(c, zero), _mm256_unpackhi_epi16(n, zero));
    return _mm256_packs_epi32(lo, hi);
}

// Sixteen pixels as two vectors of eight B | G << 8 | R << 16 words (pixels 0-7, 8-15).
template <int kPixelBytes>
inline void LoadWords(const uint8_t* px, __m256i* a, __m256i* b) {
    if constexpr (kPixelBytes == 4) {
        *a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px));
        *b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + 32));
    } else {
        const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + 16));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + 32));
        const __m128i w0 = _mm_shuffle_epi8(v0, spread);
        const __m128i w1 = _mm_shuffle_epi8(_mm_alignr_epi8(v1, v0, 12), spread);
        const __m128i w2 = _mm_shuffle_epi8(_mm_alignr_epi8(v2, v1, 8), spread);
        const __m128i w3 = _mm_shuffle_epi8(_mm_srli_si128(v2, 4), spread);
        *a = _mm256_setr_m128i(w0, w1);
        *b = _mm256_setr_m128i(w2, w3);
    }
}

// The inverse of LoadWords; 32-bit pixels keep the fourth byte of `keepA` / `keepB` (as read).
template <int kPixelBytes>
inline void StoreWords(uint8_t* px, __m256i a, __m256i b, __m256i keepA, __m256i keepB) {
    if constexpr (kPixelBytes == 4) {
        const __m256i highByte = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(px), _mm256_or_si256(a, _mm256_and_si256(keepA, highByte)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(px + 32), _mm256_or_si256(b, _mm256_and_si256(keepB, highByte)));
    } else {
        const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        const __m128i q0 = _mm_shuffle_epi8(_mm256_castsi256_si128(a), pack);
        const __m128i q1 = _mm_shuffle_epi8(_mm256_extracti128_si256(a, 1), pack);
        const __m128i q2 = _mm_shuffle_epi8(_mm256_castsi256_si128(b), pack);
        const __m128i q3 = _mm_shuffle_epi8(_mm256_extracti128_si256(b, 1), pack);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px), _mm_or_si128(q0, _mm_slli_si128(q1, 12)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px + 16), _mm_or_si128(_mm_srli_si128(q1, 4), _mm_slli_si128(q2, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px + 32), _mm_or_si128(_mm_srli_si128(q2, 8), _mm_slli_si128(q3, 4)));
    }
}

// Sixteen pixels at px. The 32-bit packs and 16-bit unpacks below work within each 128-bit half,
// so the lanes are in a shuffled order between them, the same for every quantity, and the final
// unpacks put every word back where it was read.
template <int kPixelBytes, bool kShifted>
inline void Convert16(uint8_t* px, const __m256i* k) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    __m256i w0, w1;
    LoadWords<kPixelBytes>(px, &w0, &w1);
    const __m256i b = _mm256_packs_epi32(_mm256_and_si256(w0, byteMask), _mm256_and_si256(w1, byteMask));
    const __m256i g = _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(w0, 8), byteMask),
                                         _mm256_and_si256(_mm256_srli_epi32(w1, 8), byteMask));
    const __m256i r = _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(w0, 16), byteMask),
                                         _mm256_and_si256(_mm256_srli_epi32(w1, 16), byteMask));

    // Largest channel and sector: R, then G when above R, then B when above that.
    const __m256i gTop = _mm256_cmpgt_epi16(g, r);
    __m256i mx = _mm256_max_epi16(g, r);
    __m256i sector = _mm256_sub_epi16(_mm256_set1_epi16(1), _mm256_add_epi16(gTop, gTop));
    __m256i n = Select(gTop, _mm256_sub_epi16(b, r), _mm256_sub_epi16(g, b));
    const __m256i bTop = _mm256_cmpgt_epi16(b, mx);
    mx = _mm256_max_epi16(b, mx);
    sector = Select(bTop, _mm256_set1_epi16(5), sector);
    n = Select(bTop, _mm256_sub_epi16(r, g), n);
    const __m256i mn = _mm256_min_epi16(r, _mm256_min_epi16(g, b));
    const __m256i chroma = _mm256_sub_epi16(mx, mn);
    const __m256i sum = _mm256_add_epi16(mx, mn);
    const __m256i below = _mm256_cmpgt_epi16(zero, n);
    sector = _mm256_add_epi16(sector, below);
    n = _mm256_add_epi16(n, _mm256_and_si256(below, chroma));

    __m256i newSum = sum;
    if constexpr (kShifted) {
        __m256i lo32, hi32;
        MulAdd256(_mm256_xor_si256(sum, k[0]), k[1], &lo32, &hi32);
        newSum = _mm256_xor_si256(Shift8Pack(lo32, hi32), k[0]);
    }
    const __m256i limit = _mm256_min_epi16(newSum, _mm256_sub_epi16(_mm256_set1_epi16(511), newSum));
    // Chroma scale (C x satMul + 128) >> 8 from the 16 x 16-bit product's halves. Where it passes
    // 255 only "at least 255" matters, as the limit is 255 at most: a carry out of the low half
    // saturates (its value is then 255 or more either way), and a non-zero high half forces 255.
    const __m256i prodLo = _mm256_mullo_epi16(chroma, k[2]);
    const __m256i prodHi = _mm256_mulhi_epu16(chroma, k[2]);
    __m256i scaled = _mm256_srli_epi16(_mm256_adds_epu16(prodLo, _mm256_set1_epi16(128)), 8);
    scaled = _mm256_or_si256(scaled, _mm256_andnot_si256(_mm256_cmpeq_epi16(prodHi, zero), _mm256_set1_epi16(255)));
    const __m256i newChroma = _mm256_min_epi16(scaled, limit);
    const __m256i lo = _mm256_srai_epi16(_mm256_sub_epi16(newSum, newChroma), 1);
    const __m256i hc = _mm256_sub_epi16(_mm256_srai_epi16(_mm256_add_epi16(newChroma, newSum), 1), lo);

    __m256i pos = Positions(chroma, n);
    pos = _mm256_add_epi16(pos, k[3]);
    const __m256i wrap = _mm256_cmpgt_epi16(pos, _mm256_set1_epi16(254));
    pos = _mm256_sub_epi16(pos, _mm256_and_si256(wrap, _mm256_set1_epi16(255)));
    __m256i s = _mm256_sub_epi16(_mm256_add_epi16(sector, k[4]), wrap);
    s = _mm256_sub_epi16(s, _mm256_and_si256(_mm256_cmpgt_epi16(s, _mm256_set1_epi16(5)), _mm256_set1_epi16(6)));
    const __m256i ramp = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(hc, pos), _mm256_set1_epi16(128)), 8);

    // Of the three channels one is hi = lo + hc, one lo, and the third (mid) lo + ramp in the odd
    // sectors and hi - ramp in the even ones. Sector pair s >> 1 names the hi channel (R, G, B),
    // s mod 3 the mid one (B, G, R).
    const __m256i hi = _mm256_add_epi16(lo, hc);
    const __m256i odd = _mm256_cmpeq_epi16(_mm256_and_si256(s, _mm256_set1_epi16(1)), _mm256_set1_epi16(1));
    const __m256i mid = Select(odd, _mm256_add_epi16(lo, ramp), _mm256_sub_epi16(hi, ramp));
    const __m256i pair = _mm256_srli_epi16(s, 1);
    const __m256i hiR = _mm256_cmpeq_epi16(pair, zero), hiG = _mm256_cmpeq_epi16(pair, _mm256_set1_epi16(1));
    const __m256i third = _mm256_sub_epi16(s, _mm256_and_si256(_mm256_cmpgt_epi16(s, _mm256_set1_epi16(2)), _mm256_set1_epi16(3)));
    const __m256i midR = _mm256_cmpeq_epi16(third, _mm256_set1_epi16(2)), midG = _mm256_cmpeq_epi16(third, _mm256_set1_epi16(1));
    const __m256i hiX = _mm256_xor_si256(hi, lo), midX = _mm256_xor_si256(mid, lo);
    const __m256i outR = _mm256_xor_si256(lo, _mm256_xor_si256(_mm256_and_si256(hiR, hiX), _mm256_and_si256(midR, midX)));
    const __m256i outG = _mm256_xor_si256(lo, _mm256_xor_si256(_mm256_and_si256(hiG, hiX), _mm256_and_si256(midG, midX)));
    const __m256i outB = _mm256_xor_si256(lo, _mm256_xor_si256(_mm256_andnot_si256(_mm256_or_si256(hiR, hiG), hiX),
                                                         _mm256_andnot_si256(_mm256_or_si256(midR, midG), midX)));

    const __m256i bg = _mm256_or_si256(outB, _mm256_slli_epi16(outG, 8));
    StoreWords<kPixelBytes>(px, _mm256_unpacklo_epi16(bg, outR), _mm256_unpackhi_epi16(bg, outR), w0, w1);
}

template <int kPixelBytes, bool kShifted>
int ConvertRow(uint8_t* px, int count, const __m256i* k) {
    int i = 0;
    for (; i + 16 <= count; i += 16) Convert16<kPixelBytes, kShifted>(px + i * kPixelBytes, k);
    return i;
}

}  // namespace

int RotateHslRowAvx2(uint8_t* px, int count, int pixelBytes, int32_t wholeSectors, int32_t partSector,
                     const HslPairTables& pair) {
    const __m256i k[5] = {
        _mm256_set1_epi16(static_cast<int16_t>(pair.flip)),
        _mm256_set1_epi32((128 << 16) | pair.weight),
        _mm256_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(pair.satMul))),
        _mm256_set1_epi16(static_cast<int16_t>(partSector)),
        _mm256_set1_epi16(static_cast<int16_t>(wholeSectors)),
    };
    const bool shifted = pair.weight != 256 || pair.flip != 0;
    if (pixelBytes == 4) return shifted ? ConvertRow<4, true>(px, count, k) : ConvertRow<4, false>(px, count, k);
    return shifted ? ConvertRow<3, true>(px, count, k) : ConvertRow<3, false>(px, count, k);
}

#pragma GCC pop_options
