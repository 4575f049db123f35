// The 16-bit demosaicing kernels on 256-bit vectors: two blocks a step, one per 128-bit half, with
// the 128-bit form (same file, SSSE3 shuffles in VEX encoding) for interiors narrower than a step
// and for blocks with a sample past the top; a row's last step overlaps the one before. The caller
// runs them only where the processor and system run AVX2.
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "image/BayerKernel.h"

#pragma GCC push_options
#pragma GCC target("avx2")

namespace bayer::avx2 {
namespace {
namespace v128 {
#define DV_BAYER_SHUFFLE 1
#include "image/BayerDeepKernel.inl"
#undef DV_BAYER_SHUFFLE
}  // namespace v128

namespace v256 {
#define DV_BAYER_SHUFFLE 1
#define DV_BAYER_AVX2 1
#include "image/BayerDeepKernel.inl"
#undef DV_BAYER_AVX2
#undef DV_BAYER_SHUFFLE
}  // namespace v256
}  // namespace

bool RunDeep(const Pass& p) { return v256::RunDeepImpl(p); }
}  // namespace bayer::avx2

#pragma GCC pop_options
