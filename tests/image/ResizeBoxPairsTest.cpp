// The 2 x 2 box means of a row pair: the wide form against the sixteen-byte form for equal bytes
// over grey and colour rows, every alignment of the run's ends, and the form chosen per processor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "image/CpuCaps.h"
#include "image/ResizeBoxPairs.h"
#include "tests/support/GuardedBytes.h"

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

// Rows end where a form may read them to (the last box's right samples) at a page the process
// may not touch, and the means end at one too: a read or a write past them faults.
TEST(ResizeBoxPairs, WideFormWritesTheBytesOfTheSixteenByteForm) {
    if (!ProcessorHasAvx2()) GTEST_SKIP() << "this processor or system runs no AVX2";
    constexpr int kBytes = 3 * 700;
    const std::vector<uint8_t> a = Row(kBytes + 3, 1), b = Row(kBytes + 3, 2);
    // Rows of full levels, where a box sum is largest.
    const std::vector<uint8_t> full(kBytes + 3, 255);
    // Every run length around the 32-byte step, and runs to the end of a long row.
    std::vector<int> runs = {kBytes - 7 - 31, kBytes - 31};
    for (int run = 0; run <= 70; ++run) runs.push_back(run);
    for (const auto* rows : {&a, &full})
        for (int pixelBytes : {1, 3})
            for (int begin : {0, 1, 3, 31})
                for (int run : runs) {
                    const int end = begin + run;
                    const size_t rowBytes = static_cast<size_t>(end + pixelBytes);
                    GuardedBytes top(rowBytes), bottom(rowBytes), plain(run), wide(run);
                    ASSERT_TRUE(top.data() && bottom.data() && plain.data() && wide.data()) << "no guarded bytes";
                    std::copy(rows->begin(), rows->begin() + rowBytes, top.data());
                    std::copy(b.begin(), b.begin() + rowBytes, bottom.data());
                    uint8_t *plainOut = plain.data(), *wideOut = wide.data();  // out[0] is byte `begin`'s mean
                    MeanPairBoxes(top.data(), bottom.data(), pixelBytes, begin, end, plainOut);
                    MeanPairBoxesAvx2(top.data(), bottom.data(), pixelBytes, begin, end, wideOut);
                    ASSERT_EQ(std::vector<uint8_t>(plainOut, plainOut + run), std::vector<uint8_t>(wideOut, wideOut + run))
                        << pixelBytes << " bytes a pixel, [" << begin << ", " << end << ")";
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
