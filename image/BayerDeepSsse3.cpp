// The 16-bit demosaicing kernels with SSSE3's byte shuffles: the samples are sorted and the pixels
// interleaved with `pshufb`. The caller runs them only on processors whose capability word says
// the instructions are there.
#include <emmintrin.h>
#include <tmmintrin.h>

#include <algorithm>
#include <cstring>

#include "image/BayerKernel.h"

#pragma GCC push_options
#pragma GCC target("ssse3")

namespace bayer::ssse3 {
namespace {
#define DV_BAYER_SHUFFLE 1
#include "image/BayerDeepKernel.inl"
#undef DV_BAYER_SHUFFLE
}  // namespace

bool RunDeep(const Pass& p) { return RunDeepImpl(p); }
}  // namespace bayer::ssse3

#pragma GCC pop_options
