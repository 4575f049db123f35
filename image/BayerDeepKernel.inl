// Body of the 16-bit demosaicing kernels, included by BayerDeep.cpp (SSE2), BayerDeepSsse3.cpp
// (SSSE3 byte shuffles) and BayerDeepAvx2.cpp inside their own namespaces, with DV_BAYER_SHUFFLE 1
// where `pshufb` and `palignr` may be used, and DV_BAYER_AVX2 1 for the 256-bit form (which needs
// the shuffles and the 128-bit form of the same file in the sibling namespace `v128`). Needs
// <emmintrin.h> (<tmmintrin.h> for the shuffles, <immintrin.h> for AVX2), <cstring> and
// image/BayerKernel.h included before. Every form computes the same samples, with the plain
// kernel's exact rounding: (S * g) >> 11 and the top value of the significant bits.
//
// Eight pixels per block in 32-bit lanes for any sample; sixteen in 16-bit lanes for samples of at
// most 12 significant bits. A 256-bit vector holds two blocks, one per 128-bit half (the halves of
// AVX2's unpacks, shifts and byte shuffles are independent), the second block in the high half.
#if DV_BAYER_AVX2
using Vec = __m256i;
#define DV_OP(op) _mm256_##op
#define DV_SI(op) _mm256_##op##_si256
constexpr int kLanes = 2;  // blocks per vector
#else
using Vec = __m128i;
#define DV_OP(op) _mm_##op
#define DV_SI(op) _mm_##op##_si128
constexpr int kLanes = 1;
#endif

// A 16-byte constant in every half.
static inline Vec Const(__m128i c) {
#if DV_BAYER_AVX2
    return _mm256_broadcastsi128_si256(c);
#else
    return c;
#endif
}
// The samples from column x: eight, or sixteen in the 256-bit form.
static inline Vec Ld(const uint16_t* row, int x) {
#if DV_BAYER_AVX2
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
#else
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
#endif
}
// Sixteen bytes from each half: the low one at `out`, the high one `Apart` bytes further.
template <int Apart>
static inline void St(uint8_t* out, Vec v) {
#if DV_BAYER_AVX2
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + Apart), _mm256_extracti128_si256(v, 1));
#else
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
#endif
}
template <int Apart>
static inline Vec LdOut(const uint8_t* out) {
#if DV_BAYER_AVX2
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + Apart)), 1);
#else
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
#endif
}

// Additions, masks and loads rather than shifts: these run on more of the processor's vector ports.
static inline Vec Times3(Vec v) { return DV_OP(add_epi32)(DV_OP(add_epi32)(v, v), v); }
// Samples x, x + 2, x + 4, x + 6 of a row in four 32-bit lanes (in each half, the high half's
// eight columns further: the next block).
static inline Vec Even(const uint16_t* row, int x) { return DV_SI(and)(Ld(row, x), DV_OP(set1_epi32)(0xFFFF)); }

// (S * g) >> 11 per 32-bit lane; S < 2^20 and g <= 4,096 keep the product within 32 bits (so
// AVX2's low-half product is the whole of it).
static inline Vec Scale(Vec sum, Vec g) {
#if DV_BAYER_AVX2
    return _mm256_srli_epi32(_mm256_mullo_epi32(sum, g), 11);
#else
    const Vec p02 = DV_OP(srli_epi64)(DV_OP(mul_epu32)(sum, g), 11);
    const Vec p13 = DV_OP(srli_epi64)(DV_OP(mul_epu32)(DV_OP(srli_epi64)(sum, 32), g), 11);
    return DV_SI(or)(p02, DV_OP(slli_epi64)(p13, 32));
#endif
}

// Two vectors of four 32-bit values, clamped to the top value and packed to 16-bit lanes. In the
// 128-bit forms the values are biased by 32,768 so that the signed saturation of the pack clamps
// at 65,535 (`topPacked` the top so biased); AVX2 has the unsigned pack and minimum.
static inline Vec Pack(Vec a, Vec b, Vec topPacked) {
#if DV_BAYER_AVX2
    return _mm256_min_epu16(_mm256_packus_epi32(a, b), topPacked);
#else
    const Vec bias32 = DV_OP(set1_epi32)(32768);
    const Vec p = DV_OP(packs_epi32)(DV_OP(sub_epi32)(a, bias32), DV_OP(sub_epi32)(b, bias32));
    return DV_OP(add_epi16)(DV_OP(min_epi16)(p, topPacked), DV_OP(set1_epi16)(-32768));
#endif
}

#if !DV_BAYER_SHUFFLE
// Eight pixels of three samples: pixel qwords B, G, R, 0 stored with overlapping 8-byte writes
// in address order; the last is written as 4 + 2 bytes so nothing past the block changes.
static inline void Store48(uint8_t* out, __m128i e01, __m128i e23, __m128i o01, __m128i o23) {
    const __m128i px[8] = {e01, o01, _mm_srli_si128(e01, 8), _mm_srli_si128(o01, 8),
                           e23, o23, _mm_srli_si128(e23, 8), _mm_srli_si128(o23, 8)};
    for (int k = 0; k < 7; ++k) _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 6 * k), px[k]);
    const int32_t head = _mm_cvtsi128_si32(px[7]);
    std::memcpy(out + 42, &head, 4);
    const uint16_t tail = static_cast<uint16_t>(_mm_extract_epi16(px[7], 2));
    std::memcpy(out + 46, &tail, 2);
}
#endif

// Eight pixels of four samples (in each half, the high half's `Apart` bytes further); the fourth
// sample keeps its value.
template <int Apart>
static inline void Store64(uint8_t* out, Vec e01, Vec e23, Vec o01, Vec o23) {
    const Vec px[4] = {DV_OP(unpacklo_epi64)(e01, o01), DV_OP(unpackhi_epi64)(e01, o01),
                       DV_OP(unpacklo_epi64)(e23, o23), DV_OP(unpackhi_epi64)(e23, o23)};
    const Vec keep = Const(_mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0));
    for (int m = 0; m < 4; ++m) {
        uint8_t* at = out + 16 * m;
        St<Apart>(at, DV_SI(or)(DV_SI(and)(LdOut<Apart>(at), keep), px[m]));
    }
}

#if DV_BAYER_SHUFFLE
inline void Pixels48(Vec b, Vec g, Vec r, Vec* v);
#if DV_BAYER_AVX2
inline void Pixels48EvenOdd(Vec b, Vec g, Vec r, Vec* v);
#endif
template <int Apart>
static inline void StoreEight48(uint8_t* out, Vec b, Vec g, Vec r);
#endif

// Eight pixels (in each half) from 16-bit lanes of blue, green and red, each holding four
// even-column values and then four odd-column ones; a block's high half `LanePx` pixels on.
template <int OutBytes, int LanePx>
static inline void StoreEight(uint8_t* out, Vec b, Vec g, Vec r) {
#if DV_BAYER_AVX2
    // Two blocks of 48 bytes: the halves of the three vectors in address order as 32-byte stores.
    if (OutBytes == 6 && LanePx == 8) {
        Vec v[3];
        Pixels48EvenOdd(b, g, r, v);
        __m256i* at = reinterpret_cast<__m256i*>(out);
        _mm256_storeu_si256(at, _mm256_permute2x128_si256(v[0], v[1], 0x20));
        _mm256_storeu_si256(at + 1, _mm256_blend_epi32(v[0], v[2], 0x0F));
        _mm256_storeu_si256(at + 2, _mm256_permute2x128_si256(v[1], v[2], 0x31));
        return;
    }
#endif
#if DV_BAYER_SHUFFLE
    if (OutBytes == 6) {
        const Vec order = Const(_mm_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15));
        StoreEight48<LanePx * 6>(out, DV_OP(shuffle_epi8)(b, order), DV_OP(shuffle_epi8)(g, order),
                                 DV_OP(shuffle_epi8)(r, order));
        return;
    }
#endif
    const Vec zero = DV_SI(setzero)();
    const Vec bgE = DV_OP(unpacklo_epi16)(b, g), bgO = DV_OP(unpackhi_epi16)(b, g);
    const Vec rE = DV_OP(unpacklo_epi16)(r, zero), rO = DV_OP(unpackhi_epi16)(r, zero);
    const Vec e01 = DV_OP(unpacklo_epi32)(bgE, rE), e23 = DV_OP(unpackhi_epi32)(bgE, rE);
    const Vec o01 = DV_OP(unpacklo_epi32)(bgO, rO), o23 = DV_OP(unpackhi_epi32)(bgO, rO);
#if !DV_BAYER_SHUFFLE
    if (OutBytes == 6) {
        Store48(out, e01, e23, o01, o23);
        return;
    }
#endif
    Store64<LanePx * 8>(out, e01, e23, o01, o23);
}

// `count` steps of eight pixels a block of one output row from source column x0; as in the 8-bit
// vector kernel, X is the colour on the block's even columns and Y the one on its odd columns.
template <int P, int QE, int OutBytes>
void Blocks(const Rows4<uint16_t>& rw, int x0, int count, uint8_t* out, Vec gB, Vec gR, Vec topPacked) {
    const uint16_t* x3 = P != QE ? rw.z : rw.m1;
    const uint16_t* x1 = P != QE ? rw.m2 : rw.p1;
    const uint16_t* y3 = P != QE ? rw.m1 : rw.z;
    const uint16_t* y1 = P != QE ? rw.p1 : rw.m2;
    const Vec gX = QE == 1 ? gB : gR;
    const Vec gY = QE == 1 ? gR : gB;
    for (int n = 0; n < count; ++n, x0 += 8 * kLanes, out += 8 * kLanes * OutBytes) {
        const Vec vxm = DV_OP(add_epi32)(Times3(Even(x3, x0 - 2)), Even(x1, x0 - 2));
        const Vec vx0 = DV_OP(add_epi32)(Times3(Even(x3, x0)), Even(x1, x0));
        const Vec vxp = DV_OP(add_epi32)(Times3(Even(x3, x0 + 2)), Even(x1, x0 + 2));
        const Vec vym = DV_OP(add_epi32)(Times3(Even(y3, x0 - 1)), Even(y1, x0 - 1));
        const Vec vy0 = DV_OP(add_epi32)(Times3(Even(y3, x0 + 1)), Even(y1, x0 + 1));
        const Vec vx03 = Times3(vx0);
        const Vec xe = Scale(DV_OP(add_epi32)(vx03, vxm), gX);
        const Vec xo = Scale(DV_OP(add_epi32)(vx03, vxp), gX);
        const Vec ye = Scale(DV_OP(add_epi32)(Times3(vym), vy0), gY);
        const Vec yo = Scale(DV_OP(add_epi32)(Times3(vy0), vym), gY);
        Vec ge, go;
        if (P == QE) {
            const Vec z0 = Even(rw.z, x0);
            ge = DV_OP(add_epi32)(z0, Even(rw.m1, x0 - 1));
            go = DV_OP(add_epi32)(z0, Even(rw.m1, x0 + 1));
        } else {
            const Vec m0 = Even(rw.m1, x0);
            ge = DV_OP(add_epi32)(Even(rw.z, x0 - 1), m0);
            go = DV_OP(add_epi32)(Even(rw.z, x0 + 1), m0);
        }
        ge = DV_OP(srli_epi32)(ge, 1);
        go = DV_OP(srli_epi32)(go, 1);
        // 16-bit lanes: four even-column values, then four odd-column ones.
        const Vec b = QE == 1 ? Pack(xe, xo, topPacked) : Pack(ye, yo, topPacked);
        const Vec r = QE == 1 ? Pack(ye, yo, topPacked) : Pack(xe, xo, topPacked);
        StoreEight<OutBytes, 8>(out, b, Pack(ge, go, topPacked), r);
    }
}

// ---- Sixteen pixels per step in 16-bit lanes, for samples of at most 12 significant bits ------
//
// The 3:1 sums of such samples stay below 2^16, so they fit a 16-bit lane. The sums are formed
// with saturating additions: a sample past the top can lift one to 65,535, and such a block is
// computed again by the 32-bit kernel above, so the output stays exact for any sample.

// Samples x, x + 2, ..., x + 14 (e) and x + 1, x + 3, ..., x + 15 (o) of a row, eight lanes each
// (in each half; the high half's block sixteen columns further).
struct Split {
    Vec e, o;
};
#if DV_BAYER_AVX2
// The low and the high halves of 32-bit lanes, packed: fewer byte shuffles than sorting.
// From two whole 32-sample loads the packs give the quarters in the order 0, 2, 1, 3.
inline Vec EvensOf(Vec a, Vec b) {
    const Vec low = _mm256_set1_epi32(0xFFFF);
    return _mm256_permute4x64_epi64(_mm256_packus_epi32(_mm256_and_si256(a, low), _mm256_and_si256(b, low)), 0xD8);
}
inline Vec OddsOf(Vec a, Vec b) {
    return _mm256_permute4x64_epi64(_mm256_packus_epi32(_mm256_srli_epi32(a, 16), _mm256_srli_epi32(b, 16)), 0xD8);
}
inline Split Deinterleave(const uint16_t* row, int x) {
    const Vec a = Ld(row, x), b = Ld(row, x + 16);
    return {EvensOf(a, b), OddsOf(a, b)};
}
inline Vec Evens(const uint16_t* row, int x) { return EvensOf(Ld(row, x), Ld(row, x + 16)); }
inline Vec Odds(const uint16_t* row, int x) { return OddsOf(Ld(row, x), Ld(row, x + 16)); }
#elif DV_BAYER_SHUFFLE
// Each half's even samples to its low eight bytes, odd ones to its high eight.
inline Vec Sorted(const uint16_t* row, int x) {
    return DV_OP(shuffle_epi8)(Ld(row, x),
                               Const(_mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15)));
}
inline Split Deinterleave(const uint16_t* row, int x) {
    const Vec a = Sorted(row, x), b = Sorted(row, x + 8);
    return {DV_OP(unpacklo_epi64)(a, b), DV_OP(unpackhi_epi64)(a, b)};
}
inline Vec Evens(const uint16_t* row, int x) { return DV_OP(unpacklo_epi64)(Sorted(row, x), Sorted(row, x + 8)); }
inline Vec Odds(const uint16_t* row, int x) { return DV_OP(unpackhi_epi64)(Sorted(row, x), Sorted(row, x + 8)); }
#else
// Sign-extended halves pack back to their own sixteen bits.
inline Split Deinterleave(const uint16_t* row, int x) {
    const __m128i a = Ld(row, x), b = Ld(row, x + 8);
    return {_mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16)),
            _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16))};
}
inline __m128i Evens(const uint16_t* row, int x) { return Deinterleave(row, x).e; }
inline __m128i Odds(const uint16_t* row, int x) {
    return _mm_packs_epi32(_mm_srai_epi32(Ld(row, x), 16), _mm_srai_epi32(Ld(row, x + 8), 16));
}
#endif

inline Vec Times3Sat(Vec v) { return DV_OP(adds_epu16)(DV_OP(adds_epu16)(v, v), v); }
// 3:1 row sums, saturating.
inline Vec RowSumSat(Vec close, Vec away) { return DV_OP(adds_epu16)(Times3Sat(close), away); }

// Lane k takes lane k - 1 of `cur`, lane 0 the last lane of `prev`; and the reverse. In 256-bit
// vectors the block before the high half's is the low half of `cur`, the one after the low
// half's the high half of `cur`.
#if DV_BAYER_AVX2
inline Vec LaneBefore(Vec cur, Vec prev) { return _mm256_alignr_epi8(cur, _mm256_permute2x128_si256(prev, cur, 0x21), 14); }
inline Vec LaneAfter(Vec cur, Vec next) { return _mm256_alignr_epi8(_mm256_permute2x128_si256(cur, next, 0x21), cur, 2); }
#elif DV_BAYER_SHUFFLE
inline Vec LaneBefore(Vec cur, Vec prev) { return _mm_alignr_epi8(cur, prev, 14); }
inline Vec LaneAfter(Vec cur, Vec next) { return _mm_alignr_epi8(next, cur, 2); }
#else
inline Vec LaneBefore(Vec cur, Vec prev) { return _mm_or_si128(_mm_slli_si128(cur, 2), _mm_srli_si128(prev, 14)); }
inline Vec LaneAfter(Vec cur, Vec next) { return _mm_or_si128(_mm_srli_si128(cur, 2), _mm_slli_si128(next, 14)); }
#endif

// Unsigned 16-bit minimum with the top value (SSSE3 has no `pminuw`: a saturating subtraction).
inline Vec ClampTop(Vec v, Vec top) {
#if DV_BAYER_AVX2
    return _mm256_min_epu16(v, top);
#else
    return DV_OP(sub_epi16)(v, DV_OP(subs_epu16)(v, top));
#endif
}

// The lanes' constants: gain factors up to 4,096 (times 32 in the short form), the top value and
// the high half of a product from which the result is past the top (2^(bits - 5)).
struct NarrowLanes {
    Vec gB, gR, top, hiLimit;
};

// (S * g) >> 11 clamped to the top. Short form, for g below 2,048: the high half of S * 32 g, with
// an unsigned minimum. Otherwise the product's high half, bounded first so that the shifted
// result stays within the lane, joined with the top five bits of its low half.
template <bool Short>
inline Vec ScaleNarrow(Vec sum, Vec g, const NarrowLanes& k) {
    if (Short) {
        return ClampTop(DV_OP(mulhi_epu16)(sum, g), k.top);
    }
    const Vec lo = DV_OP(mullo_epi16)(sum, g);
    const Vec hi = DV_OP(min_epi16)(DV_OP(mulhi_epu16)(sum, g), k.hiLimit);  // below 4,096: a signed minimum will do
    return DV_OP(min_epi16)(DV_SI(or)(DV_OP(slli_epi16)(hi, 5), DV_OP(srli_epi16)(lo, 11)), k.top);
}

// Truncated mean of two samples without overflow, clamped to the top.
inline Vec GreenMean(Vec a, Vec b, Vec top) {
    const Vec mean = DV_OP(sub_epi16)(DV_OP(avg_epu16)(a, b), DV_SI(and)(DV_SI(xor)(a, b), DV_OP(set1_epi16)(1)));
    return ClampTop(mean, top);
}

inline bool AnySaturated(Vec a, Vec b, Vec c, Vec d) {
    const Vec full = DV_OP(set1_epi16)(-1);
#if DV_BAYER_AVX2
    const Vec top = _mm256_max_epu16(_mm256_max_epu16(a, b), _mm256_max_epu16(c, d));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi16(top, full)) != 0;
#else
    const Vec any = DV_SI(or)(DV_SI(or)(DV_OP(cmpeq_epi16)(a, full), DV_OP(cmpeq_epi16)(b, full)),
                              DV_SI(or)(DV_OP(cmpeq_epi16)(c, full), DV_OP(cmpeq_epi16)(d, full)));
    return DV_OP(movemask_epi8)(any) != 0;
#endif
}

// Sixteen pixels from the even-column and odd-column lanes of blue, green and red.
#if DV_BAYER_SHUFFLE
// Byte shuffles from the pairs (blue, green) of pixels 0..3 and 4..7 and the reds of pixels 0..7
// to the three 16-byte vectors of eight 48-bit pixels (-128: none).
struct Shuffles48 {
    alignas(16) int8_t m[3][3][16];  // output vector, source (pairs 0..3, pairs 4..7, reds), byte
};
constexpr Shuffles48 MakeShuffles48() {
    Shuffles48 s{};
    for (int k = 0; k < 3; ++k)
        for (int t = 0; t < 16; ++t) {
            const int word = 8 * k + t / 2, pixel = word / 3, colour = word % 3;
            const int source = colour == 2 ? 2 : pixel / 4;
            const int from = colour == 2 ? pixel : (pixel % 4) * 2 + colour;
            for (int src = 0; src < 3; ++src) s.m[k][src][t] = src == source ? int8_t(2 * from + t % 2) : int8_t(-128);
        }
    return s;
}
constexpr Shuffles48 kShuffles48 = MakeShuffles48();

inline Vec Shuffled(Vec v, int k, int source) {
    return DV_OP(shuffle_epi8)(v, Const(_mm_load_si128(reinterpret_cast<const __m128i*>(kShuffles48.m[k][source]))));
}

// Eight pixels (in each half) of three samples in pixel order: three 16-byte vectors.
inline void Pixels48(Vec b, Vec g, Vec r, Vec* v) {
    const Vec lo = DV_OP(unpacklo_epi16)(b, g), hi = DV_OP(unpackhi_epi16)(b, g);
    v[0] = DV_SI(or)(Shuffled(lo, 0, 0), Shuffled(r, 0, 2));
    v[1] = DV_SI(or)(DV_SI(or)(Shuffled(lo, 1, 0), Shuffled(hi, 1, 1)), Shuffled(r, 1, 2));
    v[2] = DV_SI(or)(Shuffled(hi, 2, 1), Shuffled(r, 2, 2));
}

#if DV_BAYER_AVX2
// Byte shuffles from the eight samples of one colour (four even-column pixels, then four odd
// ones) to the words where the three colours' shuffled vectors, blended, give the three 16-byte
// vectors of eight 48-bit pixels: word t of output vector k takes colour (8 k + t) % 3.
struct Spread48 {
    alignas(16) int8_t m[3][16];  // colour, byte
};
constexpr Spread48 MakeSpread48() {
    Spread48 s{};
    for (int word = 0; word < 24; ++word) {
        const int pixel = word / 3, colour = word % 3, t = word % 8;
        const int from = pixel % 2 == 0 ? pixel / 2 : 4 + pixel / 2;
        s.m[colour][2 * t] = int8_t(2 * from);
        s.m[colour][2 * t + 1] = int8_t(2 * from + 1);
    }
    return s;
}
constexpr Spread48 kSpread48 = MakeSpread48();

inline Vec Spread(Vec v, int colour) {
    return _mm256_shuffle_epi8(v, Const(_mm_load_si128(reinterpret_cast<const __m128i*>(kSpread48.m[colour]))));
}

// Three shuffles and six word blends (green words of vector k: 0x92, 0x24, 0x49; red: 0x24, 0x49, 0x92).
inline void Pixels48EvenOdd(Vec b, Vec g, Vec r, Vec* v) {
    const Vec bs = Spread(b, 0), gs = Spread(g, 1), rs = Spread(r, 2);
    v[0] = _mm256_blend_epi16(_mm256_blend_epi16(bs, gs, 0x92), rs, 0x24);
    v[1] = _mm256_blend_epi16(_mm256_blend_epi16(bs, gs, 0x24), rs, 0x49);
    v[2] = _mm256_blend_epi16(_mm256_blend_epi16(bs, gs, 0x49), rs, 0x92);
}
#endif

// The same as three whole 16-byte stores (per half, the high half's `Apart` bytes further).
template <int Apart>
static inline void StoreEight48(uint8_t* out, Vec b, Vec g, Vec r) {
    Vec v[3];
    Pixels48(b, g, r, v);
    for (int k = 0; k < 3; ++k) St<Apart>(out + 16 * k, v[k]);
}
#endif

template <int OutBytes>
inline void StoreSixteen(uint8_t* out, Vec be, Vec bo, Vec ge, Vec go, Vec re, Vec ro) {
#if DV_BAYER_AVX2
    // Each 16-byte vector's halves lie 96 bytes apart: pairs of them make whole 32-byte stores.
    if (OutBytes == 6) {
        Vec v[6];
        Pixels48EvenOdd(_mm256_unpacklo_epi64(be, bo), _mm256_unpacklo_epi64(ge, go), _mm256_unpacklo_epi64(re, ro), v);
        Pixels48EvenOdd(_mm256_unpackhi_epi64(be, bo), _mm256_unpackhi_epi64(ge, go), _mm256_unpackhi_epi64(re, ro),
                        v + 3);
        for (int k = 0; k < 3; ++k) {
            __m256i* at = reinterpret_cast<__m256i*>(out + 32 * k);
            _mm256_storeu_si256(at, _mm256_permute2x128_si256(v[2 * k], v[2 * k + 1], 0x20));
            _mm256_storeu_si256(at + 3, _mm256_permute2x128_si256(v[2 * k], v[2 * k + 1], 0x31));
        }
        return;
    }
#elif DV_BAYER_SHUFFLE
    if (OutBytes == 6) {
        StoreEight48<96>(out, DV_OP(unpacklo_epi16)(be, bo), DV_OP(unpacklo_epi16)(ge, go), DV_OP(unpacklo_epi16)(re, ro));
        StoreEight48<96>(out + 48, DV_OP(unpackhi_epi16)(be, bo), DV_OP(unpackhi_epi16)(ge, go),
                         DV_OP(unpackhi_epi16)(re, ro));
        return;
    }
#endif
    StoreEight<OutBytes, 16>(out, DV_OP(unpacklo_epi64)(be, bo), DV_OP(unpacklo_epi64)(ge, go),
                             DV_OP(unpacklo_epi64)(re, ro));
    StoreEight<OutBytes, 16>(out + 8 * OutBytes, DV_OP(unpackhi_epi64)(be, bo), DV_OP(unpackhi_epi64)(ge, go),
                             DV_OP(unpackhi_epi64)(re, ro));
}

// The 128-bit form of the kernels, for blocks the 256-bit one leaves to it.
#if DV_BAYER_AVX2
#define DV_HALF v128::
#else
#define DV_HALF
#endif

// `count` steps of sixteen pixels a block from source column x0. X (on the even columns) takes rows
// x3, x1 and Y rows y3, y1; the green pair of an even column is y3 there and x3 left of it, of
// an odd column x3 there and y3 left of it. Row sums and the x3 samples right of a block come from
// the next step, formed one step ahead (the last step reads its own).
template <int P, int QE, int OutBytes, bool Short>
void NarrowBlocks(const Rows4<uint16_t>& rw, int x0, int count, uint8_t* out, const NarrowLanes& k, __m128i gB32,
                  __m128i gR32, __m128i topBiased) {
    const uint16_t* const x3 = P != QE ? rw.z : rw.m1;
    const uint16_t* const x1 = P != QE ? rw.m2 : rw.p1;
    const uint16_t* const y3 = P != QE ? rw.m1 : rw.z;
    const uint16_t* const y1 = P != QE ? rw.p1 : rw.m2;
    const Vec gX = QE == 1 ? k.gB : k.gR;
    const Vec gY = QE == 1 ? k.gR : k.gB;
    constexpr int kStep = 16 * kLanes;
    // Left of the first block: X row sums at x0 - 2 + 2j, Y ones and the x3 samples at x0 - 1 + 2j.
    const Split x3Left = Deinterleave(x3, x0 - 2);
    Vec vxm = RowSumSat(x3Left.e, Evens(x1, x0 - 2));
    Vec vym = RowSumSat(Odds(y3, x0 - 2), Odds(y1, x0 - 2));
    Vec gOm = x3Left.o;
    const Split x3At = Deinterleave(x3, x0), y3At = Deinterleave(y3, x0);
    Vec vx = RowSumSat(x3At.e, Evens(x1, x0)), vy = RowSumSat(y3At.o, Odds(y1, x0));
    Vec gE = y3At.e, gO = x3At.o;
    for (int n = 0; n < count; ++n, x0 += kStep, out += kStep * OutBytes) {
        const bool last = n + 1 == count;
        Vec vxN = vx, vyN = vy, gEN = gE, gON = gO, vxp;
        if (last) {
            vxp = RowSumSat(Evens(x3, x0 + 2), Evens(x1, x0 + 2));
        } else {
            const Split x3N = Deinterleave(x3, x0 + kStep), y3N = Deinterleave(y3, x0 + kStep);
            vxN = RowSumSat(x3N.e, Evens(x1, x0 + kStep));
            vyN = RowSumSat(y3N.o, Odds(y1, x0 + kStep));
            gEN = y3N.e, gON = x3N.o;
            vxp = LaneAfter(vx, vxN);
        }
        const Vec vx3 = Times3Sat(vx);
        const Vec sxe = DV_OP(adds_epu16)(vx3, vxm), sxo = DV_OP(adds_epu16)(vx3, vxp);
        const Vec sye = DV_OP(adds_epu16)(Times3Sat(vym), vy), syo = DV_OP(adds_epu16)(Times3Sat(vy), vym);
        if (AnySaturated(sxe, sxo, sye, syo)) {
            DV_HALF Blocks<P, QE, OutBytes>(rw, x0, 2 * kLanes, out, gB32, gR32, topBiased);
        } else {
            const Vec xe = ScaleNarrow<Short>(sxe, gX, k), xo = ScaleNarrow<Short>(sxo, gX, k);
            const Vec ye = ScaleNarrow<Short>(sye, gY, k), yo = ScaleNarrow<Short>(syo, gY, k);
            const Vec ge = GreenMean(gE, gOm, k.top), go = GreenMean(gE, gO, k.top);
            const Vec be = QE == 1 ? xe : ye, bo = QE == 1 ? xo : yo;
            const Vec re = QE == 1 ? ye : xe, ro = QE == 1 ? yo : xo;
            StoreSixteen<OutBytes>(out, be, bo, ge, go, re, ro);
        }
        vxm = LaneBefore(vxN, vx), vym = LaneBefore(vyN, vy), gOm = LaneBefore(gON, gO);
        vx = vxN, vy = vyN, gE = gEN, gO = gON;
    }
}

using BlocksFn = void (*)(const Rows4<uint16_t>&, int, int, uint8_t*, Vec, Vec, Vec);

// Rows of an interior at least one step (eight pixels a block) wide.
template <int OutBytes>
void DeepRows(const Pass& p) {
    static constexpr BlocksFn kBlocks[2][2] = {
        {Blocks<0, 0, OutBytes>, Blocks<0, 1, OutBytes>},
        {Blocks<1, 0, OutBytes>, Blocks<1, 1, OutBytes>},
    };
    const Vec gB = DV_OP(set1_epi32)(static_cast<int>(p.gainB));
    const Vec gR = DV_OP(set1_epi32)(static_cast<int>(p.gainR));
    const Vec topPacked = DV_OP(set1_epi16)(static_cast<short>(static_cast<int>(p.top) - (kLanes == 2 ? 0 : 32768)));
    constexpr int kStep = 8 * kLanes;
    const int interior = p.W - 4;
    const int full = interior / kStep;
    const bool tail = interior % kStep != 0;
    const int qe = p.c0, qeLast = p.c0 ^ (p.W & 1);  // parities of column 2 and of column W - 2 - kStep
    for (int i = p.FirstRow(), end = p.EndRow(); i < end; ++i) {
        const int P = p.r0 ^ (i & 1);
        const int r = p.SrcRow(i);
        const Rows4<uint16_t> rw{p.SrcRowPtr<uint16_t>(r - 2), p.SrcRowPtr<uint16_t>(r - 1),
                                 p.SrcRowPtr<uint16_t>(r), p.SrcRowPtr<uint16_t>(r + 1)};
        kBlocks[P][qe](rw, p.L + 2, full, p.DstPixel<uint8_t>(i, 2), gB, gR, topPacked);
        if (tail)
            kBlocks[P][qeLast](rw, p.L + p.W - 2 - kStep, 1, p.DstPixel<uint8_t>(i, p.W - 2 - kStep), gB, gR,
                               topPacked);
    }
}

using NarrowBlocksFn = void (*)(const Rows4<uint16_t>&, int, int, uint8_t*, const NarrowLanes&, __m128i, __m128i,
                                __m128i);

// Rows of an interior at least one step (sixteen pixels a block) wide, samples of at most 12
// significant bits.
template <int OutBytes, bool Short>
void NarrowRows(const Pass& p) {
    static constexpr NarrowBlocksFn kBlocks[2][2] = {
        {NarrowBlocks<0, 0, OutBytes, Short>, NarrowBlocks<0, 1, OutBytes, Short>},
        {NarrowBlocks<1, 0, OutBytes, Short>, NarrowBlocks<1, 1, OutBytes, Short>},
    };
    const int lift = Short ? 5 : 0;
    const NarrowLanes k{DV_OP(set1_epi16)(static_cast<short>(p.gainB << lift)),
                        DV_OP(set1_epi16)(static_cast<short>(p.gainR << lift)),
                        DV_OP(set1_epi16)(static_cast<short>(p.top)),
                        DV_OP(set1_epi16)(static_cast<short>((p.top + 1) >> 5))};
    const __m128i gB = _mm_set1_epi32(static_cast<int>(p.gainB));
    const __m128i gR = _mm_set1_epi32(static_cast<int>(p.gainR));
    const __m128i topBiased = _mm_set1_epi16(static_cast<short>(static_cast<int>(p.top) - 32768));
    constexpr int kStep = 16 * kLanes;
    const int interior = p.W - 4;
    const int full = interior / kStep;
    const bool tail = interior % kStep != 0;
    const int qe = p.c0, qeLast = p.c0 ^ (p.W & 1);  // parities of column 2 and of column W - 2 - kStep
    for (int i = p.FirstRow(), end = p.EndRow(); i < end; ++i) {
        const int P = p.r0 ^ (i & 1);
        const int r = p.SrcRow(i);
        const Rows4<uint16_t> rw{p.SrcRowPtr<uint16_t>(r - 2), p.SrcRowPtr<uint16_t>(r - 1),
                                 p.SrcRowPtr<uint16_t>(r), p.SrcRowPtr<uint16_t>(r + 1)};
        p.PrefetchAhead<uint16_t>(i);
        kBlocks[P][qe](rw, p.L + 2, full, p.DstPixel<uint8_t>(i, 2), k, gB, gR, topBiased);
        if (tail)
            kBlocks[P][qeLast](rw, p.L + p.W - 2 - kStep, 1, p.DstPixel<uint8_t>(i, p.W - 2 - kStep), k, gB, gR,
                               topBiased);
    }
}

// The vector kernels; false when the pass needs the scalar one (an interior narrower than a
// block, or a gain factor past 4,096). Up to 12 significant bits the sums fit 16-bit lanes (the
// top value decides, not the samples). An interior narrower than one 256-bit step goes to the
// 128-bit form.
[[maybe_unused]] static bool RunDeepImpl(const Pass& p) {
    if (p.W - 4 < 8 || p.gainB > 4096 || p.gainR > 4096) return false;
    if (p.top <= 4095 && p.W - 4 >= 16) {
        if (p.W - 4 < 16 * kLanes) return DV_HALF RunDeepImpl(p);
        const bool shortForm = p.gainB < 2048 && p.gainR < 2048;
        if (p.dstPixelBytes == 6)
            (shortForm ? NarrowRows<6, true> : NarrowRows<6, false>)(p);
        else
            (shortForm ? NarrowRows<8, true> : NarrowRows<8, false>)(p);
        return true;
    }
    if (p.W - 4 < 8 * kLanes) return DV_HALF RunDeepImpl(p);
    if (p.dstPixelBytes == 6)
        DeepRows<6>(p);
    else
        DeepRows<8>(p);
    return true;
}

#undef DV_HALF
#undef DV_SI
#undef DV_OP
