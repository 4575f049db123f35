// The vector sharpness of 8-bit pictures against the plain two-pass definition, and its 16-bit
// division steps over their whole input range.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "image/AdjustImage.h"
#include "image/AdjustSse2.h"
#include "image/AdjustTables.h"
#include "tests/image/AdjustTestImage.h"

namespace {

// Sharpness as the two passes define it, over the common work area of two regions: box means
// into the destination, then v + trunc(k (v - m) / 10) clamped.
void SharpenReference(const ImageDesc& dst, const ImageDesc& src, int r, int k) {
    const int w = std::min(RoiWidth(&dst), RoiWidth(&src)), h = std::min(RoiHeight(&dst), RoiHeight(&src));
    const int bytes = dst.nBitCount / 8, ch = bytes == 1 ? 1 : 3;
    if (w - r - 1 <= r || h - r - 1 <= r) return;
    const int count = (2 * r + 1) * (2 * r + 1);
    auto in = [&](int x, int y, int c) { return int(PixelAt(&src, src.rcRoi.left + x, src.rcRoi.top + y)[c]); };
    auto out = [&](int x, int y, int c) -> uint8_t& { return PixelAt(&dst, dst.rcRoi.left + x, dst.rcRoi.top + y)[c]; };
    for (int y = r; y <= h - r - 2; ++y)
        for (int x = r; x <= w - r - 2; ++x)
            for (int c = 0; c < ch; ++c) {
                int s = 0;
                for (int yy = y - r; yy <= y + r; ++yy)
                    for (int xx = x - r; xx <= x + r; ++xx) s += in(xx, yy, c);
                out(x, y, c) = uint8_t(s / count);
            }
    for (int y = r; y <= h - r - 2; ++y)
        for (int x = r; x <= w - r - 2; ++x)
            for (int c = 0; c < ch; ++c) {
                const int v = in(x, y, c), m = out(x, y, c);
                out(x, y, c) = uint8_t(std::clamp(v + k * (v - m) / 10, 0, 255));
            }
}

}  // namespace

TEST(AdjustFast, DivideBy10OverEverySigned16BitValue) {
    for (int base = -32768; base < 32768; base += 8) {
        alignas(16) int16_t in[8], out[8];
        for (int j = 0; j < 8; ++j) in[j] = int16_t(base + j);
        _mm_store_si128(reinterpret_cast<__m128i*>(out), DivideBy10Epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(in))));
        for (int j = 0; j < 8; ++j) ASSERT_EQ(out[j], in[j] / 10) << in[j];
    }
}

// Every window of radius 1 to 3 has a divider, and the lane division equals v / count over every
// window sum of 8-bit samples.
TEST(AdjustFast, WindowMeanDividersExactOverTheirRange) {
    for (int r = 1; r <= 3; ++r) {
        const uint32_t count = (2 * r + 1) * (2 * r + 1), top = count * 255;
        Divider16 div;
        ASSERT_TRUE(FindDivider16(count, top, &div)) << "r " << r;
        const __m128i magic = _mm_set1_epi16(int16_t(div.magic)), shift = _mm_cvtsi32_si128(div.shift);
        for (uint32_t base = 0; base <= top; base += 8) {
            alignas(16) uint16_t in[8], out[8];
            for (int j = 0; j < 8; ++j) in[j] = uint16_t(std::min(base + j, top));
            _mm_store_si128(reinterpret_cast<__m128i*>(out), DivideEpu16(_mm_load_si128(reinterpret_cast<const __m128i*>(in)), magic, shift));
            for (int j = 0; j < 8; ++j) ASSERT_EQ(out[j], in[j] / count) << "r " << r << " sum " << in[j];
        }
    }
    Divider16 div;
    EXPECT_FALSE(FindDivider16(1, 255, &div));  // no 16-bit multiplier for the identity
}

// Random pictures of odd sizes, regions and strides, 8, 24 and 32 bits, radii 0 to 4 (the vector
// path takes 1 to 3), strengths on both sides of the vector path's +-128: with and without a
// cache, equal to the definition, the border, the fourth bytes and everything outside the work
// area as they were.
TEST(AdjustFast, SharpnessOfRandomBytePicturesMatchesDefinition) {
    std::mt19937 rng(505);
    const int formats[] = {8, 24, 32};
    const int strengths[] = {1, -1, 30, -30, 127, 128, -128, 129, -129, 300, 9, 20};
    for (int round = 0; round < 90; ++round) {
        const int bpp = formats[round % 3];
        const int r = int(rng() % 5);
        const int k = round < 24 ? strengths[round % 12] : int(rng() % 301) - 150;
        const bool wideStrip = round % 15 == 7;
        const int w = wideStrip ? 2101 + int(rng() % 40) : 1 + int(rng() % 70), h = 1 + int(rng() % 17);
        AdjustTestImage src(w + 3, h + 2, bpp), dst(w + 1, h + 3, bpp);
        src.Fill(255, rng());
        dst.Fill(255, rng());
        const RECT sroi{int(rng() % 4), int(rng() % 3), w + 3, h + 2};
        const RECT droi{int(rng() % 2), int(rng() % 4), w + 1, h + 3};
        AdjustTestImage expect = dst;
        SharpenReference(expect.Desc(droi), src.Desc(sroi), r, k);
        AdjustParams p;
        p.nType = ADJUST_SHARPNESS;
        p.nSharpRadius = r;
        p.nSharpStrength = k;
        AdjustCache cache;
        AdjustParamsEx cached(p, &cache);
        for (AdjustParams* block : {&p, static_cast<AdjustParams*>(&cached)}) {
            AdjustTestImage out = dst;
            ImageDesc dd = out.Desc(droi), sd = src.Desc(sroi);
            ASSERT_EQ(AdjustImage(&dd, &sd, block, 0, 0), 1);
            EXPECT_EQ(out.bits, expect.bits) << bpp << "-bit " << w << "x" << h << " r " << r << " k " << k
                                             << (block == &p ? "" : " cached");
        }
    }
}
