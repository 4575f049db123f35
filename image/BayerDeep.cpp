// The kernel for 16-bit mosaics: the SSE2 form of the vector kernels, the choice of form, and the
// scalar kernel where no vector form applies.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "image/BayerKernel.h"

namespace bayer {

namespace sse2 {
namespace {
#define DV_BAYER_SHUFFLE 0
#include "image/BayerDeepKernel.inl"
#undef DV_BAYER_SHUFFLE
}  // namespace
}  // namespace sse2

namespace ssse3 {
bool RunDeep(const Pass& p);
}
namespace avx2 {
bool RunDeep(const Pass& p);
}

// The 256-bit form in both programs: in 32-bit code, with eight vector registers, it spills a few
// values per step and still runs well ahead of the 128-bit one.
void RunPlain16(const Pass& p, Isa isa) {
    if (p.W < 5 || p.H < 5) return;
    const bool done = isa >= Isa::Avx2    ? avx2::RunDeep(p)
                      : isa >= Isa::Ssse3 ? ssse3::RunDeep(p)
                                          : sse2::RunDeepImpl(p);
    if (!done) RunPlainScalar16(p);
}

}  // namespace bayer
