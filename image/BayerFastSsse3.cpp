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
}  // namespace bayer::ssse3

#pragma GCC pop_options
