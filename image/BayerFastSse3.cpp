// The fast demosaicing kernel with SSE3's unaligned loads; the caller runs it only on processors
// that have them.
#include <emmintrin.h>
#include <pmmintrin.h>

#include <algorithm>
#include <cstring>

#include "image/BayerKernel.h"

#pragma GCC push_options
#pragma GCC target("sse3")

namespace bayer::sse3 {
#define DV_BAYER_LOAD _mm_lddqu_si128
#define DV_BAYER_SHUFFLE 0
#include "image/BayerFastKernel.inl"
#undef DV_BAYER_SHUFFLE
#undef DV_BAYER_LOAD

void RunFast(const Pass& p) { RunFastImpl(p); }
}  // namespace bayer::sse3

#pragma GCC pop_options
