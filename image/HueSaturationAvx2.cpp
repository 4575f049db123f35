// The 24/32-bit hue and saturation conversion sixteen pixels at a time in 256-bit vectors: the
// same values as the eight-pixel form (HueSaturationSse2.cpp), lane for lane, with fewer steps:
// - the reciprocal step (n x (0xFF0000 / C) + 32768) >> 16 is worked out instead of read from the
//   table: 0xFF0000 / C in single precision truncates to the integer quotient (dividend below
//   2^24, so the rounding error stays under the quotient's distance from the next whole number),
//   and n x that quotient + 32768 stays below 2^24 as n <= C;
// - the rounded products (x y + 128) >> 8 of the chroma scale and the ramp are rounding high
//   products of x << 7 and y;
// - each output channel's role (lo, hi or the mid value) is looked up by sector with a byte
//   shuffle and chosen with byte blends.
// 24-bit pixels go straight between their bytes and 16-bit channel lanes with byte shuffles, 48
// bytes at a time; nothing beyond the converted pixels is read or written.
#include "image/HueSaturation.h"

#include <immintrin.h>

#include <algorithm>

#pragma GCC push_options
#pragma GCC target("avx2")

namespace {

inline __m256i Select(__m256i mask, __m256i a, __m256i b) { return _mm256_blendv_epi8(b, a, mask); }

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

// A byte shuffle of both 128-bit halves by one 16-byte pattern.
inline __m256i Pattern(const int8_t (&bytes)[16]) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    return _mm256_broadcastsi128_si256(v);
}

// The shuffles between 24-bit pixels and 16-bit channel lanes. A 128-bit half covers eight pixels
// (24 bytes) from two loads: bytes 0-15 ("front") and bytes 8-23 ("back"). Channel c of pixel i
// is byte 3i + c: from the front while that is below 16, from the back after.
struct Shuffles24 {
    __m256i front[3], back[3];  // bytes into the low byte of each 16-bit lane, channel c
    __m256i outFront[2];        // bytes 0-15 of the half from (B | G << 8) and from R
    __m256i outBack[2];         // bytes 16-23 likewise, in the low 8 bytes
};

const Shuffles24& GetShuffles24() {
    static const Shuffles24 shuffles = [] {
        Shuffles24 t;
        for (int c = 0; c < 3; ++c) {
            int8_t front[16], back[16];
            for (int i = 0; i < 8; ++i) {
                const int at = 3 * i + c;
                front[2 * i] = static_cast<int8_t>(at < 16 ? at : -1);
                back[2 * i] = static_cast<int8_t>(at < 16 ? -1 : at - 8);
                front[2 * i + 1] = back[2 * i + 1] = -1;
            }
            t.front[c] = Pattern(front);
            t.back[c] = Pattern(back);
        }
        int8_t bgFront[16], rFront[16], bgBack[16], rBack[16];
        for (int j = 0; j < 16; ++j) {
            // Byte j of the half is channel j % 3 of pixel j / 3; B and G are bytes 2i and 2i + 1 of
            // the B | G << 8 lanes, R the low byte of its lane.
            auto place = [](int at, int8_t* bg, int8_t* r) {
                const int i = at / 3, c = at % 3;
                *bg = static_cast<int8_t>(c < 2 ? 2 * i + c : -1);
                *r = static_cast<int8_t>(c == 2 ? 2 * i : -1);
            };
            place(j, &bgFront[j], &rFront[j]);
            if (j < 8) {
                place(16 + j, &bgBack[j], &rBack[j]);
            } else {
                bgBack[j] = rBack[j] = -1;
            }
        }
        t.outFront[0] = Pattern(bgFront);
        t.outFront[1] = Pattern(rFront);
        t.outBack[0] = Pattern(bgBack);
        t.outBack[1] = Pattern(rBack);
        return t;
    }();
    return shuffles;
}

// Sixteen pixels as three vectors of 16-bit channels (B, G, R), in an order of lanes that
// StoreChannels undoes; `raw` keeps what the 32-bit form must write back of the fourth byte.
template <int kPixelBytes>
struct Channels {
    __m256i b, g, r, raw[2];
};

template <int kPixelBytes>
inline Channels<kPixelBytes> LoadChannels(const uint8_t* px, const Shuffles24& sh) {
    Channels<kPixelBytes> ch;
    if constexpr (kPixelBytes == 4) {
        // Words B | G << 8 | R << 16 | A << 24; the 32-bit packs interleave the halves of the two
        // vectors, which StoreChannels' unpacks put back.
        const __m256i byteMask = _mm256_set1_epi32(0xFF);
        const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px));
        const __m256i w1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + 32));
        ch.b = _mm256_packs_epi32(_mm256_and_si256(w0, byteMask), _mm256_and_si256(w1, byteMask));
        ch.g = _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(w0, 8), byteMask),
                                  _mm256_and_si256(_mm256_srli_epi32(w1, 8), byteMask));
        ch.r = _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(w0, 16), byteMask),
                                  _mm256_and_si256(_mm256_srli_epi32(w1, 16), byteMask));
        ch.raw[0] = w0;
        ch.raw[1] = w1;
    } else {
        // Pixels 0-7 in the low half, 8-15 in the high half, each in order.
        const auto at = [px](int offset) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + offset)); };
        const __m256i front = _mm256_setr_m128i(at(0), at(24));
        const __m256i back = _mm256_setr_m128i(at(8), at(32));
        __m256i* out[3] = {&ch.b, &ch.g, &ch.r};
        for (int c = 0; c < 3; ++c)
            *out[c] = _mm256_or_si256(_mm256_shuffle_epi8(front, sh.front[c]), _mm256_shuffle_epi8(back, sh.back[c]));
    }
    return ch;
}

// The inverse of LoadChannels; 32-bit pixels keep the fourth byte as read.
template <int kPixelBytes>
inline void StoreChannels(uint8_t* px, const Channels<kPixelBytes>& in, __m256i b, __m256i g, __m256i r,
                          const Shuffles24& sh) {
    const __m256i bg = _mm256_or_si256(b, _mm256_slli_epi16(g, 8));
    if constexpr (kPixelBytes == 4) {
        const __m256i highByte = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
        const __m256i a = _mm256_unpacklo_epi16(bg, r), c = _mm256_unpackhi_epi16(bg, r);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(px), _mm256_or_si256(a, _mm256_and_si256(in.raw[0], highByte)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(px + 32), _mm256_or_si256(c, _mm256_and_si256(in.raw[1], highByte)));
    } else {
        const __m256i front = _mm256_or_si256(_mm256_shuffle_epi8(bg, sh.outFront[0]), _mm256_shuffle_epi8(r, sh.outFront[1]));
        const __m256i back = _mm256_or_si256(_mm256_shuffle_epi8(bg, sh.outBack[0]), _mm256_shuffle_epi8(r, sh.outBack[1]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px), _mm256_castsi256_si128(front));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(px + 16), _mm256_castsi256_si128(back));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px + 24), _mm256_extracti128_si256(front, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(px + 40), _mm256_extracti128_si256(back, 1));
    }
}

// The row's constants.
struct Row {
    __m256i flip, weight;  // the sum map (when shifted)
    __m256i satMul;        // the chroma scale, as a rounding high product: see Convert16
    __m256i partSector, wholeSectors;
    // By sector 0..11 (two turns, so the sum of the pixel's sector, the whole sectors and a wrap
    // needs no reduction), in both bytes of each 16-bit lane: which channel is hi, which is the
    // mid one, and whether mid climbs from lo (odd sectors) or falls from hi.
    __m256i hiR, hiG, hiB, midR, midG, midB, odd;
};

// Sixteen pixels at px, each lane the table path's arithmetic.
template <int kPixelBytes, bool kShifted>
inline void Convert16(uint8_t* px, const Row& k, const Shuffles24& sh) {
    const __m256i zero = _mm256_setzero_si256();
    const Channels<kPixelBytes> ch = LoadChannels<kPixelBytes>(px, sh);
    const __m256i b = ch.b, g = ch.g, r = ch.r;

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
        MulAdd256(_mm256_xor_si256(sum, k.flip), k.weight, &lo32, &hi32);
        newSum = _mm256_xor_si256(Shift8Pack(lo32, hi32), k.flip);
    }
    const __m256i limit = _mm256_min_epi16(newSum, _mm256_sub_epi16(_mm256_set1_epi16(511), newSum));
    // Chroma scale (C x satMul + 128) >> 8 as the rounding high product of C x 128 and satMul:
    // (128 C satMul + 16384) >> 15 is the same value.
    const __m256i scaled = _mm256_mulhrs_epi16(_mm256_slli_epi16(chroma, 7), k.satMul);
    const __m256i newChroma = _mm256_min_epi16(scaled, limit);
    const __m256i lo = _mm256_srai_epi16(_mm256_sub_epi16(newSum, newChroma), 1);
    const __m256i hc = _mm256_sub_epi16(_mm256_srai_epi16(_mm256_add_epi16(newChroma, newSum), 1), lo);

    __m256i pos = _mm256_add_epi16(Positions(chroma, n), k.partSector);
    const __m256i wrap = _mm256_cmpgt_epi16(pos, _mm256_set1_epi16(254));
    pos = _mm256_sub_epi16(pos, _mm256_and_si256(wrap, _mm256_set1_epi16(255)));
    const __m256i s = _mm256_sub_epi16(_mm256_add_epi16(sector, k.wholeSectors), wrap);
    // (hc x pos + 128) >> 8, hc and pos below 256.
    const __m256i ramp = _mm256_mulhrs_epi16(_mm256_slli_epi16(hc, 7), pos);

    // Of the three channels one is hi = lo + hc, one lo, and the third (mid) lo + ramp in the odd
    // sectors and hi - ramp in the even ones: each channel's role looked up by sector.
    const __m256i index = _mm256_or_si256(s, _mm256_slli_epi16(s, 8));
    const __m256i hi = _mm256_add_epi16(lo, hc);
    const __m256i mid = Select(_mm256_shuffle_epi8(k.odd, index), _mm256_add_epi16(lo, ramp), _mm256_sub_epi16(hi, ramp));
    const auto channel = [&](__m256i hiMask, __m256i midMask) {
        return Select(_mm256_shuffle_epi8(midMask, index), mid, Select(_mm256_shuffle_epi8(hiMask, index), hi, lo));
    };
    StoreChannels<kPixelBytes>(px, ch, channel(k.hiB, k.midB), channel(k.hiG, k.midG), channel(k.hiR, k.midR), sh);
}

template <int kPixelBytes, bool kShifted>
int ConvertRow(uint8_t* px, int count, const Row& k) {
    const Shuffles24& sh = GetShuffles24();
    int i = 0;
    for (; i + 16 <= count; i += 16) Convert16<kPixelBytes, kShifted>(px + i * kPixelBytes, k, sh);
    return i;
}

// A lookup pattern of 16 bytes: 0 or -1 by sector 0..11 (the rest 0).
__m256i BySector(bool (*role)(int sector)) {
    int8_t bytes[16] = {};
    for (int s = 0; s < 12; ++s) bytes[s] = static_cast<int8_t>(role(s % 6) ? -1 : 0);
    return Pattern(bytes);
}

}  // namespace

int RotateHslRowAvx2(uint8_t* px, int count, int pixelBytes, int32_t wholeSectors, int32_t partSector,
                     const HslPairTables& pair) {
    // Sector pair s / 2 names the hi channel (R, G, B), s mod 3 the mid one (B, G, R).
    static const __m256i roles[7] = {
        BySector([](int s) { return s / 2 == 0; }), BySector([](int s) { return s / 2 == 1; }),
        BySector([](int s) { return s / 2 == 2; }), BySector([](int s) { return s % 3 == 2; }),
        BySector([](int s) { return s % 3 == 1; }), BySector([](int s) { return s % 3 == 0; }),
        BySector([](int s) { return s % 2 == 1; }),
    };
    Row k;
    k.flip = _mm256_set1_epi16(static_cast<int16_t>(pair.flip));
    k.weight = _mm256_set1_epi32((128 << 16) | pair.weight);
    // satMul is 32768 at most (pair.formulas); 32767 in its place changes only scales of C >= 2
    // that are past 255 either way, where the limit (255 at most) decides.
    k.satMul = _mm256_set1_epi16(static_cast<int16_t>(std::min(pair.satMul, 32767)));
    k.partSector = _mm256_set1_epi16(static_cast<int16_t>(partSector));
    k.wholeSectors = _mm256_set1_epi16(static_cast<int16_t>(wholeSectors));
    k.hiR = roles[0], k.hiG = roles[1], k.hiB = roles[2];
    k.midR = roles[3], k.midG = roles[4], k.midB = roles[5];
    k.odd = roles[6];
    const bool shifted = pair.weight != 256 || pair.flip != 0;
    if (pixelBytes == 4) return shifted ? ConvertRow<4, true>(px, count, k) : ConvertRow<4, false>(px, count, k);
    return shifted ? ConvertRow<3, true>(px, count, k) : ConvertRow<3, false>(px, count, k);
}

#pragma GCC pop_options
