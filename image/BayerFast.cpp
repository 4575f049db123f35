// Fast demosaicing kernels with SSE2 loads, the choice of the vector form, and the scalar form of
// the fast methods' arithmetic.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "image/BayerKernel.h"
#include "image/CpuCaps.h"

namespace bayer {

namespace sse2 {
// The included kernel reads its source through this macro; this SSE2 form uses plain unaligned
// loads, where the SSE3 form uses `_mm_lddqu_si128`.
#define DV_BAYER_LOAD _mm_loadu_si128
#define DV_BAYER_SHUFFLE 0
#include "image/BayerFastKernel.inl"
#undef DV_BAYER_SHUFFLE
#undef DV_BAYER_LOAD
}  // namespace sse2

namespace sse3 {
void RunFast(const Pass& p);
}
namespace ssse3 {
void RunFast(const Pass& p);
bool RunExact(const Pass& p);
bool ExactRow(const Rows4<uint8_t>& rw, int P, int Q, int x, int n, uint8_t* out, int outBytes, uint32_t gB,
              uint32_t gR);
}  // namespace ssse3
namespace avx2 {
void RunFast(const Pass& p);
bool RunExact(const Pass& p);
bool ExactRow(const Rows4<uint8_t>& rw, int P, int Q, int x, int n, uint8_t* out, int outBytes, uint32_t gB,
              uint32_t gR);
}  // namespace avx2

// The SSE4.2 bit alone selects the shuffle forms, and then `sse3Loads` is ignored. Example: SSE3
// reported, no SSE4.2, sse3Loads true gives Sse3; the same with sse3Loads false gives Sse2.
Isa KernelIsa(uint32_t simdWord, bool sse3Loads, bool avx2) {
    if (simdWord & SIMD_SSE42) return avx2 ? Isa::Avx2 : Isa::Ssse3;
    if (sse3Loads && (simdWord & SIMD_SSE3)) return Isa::Sse3;
    return Isa::Sse2;
}

Isa ProcessorKernelIsa(uint32_t simdWord, bool sse3Loads) {
    return KernelIsa(simdWord, sse3Loads, ProcessorHasAvx2());
}

// There is no SSE3 exact kernel, so Sse3 takes the SSE2 form. When the chosen vector form returns
// false, the scalar kernel computes the whole pass.
void RunPlain8(const Pass& p, Isa isa) {
    const bool done = isa == Isa::Avx2    ? avx2::RunExact(p)
                      : isa >= Isa::Ssse3 ? ssse3::RunExact(p)
                                          : sse2::RunExactImpl(p);
    if (!done) RunPlainScalar8(p);
}

// Only the Avx2 and shuffle forms have their own row kernel; Sse2 and Sse3 both use the SSE2 one.
bool ExactRow8(const Rows4<uint8_t>& rw, int P, int Q, int x, int n, uint8_t* out, int outBytes, uint32_t gB,
               uint32_t gR, Isa isa) {
    if (isa == Isa::Avx2) return avx2::ExactRow(rw, P, Q, x, n, out, outBytes, gB, gR);
    return isa >= Isa::Ssse3 ? ssse3::ExactRow(rw, P, Q, x, n, out, outBytes, gB, gR)
                             : sse2::ExactRowImpl(rw, P, Q, x, n, out, outBytes, gB, gR);
}

void RunFast8(const Pass& p, Isa isa) {
    switch (isa) {
        case Isa::Avx2: avx2::RunFast(p); break;
        case Isa::Ssse3: ssse3::RunFast(p); break;
        case Isa::Sse3: sse3::RunFast(p); break;
        default: sse2::RunFastImpl(p); break;
    }
}

namespace {
// Worked example: with every sample 100 at gain 128, the blue sum is 16 × 100 = 1600, and (1600 >>
// 4) × 128 >> 7 gives 100; green is (100 + 100) >> 1 = 100.
template <int P, int Q>
inline void FastPixel(const Rows4<uint8_t>& rw, int x, uint32_t gB, uint32_t gR, uint8_t* o) {
    const Sums s = KernelSums<P, Q>(rw, x - 2, x - 1, x, x + 1);
    o[0] = static_cast<uint8_t>(ScaleFast(s.blue, gB));
    o[1] = static_cast<uint8_t>(s.green2 >> 1);
    o[2] = static_cast<uint8_t>(ScaleFast(s.red, gR));
}
}  // namespace

void RunFastScalar8(const Pass& p) {
    // The interior needs two columns or rows on each side; below 5 it is empty.
    if (p.W < 5 || p.H < 5) return;
    // Past 2^15 any non-zero sixteenth already clamps, so the cap keeps the result and the product small.
    const uint32_t gB = std::min<uint32_t>(p.gainB, 65535), gR = std::min<uint32_t>(p.gainR, 65535);
    for (int i = p.FirstRow(), end = p.EndRow(); i < end; ++i) {
        const int r = p.SrcRow(i);
        const Rows4<uint8_t> rw{p.SrcRowPtr<uint8_t>(r - 2), p.SrcRowPtr<uint8_t>(r - 1), p.SrcRowPtr<uint8_t>(r),
                                p.SrcRowPtr<uint8_t>(r + 1)};
        // The parity pair becomes a case 0..3, so each template instance fixes its rows and
        // columns at compile time.
        const int P = p.r0 ^ (i & 1);
        for (int j = 2; j <= p.W - 3; ++j) {
            uint8_t* o = p.DstPixel<uint8_t>(i, j);
            const int x = p.L + j;
            switch ((P << 1) | (p.c0 ^ (j & 1))) {
                case 0: FastPixel<0, 0>(rw, x, gB, gR, o); break;
                case 1: FastPixel<0, 1>(rw, x, gB, gR, o); break;
                case 2: FastPixel<1, 0>(rw, x, gB, gR, o); break;
                default: FastPixel<1, 1>(rw, x, gB, gR, o); break;
            }
        }
    }
}

}  // namespace bayer
