// The 2 x 2 box means of a row pair: the wide form against the sixteen-byte form for equal bytes
// over grey and colour rows, every alignment of the run's ends, and the form chosen per processor.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "image/CpuCaps.h"
#include "image/ResizeBoxPairs.h"

namespace {

std::vector<uint8_t> Row(size_t n, uint32_t seed) {
    std::vector<uint8_t> r(n);
    for (auto& v : r) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<uint8_t>(seed >> 24);
    }
    return r;
}

}  // namespace

TEST(ResizeBoxPairs, WideFormWritesTheBytesOfTheSixteenByteForm) {
    if (!ProcessorHasAvx2()) GTEST_SKIP() << "this processor or system runs no AVX2";
    constexpr int kBytes = 3 * 700;
    const std::vector<uint8_t> a = Row(kBytes + 8, 1), b = Row(kBytes + 8, 2);
    // Rows of full levels, where a box sum is largest.
    const std::vector<uint8_t> full(kBytes + 8, 255);
    for (const auto* rows : {&a, &full})
        for (int pixelBytes : {1, 3})
            for (int begin : {0, 1, 3, 31})
                for (int end : {begin, begin + 5, begin + 32, begin + 63, begin + 64, kBytes - 7, kBytes}) {
                    std::vector<uint8_t> plain(kBytes + 64, 0xCD), wide(kBytes + 64, 0xCD);
                    MeanPairBoxes(rows->data(), b.data(), pixelBytes, begin, end, plain.data());
                    MeanPairBoxesAvx2(rows->data(), b.data(), pixelBytes, begin, end, wide.data());
                    ASSERT_EQ(plain, wide) << pixelBytes << " bytes a pixel, [" << begin << ", " << end << ")";
                }
}

TEST(ResizeBoxPairs, SixteenByteFormIsTheTruncatedMean) {
    const std::vector<uint8_t> a = Row(100, 3), b = Row(100, 4);
    std::vector<uint8_t> out(100);
    MeanPairBoxes(a.data(), b.data(), 3, 2, 90, out.data());
    for (int m = 2; m < 90; ++m)
        ASSERT_EQ((a[m] + a[m + 3] + b[m] + b[m + 3]) >> 2, out[m - 2]) << m;
}

TEST(ResizeBoxPairs, WideFormOnlyWhereTheWordAndTheProcessorAllowIt) {
    EXPECT_EQ(MeanPairBoxesFn{MeanPairBoxes}, MeanPairBoxesFor(SIMD_SSE2 | SIMD_SSE42, false));
    EXPECT_EQ(MeanPairBoxesFn{MeanPairBoxes}, MeanPairBoxesFor(SIMD_SSE2, true));
    EXPECT_EQ(MeanPairBoxesFn{MeanPairBoxesAvx2}, MeanPairBoxesFor(SIMD_SSE2 | SIMD_SSE42, true));
}
