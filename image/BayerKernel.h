// Inside of the demosaicing: the worked area of one kernel pass and the per-pixel kernel shared by
// the plain, fast and border passes. Not part of the library's interface (tests use it to compare
// the vector kernels with their scalar counterparts).
#pragma once
#include <xmmintrin.h>

#include <cstdint>
#include "image/Bayer.h"

namespace bayer {

// One kernel pass (or a band of its rows): output (i, j), 0 <= i < H, 0 <= j < W, is written at destination row Td + i,
// column Ld + j; its current sample is at source column L + j and memory row T + i, or B - 1 - i
// when flipped. Its parity pair is (r0 ^ (i & 1), c0 ^ (j & 1)).
struct Pass {
    const uint8_t* src;
    intptr_t srcStride;
    uint8_t* dst;
    intptr_t dstStride;
    int dstPixelBytes;
    int L, T, B;
    int srcWidth;           // columns of the source image: a vector block reads only below it
    int Ld, Td;
    int W, H;
    bool flip;
    int c0, r0;
    uint32_t gainB, gainR;  // gain factors (128 = 100 %)
    uint32_t top;           // 255, or 2^nBits - 1
    int rowBegin, rowEnd;   // the output rows this run computes: the interior's rows within [rowBegin, rowEnd)

    int FirstRow() const { return rowBegin > 2 ? rowBegin : 2; }
    int EndRow() const { return rowEnd < H - 2 ? rowEnd : H - 2; }
    // The same pass limited to output rows [begin, end).
    Pass Rows(int begin, int end) const {
        Pass p = *this;
        p.rowBegin = begin, p.rowEnd = end;
        return p;
    }
    int SrcRow(int i) const { return flip ? B - 1 - i : T + i; }
    // Asks for the source row that output row i + kRowsAhead reads first, so that it is in the
    // cache when its turn comes: the processor's own prefetch follows rows going down in memory
    // less well than rows going up, which a flipped pass reads.
    static constexpr int kRowsAhead = 4;
    template <class S> void PrefetchAhead(int i) const {
        const int ahead = i + kRowsAhead;
        if (ahead >= H - 2) return;
        const int memRow = flip ? SrcRow(ahead) - 2 : SrcRow(ahead) + 1;
        const char* row = reinterpret_cast<const char*>(SrcRowPtr<S>(memRow) + L);
        const intptr_t bytes = static_cast<intptr_t>(W) * static_cast<intptr_t>(sizeof(S));
        for (intptr_t at = 0; at < bytes; at += 64) _mm_prefetch(row + at, _MM_HINT_T0);
        // The steps above start mid-line: the row's last bytes may lie one line past the last step.
        _mm_prefetch(row + bytes - 1, _MM_HINT_T0);
    }
    template <class S> const S* SrcRowPtr(int memRow) const {
        return reinterpret_cast<const S*>(src + memRow * srcStride);
    }
    template <class S> S* DstPixel(int i, int j) const {
        return reinterpret_cast<S*>(dst + (Td + i) * dstStride + static_cast<intptr_t>(Ld + j) * dstPixelBytes);
    }
};

// Builds the pass over the two descriptors' regions of interest.
Pass MakePass(const ImageDesc& dst, const ImageDesc& src, const BayerParams& p, uint32_t top);

// The four source rows a kernel reads for current memory row r: r - 2, r - 1, r, r + 1.
template <class S> struct Rows4 {
    const S* m2;
    const S* m1;
    const S* z;
    const S* p1;
};

// Sums of one pixel with parity pair (P, Q), columns xm2..xp1 = x - 2 .. x + 1. The colour on the
// rows r, r - 2 weighs them 3 : 1, the one on rows r - 1, r + 1 likewise; columns alike. Blue sits at
// (0, 1) and red at (1, 0) of the layout, so P and Q decide which rows and columns each one takes.
struct Sums {
    uint32_t blue, green2, red;  // green2 is the sum of the two green samples
};
template <int P, int Q, class S>
inline Sums KernelSums(const Rows4<S>& rw, int xm2, int xm1, int x, int xp1) {
    // Blue rows: (r, r-2) when P == 0 else (r-1, r+1); blue columns: (x, x-2) when Q == 1 else (x-1, x+1).
    const S* b3 = P == 0 ? rw.z : rw.m1;
    const S* b1 = P == 0 ? rw.m2 : rw.p1;
    const S* r3 = P == 1 ? rw.z : rw.m1;
    const S* r1 = P == 1 ? rw.m2 : rw.p1;
    const int bc3 = Q == 1 ? x : xm1, bc1 = Q == 1 ? xm2 : xp1;
    const int rc3 = Q == 0 ? x : xm1, rc1 = Q == 0 ? xm2 : xp1;
    Sums s;
    s.blue = 9u * b3[bc3] + 3u * b1[bc3] + 3u * b3[bc1] + b1[bc1];
    s.red = 9u * r3[rc3] + 3u * r1[rc3] + 3u * r3[rc1] + r1[rc1];
    s.green2 = P == Q ? uint32_t(rw.z[x]) + rw.m1[xm1] : uint32_t(rw.z[xm1]) + rw.m1[x];
    return s;
}

// Exact kernel output: (S * g) >> 11, clamped to the top value. A is the product's type, wide
// enough for the largest sum times the gain.
template <class A>
inline uint32_t ScaleExact(uint32_t sum, uint32_t g, uint32_t top) {
    const A v = (static_cast<A>(sum) * g) >> 11;
    return v > top ? top : static_cast<uint32_t>(v);
}

// Fast-method output: ((S >> 4) * g) >> 7, clamped to 255.
inline uint32_t ScaleFast(uint32_t sum, uint32_t g) {
    const uint32_t v = ((sum >> 4) * g) >> 7;
    return v > 255 ? 255 : v;
}

// The instructions a vector kernel uses; every form writes the same bytes.
enum class Isa {
    Sse2,   // SSE2 loads and stores
    Sse3,   // SSE3's unaligned loads
    Ssse3,  // byte shuffles (`pshufb`, `palignr`) to interleave the pixels: whole 16-byte stores
    Avx2,   // the shuffles' arithmetic on 256-bit vectors: two blocks of sixteen pixels a step
};
// The form the processor's capability word allows: the shuffles where it reports SSE4.2 (every
// such processor has SSSE3), on 256-bit vectors when `avx2` says the processor runs them, else
// SSE3's loads when asked for and reported, else SSE2.
Isa KernelIsa(uint32_t simdWord, bool sse3Loads, bool avx2);
// The form for this processor: KernelIsa with ProcessorHasAvx2().
Isa ProcessorKernelIsa(uint32_t simdWord, bool sse3Loads);

// Kernel passes over the interior of the worked area (2 <= i <= H - 3, 2 <= j <= W - 3).
// The plain 8-bit kernel runs sixteen pixels per step where it can, with the same exact rounding.
void RunPlain8(const Pass& p, Isa isa);
void RunPlainScalar8(const Pass& p);
// The 16-bit kernel in the vector form given (sixteen pixels per step in 16-bit lanes up to 12
// significant bits, else eight in 32-bit lanes), the scalar one where no vector form applies.
void RunPlain16(const Pass& p, Isa isa);
void RunPlainScalar16(const Pass& p);
// One row of n pixels with the exact rounding over the rows given, from source column x with
// parities P and Q; false (nothing written) for fewer than sixteen pixels or gain factors past 16 bits.
bool ExactRow8(const Rows4<uint8_t>& rw, int P, int Q, int x, int n, uint8_t* out, int outBytes, uint32_t gB,
               uint32_t gR, Isa isa);
// Fast methods: sixteen pixels per step.
void RunFast8(const Pass& p, Isa isa);
// Scalar form of the fast methods' arithmetic, for narrow interiors and for checking.
void RunFastScalar8(const Pass& p);

}  // namespace bayer
