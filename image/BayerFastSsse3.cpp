// The 8-bit demosaicing kernels with SSSE3's byte shuffles: the pixels are interleaved with
// `pshufb` and stored as whole 16-byte vectors. The caller runs them only on processors whose
// capability word says the instructions are there.
#include <emmintrin.h>
#include <pmmintrin.h>
#include <tmmintrin.h>

#include <algorithm>
#include <cstring>

#include "image/BayerKernel.h"

#pragma GCC push_options
#pragma GCC target("ssse3")

namespace bayer::ssse3 {
#define DV_BAYER_LOAD _mm_lddqu_si128
#define DV_BAYER_SHUFFLE 1
#include "image/BayerFastKernel.inl"
#undef DV_BAYER_SHUFFLE
#undef DV_BAYER_LOAD

void RunFast(const Pass& p) { RunFastImpl(p); }
bool RunExact(const Pass& p) { return RunExactImpl(p); }
bool ExactRow(const Rows4<uint8_t>& rw, int P, int Q, int x, int n, uint8_t* out, int outBytes, uint32_t gB,
              uint32_t gR) {
    return ExactRowImpl(rw, P, Q, x, n, out, outBytes, gB, gR);
}
}  // namespace bayer::ssse3

#pragma GCC pop_options
