// The kernel for 16-bit mosaics, eight pixels per step in 32-bit lanes, with the plain kernel's
// exact rounding: (S * g) >> 11 and the top value of the significant bits.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "image/BayerKernel.h"

namespace bayer {
namespace {

// Additions, masks and loads rather than shifts: these run on more of the processor's vector ports.
inline __m128i Times3(__m128i v) { return _mm_add_epi32(_mm_add_epi32(v, v), v); }
inline __m128i Ld(const uint16_t* row, int x) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)); }
// Samples x, x + 2, x + 4, x + 6 of a row in four 32-bit lanes.
inline __m128i Even(const uint16_t* row, int x) { return _mm_and_si128(Ld(row, x), _mm_set1_epi32(0xFFFF)); }

// (S * g) >> 11 per 32-bit lane; S < 2^20 and g <= 4,096 keep the product within 32 bits.
inline __m128i Scale(__m128i sum, __m128i g) {
    const __m128i p02 = _mm_srli_epi64(_mm_mul_epu32(sum, g), 11);
    const __m128i p13 = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(sum, 32), g), 11);
    return _mm_or_si128(p02, _mm_slli_epi64(p13, 32));
}

// Two vectors of four 32-bit values, clamped to the top value and packed to 16-bit lanes. The
// values are biased by 32,768 so that the signed saturation of the pack clamps at 65,535.
inline __m128i Pack(__m128i a, __m128i b, __m128i topBiased) {
    const __m128i bias32 = _mm_set1_epi32(32768);
    const __m128i p = _mm_packs_epi32(_mm_sub_epi32(a, bias32), _mm_sub_epi32(b, bias32));
    return _mm_add_epi16(_mm_min_epi16(p, topBiased), _mm_set1_epi16(-32768));
}

// Eight pixels of three samples: pixel qwords B, G, R, 0 stored with overlapping 8-byte writes
// in address order; the last is written as 4 + 2 bytes so nothing past the block changes.
inline void Store48(uint8_t* out, __m128i e01, __m128i e23, __m128i o01, __m128i o23) {
    const __m128i px[8] = {e01, o01, _mm_srli_si128(e01, 8), _mm_srli_si128(o01, 8),
                           e23, o23, _mm_srli_si128(e23, 8), _mm_srli_si128(o23, 8)};
    for (int k = 0; k < 7; ++k) _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 6 * k), px[k]);
    const int32_t head = _mm_cvtsi128_si32(px[7]);
    std::memcpy(out + 42, &head, 4);
    const uint16_t tail = static_cast<uint16_t>(_mm_extract_epi16(px[7], 2));
    std::memcpy(out + 46, &tail, 2);
}

// Eight pixels of four samples; the fourth sample keeps its value.
inline void Store64(uint8_t* out, __m128i e01, __m128i e23, __m128i o01, __m128i o23) {
    const __m128i px[4] = {_mm_unpacklo_epi64(e01, o01), _mm_unpackhi_epi64(e01, o01), _mm_unpacklo_epi64(e23, o23),
                           _mm_unpackhi_epi64(e23, o23)};
    const __m128i keep = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    for (int m = 0; m < 4; ++m) {
        __m128i* at = reinterpret_cast<__m128i*>(out + 16 * m);
        _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(at), keep), px[m]));
    }
}

// `count` blocks of eight pixels of one output row from source column x0; as in the 8-bit
// vector kernel, X is the colour on the block's even columns and Y the one on its odd columns.
template <int P, int QE, int OutBytes>
void Blocks(const Rows4<uint16_t>& rw, int x0, int count, uint8_t* out, __m128i gB, __m128i gR, __m128i topBiased) {
    const uint16_t* x3 = P != QE ? rw.z : rw.m1;
    const uint16_t* x1 = P != QE ? rw.m2 : rw.p1;
    const uint16_t* y3 = P != QE ? rw.m1 : rw.z;
    const uint16_t* y1 = P != QE ? rw.p1 : rw.m2;
    const __m128i gX = QE == 1 ? gB : gR;
    const __m128i gY = QE == 1 ? gR : gB;
    for (int n = 0; n < count; ++n, x0 += 8, out += 8 * OutBytes) {
        const __m128i vxm = _mm_add_epi32(Times3(Even(x3, x0 - 2)), Even(x1, x0 - 2));
        const __m128i vx0 = _mm_add_epi32(Times3(Even(x3, x0)), Even(x1, x0));
        const __m128i vxp = _mm_add_epi32(Times3(Even(x3, x0 + 2)), Even(x1, x0 + 2));
        const __m128i vym = _mm_add_epi32(Times3(Even(y3, x0 - 1)), Even(y1, x0 - 1));
        const __m128i vy0 = _mm_add_epi32(Times3(Even(y3, x0 + 1)), Even(y1, x0 + 1));
        const __m128i vx03 = Times3(vx0);
        const __m128i xe = Scale(_mm_add_epi32(vx03, vxm), gX);
        const __m128i xo = Scale(_mm_add_epi32(vx03, vxp), gX);
        const __m128i ye = Scale(_mm_add_epi32(Times3(vym), vy0), gY);
        const __m128i yo = Scale(_mm_add_epi32(Times3(vy0), vym), gY);
        __m128i ge, go;
        if (P == QE) {
            const __m128i z0 = Even(rw.z, x0);
            ge = _mm_add_epi32(z0, Even(rw.m1, x0 - 1));
            go = _mm_add_epi32(z0, Even(rw.m1, x0 + 1));
        } else {
            const __m128i m0 = Even(rw.m1, x0);
            ge = _mm_add_epi32(Even(rw.z, x0 - 1), m0);
            go = _mm_add_epi32(Even(rw.z, x0 + 1), m0);
        }
        ge = _mm_srli_epi32(ge, 1);
        go = _mm_srli_epi32(go, 1);
        // 16-bit lanes: four even-column values, then four odd-column ones.
        const __m128i b = QE == 1 ? Pack(xe, xo, topBiased) : Pack(ye, yo, topBiased);
        const __m128i r = QE == 1 ? Pack(ye, yo, topBiased) : Pack(xe, xo, topBiased);
        const __m128i g = Pack(ge, go, topBiased);
        const __m128i zero = _mm_setzero_si128();
        const __m128i bgE = _mm_unpacklo_epi16(b, g), bgO = _mm_unpackhi_epi16(b, g);
        const __m128i rE = _mm_unpacklo_epi16(r, zero), rO = _mm_unpackhi_epi16(r, zero);
        const __m128i e01 = _mm_unpacklo_epi32(bgE, rE), e23 = _mm_unpackhi_epi32(bgE, rE);
        const __m128i o01 = _mm_unpacklo_epi32(bgO, rO), o23 = _mm_unpackhi_epi32(bgO, rO);
        if (OutBytes == 6)
            Store48(out, e01, e23, o01, o23);
        else
            Store64(out, e01, e23, o01, o23);
    }
}

using BlocksFn = void (*)(const Rows4<uint16_t>&, int, int, uint8_t*, __m128i, __m128i, __m128i);

template <int OutBytes>
void DeepRows(const Pass& p) {
    static constexpr BlocksFn kBlocks[2][2] = {
        {Blocks<0, 0, OutBytes>, Blocks<0, 1, OutBytes>},
        {Blocks<1, 0, OutBytes>, Blocks<1, 1, OutBytes>},
    };
    const __m128i gB = _mm_set1_epi32(static_cast<int>(p.gainB));
    const __m128i gR = _mm_set1_epi32(static_cast<int>(p.gainR));
    const __m128i topBiased = _mm_set1_epi16(static_cast<short>(static_cast<int>(p.top) - 32768));
    const int interior = p.W - 4;
    const int full = interior / 8;
    const bool tail = interior % 8 != 0;
    const int qe = p.c0, qeLast = p.c0 ^ (p.W & 1);  // parities of column 2 and of column W - 10
    for (int i = p.FirstRow(), end = p.EndRow(); i < end; ++i) {
        const int P = p.r0 ^ (i & 1);
        const int r = p.SrcRow(i);
        const Rows4<uint16_t> rw{p.SrcRowPtr<uint16_t>(r - 2), p.SrcRowPtr<uint16_t>(r - 1),
                                 p.SrcRowPtr<uint16_t>(r), p.SrcRowPtr<uint16_t>(r + 1)};
        kBlocks[P][qe](rw, p.L + 2, full, p.DstPixel<uint8_t>(i, 2), gB, gR, topBiased);
        if (tail) kBlocks[P][qeLast](rw, p.L + p.W - 10, 1, p.DstPixel<uint8_t>(i, p.W - 10), gB, gR, topBiased);
    }
}

}  // namespace

void RunPlain16(const Pass& p) {
    if (p.W < 5 || p.H < 5) return;
    if (p.W - 4 < 8 || p.gainB > 4096 || p.gainR > 4096) {
        RunPlainScalar16(p);
        return;
    }
    if (p.dstPixelBytes == 6)
        DeepRows<6>(p);
    else
        DeepRows<8>(p);
}

}  // namespace bayer
