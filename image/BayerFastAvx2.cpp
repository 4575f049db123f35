// The 8-bit demosaicing kernels on 256-bit vectors: two blocks of sixteen pixels per step with
// SSSE3's shuffles in each 128-bit lane, single blocks for what is left of a row. The caller runs
// them only where the processor and system run AVX2. They serve both targets: with the eight
// vector registers of 32-bit code they still run well ahead of the 128-bit kernels.
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "image/BayerKernel.h"

#pragma GCC push_options
#pragma GCC target("avx2")

namespace bayer::avx2 {
#define DV_BAYER_LOAD _mm_loadu_si128
#define DV_BAYER_SHUFFLE 1
#define DV_BAYER_AVX2 1
#include "image/BayerFastKernel.inl"
#undef DV_BAYER_AVX2
#undef DV_BAYER_SHUFFLE
#undef DV_BAYER_LOAD

void RunFast(const Pass& p) { RunFastImpl(p); }
bool RunExact(const Pass& p) { return RunExactImpl(p); }
bool ExactRow(const Rows4<uint8_t>& rw, int P, int Q, int x, int n, uint8_t* out, int outBytes, uint32_t gB,
              uint32_t gR) {
    return ExactRowImpl(rw, P, Q, x, n, out, outBytes, gB, gR);
}
}  // namespace bayer::avx2

#pragma GCC pop_options
