// Body of the 8-bit vector demosaicing kernels, included by BayerFast.cpp (SSE2), BayerFastSse3.cpp
// (SSE3 loads), BayerFastSsse3.cpp (SSSE3 byte shuffles) and BayerFastAvx2.cpp (the shuffles on
// 256-bit vectors) inside their own namespaces, with DV_BAYER_LOAD naming the unaligned 16-byte
// load, DV_BAYER_SHUFFLE 1 where `pshufb` and `palignr` may be used and DV_BAYER_AVX2 1 where
// 256-bit vectors may (it needs the shuffles). Needs <emmintrin.h> (<tmmintrin.h> for the shuffles,
// <immintrin.h> for AVX2) and image/BayerKernel.h included before. Every form computes the same bytes.
//
// Sixteen output pixels per step: the even and odd output columns go to two vectors of eight
// 16-bit lanes, in which the column parity is fixed, so every lane of a vector takes the same
// samples. X is the colour on the block's even columns (blue when their parity is 1), Y the other.
// Their 3:1 row sums V are formed per column, then the 3:1 column sums S across the columns of
// the colour; S <= 4,080 fits a lane. The row sums beside a block are those of the blocks before
// and after it, moved by one lane, so each block forms two row sums of its own instead of five.
// A 256-bit vector holds two such blocks side by side and steps 32 pixels; it forms all five.

#ifndef DV_BAYER_AVX2
#define DV_BAYER_AVX2 0
#endif

// The vector operations the arithmetic uses, on 128-bit vectors and, where DV_BAYER_AVX2 is 1, on
// 256-bit ones holding two blocks, one per 128-bit lane (every operation below stays within a lane).
static inline __m128i Add16(__m128i a, __m128i b) { return _mm_add_epi16(a, b); }
static inline __m128i Sub16(__m128i a, __m128i b) { return _mm_sub_epi16(a, b); }
static inline __m128i SubsU16(__m128i a, __m128i b) { return _mm_subs_epu16(a, b); }
static inline __m128i And(__m128i a, __m128i b) { return _mm_and_si128(a, b); }
static inline __m128i AndNot(__m128i a, __m128i b) { return _mm_andnot_si128(a, b); }
static inline __m128i Or(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
static inline __m128i MulHiU16(__m128i a, __m128i b) { return _mm_mulhi_epu16(a, b); }
static inline __m128i MulLo16(__m128i a, __m128i b) { return _mm_mullo_epi16(a, b); }
static inline __m128i CmpEq16(__m128i a, __m128i b) { return _mm_cmpeq_epi16(a, b); }
template <int N> static inline __m128i Srli16(__m128i a) { return _mm_srli_epi16(a, N); }
template <int N> static inline __m128i Slli16(__m128i a) { return _mm_slli_epi16(a, N); }
#if DV_BAYER_AVX2
static inline __m256i Add16(__m256i a, __m256i b) { return _mm256_add_epi16(a, b); }
static inline __m256i Sub16(__m256i a, __m256i b) { return _mm256_sub_epi16(a, b); }
static inline __m256i SubsU16(__m256i a, __m256i b) { return _mm256_subs_epu16(a, b); }
static inline __m256i And(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }
static inline __m256i AndNot(__m256i a, __m256i b) { return _mm256_andnot_si256(a, b); }
static inline __m256i Or(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
static inline __m256i MulHiU16(__m256i a, __m256i b) { return _mm256_mulhi_epu16(a, b); }
static inline __m256i MulLo16(__m256i a, __m256i b) { return _mm256_mullo_epi16(a, b); }
static inline __m256i CmpEq16(__m256i a, __m256i b) { return _mm256_cmpeq_epi16(a, b); }
template <int N> static inline __m256i Srli16(__m256i a) { return _mm256_srli_epi16(a, N); }
template <int N> static inline __m256i Slli16(__m256i a) { return _mm256_slli_epi16(a, N); }
#endif

// The vector of B bytes (a template argument of its own: a vector type as one loses its attributes).
template <int B> struct VecOf { using T = __m128i; };
#if DV_BAYER_AVX2
template <> struct VecOf<32> { using T = __m256i; };
#endif
template <int B> using Vec = typename VecOf<B>::T;

// Every 16-bit lane set to v.
template <int B> static inline Vec<B> Splat16(int v) {
#if DV_BAYER_AVX2
    if constexpr (B == 32) return _mm256_set1_epi16(static_cast<short>(v));
    else
#endif
        return _mm_set1_epi16(static_cast<short>(v));
}

// Bytes x .. x + sizeof(V) - 1 of a row.
template <int B> static inline Vec<B> Ld(const uint8_t* row, int x) {
#if DV_BAYER_AVX2
    if constexpr (B == 32) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
    else
#endif
        return DV_BAYER_LOAD(reinterpret_cast<const __m128i*>(row + x));
}

// Additions, masks and loads rather than shifts: these run on more of the processor's vector ports.
template <class V> static inline V Times3(V v) { return Add16(Add16(v, v), v); }
// Samples x, x + 2, ... of a row in 16-bit lanes.
template <int B> static inline Vec<B> Even(const uint8_t* row, int x) { return And(Ld<B>(row, x), Splat16<B>(0x00FF)); }

// Lane k takes lane k - 1 of `cur`, lane 0 the last lane of `prev`.
static inline __m128i LaneBefore(__m128i cur, __m128i prev) {
#if DV_BAYER_SHUFFLE
    return _mm_alignr_epi8(cur, prev, 14);
#else
    return _mm_or_si128(_mm_slli_si128(cur, 2), _mm_srli_si128(prev, 14));
#endif
}

// Lane k takes lane k + 1 of `cur`, lane 7 the first lane of `next`.
static inline __m128i LaneAfter(__m128i cur, __m128i next) {
#if DV_BAYER_SHUFFLE
    return _mm_alignr_epi8(next, cur, 2);
#else
    return _mm_or_si128(_mm_srli_si128(cur, 2), _mm_slli_si128(next, 14));
#endif
}

// 3:1 row sums of the columns x, x + 2, ....
template <int B> static inline Vec<B> RowSum(const uint8_t* rowNear, const uint8_t* rowFar, int x) {
#if DV_BAYER_SHUFFLE
    // Byte pairs times (3, 0): the near row's even samples tripled in one multiply-add.
    Vec<B> tripled;
#if DV_BAYER_AVX2
    if constexpr (B == 32) tripled = _mm256_maddubs_epi16(Ld<B>(rowNear, x), Splat16<B>(3));
    else
#endif
        tripled = _mm_maddubs_epi16(Ld<B>(rowNear, x), Splat16<B>(3));
    return Add16(tripled, Even<B>(rowFar, x));
#else
    return Add16(Times3(Even<B>(rowNear, x)), Even<B>(rowFar, x));
#endif
}

// The roundings a block can apply to its sums.
enum Rounding {
    kFastNarrow,  // methods 1, 2: ((S >> 4) * g) >> 7 with g <= 257, the product fits 16 bits
    kFastWide,    // the same for g up to 65,535: a non-zero high half of the product means past 255
    kExact,       // method 0: (S * g) >> 11 for g up to 65,535, from both halves of the product
    kExactShort,  // the same for g up to 32,767: the high half of (16 S) * (2 g) alone
    kExactNarrow, // the same for g up to 2,047: the high half of S * (32 g) alone, at most 4,078
};

// The gain factor as the lanes hold it: the narrow roundings multiply by 32 g (see Scale).
template <int B, Rounding R>
static inline Vec<B> GainLanes(uint32_t g) {
    return Splat16<B>(static_cast<int>(R == kFastNarrow || R == kExactNarrow ? g << 5 : R == kExactShort ? g << 1 : g));
}

// Results of at most 4,078 (the stores' byte packing, or the SSE2 stores' minimum, clamps them to 255).
template <Rounding R, int B>
static inline Vec<B> Scale(Vec<B> sum, Vec<B> g) {
    using V = Vec<B>;
    // (S * g) >> 11 = (S * 32 g) >> 16, with 32 g <= 65,504 in the lane.
    if (R == kExactNarrow) return MulHiU16(sum, g);
    if (R == kExactShort) {
        // (S * g) >> 11 = (16 S * 2 g) >> 16 with 16 S <= 65,280; an unsigned minimum keeps it to 255.
        const V v = MulHiU16(Slli16<4>(sum), g);
        return Sub16(v, SubsU16(v, Splat16<B>(255)));
    }
    if (R == kExact) {
        // (hi:lo) >> 11 = (hi << 5) | (lo >> 11); a high half of 8 or more is past 255 already.
        const V lo = MulLo16(sum, g), hi = MulHiU16(sum, g);
        const V hi8 = Sub16(hi, SubsU16(hi, Splat16<B>(8)));
        return Or(Srli16<11>(lo), Slli16<5>(hi8));
    }
    if (R == kFastNarrow) {
        // ((S >> 4) * g) >> 7 = ((S & ~15) * 32 g) >> 16, with 32 g <= 8,224 in the lane.
        return MulHiU16(And(sum, Splat16<B>(0xFFF0)), g);
    }
    const V s4 = Srli16<4>(sum);
    const V v = Srli16<7>(MulLo16(s4, g));
    const V hi = MulHiU16(s4, g);
    return Or(v, AndNot(CmpEq16(hi, Splat16<B>(0)), Splat16<B>(0xFF)));
}

#if DV_BAYER_SHUFFLE
// Byte shuffles from the packed planes (even pixels in bytes 0..7, odd pixels in 8..15) to pixel
// order: for each output vector k and colour c, the plane byte of every output byte (-128: none).
template <int OutBytes>
struct PixelShuffles {
    alignas(16) int8_t m[OutBytes][3][16];
};
template <int OutBytes>
static constexpr PixelShuffles<OutBytes> MakePixelShuffles() {
    PixelShuffles<OutBytes> s{};
    for (int k = 0; k < OutBytes; ++k)
        for (int c = 0; c < 3; ++c)
            for (int t = 0; t < 16; ++t) {
                const int byte = 16 * k + t, pixel = byte / OutBytes;
                s.m[k][c][t] = byte % OutBytes == c ? static_cast<int8_t>((pixel & 1) * 8 + pixel / 2) : int8_t(-128);
            }
    return s;
}
template <int OutBytes>
static constexpr PixelShuffles<OutBytes> kPixelShuffles = MakePixelShuffles<OutBytes>();

// Sixteen pixels of OutBytes bytes; a fourth byte keeps its value.
template <int OutBytes>
static inline void StorePixels(uint8_t* out, __m128i be, __m128i bo, __m128i ge, __m128i go, __m128i re, __m128i ro) {
    const __m128i plane[3] = {_mm_packus_epi16(be, bo), _mm_packus_epi16(ge, go), _mm_packus_epi16(re, ro)};
    const auto& sh = kPixelShuffles<OutBytes>.m;
#pragma GCC unroll 4
    for (int k = 0; k < OutBytes; ++k) {
        __m128i v = _mm_shuffle_epi8(plane[0], _mm_load_si128(reinterpret_cast<const __m128i*>(sh[k][0])));
        v = _mm_or_si128(v, _mm_shuffle_epi8(plane[1], _mm_load_si128(reinterpret_cast<const __m128i*>(sh[k][1]))));
        v = _mm_or_si128(v, _mm_shuffle_epi8(plane[2], _mm_load_si128(reinterpret_cast<const __m128i*>(sh[k][2]))));
        __m128i* at = reinterpret_cast<__m128i*>(out + 16 * k);
        if (OutBytes == 4) {
            const __m128i keep = _mm_set1_epi32(static_cast<int>(0xFF000000u));
            v = _mm_or_si128(v, _mm_and_si128(_mm_loadu_si128(at), keep));
        }
        _mm_storeu_si128(at, v);
    }
}

#if DV_BAYER_AVX2
// The shuffles above repeated for both 128-bit lanes, as whole 32-byte operands.
template <int OutBytes>
struct WidePixelShuffles {
    alignas(32) int8_t m[OutBytes][3][32];
};
template <int OutBytes>
static constexpr WidePixelShuffles<OutBytes> MakeWidePixelShuffles() {
    WidePixelShuffles<OutBytes> w{};
    for (int k = 0; k < OutBytes; ++k)
        for (int c = 0; c < 3; ++c)
            for (int t = 0; t < 32; ++t) w.m[k][c][t] = kPixelShuffles<OutBytes>.m[k][c][t % 16];
    return w;
}
template <int OutBytes>
static constexpr WidePixelShuffles<OutBytes> kWidePixelShuffles = MakeWidePixelShuffles<OutBytes>();

// Output vector k of both lanes from the three planes; spelt out (no arrays or loops) so that
// the planes stay in registers.
template <int OutBytes, int K>
static inline __m256i MixPlanes(__m256i b, __m256i g, __m256i r) {
    const auto& t = kWidePixelShuffles<OutBytes>.m[K];
    const __m256i vb = _mm256_shuffle_epi8(b, _mm256_load_si256(reinterpret_cast<const __m256i*>(t[0])));
    const __m256i vg = _mm256_shuffle_epi8(g, _mm256_load_si256(reinterpret_cast<const __m256i*>(t[1])));
    const __m256i vr = _mm256_shuffle_epi8(r, _mm256_load_si256(reinterpret_cast<const __m256i*>(t[2])));
    return _mm256_or_si256(_mm256_or_si256(vb, vg), vr);
}

// Two blocks of sixteen pixels, block n in the low lanes and block n + 1 in the high ones: each
// lane is shuffled as above, then the lanes are put in memory order for whole 32-byte stores.
template <int OutBytes>
static inline void StorePixels(uint8_t* out, __m256i be, __m256i bo, __m256i ge, __m256i go, __m256i re, __m256i ro) {
    const __m256i b = _mm256_packus_epi16(be, bo), g = _mm256_packus_epi16(ge, go), r = _mm256_packus_epi16(re, ro);
    // Lane h of vK holds bytes 16 K .. 16 K + 15 of block n + h.
    const __m256i v0 = MixPlanes<OutBytes, 0>(b, g, r), v1 = MixPlanes<OutBytes, 1>(b, g, r);
    const __m256i v2 = MixPlanes<OutBytes, 2>(b, g, r);
    __m256i* at = reinterpret_cast<__m256i*>(out);
    if constexpr (OutBytes == 3) {
        _mm256_storeu_si256(at, _mm256_permute2x128_si256(v0, v1, 0x20));
        _mm256_storeu_si256(at + 1, _mm256_permute2x128_si256(v2, v0, 0x30));
        _mm256_storeu_si256(at + 2, _mm256_permute2x128_si256(v1, v2, 0x31));
    } else {
        // A fourth byte keeps its value.
        const __m256i v3 = MixPlanes<OutBytes, 3>(b, g, r);
        const __m256i keep = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
        auto put = [&](__m256i* to, __m256i px) {
            _mm256_storeu_si256(to, _mm256_or_si256(px, _mm256_and_si256(_mm256_loadu_si256(to), keep)));
        };
        put(at, _mm256_permute2x128_si256(v0, v1, 0x20));
        put(at + 1, _mm256_permute2x128_si256(v2, v3, 0x20));
        put(at + 2, _mm256_permute2x128_si256(v0, v1, 0x31));
        put(at + 3, _mm256_permute2x128_si256(v2, v3, 0x31));
    }
}
#endif
#else
// Sixteen pixels, 3 bytes each: pairs of pixels as 6-byte groups, stored with overlapping 8-byte
// writes; the last pair is written as 4 + 2 bytes so nothing past the block changes.
static inline void Store24(uint8_t* out, __m128i be, __m128i bo, __m128i ge, __m128i go, __m128i re, __m128i ro) {
    const __m128i u = _mm_or_si128(be, _mm_slli_epi16(ge, 8));
    const __m128i v = _mm_or_si128(re, _mm_slli_epi16(bo, 8));
    const __m128i w = _mm_or_si128(go, _mm_slli_epi16(ro, 8));
    const __m128i zero = _mm_setzero_si128();
    const __m128i uvLo = _mm_unpacklo_epi16(u, v), uvHi = _mm_unpackhi_epi16(u, v);
    const __m128i wLo = _mm_unpacklo_epi16(w, zero), wHi = _mm_unpackhi_epi16(w, zero);
    const __m128i t[4] = {_mm_unpacklo_epi32(uvLo, wLo), _mm_unpackhi_epi32(uvLo, wLo),
                          _mm_unpacklo_epi32(uvHi, wHi), _mm_unpackhi_epi32(uvHi, wHi)};
    for (int m = 0; m < 3; ++m) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 12 * m), t[m]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 12 * m + 6), _mm_srli_si128(t[m], 8));
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 36), t[3]);
    const __m128i last = _mm_srli_si128(t[3], 8);
    const int32_t head = _mm_cvtsi128_si32(last);
    std::memcpy(out + 42, &head, 4);
    const uint16_t tail = static_cast<uint16_t>(_mm_extract_epi16(last, 2));
    std::memcpy(out + 46, &tail, 2);
}

// Sixteen pixels, 4 bytes each; the fourth byte of every pixel keeps its value.
static inline void Store32(uint8_t* out, __m128i be, __m128i bo, __m128i ge, __m128i go, __m128i re, __m128i ro) {
    const __m128i u = _mm_or_si128(be, _mm_slli_epi16(ge, 8));
    const __m128i u2 = _mm_or_si128(bo, _mm_slli_epi16(go, 8));
    const __m128i eLo = _mm_unpacklo_epi16(u, re), eHi = _mm_unpackhi_epi16(u, re);
    const __m128i oLo = _mm_unpacklo_epi16(u2, ro), oHi = _mm_unpackhi_epi16(u2, ro);
    const __m128i px[4] = {_mm_unpacklo_epi32(eLo, oLo), _mm_unpackhi_epi32(eLo, oLo), _mm_unpacklo_epi32(eHi, oHi),
                           _mm_unpackhi_epi32(eHi, oHi)};
    const __m128i keep = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (int m = 0; m < 4; ++m) {
        __m128i* at = reinterpret_cast<__m128i*>(out + 16 * m);
        const __m128i old = _mm_loadu_si128(at);
        _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(old, keep), px[m]));
    }
}

template <int OutBytes>
static inline void StorePixels(uint8_t* out, __m128i be, __m128i bo, __m128i ge, __m128i go, __m128i re, __m128i ro) {
    const __m128i top = _mm_set1_epi16(255);
    be = _mm_min_epi16(be, top), bo = _mm_min_epi16(bo, top);
    re = _mm_min_epi16(re, top), ro = _mm_min_epi16(ro, top);
    if (OutBytes == 3)
        Store24(out, be, bo, ge, go, re, ro);
    else
        Store32(out, be, bo, ge, go, re, ro);
}
#endif

// 3:1 row sums of a block: X at its even columns x0 + 2k and at x0 - 2 + 2k, x0 + 2 + 2k beside
// them; Y at its odd columns x0 + 1 + 2k and at x0 - 1 + 2k.
template <int B>
struct BlockSums {
    Vec<B> x0, xm, xp, y0, ym;
};

// One step's pixels from its row sums and the two rows that hold the green samples.
template <int B, int P, int QE, Rounding R, int OutBytes>
static inline void Block(const uint8_t* z, const uint8_t* m1, int x0, uint8_t* out, const BlockSums<B>& s, Vec<B> gX,
                         Vec<B> gY) {
    using V = Vec<B>;
    const V vx03 = Times3(s.x0);
    const V xe = Scale<R, B>(Add16(vx03, s.xm), gX);
    const V xo = Scale<R, B>(Add16(vx03, s.xp), gX);
    const V ye = Scale<R, B>(Add16(Times3(s.ym), s.y0), gY);
    const V yo = Scale<R, B>(Add16(Times3(s.y0), s.ym), gY);
    // Green: the two green samples of the window, truncated mean.
    V ge, go;
    if (P == QE) {
        const V z0 = Even<B>(z, x0);
        ge = Add16(z0, Even<B>(m1, x0 - 1));
        go = Add16(z0, Even<B>(m1, x0 + 1));
    } else {
        const V m0 = Even<B>(m1, x0);
        ge = Add16(Even<B>(z, x0 - 1), m0);
        go = Add16(Even<B>(z, x0 + 1), m0);
    }
    ge = Srli16<1>(ge);
    go = Srli16<1>(go);
    const V be = QE == 1 ? xe : ye, bo = QE == 1 ? xo : yo;
    const V re = QE == 1 ? ye : xe, ro = QE == 1 ? yo : xo;
    StorePixels<OutBytes>(out, be, bo, ge, go, re, ro);
}

// `count` steps of one output row (blocks, or pairs of blocks on 256-bit vectors), the first at
// source column x0; P is the row parity, QE the column parity of the blocks' even columns.
template <int B, int P, int QE, Rounding R, int OutBytes>
static void Blocks(const bayer::Rows4<uint8_t>& rw, int x0, int count, uint8_t* out, Vec<B> gB, Vec<B> gR) {
    constexpr int kStep = B;  // pixels per step: a block of sixteen per 128-bit lane
    // X on rows (r, r-2) when P != QE, else on (r-1, r+1); Y on the other pair.
    // Row pointers in locals: the stores could otherwise alias the struct and force reloads.
    const uint8_t* const z = rw.z;
    const uint8_t* const m1 = rw.m1;
    const uint8_t* x3 = P != QE ? rw.z : rw.m1;
    const uint8_t* x1 = P != QE ? rw.m2 : rw.p1;
    const uint8_t* y3 = P != QE ? rw.m1 : rw.z;
    const uint8_t* y1 = P != QE ? rw.p1 : rw.m2;
    const Vec<B> gX = QE == 1 ? gB : gR;
    const Vec<B> gY = QE == 1 ? gR : gB;
    if constexpr (B == 32) {
        // Moving sums across the 128-bit lanes costs two shuffles each, on the ports the pixel
        // shuffles already keep busy: the sums beside a pair are formed from loads instead.
        for (int n = 0; n < count; ++n, x0 += kStep, out += kStep * OutBytes) {
            const BlockSums<B> s{RowSum<B>(x3, x1, x0), RowSum<B>(x3, x1, x0 - 2), RowSum<B>(x3, x1, x0 + 2),
                                 RowSum<B>(y3, y1, x0 + 1), RowSum<B>(y3, y1, x0 - 1)};
            Block<B, P, QE, R, OutBytes>(z, m1, x0, out, s, gX, gY);
        }
    } else {
        // The sums of the next block are formed one step ahead, so the ones right of a block come
        // from them (the last block reads its own), and those left of it from the block before.
        BlockSums<B> s{RowSum<B>(x3, x1, x0), RowSum<B>(x3, x1, x0 - 2), {}, RowSum<B>(y3, y1, x0 + 1),
                       RowSum<B>(y3, y1, x0 - 1)};
        for (int n = 0; n < count; ++n, x0 += kStep, out += kStep * OutBytes) {
            Vec<B> vxNext = s.x0, vyNext = s.y0;
            if (n + 1 == count) {
                s.xp = RowSum<B>(x3, x1, x0 + 2);
            } else {
                vxNext = RowSum<B>(x3, x1, x0 + kStep);
                vyNext = RowSum<B>(y3, y1, x0 + kStep + 1);
                s.xp = LaneAfter(s.x0, vxNext);
            }
            Block<B, P, QE, R, OutBytes>(z, m1, x0, out, s, gX, gY);
            s.xm = LaneBefore(vxNext, s.x0), s.ym = LaneBefore(vyNext, s.y0);
            s.x0 = vxNext, s.y0 = vyNext;
        }
    }
}

template <int B>
using BlocksFn = void (*)(const bayer::Rows4<uint8_t>&, int, int, uint8_t*, Vec<B>, Vec<B>);

// The block loops of a vector width, rounding and pixel size by row parity and column parity.
template <int B, Rounding R, int OutBytes>
static constexpr BlocksFn<B> kBlocksOf[2][2] = {
    {Blocks<B, 0, 0, R, OutBytes>, Blocks<B, 0, 1, R, OutBytes>},
    {Blocks<B, 1, 0, R, OutBytes>, Blocks<B, 1, 1, R, OutBytes>},
};

// One row of n >= 16 pixels from source column x with parities P and Q: whole blocks, then one
// block ending at the row's last pixel for a remainder (it reads no column past the row's end + 2).
// With 256-bit vectors, pairs of blocks first, then the rest as single blocks.
template <Rounding R, int OutBytes>
static void RowBlocks(const bayer::Rows4<uint8_t>& rw, int P, int Q, int x, int n, uint8_t* out, uint32_t gainB,
                      uint32_t gainR) {
    const int end = x + n;
    uint8_t* const outEnd = out + n * OutBytes;
#if DV_BAYER_AVX2
    if (const int pairs = n / 32) {
        kBlocksOf<32, R, OutBytes>[P][Q](rw, x, pairs, out, GainLanes<32, R>(gainB), GainLanes<32, R>(gainR));
        x += 32 * pairs, out += 32 * pairs * OutBytes, n -= 32 * pairs;  // Q stays: an even step
    }
#endif
    constexpr const auto& kBlocks = kBlocksOf<16, R, OutBytes>;
    const __m128i gB = GainLanes<16, R>(gainB), gR = GainLanes<16, R>(gainR);
    if (n >= 16) kBlocks[P][Q](rw, x, n / 16, out, gB, gR);
    if (n % 16) kBlocks[P][Q ^ ((end - x) & 1)](rw, end - 16, 1, outEnd - 16 * OutBytes, gB, gR);
}

// A rounding and pixel size as a type, for calling the templates chosen at run time.
template <Rounding R, int OutBytes>
struct Form {
    static constexpr Rounding kRounding = R;
    static constexpr int kBytes = OutBytes;
};

// Calls fn(Form<...>{}) with the exact rounding's form for two gain factors of at most 65,535.
template <class Fn>
static inline auto WithExactRounding(uint32_t gainB, uint32_t gainR, int outBytes, Fn fn) {
    const uint32_t g = std::max(gainB, gainR);
    const bool three = outBytes == 3;
    if (g <= 2047) return three ? fn(Form<kExactNarrow, 3>{}) : fn(Form<kExactNarrow, 4>{});
    if (g <= 32767) return three ? fn(Form<kExactShort, 3>{}) : fn(Form<kExactShort, 4>{});
    return three ? fn(Form<kExact, 3>{}) : fn(Form<kExact, 4>{});
}

template <Rounding R, int OutBytes>
static void VectorRows(const bayer::Pass& p) {
    for (int i = p.FirstRow(), end = p.EndRow(); i < end; ++i) {
        const int P = p.r0 ^ (i & 1);
        const int r = p.SrcRow(i);
        const bayer::Rows4<uint8_t> rw{p.SrcRowPtr<uint8_t>(r - 2), p.SrcRowPtr<uint8_t>(r - 1),
                                       p.SrcRowPtr<uint8_t>(r), p.SrcRowPtr<uint8_t>(r + 1)};
        p.PrefetchAhead<uint8_t>(i);
        // Column 2's parity is c0.
        RowBlocks<R, OutBytes>(rw, P, p.c0, p.L + 2, p.W - 4, p.DstPixel<uint8_t>(i, 2), p.gainB, p.gainR);
    }
}

template <Rounding R>
static void VectorRows(const bayer::Pass& p) {
    if (p.dstPixelBytes == 3)
        VectorRows<R, 3>(p);
    else
        VectorRows<R, 4>(p);
}

// The interior must hold one block; narrower ones take the scalar form of the same arithmetic.
static void RunFastImpl(const bayer::Pass& p) {
    if (p.W < 5 || p.H < 5) return;
    if (p.W - 4 < 16) {
        bayer::RunFastScalar8(p);
        return;
    }
    // Factors of 2^15 and more lift any non-zero sixteenth past 255, so capping them changes nothing.
    bayer::Pass q = p;
    q.gainB = std::min<uint32_t>(q.gainB, 65535);
    q.gainR = std::min<uint32_t>(q.gainR, 65535);
    if (q.gainB > 257 || q.gainR > 257)
        VectorRows<kFastWide>(q);
    else
        VectorRows<kFastNarrow>(q);
}

// One row of n >= 16 pixels with the exact rounding, from source column x whose parities are P
// and Q, over the rows given (the border pass gives folded ones).
[[maybe_unused]] static bool ExactRowImpl(const bayer::Rows4<uint8_t>& rw, int P, int Q, int x, int n, uint8_t* out,
                                          int outBytes, uint32_t gainB, uint32_t gainR) {
    if (n < 16 || gainB > 65535 || gainR > 65535) return false;
    WithExactRounding(gainB, gainR, outBytes, [&](auto form) {
        RowBlocks<form.kRounding, form.kBytes>(rw, P, Q, x, n, out, gainB, gainR);
    });
    return true;
}

// An interior narrower than a block (the strips of methods 1 to 3): each row's pixels are part of
// one block of sixteen computed into a scratch block and copied out. The block starts at the
// interior's first column, or ends at its last one, whichever reads only inside the source rows;
// false when neither does.
template <Rounding R, int OutBytes>
static bool NarrowExactRows(const bayer::Pass& p) {
    constexpr const auto& kBlocks = kBlocksOf<16, R, OutBytes>;
    // A block at interior column jb reads source columns L + jb - 2 .. L + jb + 17.
    int jb = 2;
    if (p.L + jb + 17 >= p.srcWidth) jb = p.W - 18;
    if (p.L + jb - 2 < 0 || p.L + jb + 17 >= p.srcWidth) return false;
    const __m128i gB = GainLanes<16, R>(p.gainB), gR = GainLanes<16, R>(p.gainR);
    const int count = p.W - 4;
    for (int i = p.FirstRow(), end = p.EndRow(); i < end; ++i) {
        const int r = p.SrcRow(i);
        const bayer::Rows4<uint8_t> rw{p.SrcRowPtr<uint8_t>(r - 2), p.SrcRowPtr<uint8_t>(r - 1),
                                       p.SrcRowPtr<uint8_t>(r), p.SrcRowPtr<uint8_t>(r + 1)};
        alignas(16) uint8_t block[16 * OutBytes] = {};
        kBlocks[p.r0 ^ (i & 1)][p.c0 ^ (jb & 1)](rw, p.L + jb, 1, block, gB, gR);
        const uint8_t* from = block + (2 - jb) * OutBytes;
        uint8_t* to = p.DstPixel<uint8_t>(i, 2);
        if (OutBytes == 3) {
            std::memcpy(to, from, static_cast<size_t>(count) * 3);
        } else {
            for (int k = 0; k < count; ++k) std::memcpy(to + 4 * k, from + 4 * k, 3);  // the fourth byte stays
        }
    }
    return true;
}

// Method 0 with its exact rounding; false when the pass needs the scalar kernel (an interior
// narrower than a block with no room for one in the source, or a gain factor past 16 bits).
[[maybe_unused]] static bool RunExactImpl(const bayer::Pass& p) {
    if (p.W < 5 || p.H < 5 || p.gainB > 65535 || p.gainR > 65535) return false;
    const bool narrow = p.W - 4 < 16;
    return WithExactRounding(p.gainB, p.gainR, p.dstPixelBytes, [&](auto form) {
        if (narrow) return NarrowExactRows<form.kRounding, form.kBytes>(p);
        VectorRows<form.kRounding, form.kBytes>(p);
        return true;
    });
}
