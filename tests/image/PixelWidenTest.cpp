// Colour rows widened to the screen's four bytes a pixel: every pixel's three bytes in order, a
// zero fourth, whatever the row's length (the last pixel is moved on its own).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "image/CpuCaps.h"
#include "image/PixelWiden.h"
#include "tests/support/GuardedBytes.h"

TEST(PixelWiden, EveryPixelKeepsItsBytesAndGetsAZeroFourth) {
    for (int pixels : {1, 2, 3, 5, 17, 640}) {
        std::vector<uint8_t> bgr(static_cast<size_t>(3 * pixels));
        for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = static_cast<uint8_t>(i * 37 + 11);
        std::vector<uint8_t> bgrx(static_cast<size_t>(4 * pixels) + 4, 0xEE);
        WidenBgrToBgrx(bgr.data(), bgrx.data(), pixels);
        for (int k = 0; k < pixels; ++k) {
            for (int c = 0; c < 3; ++c) ASSERT_EQ(bgr[3 * k + c], bgrx[4 * k + c]) << pixels << " pixels, pixel " << k;
            ASSERT_EQ(0, bgrx[4 * k + 3]) << pixels << " pixels, pixel " << k;
        }
        EXPECT_EQ(0xEE, bgrx[4 * pixels]) << "nothing written past the row";
    }
}

TEST(PixelWiden, AnEmptyRowWritesNothing) {
    uint8_t out[4] = {1, 2, 3, 4};
    WidenBgrToBgrx(nullptr, out, 0);
    EXPECT_EQ(1, out[0]);
    EXPECT_EQ(4, out[3]);
}

TEST(PixelWiden, WideFormWritesTheBytesOfThePlainForm) {
    if (!ProcessorHasAvx2()) GTEST_SKIP() << "this processor or system runs no AVX2";
    // Every length around the eight-pixel step (a load takes 32 bytes of a row), and long rows.
    std::vector<int> lengths = {640, 641, 642, 643};
    for (int pixels = 1; pixels <= 42; ++pixels) lengths.push_back(pixels);
    for (int pixels : lengths) {
        // The row and both outputs end at a page the process may not touch: a read or a write
        // past them faults.
        const size_t inBytes = static_cast<size_t>(3 * pixels), outBytes = static_cast<size_t>(4 * pixels);
        GuardedBytes bgr(inBytes), plain(outBytes), wide(outBytes);
        ASSERT_TRUE(bgr.data() && plain.data() && wide.data()) << "no guarded bytes";
        for (size_t i = 0; i < inBytes; ++i) bgr.data()[i] = static_cast<uint8_t>(i * 29 + 5);
        WidenBgrToBgrx(bgr.data(), plain.data(), pixels);
        WidenBgrToBgrxAvx2(bgr.data(), wide.data(), pixels);
        ASSERT_EQ(std::vector<uint8_t>(plain.data(), plain.data() + outBytes),
                  std::vector<uint8_t>(wide.data(), wide.data() + outBytes))
            << pixels << " pixels";
    }
}

TEST(PixelWiden, WideFormOnlyWhereTheWordAndTheProcessorAllowIt) {
    EXPECT_EQ(WidenBgrToBgrxFn{WidenBgrToBgrx}, WidenBgrToBgrxFor(SIMD_SSE2 | SIMD_SSE42, false));
    EXPECT_EQ(WidenBgrToBgrxFn{WidenBgrToBgrx}, WidenBgrToBgrxFor(SIMD_SSE2, true));
    EXPECT_EQ(WidenBgrToBgrxFn{WidenBgrToBgrxAvx2}, WidenBgrToBgrxFor(SIMD_SSE2 | SIMD_SSE42, true));
}
