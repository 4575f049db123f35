// Body of the 16-bit demosaicing kernels, included by BayerDeep.cpp (SSE2) and BayerDeepSsse3.cpp
// (SSSE3 byte shuffles) inside their own namespaces, with DV_BAYER_SHUFFLE 1 where `pshufb` and
// `palignr` may be used. Needs <emmintrin.h> (and <tmmintrin.h> for the shuffles), <cstring> and
// image/BayerKernel.h included before. Every form computes the same samples, with the plain
// kernel's exact rounding: (S * g) >> 11 and the top value of the significant bits.
//
// Eight pixels per step in 32-bit lanes for any sample; sixteen in 16-bit lanes for samples of at
// most 12 significant bits.

// Additions, masks and loads rather than shifts: these run on more of the processor's vector ports.
static inline __m128i Times3(__m128i v) { return _mm_add_epi32(_mm_add_epi32(v, v), v); }
static inline __m128i Ld(const uint16_t* row, int x) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
}
// Samples x, x + 2, x + 4, x + 6 of a row in four 32-bit lanes.
static inline __m128i Even(const uint16_t* row, int x) { return _mm_and_si128(Ld(row, x), _mm_set1_epi32(0xFFFF)); }

// (S * g) >> 11 per 32-bit lane; S < 2^20 and g <= 4,096 keep the product within 32 bits.
static inline __m128i Scale(__m128i sum, __m128i g) {
    const __m128i p02 = _mm_srli_epi64(_mm_mul_epu32(sum, g), 11);
    const __m128i p13 = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(sum, 32), g), 11);
    return _mm_or_si128(p02, _mm_slli_epi64(p13, 32));
}

// Two vectors of four 32-bit values, clamped to the top value and packed to 16-bit lanes. The
// values are biased by 32,768 so that the signed saturation of the pack clamps at 65,535.
static inline __m128i Pack(__m128i a, __m128i b, __m128i topBiased) {
    const __m128i bias32 = _mm_set1_epi32(32768);
    const __m128i p = _mm_packs_epi32(_mm_sub_epi32(a, bias32), _mm_sub_epi32(b, bias32));
    return _mm_add_epi16(_mm_min_epi16(p, topBiased), _mm_set1_epi16(-32768));
}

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

// Eight pixels of four samples; the fourth sample keeps its value.
static inline void Store64(uint8_t* out, __m128i e01, __m128i e23, __m128i o01, __m128i o23) {
    const __m128i px[4] = {_mm_unpacklo_epi64(e01, o01), _mm_unpackhi_epi64(e01, o01), _mm_unpacklo_epi64(e23, o23),
                           _mm_unpackhi_epi64(e23, o23)};
    const __m128i keep = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    for (int m = 0; m < 4; ++m) {
        __m128i* at = reinterpret_cast<__m128i*>(out + 16 * m);
        _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(at), keep), px[m]));
    }
}

// Eight pixels from 16-bit lanes of blue, green and red, each holding four even-column values
// and then four odd-column ones.
template <int OutBytes>
static inline void StoreEight(uint8_t* out, __m128i b, __m128i g, __m128i r) {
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
        StoreEight<OutBytes>(out, b, Pack(ge, go, topBiased), r);
    }
}

// ---- Sixteen pixels per step in 16-bit lanes, for samples of at most 12 significant bits ------
//
// The 3:1 sums of such samples stay below 2^16, so they fit a 16-bit lane. The sums are formed
// with saturating additions: a sample past the top can lift one to 65,535, and such a block is
// computed again by the 32-bit kernel above, so the output stays exact for any sample.

// Samples x, x + 2, ..., x + 14 (e) and x + 1, x + 3, ..., x + 15 (o) of a row, eight lanes each.
struct Split {
    __m128i e, o;
};
#if DV_BAYER_SHUFFLE
// Each half's even samples to its low eight bytes, odd ones to its high eight.
inline __m128i Sorted(const uint16_t* row, int x) {
    return _mm_shuffle_epi8(Ld(row, x), _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15));
}
inline Split Deinterleave(const uint16_t* row, int x) {
    const __m128i a = Sorted(row, x), b = Sorted(row, x + 8);
    return {_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b)};
}
inline __m128i Evens(const uint16_t* row, int x) { return _mm_unpacklo_epi64(Sorted(row, x), Sorted(row, x + 8)); }
inline __m128i Odds(const uint16_t* row, int x) { return _mm_unpackhi_epi64(Sorted(row, x), Sorted(row, x + 8)); }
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

inline __m128i Times3Sat(__m128i v) { return _mm_adds_epu16(_mm_adds_epu16(v, v), v); }
// 3:1 row sums, saturating.
inline __m128i RowSumSat(__m128i close, __m128i away) { return _mm_adds_epu16(Times3Sat(close), away); }

// Lane k takes lane k - 1 of `cur`, lane 0 the last lane of `prev`; and the reverse.
#if DV_BAYER_SHUFFLE
inline __m128i LaneBefore(__m128i cur, __m128i prev) { return _mm_alignr_epi8(cur, prev, 14); }
inline __m128i LaneAfter(__m128i cur, __m128i next) { return _mm_alignr_epi8(next, cur, 2); }
#else
inline __m128i LaneBefore(__m128i cur, __m128i prev) {
    return _mm_or_si128(_mm_slli_si128(cur, 2), _mm_srli_si128(prev, 14));
}
inline __m128i LaneAfter(__m128i cur, __m128i next) {
    return _mm_or_si128(_mm_srli_si128(cur, 2), _mm_slli_si128(next, 14));
}
#endif

// The lanes' constants: gain factors up to 4,096 (times 32 in the short form), the top value and
// the high half of a product from which the result is past the top (2^(bits - 5)).
struct NarrowLanes {
    __m128i gB, gR, top, hiLimit;
};

// (S * g) >> 11 clamped to the top. Short form, for g below 2,048: the high half of S * 32 g, with
// an unsigned minimum. Otherwise the product's high half, bounded first so that the shifted
// result stays within the lane, joined with the top five bits of its low half.
template <bool Short>
inline __m128i ScaleNarrow(__m128i sum, __m128i g, const NarrowLanes& k) {
    if (Short) {
        const __m128i v = _mm_mulhi_epu16(sum, g);
        return _mm_sub_epi16(v, _mm_subs_epu16(v, k.top));
    }
    const __m128i lo = _mm_mullo_epi16(sum, g);
    const __m128i hi = _mm_min_epi16(_mm_mulhi_epu16(sum, g), k.hiLimit);  // below 4,096: a signed minimum will do
    return _mm_min_epi16(_mm_or_si128(_mm_slli_epi16(hi, 5), _mm_srli_epi16(lo, 11)), k.top);
}

// Truncated mean of two samples without overflow, clamped to the top.
inline __m128i GreenMean(__m128i a, __m128i b, __m128i top) {
    const __m128i mean = _mm_sub_epi16(_mm_avg_epu16(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi16(1)));
    return _mm_sub_epi16(mean, _mm_subs_epu16(mean, top));
}

inline bool AnySaturated(__m128i a, __m128i b, __m128i c, __m128i d) {
    const __m128i full = _mm_set1_epi16(-1);
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(a, full), _mm_cmpeq_epi16(b, full)),
                                     _mm_or_si128(_mm_cmpeq_epi16(c, full), _mm_cmpeq_epi16(d, full)));
    return _mm_movemask_epi8(any) != 0;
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

inline __m128i Shuffled(__m128i v, int k, int source) {
    return _mm_shuffle_epi8(v, _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffles48.m[k][source])));
}

// Eight pixels of three samples in pixel order, as three whole 16-byte stores.
inline void StoreEight48(uint8_t* out, __m128i b, __m128i g, __m128i r) {
    const __m128i lo = _mm_unpacklo_epi16(b, g), hi = _mm_unpackhi_epi16(b, g);
    __m128i* at = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(at, _mm_or_si128(Shuffled(lo, 0, 0), Shuffled(r, 0, 2)));
    _mm_storeu_si128(at + 1, _mm_or_si128(_mm_or_si128(Shuffled(lo, 1, 0), Shuffled(hi, 1, 1)), Shuffled(r, 1, 2)));
    _mm_storeu_si128(at + 2, _mm_or_si128(Shuffled(hi, 2, 1), Shuffled(r, 2, 2)));
}
#endif

template <int OutBytes>
inline void StoreSixteen(uint8_t* out, __m128i be, __m128i bo, __m128i ge, __m128i go, __m128i re, __m128i ro) {
#if DV_BAYER_SHUFFLE
    if (OutBytes == 6) {
        StoreEight48(out, _mm_unpacklo_epi16(be, bo), _mm_unpacklo_epi16(ge, go), _mm_unpacklo_epi16(re, ro));
        StoreEight48(out + 48, _mm_unpackhi_epi16(be, bo), _mm_unpackhi_epi16(ge, go), _mm_unpackhi_epi16(re, ro));
        return;
    }
#endif
    StoreEight<OutBytes>(out, _mm_unpacklo_epi64(be, bo), _mm_unpacklo_epi64(ge, go), _mm_unpacklo_epi64(re, ro));
    StoreEight<OutBytes>(out + 8 * OutBytes, _mm_unpackhi_epi64(be, bo), _mm_unpackhi_epi64(ge, go),
                         _mm_unpackhi_epi64(re, ro));
}

// `count` blocks of sixteen pixels from source column x0. X (on the even columns) takes rows
// x3, x1 and Y rows y3, y1; the green pair of an even column is y3 there and x3 left of it, of
// an odd column x3 there and y3 left of it. Row sums and the x3 samples right of a block come from
// the next block, formed one step ahead (the last block reads its own).
template <int P, int QE, int OutBytes, bool Short>
void NarrowBlocks(const Rows4<uint16_t>& rw, int x0, int count, uint8_t* out, const NarrowLanes& k, __m128i gB32,
                  __m128i gR32, __m128i topBiased) {
    const uint16_t* const x3 = P != QE ? rw.z : rw.m1;
    const uint16_t* const x1 = P != QE ? rw.m2 : rw.p1;
    const uint16_t* const y3 = P != QE ? rw.m1 : rw.z;
    const uint16_t* const y1 = P != QE ? rw.p1 : rw.m2;
    const __m128i gX = QE == 1 ? k.gB : k.gR;
    const __m128i gY = QE == 1 ? k.gR : k.gB;
    // Left of the first block: X row sums at x0 - 2 + 2j, Y ones and the x3 samples at x0 - 1 + 2j.
    const Split x3Left = Deinterleave(x3, x0 - 2);
    __m128i vxm = RowSumSat(x3Left.e, Evens(x1, x0 - 2));
    __m128i vym = RowSumSat(Odds(y3, x0 - 2), Odds(y1, x0 - 2));
    __m128i gOm = x3Left.o;
    const Split x3At = Deinterleave(x3, x0), y3At = Deinterleave(y3, x0);
    __m128i vx = RowSumSat(x3At.e, Evens(x1, x0)), vy = RowSumSat(y3At.o, Odds(y1, x0));
    __m128i gE = y3At.e, gO = x3At.o;
    for (int n = 0; n < count; ++n, x0 += 16, out += 16 * OutBytes) {
        const bool last = n + 1 == count;
        __m128i vxN = vx, vyN = vy, gEN = gE, gON = gO, vxp;
        if (last) {
            vxp = RowSumSat(Evens(x3, x0 + 2), Evens(x1, x0 + 2));
        } else {
            const Split x3N = Deinterleave(x3, x0 + 16), y3N = Deinterleave(y3, x0 + 16);
            vxN = RowSumSat(x3N.e, Evens(x1, x0 + 16));
            vyN = RowSumSat(y3N.o, Odds(y1, x0 + 16));
            gEN = y3N.e, gON = x3N.o;
            vxp = LaneAfter(vx, vxN);
        }
        const __m128i vx3 = Times3Sat(vx);
        const __m128i sxe = _mm_adds_epu16(vx3, vxm), sxo = _mm_adds_epu16(vx3, vxp);
        const __m128i sye = _mm_adds_epu16(Times3Sat(vym), vy), syo = _mm_adds_epu16(Times3Sat(vy), vym);
        if (AnySaturated(sxe, sxo, sye, syo)) {
            Blocks<P, QE, OutBytes>(rw, x0, 2, out, gB32, gR32, topBiased);
        } else {
            const __m128i xe = ScaleNarrow<Short>(sxe, gX, k), xo = ScaleNarrow<Short>(sxo, gX, k);
            const __m128i ye = ScaleNarrow<Short>(sye, gY, k), yo = ScaleNarrow<Short>(syo, gY, k);
            const __m128i ge = GreenMean(gE, gOm, k.top), go = GreenMean(gE, gO, k.top);
            const __m128i be = QE == 1 ? xe : ye, bo = QE == 1 ? xo : yo;
            const __m128i re = QE == 1 ? ye : xe, ro = QE == 1 ? yo : xo;
            StoreSixteen<OutBytes>(out, be, bo, ge, go, re, ro);
        }
        vxm = LaneBefore(vxN, vx), vym = LaneBefore(vyN, vy), gOm = LaneBefore(gON, gO);
        vx = vxN, vy = vyN, gE = gEN, gO = gON;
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

using NarrowBlocksFn = void (*)(const Rows4<uint16_t>&, int, int, uint8_t*, const NarrowLanes&, __m128i, __m128i,
                                __m128i);

// Rows of an interior at least sixteen pixels wide, samples of at most 12 significant bits.
template <int OutBytes, bool Short>
void NarrowRows(const Pass& p) {
    static constexpr NarrowBlocksFn kBlocks[2][2] = {
        {NarrowBlocks<0, 0, OutBytes, Short>, NarrowBlocks<0, 1, OutBytes, Short>},
        {NarrowBlocks<1, 0, OutBytes, Short>, NarrowBlocks<1, 1, OutBytes, Short>},
    };
    const int lift = Short ? 5 : 0;
    const NarrowLanes k{_mm_set1_epi16(static_cast<short>(p.gainB << lift)),
                        _mm_set1_epi16(static_cast<short>(p.gainR << lift)),
                        _mm_set1_epi16(static_cast<short>(p.top)),
                        _mm_set1_epi16(static_cast<short>((p.top + 1) >> 5))};
    const __m128i gB = _mm_set1_epi32(static_cast<int>(p.gainB));
    const __m128i gR = _mm_set1_epi32(static_cast<int>(p.gainR));
    const __m128i topBiased = _mm_set1_epi16(static_cast<short>(static_cast<int>(p.top) - 32768));
    const int interior = p.W - 4;
    const int full = interior / 16;
    const bool tail = interior % 16 != 0;
    const int qe = p.c0, qeLast = p.c0 ^ (p.W & 1);  // parities of column 2 and of column W - 18
    for (int i = p.FirstRow(), end = p.EndRow(); i < end; ++i) {
        const int P = p.r0 ^ (i & 1);
        const int r = p.SrcRow(i);
        const Rows4<uint16_t> rw{p.SrcRowPtr<uint16_t>(r - 2), p.SrcRowPtr<uint16_t>(r - 1),
                                 p.SrcRowPtr<uint16_t>(r), p.SrcRowPtr<uint16_t>(r + 1)};
        p.PrefetchAhead<uint16_t>(i);
        kBlocks[P][qe](rw, p.L + 2, full, p.DstPixel<uint8_t>(i, 2), k, gB, gR, topBiased);
        if (tail)
            kBlocks[P][qeLast](rw, p.L + p.W - 18, 1, p.DstPixel<uint8_t>(i, p.W - 18), k, gB, gR, topBiased);
    }
}

// The vector kernels; false when the pass needs the scalar one (an interior narrower than a
// block, or a gain factor past 4,096). Up to 12 significant bits the sums fit 16-bit lanes (the
// top value decides, not the samples).
[[maybe_unused]] static bool RunDeepImpl(const Pass& p) {
    if (p.W - 4 < 8 || p.gainB > 4096 || p.gainR > 4096) return false;
    if (p.top <= 4095 && p.W - 4 >= 16) {
        const bool shortForm = p.gainB < 2048 && p.gainR < 2048;
        if (p.dstPixelBytes == 6)
            (shortForm ? NarrowRows<6, true> : NarrowRows<6, false>)(p);
        else
            (shortForm ? NarrowRows<8, true> : NarrowRows<8, false>)(p);
        return true;
    }
    if (p.dstPixelBytes == 6)
        DeepRows<6>(p);
    else
        DeepRows<8>(p);
    return true;
}
