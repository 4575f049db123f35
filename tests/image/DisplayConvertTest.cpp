/*
 * Checks ConvertToDisplay, which turns 16-bit grey samples into 8-bit or 24-bit display pixels as
 * a flip parameter block directs it: the number of significant bits, whether the top eight of
 * those bits are taken, and an optional vertical flip. Frame builds an image with 4-byte-aligned
 * rows, and a descriptor covering it, that the tests then fill and inspect through PixelAt. The
 * tests cover levels, row order, unequal regions, refusals that leave the destination untouched,
 * and the agreement of the SSSE3 row routine with the plain one.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "image/CpuCaps.h"
#include "image/DisplayConvert.h"

namespace {

struct Frame {
    std::vector<uint8_t> buf;
    ImageDesc desc{};
    Frame(int w, int h, int bits, uint8_t fill = 0) {
        // The bytes per row are rounded up to a multiple of 4; for example, 37 pixels at 24 bits
        // are 111 bytes, so the stride is 112.
        const int stride = (w * bits / 8 + 3) & ~3;
        buf.assign(static_cast<size_t>(stride) * h, fill);
        desc = ImageDesc{sizeof(ImageDesc), w, h, stride, bits, buf.data(), {0, 0, w, h}};
    }
    uint8_t* At(int x, int y) { return PixelAt(&desc, x, y); }
    void SetSample(int x, int y, uint16_t v) {
        // A sample is stored low byte first.
        At(x, y)[0] = v & 0xFF;
        At(x, y)[1] = v >> 8;
    }
};

FlipParams Params(int bits, int take8Msb, int flipV = 0) {
    return FlipParams{sizeof(FlipParams), PARAM_KIND_FLIP, flipV, 0, bits, take8Msb};
}

}  // namespace

TEST(ConvertToDisplay, SixteenBitLevels) {
    // With take8Msb set, a sample is shifted right by bits - 8, so 1023 >> 2 = 255 and 0x0155 >> 2
    // = 0x55. Without it, the shift is 8, so 1023 >> 8 = 3. 4096 >> 4 = 256 keeps only its low
    // byte, 0.
    struct Row { uint16_t sample; int bits; int take8Msb; uint8_t expect; } rows[] = {
        {1023, 10, 1, 255}, {1023, 10, 0, 3},       {0x8000, 16, 1, 128}, {0x8000, 16, 0, 128},
        {4095, 12, 1, 255}, {4096, 12, 1, 0},       // above the 12-bit range: wraps, not clamped
        {0x1FFF, 13, 1, 255}, {0x3FFF, 14, 1, 255}, {0x3FFF, 14, 0, 0x3F}, {0x0155, 10, 1, 0x55},
        {0xFFC0, 10, 0, 0xFF},
    };
    // A width of 37 runs both the sixteen-at-a-time part of a row and its tail.
    for (int dstBits : {8, 24}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(testing::Message() << r.sample << " bits " << r.bits << " msb " << r.take8Msb << " to "
                                            << dstBits);
            Frame src(37, 2, 16), dst(37, 2, dstBits, 0xEE);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 37; ++x) src.SetSample(x, y, r.sample);
            FlipParams p = Params(r.bits, r.take8Msb);
            ASSERT_EQ(ConvertToDisplay(&dst.desc, &src.desc, &p, 0, 0), IMG_OK);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 37 * dstBits / 8; ++x) ASSERT_EQ(dst.At(0, y)[x], r.expect) << x;
        }
    }
}

TEST(ConvertToDisplay, RowsAndRegions) {
    Frame src(20, 3, 16);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 20; ++x) src.SetSample(x, y, static_cast<uint16_t>((y * 20 + x) << 2));
    for (int flip = 0; flip < 2; ++flip) {
        Frame dst(20, 3, 8);
        FlipParams p = Params(10, 1, flip);
        ASSERT_EQ(ConvertToDisplay(&dst.desc, &src.desc, &p, 0, 0), IMG_OK);
        for (int y = 0; y < 3; ++y) {
            const int from = flip ? 2 - y : y;  // flipped: the first row holds the last source row
            for (int x = 0; x < 20; ++x) ASSERT_EQ(*dst.At(x, y), from * 20 + x) << "flip " << flip;
        }
    }
    // Unequal regions: the smaller width and height, each from its region's corner.
    Frame dst(6, 4, 24, 0xEE);
    // The destination region is 5 x 3 and the source region is 3 x 2, so 3 x 2 pixels are written,
    // starting at destination (1, 1) and source (10, 1).
    dst.desc.rcRoi = {1, 1, 6, 4};
    src.desc.rcRoi = {10, 1, 13, 3};
    FlipParams p = Params(10, 1, 1);
    ASSERT_EQ(ConvertToDisplay(&dst.desc, &src.desc, &p, 0, 0), IMG_OK);
    // With the flip on, destination row 1 takes the last region row, source row 2, so its value is
    // 2 * 20 + 10 = 50. Destination (3, 2) is offset (2, 1), which is source (12, 1) and holds 32.
    EXPECT_EQ(dst.At(1, 1)[0], 2 * 20 + 10);
    EXPECT_EQ(dst.At(3, 2)[2], 1 * 20 + 12);
    EXPECT_EQ(dst.At(4, 1)[0], 0xEE);  // beyond the source width of 3
    EXPECT_EQ(dst.At(1, 3)[0], 0xEE);  // beyond the source height of 2
    EXPECT_EQ(dst.At(0, 1)[0], 0xEE);
}

TEST(ConvertToDisplay, DefaultBlockAndRefusals) {
    Frame src(4, 2, 16), dst8(4, 2, 8, 0xEE);
    src.SetSample(0, 0, 1023);
    ImgParams bare{12, PARAM_KIND_DEFAULTS, 0};
    // The 12-byte defaults block acts as 10 significant bits with the top eight taken.
    ASSERT_EQ(ConvertToDisplay(&dst8.desc, &src.desc, &bare, 0, 0), IMG_OK);
    EXPECT_EQ(*dst8.At(0, 0), 255);  // 10 bits, top 8 taken

    // Only 10, 12, 13, 14 and 16 significant bits are accepted by the shown cases. Each refusal
    // must leave every destination byte at 0xEE.
    struct Row { const char* what; int dstBits, srcBits, bits; int expect; } rows[] = {
        {"11 bits", 8, 16, 11, IMG_ERR_FORMAT},     {"15 bits", 24, 16, 15, IMG_ERR_FORMAT},
        {"8-bit source", 8, 8, 10, IMG_ERR_FORMAT}, {"16-bit destination", 16, 16, 10, IMG_ERR_FORMAT},
        {"32-bit destination", 32, 16, 12, IMG_ERR_FORMAT},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Frame s(4, 2, r.srcBits, 0x11), d(4, 2, r.dstBits, 0xEE);
        FlipParams p = Params(r.bits, 1);
        EXPECT_EQ(ConvertToDisplay(&d.desc, &s.desc, &p, 0, 0), r.expect);
        for (uint8_t v : d.buf) ASSERT_EQ(v, 0xEE);
    }
    FlipParams p = Params(10, 1);
    EXPECT_EQ(ConvertToDisplay(&dst8.desc, nullptr, &p, 0, 0), IMG_ERR_NULL_ARG);
    EXPECT_EQ(ConvertToDisplay(&dst8.desc, &src.desc, nullptr, 0, 0), IMG_ERR_NULL_ARG);
    FlipParams shortBlock = p;
    // 20 bytes is shorter than a full flip block.
    shortBlock.nSize = 20;
    EXPECT_EQ(ConvertToDisplay(&dst8.desc, &src.desc, &shortBlock, 0, 0), IMG_ERR_TOO_SMALL);
    ImgParams other{24, PARAM_KIND_RESIZE, 0};
    EXPECT_EQ(ConvertToDisplay(&dst8.desc, &src.desc, &other, 0, 0), IMG_ERR_PARAM_KIND);
    ImageDesc badRoi = src.desc;
    // A right edge of 5 lies past the 4-pixel width.
    badRoi.rcRoi.right = 5;
    EXPECT_EQ(ConvertToDisplay(&dst8.desc, &badRoi, &p, 0, 0), IMG_ERR_ROI);
}

// The shuffle form of the 24-bit row against the plain one: every width up to 70 (the sixteen-
// sample steps and every tail), every shift the conversion takes, samples over the whole 16-bit
// range (above the significant bits too, which wrap), and nothing written past the row.
TEST(ConvertToDisplay, ShuffleRowEqualsPlainRow) {
    // DisplayShufflesFor judges only the flags it is given, so it is checked with fixed values
    // before the processor's own flags decide whether the rest of the test runs.
    EXPECT_TRUE(DisplayShufflesFor(0x37));
    EXPECT_FALSE(DisplayShufflesFor(0x17));
    if (!DisplayShufflesFor(ProcessorSimdFlags())) GTEST_SKIP() << "no SSSE3 here";
    // The fixed seed makes the random samples the same on every run.
    std::mt19937 rng(24);
    for (int width = 1; width <= 70; ++width) {
        for (int shift : {2, 4, 5, 6, 8}) {
            std::vector<uint16_t> samples(width);
            for (uint16_t& v : samples) v = static_cast<uint16_t>(rng());
            // Zero, 0xFFFF and 255 << shift pin down the lowest value, the highest value and the
            // largest in-range value for each shift.
            if (width > 3) samples[0] = 0, samples[1] = 0xFFFF, samples[2] = static_cast<uint16_t>(255u << shift);
            // Eight extra bytes of 0xEE after each row catch any write past the row end, because
            // the whole vectors are compared.
            std::vector<uint8_t> plain(3 * width + 8, 0xEE), shuffled(3 * width + 8, 0xEE);
            const auto* s = reinterpret_cast<const uint8_t*>(samples.data());
            GreyRowTo24Plain(plain.data(), s, width, shift);
            GreyRowTo24Ssse3(shuffled.data(), s, width, shift);
            ASSERT_EQ(shuffled, plain) << "width " << width << " shift " << shift;
            // The green byte must be the sample shifted right and then cut to 8 bits, as the plain
            // routine computes it.
            for (int x = 0; x < width; ++x) ASSERT_EQ(plain[3 * x + 1], uint8_t(samples[x] >> shift)) << x;
        }
    }
}
