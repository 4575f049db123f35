/*
 * Checks pixel callbacks that CDibImage runs through ProcessClipped and ProcessResize: counting
 * zero pixels in a clipped area, nearest-neighbour resizing from colour or grey sources, and
 * turning 16-bit samples into grey colour pixels. Each test builds images with FilledBuffer, sets
 * pixels through TopPixel or MemPixel, then checks the callback's return value and the written
 * bytes. Bit-depth pairings a callback does not handle must return 0 and leave the destination's
 * fill in place.
 */
#include <gtest/gtest.h>

#include "image/PixelCallbacks.h"
#include "tests/image/ImageBufferUtil.h"

namespace {

// Counts first bytes of 0 over the source's size placed at (x, y) of the destination, clipped.
TEST(PixelCallbacksTest, CountZeroPixelsReadsTheDestinationArea) {
    CDibImage dst = FilledBuffer(10, 6, 24, 9), src = FilledBuffer(4, 3, 8, 0);
    TopPixel(dst, 2, 1)[0] = 0;  // inside the area at (2, 1)
    TopPixel(dst, 5, 3)[0] = 0;  // inside
    TopPixel(dst, 6, 3)[0] = 0;  // right of it
    TopPixel(dst, 3, 2)[1] = 0;  // only its second byte
    TopPixel(dst, 9, 2)[0] = 0;  // inside once the area sits at (8, 1)
    // Tracing the cases: at (2, 1) the 4 x 3 area spans columns 2..5 and rows 1..3, so it holds
    // (2, 1) and (5, 3) but not (6, 3) or the second-byte zero at (3, 2), giving 2. At (8, 1) only
    // columns 8..9 survive clipping, and only (9, 2) is zero. At (0, 4) rows 4..5 hold no zeros.
    // At (10, 0) the area lies wholly right of the image.
    struct Case { int x, y, count; } cases[] = {{2, 1, 2}, {8, 1, 1}, {0, 4, 0}, {10, 0, 0}};
    for (const auto& c : cases) EXPECT_EQ(c.count, dst.ProcessClipped(CountZeroPixels, &src, nullptr, c.x, c.y));

    // An 8-bit destination filled with 0 counts every one of its pixels: the 4 x 3 source clips to
    // 3 x 3, which gives 9.
    CDibImage grey = FilledBuffer(3, 3, 8, 0);
    EXPECT_EQ(9, grey.ProcessClipped(CountZeroPixels, &src, nullptr, 0, 0));
}

// Source pixel (x, row) holds bytes (x, row, 77): 4 x 4 to 2 x 2 picks (0, 0), (2, 0), (0, 2), (2, 2).
TEST(PixelCallbacksTest, ResizeNearestPicksEverySecondPixel) {
    CDibImage src = FilledBuffer(4, 4, 24, 0);
    for (int r = 0; r < 4; ++r)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = MemPixel(src, x, r);
            p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(r), p[2] = 77;
        }
    // The 32-bit destination is filled with 0x5A, so its fourth byte shows whether the callback
    // writes only the three colour bytes.
    CDibImage dst = FilledBuffer(2, 2, 32, 0x5A);
    // With no rectangles the whole 4 x 4 source maps onto 2 x 2, a scale of 2. Destination (1, 1)
    // reads source (2, 2) and gets bytes (2, 2, 77).
    ASSERT_EQ(1, dst.ProcessResize(ResizeNearestRgb, &src, nullptr, nullptr));
    for (int r = 0; r < 2; ++r)
        for (int x = 0; x < 2; ++x) {
            const uint8_t* p = MemPixel(dst, x, r);
            EXPECT_EQ(2 * x, p[0]);
            EXPECT_EQ(2 * r, p[1]);
            EXPECT_EQ(77, p[2]);
            EXPECT_EQ(0x5A, p[3]);  // fourth byte untouched
        }

    CDibImage grey = FilledBuffer(4, 4, 8, 0);
    for (int r = 0; r < 4; ++r)
        for (int x = 0; x < 4; ++x) MemPixel(grey, x, r)[0] = static_cast<uint8_t>(10 * r + x);
    CDibImage rgb = FilledBuffer(2, 2, 24, 0);
    // Source (2x, 2r) holds grey 10 * 2r + 2x, and that value goes into all three bytes.
    // Destination (1, 1) therefore gets 22.
    ASSERT_EQ(1, rgb.ProcessResize(ResizeNearestGrayToRgb, &grey, nullptr, nullptr));
    for (int r = 0; r < 2; ++r)
        for (int x = 0; x < 2; ++x)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(20 * r + 2 * x, MemPixel(rgb, x, r)[k]);
}

// Rectangles the frame does not clip: source positions stay inside the source, destination pixels
// outside the destination are skipped.
TEST(PixelCallbacksTest, ResizeNearestStaysInsideBothImages) {
    CDibImage grey = FilledBuffer(4, 4, 8, 0);
    for (int r = 0; r < 4; ++r)
        for (int x = 0; x < 4; ++x) MemPixel(grey, x, r)[0] = static_cast<uint8_t>(10 * r + x);

    CDibImage small = FilledBuffer(2, 2, 24, 1);
    const RECT wide{-1, -1, 3, 3};  // 4 x 4 at (-1, -1): scale 1
    ASSERT_EQ(1, small.ProcessResize(ResizeNearestGrayToRgb, &grey, nullptr, &wide));
    // Destination pixel (x, r) sits at (x + 1, r + 1) of the rectangle, so it reads source (x + 1,
    // r + 1). Pixel (0, 0) gets 11; the rectangle's cells at -1 have no destination pixel.
    for (int r = 0; r < 2; ++r)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(10 * (r + 1) + x + 1, MemPixel(small, x, r)[0]) << x << "," << r;

    CDibImage same = FilledBuffer(4, 4, 24, 1);
    const RECT past{2, 2, 6, 6};  // half outside the source
    // The 4 x 4 source rectangle from (2, 2) maps one to one onto the 4 x 4 destination. Positions
    // past column or row 3 read the last source pixel, so destination (3, 3) gets 33, the same as
    // (1, 1).
    ASSERT_EQ(1, same.ProcessResize(ResizeNearestGrayToRgb, &grey, &past, nullptr));
    for (int r = 0; r < 4; ++r)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(10 * std::min(2 + r, 3) + std::min(2 + x, 3), MemPixel(same, x, r)[1]) << x << "," << r;

    CDibImage narrow = FilledBuffer(2, 2, 8, 1);
    // Each of these depth pairings is refused with 0: a 24-bit source into an 8-bit destination,
    // an 8-bit source for the colour resize, and grey into an 8-bit destination.
    EXPECT_EQ(0, narrow.ProcessResize(ResizeNearestRgb, &same, nullptr, nullptr));
    EXPECT_EQ(0, same.ProcessResize(ResizeNearestRgb, &grey, nullptr, nullptr));
    EXPECT_EQ(0, narrow.ProcessResize(ResizeNearestGrayToRgb, &grey, nullptr, nullptr));
    // The refused calls left the 8-bit destination at its fill of 1.
    EXPECT_EQ(1, MemPixel(narrow, 0, 0)[0]);
}

TEST(PixelCallbacksTest, Convert10BitToRgbTakesTheTopEightBits) {
    struct Case { uint16_t sample; uint8_t grey; } cases[] = {
        {1023, 255}, {512, 128}, {4, 1}, {3, 0}, {0, 0}, {1024, 0},  // (s / 4) truncated to 8 bits
    };
    const int n = static_cast<int>(std::size(cases));
    CDibImage src = FilledBuffer(n, 1, 16, 0), dst = FilledBuffer(n, 1, 32, 0x5A);
    // Each sample is copied as two bytes in the host's byte order. For example, 1024 / 4 is 256,
    // which wraps to 0 in 8 bits.
    for (int i = 0; i < n; ++i) std::memcpy(MemPixel(src, i, 0), &cases[i].sample, 2);
    ASSERT_EQ(1, dst.ProcessClipped(Convert10BitToRgb, &src, nullptr, 0, 0));
    for (int i = 0; i < n; ++i) {
        const uint8_t* p = MemPixel(dst, i, 0);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(cases[i].grey, p[k]) << cases[i].sample;
        EXPECT_EQ(0x5A, p[3]);
    }
    CDibImage grey = FilledBuffer(n, 1, 8, 0), narrow = FilledBuffer(n, 1, 8, 0x5A);
    // An 8-bit source and an 8-bit destination are both refused with 0. The refused destination
    // keeps its 0x5A fill.
    EXPECT_EQ(0, dst.ProcessClipped(Convert10BitToRgb, &grey, nullptr, 0, 0));
    EXPECT_EQ(0, narrow.ProcessClipped(Convert10BitToRgb, &src, nullptr, 0, 0));
    EXPECT_EQ(0x5A, MemPixel(narrow, 0, 0)[0]);
}

}  // namespace
