// Body of the 8-bit vector demosaicing kernels, included by BayerFast.cpp (SSE2), BayerFastSse3.cpp
// (SSE3 loads) and BayerFastSsse3.cpp (SSSE3 byte shuffles) inside their own namespaces, with
// DV_BAYER_LOAD naming the unaligned 16-byte load and DV_BAYER_SHUFFLE 1 where `pshufb` and
// `palignr` may be used. Needs <emmintrin.h> (and <tmmintrin.h> for the shuffles) and
// image/BayerKernel.h included before. Every form computes the same bytes.
//
// Sixteen output pixels per step: the even and odd output columns go to two vectors of eight
// 16-bit lanes, in which the column parity is fixed, so every lane of a vector takes the same
// samples. X is the colour on the block's even columns (blue when their parity is 1), Y the other.
// Their 3:1 row sums V are formed per column, then the 3:1 column sums S across the columns of
// the colour; S <= 4,080 fits a lane. The row sums beside a block are those of the blocks before
// and after it, moved by one lane, so each block forms two row sums of its own instead of five.

// Additions, masks and loads rather than shifts: these run on more of the processor's vector ports.
static inline __m128i Times3(__m128i v) { return _mm_add_epi16(_mm_add_epi16(v, v), v); }
static inline __m128i Ld(const uint8_t* row, int x) { return DV_BAYER_LOAD(reinterpret_cast<const __m128i*>(row + x)); }
// Samples x, x + 2, ..., x + 14 of a row in eight 16-bit lanes.
static inline __m128i Even(const uint8_t* row, int x) { return _mm_and_si128(Ld(row, x), _mm_set1_epi16(0x00FF)); }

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

// 3:1 row sums of the columns x, x + 2, ..., x + 14.
static inline __m128i RowSum(const uint8_t* rowNear, const uint8_t* rowFar, int x) {
#if DV_BAYER_SHUFFLE
    // Byte pairs times (3, 0): the near row's even samples tripled in one multiply-add.
    return _mm_add_epi16(_mm_maddubs_epi16(Ld(rowNear, x), _mm_set1_epi16(3)), Even(rowFar, x));
#else
    return _mm_add_epi16(Times3(Even(rowNear, x)), Even(rowFar, x));
#endif
}

// The three roundings a block can apply to its sums.
enum Rounding {
    kFastNarrow,  // methods 1, 2: ((S >> 4) * g) >> 7 with g <= 257, the product fits 16 bits
    kFastWide,    // the same for g up to 65,535: a non-zero high half of the product means past 255
    kExact,       // method 0: (S * g) >> 11 for g up to 65,535, from both halves of the product
    kExactShort,  // the same for g up to 32,767: the high half of (16 S) * (2 g) alone
};

// The gain factor as the lanes hold it: the narrow rounding multiplies by 32 g (see Scale).
template <Rounding R>
static inline __m128i GainLanes(uint32_t g) {
    return _mm_set1_epi16(static_cast<short>(R == kFastNarrow ? g << 5 : R == kExactShort ? g << 1 : g));
}

// Results of at most 511 (the stores' byte packing, or the SSE2 stores' minimum, clamps them to 255).
template <Rounding R>
static inline __m128i Scale(__m128i sum, __m128i g) {
    if (R == kExactShort) {
        // (S * g) >> 11 = (16 S * 2 g) >> 16 with 16 S <= 65,280; an unsigned minimum keeps it to 255.
        const __m128i v = _mm_mulhi_epu16(_mm_slli_epi16(sum, 4), g);
        return _mm_sub_epi16(v, _mm_subs_epu16(v, _mm_set1_epi16(255)));
    }
    if (R == kExact) {
        // (hi:lo) >> 11 = (hi << 5) | (lo >> 11); a high half of 8 or more is past 255 already.
        const __m128i lo = _mm_mullo_epi16(sum, g), hi = _mm_mulhi_epu16(sum, g);
        const __m128i hi8 = _mm_sub_epi16(hi, _mm_subs_epu16(hi, _mm_set1_epi16(8)));
        return _mm_or_si128(_mm_srli_epi16(lo, 11), _mm_slli_epi16(hi8, 5));
    }
    if (R == kFastNarrow) {
        // ((S >> 4) * g) >> 7 = ((S & ~15) * 32 g) >> 16, with 32 g <= 8,224 in the lane.
        return _mm_mulhi_epu16(_mm_and_si128(sum, _mm_set1_epi16(static_cast<short>(0xFFF0))), g);
    }
    const __m128i s4 = _mm_srli_epi16(sum, 4);
    const __m128i v = _mm_srli_epi16(_mm_mullo_epi16(s4, g), 7);
    const __m128i hi = _mm_mulhi_epu16(s4, g);
    return _mm_or_si128(v, _mm_andnot_si128(_mm_cmpeq_epi16(hi, _mm_setzero_si128()), _mm_set1_epi16(0xFF)));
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

// `count` blocks of one output row, the first at source column x0; P is the row parity, QE the
// column parity of the blocks' even columns.
template <int P, int QE, Rounding R, int OutBytes>
static void Blocks(const bayer::Rows4<uint8_t>& rw, int x0, int count, uint8_t* out, __m128i gB, __m128i gR) {
    // X on rows (r, r-2) when P != QE, else on (r-1, r+1); Y on the other pair.
    // Row pointers in locals: the stores could otherwise alias the struct and force reloads.
    const uint8_t* const z = rw.z;
    const uint8_t* const m1 = rw.m1;
    const uint8_t* x3 = P != QE ? rw.z : rw.m1;
    const uint8_t* x1 = P != QE ? rw.m2 : rw.p1;
    const uint8_t* y3 = P != QE ? rw.m1 : rw.z;
    const uint8_t* y1 = P != QE ? rw.p1 : rw.m2;
    const __m128i gX = QE == 1 ? gB : gR;
    const __m128i gY = QE == 1 ? gR : gB;
    // X row sums at the even columns x0 + 2k, and x0 - 2 + 2k, x0 + 2 + 2k beside them; Y row sums
    // at the odd columns x0 + 1 + 2k and x0 - 1 + 2k. The sums of the next block are formed one
    // step ahead, so the ones right of a block come from them (the last block reads its own).
    __m128i vx0 = RowSum(x3, x1, x0), vy0 = RowSum(y3, y1, x0 + 1);
    __m128i vxm = RowSum(x3, x1, x0 - 2), vym = RowSum(y3, y1, x0 - 1);
    for (int n = 0; n < count; ++n, x0 += 16, out += 16 * OutBytes) {
        const bool last = n + 1 == count;
        __m128i vxNext = vx0, vyNext = vy0, vxp;
        if (last) {
            vxp = RowSum(x3, x1, x0 + 2);
        } else {
            vxNext = RowSum(x3, x1, x0 + 16);
            vyNext = RowSum(y3, y1, x0 + 17);
            vxp = LaneAfter(vx0, vxNext);
        }
        const __m128i vx03 = Times3(vx0);
        const __m128i xe = Scale<R>(_mm_add_epi16(vx03, vxm), gX);
        const __m128i xo = Scale<R>(_mm_add_epi16(vx03, vxp), gX);
        const __m128i ye = Scale<R>(_mm_add_epi16(Times3(vym), vy0), gY);
        const __m128i yo = Scale<R>(_mm_add_epi16(Times3(vy0), vym), gY);
        // Green: the two green samples of the window, truncated mean.
        __m128i ge, go;
        if (P == QE) {
            const __m128i z0 = Even(z, x0);
            ge = _mm_add_epi16(z0, Even(m1, x0 - 1));
            go = _mm_add_epi16(z0, Even(m1, x0 + 1));
        } else {
            const __m128i m0 = Even(m1, x0);
            ge = _mm_add_epi16(Even(z, x0 - 1), m0);
            go = _mm_add_epi16(Even(z, x0 + 1), m0);
        }
        ge = _mm_srli_epi16(ge, 1);
        go = _mm_srli_epi16(go, 1);
        const __m128i be = QE == 1 ? xe : ye, bo = QE == 1 ? xo : yo;
        const __m128i re = QE == 1 ? ye : xe, ro = QE == 1 ? yo : xo;
        StorePixels<OutBytes>(out, be, bo, ge, go, re, ro);
        vxm = LaneBefore(vxNext, vx0), vym = LaneBefore(vyNext, vy0);
        vx0 = vxNext, vy0 = vyNext;
    }
}

using BlocksFn = void (*)(const bayer::Rows4<uint8_t>&, int, int, uint8_t*, __m128i, __m128i);

// The block loops of a rounding and pixel size by row parity and column parity.
template <Rounding R, int OutBytes>
static constexpr BlocksFn kBlocksOf[2][2] = {
    {Blocks<0, 0, R, OutBytes>, Blocks<0, 1, R, OutBytes>},
    {Blocks<1, 0, R, OutBytes>, Blocks<1, 1, R, OutBytes>},
};

// The exact rounding's form for two gain factors of at most 65,535.
static inline bool ShortExact(uint32_t gainB, uint32_t gainR) { return gainB <= 32767 && gainR <= 32767; }

template <Rounding R, int OutBytes>
static void VectorRows(const bayer::Pass& p) {
    constexpr const auto& kBlocks = kBlocksOf<R, OutBytes>;
    const __m128i gB = GainLanes<R>(p.gainB);
    const __m128i gR = GainLanes<R>(p.gainR);
    const int interior = p.W - 4;
    const int full = interior / 16;
    const bool tail = interior % 16 != 0;
    const int qe = p.c0;                  // parity of column 2, and of every 16th after it
    const int qeLast = p.c0 ^ (p.W & 1);  // parity of column W - 18, where the last block starts
    for (int i = p.FirstRow(), end = p.EndRow(); i < end; ++i) {
        const int P = p.r0 ^ (i & 1);
        const int r = p.SrcRow(i);
        const bayer::Rows4<uint8_t> rw{p.SrcRowPtr<uint8_t>(r - 2), p.SrcRowPtr<uint8_t>(r - 1),
                                       p.SrcRowPtr<uint8_t>(r), p.SrcRowPtr<uint8_t>(r + 1)};
        p.PrefetchAhead<uint8_t>(i);
        kBlocks[P][qe](rw, p.L + 2, full, p.DstPixel<uint8_t>(i, 2), gB, gR);
        if (tail) kBlocks[P][qeLast](rw, p.L + p.W - 18, 1, p.DstPixel<uint8_t>(i, p.W - 18), gB, gR);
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
template <Rounding R, int OutBytes>
static void ExactRow(const bayer::Rows4<uint8_t>& rw, int P, int Q, int x, int n, uint8_t* out, uint32_t gainB,
                     uint32_t gainR) {
    constexpr const auto& kBlocks = kBlocksOf<R, OutBytes>;
    const __m128i gB = GainLanes<R>(gainB), gR = GainLanes<R>(gainR);
    kBlocks[P][Q](rw, x, n / 16, out, gB, gR);
    if (n % 16) kBlocks[P][Q ^ (n & 1)](rw, x + n - 16, 1, out + (n - 16) * OutBytes, gB, gR);
}

[[maybe_unused]] static bool ExactRowImpl(const bayer::Rows4<uint8_t>& rw, int P, int Q, int x, int n, uint8_t* out,
                                          int outBytes, uint32_t gainB, uint32_t gainR) {
    if (n < 16 || gainB > 65535 || gainR > 65535) return false;
    const bool shortForm = ShortExact(gainB, gainR);
    if (outBytes == 3)
        (shortForm ? ExactRow<kExactShort, 3> : ExactRow<kExact, 3>)(rw, P, Q, x, n, out, gainB, gainR);
    else
        (shortForm ? ExactRow<kExactShort, 4> : ExactRow<kExact, 4>)(rw, P, Q, x, n, out, gainB, gainR);
    return true;
}

// An interior narrower than a block (the strips of methods 1 to 3): each row's pixels are part of
// one block of sixteen computed into a scratch block and copied out. The block starts at the
// interior's first column, or ends at its last one, whichever reads only inside the source rows;
// false when neither does.
template <Rounding R, int OutBytes>
static bool NarrowExactRows(const bayer::Pass& p) {
    constexpr const auto& kBlocks = kBlocksOf<R, OutBytes>;
    // A block at interior column jb reads source columns L + jb - 2 .. L + jb + 17.
    int jb = 2;
    if (p.L + jb + 17 >= p.srcWidth) jb = p.W - 18;
    if (p.L + jb - 2 < 0 || p.L + jb + 17 >= p.srcWidth) return false;
    const __m128i gB = GainLanes<R>(p.gainB), gR = GainLanes<R>(p.gainR);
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
    const bool shortForm = ShortExact(p.gainB, p.gainR);
    if (p.W - 4 < 16) {
        if (p.dstPixelBytes == 3) return shortForm ? NarrowExactRows<kExactShort, 3>(p) : NarrowExactRows<kExact, 3>(p);
        return shortForm ? NarrowExactRows<kExactShort, 4>(p) : NarrowExactRows<kExact, 4>(p);
    }
    if (shortForm)
        VectorRows<kExactShort>(p);
    else
        VectorRows<kExact>(p);
    return true;
}
