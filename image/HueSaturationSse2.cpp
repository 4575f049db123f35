// The 24/32-bit hue and saturation conversion eight pixels at a time. Every quantity is the one
// the table path takes from its tables, worked out exactly:
// - the sum map and chroma scale by their defining formulas (16 x 16-bit products);
// - the reciprocal step (n x (0xFF0000 / C) + 32768) >> 16 from a process-wide table of every
//   (C, n), read lane by lane;
// - the packed word's bytes channel by channel: no channel leaves 0..255, so the word's sum never
//   carries between bytes.
#include "image/HueSaturation.h"

#include <algorithm>
#include <cstring>
#include <emmintrin.h>

namespace {

inline __m128i Word(const uint8_t* p) {
    int32_t w;
    std::memcpy(&w, p, 4);
    return _mm_cvtsi32_si128(w);
}

template <int kPixelBytes>
inline __m128i Load4(const uint8_t* px) {
    if constexpr (kPixelBytes == 4) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
    const __m128i a = _mm_unpacklo_epi32(Word(px), Word(px + 3));
    const __m128i b = _mm_unpacklo_epi32(Word(px + 6), Word(px + 9));
    return _mm_unpacklo_epi64(a, b);
}

inline void PutWord(uint8_t* p, __m128i v) {
    const int32_t w = _mm_cvtsi128_si32(v);
    std::memcpy(p, &w, 4);
}

// kLast: the block's last four pixels, whose last one is written as three bytes, so that the next
// block's loads meet no store half their own.
template <int kPixelBytes, bool kLast>
inline void Store4(uint8_t* px, __m128i v) {
    if constexpr (kPixelBytes == 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px), v);
    } else {
        // In order: each store's fourth byte is the next pixel's first as read, rewritten next.
        PutWord(px, v);
        PutWord(px + 3, _mm_srli_si128(v, 4));
        PutWord(px + 6, _mm_srli_si128(v, 8));
        if constexpr (kLast) {
            const uint32_t w = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 12)));
            const uint16_t lowTwo = static_cast<uint16_t>(w);
            std::memcpy(px + 9, &lowTwo, 2);
            px[11] = static_cast<uint8_t>(w >> 16);
        } else {
            PutWord(px + 9, _mm_srli_si128(v, 12));
        }
    }
}

// (a x b + 128) per 32-bit lane for the eight 16-bit lanes of a, as two vectors; coef holds b in
// the low and 128 in the high half of each 32-bit lane.
inline void MulAdd128(__m128i a, __m128i coef, __m128i* lo, __m128i* hi) {
    const __m128i one = _mm_set1_epi16(1);
    *lo = _mm_madd_epi16(_mm_unpacklo_epi16(a, one), coef);
    *hi = _mm_madd_epi16(_mm_unpackhi_epi16(a, one), coef);
}

inline __m128i Shift8Pack(__m128i lo, __m128i hi) { return _mm_packs_epi32(_mm_srai_epi32(lo, 8), _mm_srai_epi32(hi, 8)); }

inline __m128i Select(__m128i mask, __m128i a, __m128i b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }

// position[i] for the eight 16-bit lanes of i.
inline __m128i Positions(__m128i i, const uint8_t* position) {
    __m128i out = _mm_cvtsi32_si128(position[_mm_extract_epi16(i, 0)]);
    out = _mm_insert_epi16(out, position[_mm_extract_epi16(i, 1)], 1);
    out = _mm_insert_epi16(out, position[_mm_extract_epi16(i, 2)], 2);
    out = _mm_insert_epi16(out, position[_mm_extract_epi16(i, 3)], 3);
    out = _mm_insert_epi16(out, position[_mm_extract_epi16(i, 4)], 4);
    out = _mm_insert_epi16(out, position[_mm_extract_epi16(i, 5)], 5);
    out = _mm_insert_epi16(out, position[_mm_extract_epi16(i, 6)], 6);
    return _mm_insert_epi16(out, position[_mm_extract_epi16(i, 7)], 7);
}

// Eight pixels at px. kShifted: the lightness is not 0, so the sum map is worked out (with it 0
// the new sum is the sum itself).
template <int kPixelBytes, bool kShifted>
inline void Convert8(uint8_t* px, const __m128i* k, const uint8_t* position) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    const __m128i w0 = Load4<kPixelBytes>(px), w1 = Load4<kPixelBytes>(px + 4 * kPixelBytes);
    const __m128i b = _mm_packs_epi32(_mm_and_si128(w0, byteMask), _mm_and_si128(w1, byteMask));
    const __m128i g = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(w0, 8), byteMask), _mm_and_si128(_mm_srli_epi32(w1, 8), byteMask));
    const __m128i r = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(w0, 16), byteMask), _mm_and_si128(_mm_srli_epi32(w1, 16), byteMask));

    // Largest channel and sector: R, then G when above R, then B when above that.
    const __m128i gTop = _mm_cmpgt_epi16(g, r);
    __m128i mx = _mm_max_epi16(g, r);
    __m128i sector = _mm_sub_epi16(_mm_set1_epi16(1), _mm_add_epi16(gTop, gTop));
    __m128i n = Select(gTop, _mm_sub_epi16(b, r), _mm_sub_epi16(g, b));
    const __m128i bTop = _mm_cmpgt_epi16(b, mx);
    mx = _mm_max_epi16(b, mx);
    sector = Select(bTop, _mm_set1_epi16(5), sector);
    n = Select(bTop, _mm_sub_epi16(r, g), n);
    const __m128i mn = _mm_min_epi16(r, _mm_min_epi16(g, b));
    const __m128i chroma = _mm_sub_epi16(mx, mn);
    const __m128i sum = _mm_add_epi16(mx, mn);
    const __m128i below = _mm_cmpgt_epi16(zero, n);
    sector = _mm_add_epi16(sector, below);
    n = _mm_add_epi16(n, _mm_and_si128(below, chroma));

    __m128i newSum = sum;
    if constexpr (kShifted) {
        __m128i lo32, hi32;
        MulAdd128(_mm_xor_si128(sum, k[0]), k[1], &lo32, &hi32);
        newSum = _mm_xor_si128(Shift8Pack(lo32, hi32), k[0]);
    }
    const __m128i limit = _mm_min_epi16(newSum, _mm_sub_epi16(_mm_set1_epi16(511), newSum));
    // Chroma scale (C x satMul + 128) >> 8 from the 16 x 16-bit product's halves. Where it passes
    // 255 only "at least 255" matters, as the limit is 255 at most: a carry out of the low half
    // saturates (its value is then 255 or more either way), and a non-zero high half forces 255.
    const __m128i prodLo = _mm_mullo_epi16(chroma, k[2]);
    const __m128i prodHi = _mm_mulhi_epu16(chroma, k[2]);
    __m128i scaled = _mm_srli_epi16(_mm_adds_epu16(prodLo, _mm_set1_epi16(128)), 8);
    scaled = _mm_or_si128(scaled, _mm_andnot_si128(_mm_cmpeq_epi16(prodHi, zero), _mm_set1_epi16(255)));
    const __m128i newChroma = _mm_min_epi16(scaled, limit);
    const __m128i lo = _mm_srai_epi16(_mm_sub_epi16(newSum, newChroma), 1);
    const __m128i hc = _mm_sub_epi16(_mm_srai_epi16(_mm_add_epi16(newChroma, newSum), 1), lo);

    __m128i pos = Positions(_mm_or_si128(_mm_slli_epi16(chroma, 8), n), position);
    pos = _mm_add_epi16(pos, k[3]);
    const __m128i wrap = _mm_cmpgt_epi16(pos, _mm_set1_epi16(254));
    pos = _mm_sub_epi16(pos, _mm_and_si128(wrap, _mm_set1_epi16(255)));
    __m128i s = _mm_sub_epi16(_mm_add_epi16(sector, k[4]), wrap);
    s = _mm_sub_epi16(s, _mm_and_si128(_mm_cmpgt_epi16(s, _mm_set1_epi16(5)), _mm_set1_epi16(6)));
    const __m128i ramp = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(hc, pos), _mm_set1_epi16(128)), 8);

    // Of the three channels one is hi = lo + hc, one lo, and the third (mid) lo + ramp in the odd
    // sectors and hi - ramp in the even ones. Sector pair s >> 1 names the hi channel (R, G, B),
    // s mod 3 the mid one (B, G, R).
    const __m128i hi = _mm_add_epi16(lo, hc);
    const __m128i odd = _mm_cmpeq_epi16(_mm_and_si128(s, _mm_set1_epi16(1)), _mm_set1_epi16(1));
    const __m128i mid = Select(odd, _mm_add_epi16(lo, ramp), _mm_sub_epi16(hi, ramp));
    const __m128i pair = _mm_srli_epi16(s, 1);
    const __m128i hiR = _mm_cmpeq_epi16(pair, zero), hiG = _mm_cmpeq_epi16(pair, _mm_set1_epi16(1));
    const __m128i third = _mm_sub_epi16(s, _mm_and_si128(_mm_cmpgt_epi16(s, _mm_set1_epi16(2)), _mm_set1_epi16(3)));
    const __m128i midR = _mm_cmpeq_epi16(third, _mm_set1_epi16(2)), midG = _mm_cmpeq_epi16(third, _mm_set1_epi16(1));
    const __m128i hiX = _mm_xor_si128(hi, lo), midX = _mm_xor_si128(mid, lo);
    const __m128i outR = _mm_xor_si128(lo, _mm_xor_si128(_mm_and_si128(hiR, hiX), _mm_and_si128(midR, midX)));
    const __m128i outG = _mm_xor_si128(lo, _mm_xor_si128(_mm_and_si128(hiG, hiX), _mm_and_si128(midG, midX)));
    const __m128i outB = _mm_xor_si128(lo, _mm_xor_si128(_mm_andnot_si128(_mm_or_si128(hiR, hiG), hiX),
                                                         _mm_andnot_si128(_mm_or_si128(midR, midG), midX)));

    // Words B | G << 8 | R << 16 with the fourth byte as read.
    const __m128i highByte = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    const __m128i bg = _mm_or_si128(outB, _mm_slli_epi16(outG, 8));
    Store4<kPixelBytes, false>(px, _mm_or_si128(_mm_unpacklo_epi16(bg, outR), _mm_and_si128(w0, highByte)));
    Store4<kPixelBytes, true>(px + 4 * kPixelBytes, _mm_or_si128(_mm_unpackhi_epi16(bg, outR), _mm_and_si128(w1, highByte)));
}

template <int kPixelBytes, bool kShifted>
int ConvertRow(uint8_t* px, int count, const __m128i* k) {
    int i = 0;
    const uint8_t* position = GetHslTables().position;
    for (; i + 8 <= count; i += 8) Convert8<kPixelBytes, kShifted>(px + i * kPixelBytes, k, position);
    return i;
}

}  // namespace

int RotateHslRowSse2(uint8_t* px, int count, int pixelBytes, int32_t wholeSectors, int32_t partSector,
                     const HslPairTables& pair) {
    const __m128i k[5] = {
        _mm_set1_epi16(static_cast<int16_t>(pair.flip)),
        _mm_set1_epi32((128 << 16) | pair.weight),
        _mm_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(pair.satMul))),
        _mm_set1_epi16(static_cast<int16_t>(partSector)),
        _mm_set1_epi16(static_cast<int16_t>(wholeSectors)),
    };
    const bool shifted = pair.weight != 256 || pair.flip != 0;
    if (pixelBytes == 4) return shifted ? ConvertRow<4, true>(px, count, k) : ConvertRow<4, false>(px, count, k);
    return shifted ? ConvertRow<3, true>(px, count, k) : ConvertRow<3, false>(px, count, k);
}

// ---- 48/64-bit pixels ----
// Eight pixels in 16-bit lanes; every value stays within 16 bits (levels 0..255, settings clamped
// to +-2048). The two divisions (saturation and hue) go through single precision: dividends below
// 2^24 in magnitude and positive divisors, so the rounded quotient truncates to the integer one.
// Products that pass 16 bits come from both halves of the 16 x 16-bit product, shifted right as a
// whole (the shifted value fits 16 bits again). A channel is m1 + ((m2 - m1) x f) >> 6 with f the
// ramp h, 64 (exactly m2), 240 - h or 0 by the hue's place.

namespace {

// (a x b) >> shift for signed a and b >= 0 whose shifted product fits 16 bits.
template <int kShift>
inline __m128i MulShift(__m128i a, __m128i b) {
    const __m128i lo = _mm_mullo_epi16(a, b), hi = _mm_mulhi_epi16(a, b);
    return _mm_or_si128(_mm_slli_epi16(hi, 16 - kShift), _mm_srli_epi16(lo, kShift));
}

inline __m128i Sel16(__m128i mask, __m128i a, __m128i b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }

// trunc(n / d) for eight 16-bit lanes, d > 0; n signed, or unsigned when kUnsigned.
template <bool kUnsigned>
inline __m128i Quotient16(__m128i n, __m128i d) {
    const __m128i zero = _mm_setzero_si128();
    auto half = [](__m128i n32, __m128i d32) { return _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(n32), _mm_cvtepi32_ps(d32))); };
    const __m128i nLo = kUnsigned ? _mm_unpacklo_epi16(n, zero) : _mm_srai_epi32(_mm_unpacklo_epi16(zero, n), 16);
    const __m128i nHi = kUnsigned ? _mm_unpackhi_epi16(n, zero) : _mm_srai_epi32(_mm_unpackhi_epi16(zero, n), 16);
    return _mm_packs_epi32(half(nLo, _mm_unpacklo_epi16(d, zero)), half(nHi, _mm_unpackhi_epi16(d, zero)));
}

inline __m128i Clamp255(__m128i v) { return _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), _mm_set1_epi16(255)); }

// A hue in -479..839 brought into 0..359, then the channel from it.
inline __m128i Channel48(__m128i h, __m128i m1, __m128i d) {
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(360), last = _mm_set1_epi16(359);
    for (int k = 0; k < 2; ++k) h = _mm_add_epi16(h, _mm_and_si128(_mm_cmpgt_epi16(zero, h), full));
    for (int k = 0; k < 2; ++k) h = _mm_sub_epi16(h, _mm_and_si128(_mm_cmpgt_epi16(h, last), full));
    __m128i f = _mm_max_epi16(_mm_sub_epi16(_mm_set1_epi16(240), h), zero);
    f = Sel16(_mm_cmpgt_epi16(_mm_set1_epi16(180), h), _mm_set1_epi16(64), f);
    f = Sel16(_mm_cmpgt_epi16(_mm_set1_epi16(60), h), h, f);
    return Clamp255(_mm_add_epi16(m1, MulShift<6>(d, f)));
}

// Eight pixels from 8-bit levels b, g, r to the output levels.
inline void Convert8(__m128i b, __m128i g, __m128i r, __m128i hue, __m128i sat, __m128i light, __m128i* ob,
                     __m128i* og, __m128i* orr) {
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
    const __m128i mx = _mm_max_epi16(r, _mm_max_epi16(g, b));
    const __m128i mn = _mm_min_epi16(r, _mm_min_epi16(g, b));
    const __m128i sum = _mm_add_epi16(mx, mn);
    __m128i l = _mm_srai_epi16(sum, 1);
    const __m128i c = _mm_sub_epi16(mx, mn);
    const __m128i dark = _mm_cmpgt_epi16(_mm_set1_epi16(128), l);
    const __m128i den = _mm_max_epi16(Sel16(dark, sum, _mm_sub_epi16(_mm_set1_epi16(510), sum)), one);
    // c 0 (grey) gives saturation 0, and hue 0 by the first row (r the largest, g - b = 0).
    // c x 255 (up to 65,025) read as unsigned.
    __m128i s = Quotient16<true>(_mm_mullo_epi16(c, _mm_set1_epi16(255)), den);
    const __m128i rTop = _mm_cmpeq_epi16(r, mx), gTop = _mm_cmpeq_epi16(g, mx);
    const __m128i num = Sel16(rTop, _mm_sub_epi16(g, b), Sel16(gTop, _mm_sub_epi16(b, r), _mm_sub_epi16(r, g)));
    const __m128i base = Sel16(rTop, zero, Sel16(gTop, _mm_set1_epi16(120), _mm_set1_epi16(240)));
    __m128i h = _mm_add_epi16(Quotient16<false>(_mm_slli_epi16(num, 6), _mm_max_epi16(c, one)), base);
    h = _mm_add_epi16(h, _mm_and_si128(_mm_cmpgt_epi16(zero, h), _mm_set1_epi16(360)));
    h = _mm_sub_epi16(h, _mm_and_si128(_mm_cmpgt_epi16(h, _mm_set1_epi16(359)), _mm_set1_epi16(360)));

    s = _mm_add_epi16(s, sat);
    h = _mm_add_epi16(h, hue);
    l = _mm_add_epi16(l, light);
    const __m128i grey = _mm_cmpgt_epi16(one, s);  // s <= 0
    const __m128i greyLevel = Clamp255(l);
    s = _mm_min_epi16(_mm_max_epi16(s, zero), _mm_set1_epi16(255));  // grey lanes take greyLevel
    const __m128i lowL = _mm_cmpgt_epi16(_mm_set1_epi16(128), l);
    const __m128i m2Low = MulShift<8>(l, _mm_add_epi16(s, _mm_set1_epi16(255)));
    const __m128i m2High = _mm_sub_epi16(_mm_add_epi16(l, s), MulShift<8>(l, s));
    const __m128i m2 = Sel16(lowL, m2Low, m2High);
    const __m128i m1 = _mm_sub_epi16(_mm_add_epi16(l, l), m2);
    const __m128i d = _mm_sub_epi16(m2, m1);
    *orr = Sel16(grey, greyLevel, Channel48(_mm_add_epi16(h, _mm_set1_epi16(120)), m1, d));
    *og = Sel16(grey, greyLevel, Channel48(h, m1, d));
    *ob = Sel16(grey, greyLevel, Channel48(_mm_sub_epi16(h, _mm_set1_epi16(120)), m1, d));
}

}  // namespace

namespace {

// Eight pixels straight from and to memory. Each pixel is read as 8 bytes (a 48-bit pixel with the
// next one's first sample, so the caller keeps the row's last pixel out). A 48-bit pixel is
// written as 8 bytes whose last two the next pixel's store rewrites, the block's last pixel as 6;
// a 64-bit pixel always as 6, keeping the destination's fourth sample.
template <int kSamples>
inline void Direct8(uint16_t* out, const uint16_t* in, __m128i shift, __m128i hue, __m128i sat, __m128i light) {
    auto pair = [in](int i) {
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i * kSamples)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + (i + 1) * kSamples)));
    };
    const __m128i v0 = pair(0), v1 = pair(2), v2 = pair(4), v3 = pair(6);
    const __m128i t0 = _mm_unpacklo_epi16(v0, v1), t1 = _mm_unpackhi_epi16(v0, v1);
    const __m128i t2 = _mm_unpacklo_epi16(v2, v3), t3 = _mm_unpackhi_epi16(v2, v3);
    const __m128i u0 = _mm_unpacklo_epi16(t0, t1), u1 = _mm_unpackhi_epi16(t0, t1);
    const __m128i u2 = _mm_unpacklo_epi16(t2, t3), u3 = _mm_unpackhi_epi16(t2, t3);
    const __m128i top = _mm_set1_epi16(255);
    // Levels: sample >> shift (shift 1..8, so at most 32,767), at most 255.
    const __m128i b = _mm_min_epi16(_mm_srl_epi16(_mm_unpacklo_epi64(u0, u2), shift), top);
    const __m128i g = _mm_min_epi16(_mm_srl_epi16(_mm_unpackhi_epi64(u0, u2), shift), top);
    const __m128i r = _mm_min_epi16(_mm_srl_epi16(_mm_unpacklo_epi64(u1, u3), shift), top);
    __m128i ob, og, orr;
    Convert8(b, g, r, hue, sat, light, &ob, &og, &orr);
    ob = _mm_sll_epi16(ob, shift);
    og = _mm_sll_epi16(og, shift);
    orr = _mm_sll_epi16(orr, shift);
    const __m128i zero = _mm_setzero_si128();
    const __m128i a0 = _mm_unpacklo_epi16(ob, og), a1 = _mm_unpackhi_epi16(ob, og);
    const __m128i c0 = _mm_unpacklo_epi16(orr, zero), c1 = _mm_unpackhi_epi16(orr, zero);
    const __m128i px[4] = {_mm_unpacklo_epi32(a0, c0), _mm_unpackhi_epi32(a0, c0), _mm_unpacklo_epi32(a1, c1),
                           _mm_unpackhi_epi32(a1, c1)};
    auto six = [](uint16_t* p, __m128i v) {
        const int32_t lowTwo = _mm_cvtsi128_si32(v);
        std::memcpy(p, &lowTwo, 4);
        p[2] = static_cast<uint16_t>(_mm_extract_epi16(v, 2));
    };
    for (int k = 0; k < 4; ++k) {
        uint16_t* p0 = out + (2 * k) * kSamples;
        uint16_t* p1 = out + (2 * k + 1) * kSamples;
        if constexpr (kSamples == 3) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p0), px[k]);
            if (k < 3)
                _mm_storel_epi64(reinterpret_cast<__m128i*>(p1), _mm_srli_si128(px[k], 8));
            else
                six(p1, _mm_srli_si128(px[k], 8));
        } else {
            six(p0, px[k]);
            six(p1, _mm_srli_si128(px[k], 8));
        }
    }
}

}  // namespace

void Hsl48RowSse2(uint16_t* out, const uint16_t* in, int width, int samples, int shift, int32_t hue, int32_t sat,
                  int32_t light) {
    constexpr int kBlock = 64;
    alignas(16) int16_t b[kBlock], g[kBlock], r[kBlock];
    const __m128i vHue = _mm_set1_epi16(static_cast<int16_t>(hue)), vSat = _mm_set1_epi16(static_cast<int16_t>(sat));
    const __m128i vLight = _mm_set1_epi16(static_cast<int16_t>(light));
    const __m128i vShift = _mm_cvtsi32_si128(shift);
    // Straight from memory while the reads stay within the row; the rest block by block.
    const int direct = samples == 4 ? width : width - 1;
    int x = 0;
    for (; x + 8 <= direct; x += 8) {
        if (samples == 4)
            Direct8<4>(out + static_cast<intptr_t>(x) * 4, in + static_cast<intptr_t>(x) * 4, vShift, vHue, vSat, vLight);
        else
            Direct8<3>(out + static_cast<intptr_t>(x) * 3, in + static_cast<intptr_t>(x) * 3, vShift, vHue, vSat, vLight);
    }
    for (int x0 = x; x0 < width; x0 += kBlock) {
        const int n = std::min(kBlock, width - x0);
        const uint16_t* p = in + static_cast<intptr_t>(x0) * samples;
        for (int i = 0; i < n; ++i, p += samples) {
            b[i] = static_cast<int16_t>(std::min(p[0] >> shift, 255));
            g[i] = static_cast<int16_t>(std::min(p[1] >> shift, 255));
            r[i] = static_cast<int16_t>(std::min(p[2] >> shift, 255));
        }
        for (int i = n; i < (n + 7) / 8 * 8; ++i) b[i] = g[i] = r[i] = 0;
        for (int i = 0; i < n; i += 8) {
            __m128i* vb = reinterpret_cast<__m128i*>(b + i);
            __m128i* vg = reinterpret_cast<__m128i*>(g + i);
            __m128i* vr = reinterpret_cast<__m128i*>(r + i);
            __m128i ob, og, orr;
            Convert8(_mm_load_si128(vb), _mm_load_si128(vg), _mm_load_si128(vr), vHue, vSat, vLight, &ob, &og, &orr);
            _mm_store_si128(vb, ob);
            _mm_store_si128(vg, og);
            _mm_store_si128(vr, orr);
        }
        uint16_t* q = out + static_cast<intptr_t>(x0) * samples;
        for (int i = 0; i < n; ++i, q += samples) {
            q[0] = static_cast<uint16_t>(b[i] << shift);
            q[1] = static_cast<uint16_t>(g[i] << shift);
            q[2] = static_cast<uint16_t>(r[i] << shift);
        }
    }
}
