#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "image/Binarize.h"

namespace {

// A small image over a plain buffer, every byte set to `fill`.
struct Buf {
    std::vector<uint8_t> data;
    ImageDesc desc{};
    Buf(int w, int h, int bits, uint8_t fill = 0) {
        const int stride = (w * (bits / 8) + 3) & ~3;
        data.assign(static_cast<size_t>(stride) * h, fill);
        desc = ImageDesc{sizeof(ImageDesc), w, h, stride, bits, data.data(), {0, 0, w, h}};
    }
    uint8_t* At(int x, int y) { return PixelAt(&desc, x, y); }
};

ThresholdParams Params(int t, int method, int d = 2) {
    return ThresholdParams{{sizeof(ThresholdParams), PARAM_KIND_THRESHOLD, 0}, t, method, d};
}

int Binarize(Buf& dst, Buf& src, ThresholdParams p) { return BinarizeImage(&dst.desc, &src.desc, &p, 0, 0); }

TEST(BinarizeTest, DefaultBlockThresholdsGreyAbove128) {
    Buf src(2, 1, 8), dst(2, 1, 8, 7);
    src.At(0, 0)[0] = 129;
    src.At(1, 0)[0] = 128;
    ImgParams defaults{12, PARAM_KIND_DEFAULTS, 0};
    ASSERT_EQ(IMG_OK, BinarizeImage(&dst.desc, &src.desc, &defaults, 0, 0));
    EXPECT_EQ(255, dst.At(0, 0)[0]);
    EXPECT_EQ(0, dst.At(1, 0)[0]);
}

TEST(BinarizeTest, ChannelMethodsReadTheirByte) {
    Buf src(1, 1, 24), dst(1, 1, 24);
    uint8_t* p = src.At(0, 0);
    p[0] = 10, p[1] = 200, p[2] = 90;  // blue, green, red
    struct Case { int method; int white; } cases[] = {{0, 0}, {1, 255}, {2, 0}};
    for (auto c : cases) {
        ASSERT_EQ(IMG_OK, Binarize(dst, src, Params(100, c.method)));
        EXPECT_EQ(c.white, dst.At(0, 0)[0]) << c.method;
        EXPECT_EQ(c.white, dst.At(0, 0)[2]) << c.method;
    }
}

// Brightness weights red 30, green 59, blue 11.
TEST(BinarizeTest, BrightnessUsesLuminanceWeights) {
    Buf src(1, 1, 24), dst(1, 1, 8);
    src.At(0, 0)[0] = 255;  // pure blue: W = 2805
    EXPECT_EQ(IMG_OK, Binarize(dst, src, Params(28, 3)));
    EXPECT_EQ(255, dst.At(0, 0)[0]);
    EXPECT_EQ(IMG_OK, Binarize(dst, src, Params(29, 3)));
    EXPECT_EQ(0, dst.At(0, 0)[0]);

    struct Case { int byte; int grey; } cases[] = {{0, 28}, {1, 150}, {2, 76}};
    for (auto c : cases) {
        Buf colour(1, 1, 24), grey(1, 1, 8);
        colour.At(0, 0)[c.byte] = 255;
        ImgParams defaults{12, PARAM_KIND_DEFAULTS, 0};
        ASSERT_EQ(IMG_OK, ToGrayImage(&grey.desc, &colour.desc, &defaults, 0, 0));
        EXPECT_EQ(c.grey, grey.At(0, 0)[0]) << c.byte;
    }
}

TEST(BinarizeTest, SixteenBitSamplesCompareWithFourTimesThreshold) {
    Buf src(2, 1, 16), dst(2, 1, 8);
    src.At(0, 0)[0] = 513 & 0xFF, src.At(0, 0)[1] = 513 >> 8;
    src.At(1, 0)[0] = 512 & 0xFF, src.At(1, 0)[1] = 512 >> 8;
    ASSERT_EQ(IMG_OK, Binarize(dst, src, Params(128, 7)));
    EXPECT_EQ(255, dst.At(0, 0)[0]);
    EXPECT_EQ(0, dst.At(1, 0)[0]);
}

TEST(BinarizeTest, LocalMeanMarksTheDarkPixel) {
    Buf src(9, 9, 8, 100), dst(9, 9, 8, 7);
    src.At(4, 4)[0] = 40;
    ASSERT_EQ(IMG_OK, Binarize(dst, src, Params(50, 4, 2)));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(x == 4 && y == 4 ? 0 : 255, dst.At(x, y)[0]) << x << "," << y;
}

TEST(BinarizeTest, RefusesUnknownMethodsAndFormats) {
    Buf grey(1, 1, 8), colour(1, 1, 24), deep(1, 1, 48);
    EXPECT_EQ(IMG_ERR_MODE, Binarize(grey, grey, Params(10, 5)));
    EXPECT_EQ(IMG_ERR_MODE, Binarize(grey, grey, Params(10, 1)));
    EXPECT_EQ(IMG_ERR_FORMAT, Binarize(grey, deep, Params(10, 3)));
    ImgParams defaults{12, PARAM_KIND_DEFAULTS, 0};
    EXPECT_EQ(IMG_ERR_FORMAT, ToGrayImage(&colour.desc, &grey.desc, &defaults, 0, 0));
}

// The whole dispatch: destination and source formats first (7), then the method (12).
TEST(BinarizeTest, DispatchTable) {
    struct Case { int dst, src, method, status; } cases[] = {
        {8, 8, 0, IMG_ERR_MODE},  {8, 8, 2, IMG_ERR_MODE},   {8, 8, 3, IMG_OK},         {8, 8, 4, IMG_OK},
        {8, 8, 5, IMG_ERR_MODE},  {8, 8, -1, IMG_ERR_MODE},  {8, 16, 0, IMG_OK},        {8, 16, 99, IMG_OK},
        {8, 24, 0, IMG_OK},       {8, 24, 3, IMG_OK},        {8, 32, 4, IMG_OK},        {8, 24, 5, IMG_ERR_MODE},
        {24, 8, 1, IMG_ERR_MODE}, {24, 8, 3, IMG_OK},        {32, 8, 4, IMG_OK},        {32, 16, 4, IMG_OK},
        {24, 32, 2, IMG_OK},      {32, 24, 4, IMG_OK},       {32, 32, 7, IMG_ERR_MODE}, {16, 8, 3, IMG_ERR_FORMAT},
        {48, 24, 3, IMG_ERR_FORMAT}, {8, 48, 3, IMG_ERR_FORMAT}, {24, 64, 3, IMG_ERR_FORMAT},
        {16, 16, 3, IMG_ERR_FORMAT}, {8, 48, 5, IMG_ERR_FORMAT},
    };
    for (const auto& c : cases) {
        Buf dst(6, 6, c.dst), src(6, 6, c.src);
        EXPECT_EQ(c.status, Binarize(dst, src, Params(10, c.method))) << c.dst << "<-" << c.src << " m" << c.method;
    }
    struct Grey { int dst, src, status; } greys[] = {
        {8, 24, IMG_OK}, {24, 32, IMG_OK}, {32, 24, IMG_OK}, {8, 8, IMG_ERR_FORMAT},
        {8, 16, IMG_ERR_FORMAT}, {16, 24, IMG_ERR_FORMAT}, {8, 48, IMG_ERR_FORMAT},
    };
    ImgParams defaults{12, PARAM_KIND_DEFAULTS, 0};
    for (const auto& g : greys) {
        Buf dst(3, 3, g.dst), src(3, 3, g.src);
        EXPECT_EQ(g.status, ToGrayImage(&dst.desc, &src.desc, &defaults, 0, 0)) << g.dst << "<-" << g.src;
    }
}

// White and black fill the first three bytes; a 32-bit destination keeps its fourth byte.
TEST(BinarizeTest, ColourDestinationsKeepTheFourthByte) {
    Buf src(2, 1, 8), dst24(2, 1, 24, 7), dst32(2, 1, 32, 0x5A), grey32(2, 1, 32, 0x5A), colour(2, 1, 24, 200);
    src.At(0, 0)[0] = 200;
    ASSERT_EQ(IMG_OK, Binarize(dst24, src, Params(100, 3)));
    ASSERT_EQ(IMG_OK, Binarize(dst32, src, Params(100, 3)));
    ImgParams defaults{12, PARAM_KIND_DEFAULTS, 0};
    ASSERT_EQ(IMG_OK, ToGrayImage(&grey32.desc, &colour.desc, &defaults, 0, 0));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(255, dst24.At(0, 0)[k]);
        EXPECT_EQ(0, dst24.At(1, 0)[k]);
        EXPECT_EQ(255, dst32.At(0, 0)[k]);
        EXPECT_EQ(0, dst32.At(1, 0)[k]);
        EXPECT_EQ(200, grey32.At(1, 0)[k]);
    }
    EXPECT_EQ(0x5A, dst32.At(0, 0)[3]);
    EXPECT_EQ(0x5A, dst32.At(1, 0)[3]);
    EXPECT_EQ(0x5A, grey32.At(0, 0)[3]);
}

// Mended weights 30 R + 59 G + 11 B: the thresholds of pure red, green and blue follow the greys.
TEST(BinarizeTest, BrightnessThresholdsFollowTheWeights) {
    struct Case { int byte; int lastWhite; } cases[] = {{0, 28}, {1, 150}, {2, 76}};  // W / 100
    for (const auto& c : cases) {
        Buf src(1, 1, 32), dst(1, 1, 8);
        src.At(0, 0)[c.byte] = 255;
        src.At(0, 0)[3] = 255;  // the fourth byte weighs nothing
        ASSERT_EQ(IMG_OK, Binarize(dst, src, Params(c.lastWhite, 3)));
        EXPECT_EQ(255, dst.At(0, 0)[0]) << c.byte;
        ASSERT_EQ(IMG_OK, Binarize(dst, src, Params(c.lastWhite + 1, 3)));
        EXPECT_EQ(0, dst.At(0, 0)[0]) << c.byte;
    }
}

// Both operations walk the smaller of the two regions from each region's own corner.
TEST(BinarizeTest, WalksTheSmallerRegionFromEachCorner) {
    Buf src(4, 3, 8, 200), dst(5, 5, 8, 7);
    src.desc.rcRoi = {1, 1, 4, 3};  // 3 x 2
    dst.desc.rcRoi = {2, 0, 5, 5};  // 3 x 5
    src.At(1, 1)[0] = 10;           // the grid's first pixel
    ASSERT_EQ(IMG_OK, Binarize(dst, src, Params(100, 3)));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool inGrid = x >= 2 && y < 2;
            const int want = !inGrid ? 7 : (x == 2 && y == 0) ? 0 : 255;
            EXPECT_EQ(want, dst.At(x, y)[0]) << x << "," << y;
        }
}

// Neighbour tests at grid edges: row and column 0 are never neighbours, so grid pixel (2, 2) with
// d = 2 sees only (4, 4) (taking the dark (0, 0) too would make its mean 100, white); a pixel
// without any neighbour stays white even with a negative threshold.
TEST(BinarizeTest, LocalMeanNeighboursAtTheGridEdges) {
    Buf src(5, 5, 8, 100), dst(5, 5, 8, 7);
    src.At(0, 0)[0] = 0;  // itself darker than its one neighbour (2, 2)
    src.At(4, 4)[0] = 200;
    ASSERT_EQ(IMG_OK, Binarize(dst, src, Params(50, 4, 2)));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool black = (x == 2 && y == 2) || (x == 0 && y == 0);
            EXPECT_EQ(black ? 0 : 255, dst.At(x, y)[0]) << x << "," << y;
        }

    Buf corner(3, 3, 8, 100), out(3, 3, 8, 7);
    corner.At(2, 2)[0] = 180;  // the only neighbour of (0, 0)
    ASSERT_EQ(IMG_OK, Binarize(out, corner, Params(79, 4, 2)));
    EXPECT_EQ(0, out.At(0, 0)[0]);
    ASSERT_EQ(IMG_OK, Binarize(out, corner, Params(80, 4, 2)));
    EXPECT_EQ(255, out.At(0, 0)[0]);

    Buf flat(3, 3, 8, 100), neg(3, 3, 8, 7);
    ASSERT_EQ(IMG_OK, Binarize(neg, flat, Params(-1, 4, 2)));
    EXPECT_EQ(255, neg.At(1, 1)[0]);  // no diagonal neighbour at distance 2
    EXPECT_EQ(0, neg.At(0, 0)[0]);    // one neighbour, mean - value = 0 > -1
}

// Colour local mean compares weighted brightness with 100 t.
TEST(BinarizeTest, LocalMeanOnColourUsesBrightness) {
    Buf src(7, 7, 24, 0), dst(7, 7, 24, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) src.At(x, y)[1] = 200;  // green field: W = 11800
    src.At(3, 3)[1] = 100;                                   // W = 5900, darker by 5900
    ASSERT_EQ(IMG_OK, Binarize(dst, src, Params(58, 4, 2)));
    EXPECT_EQ(0, dst.At(3, 3)[0]);
    EXPECT_EQ(255, dst.At(3, 2)[0]);
    ASSERT_EQ(IMG_OK, Binarize(dst, src, Params(59, 4, 2)));
    EXPECT_EQ(255, dst.At(3, 3)[0]);
}

// Thresholds are scaled (4 t, 100 t) without wrapping: the largest threshold leaves everything black.
TEST(BinarizeTest, ExtremeThresholdsDoNotWrap) {
    struct Case { int bits, method, t, white; } cases[] = {
        {16, 3, INT_MAX, 0}, {16, 3, INT_MIN, 255}, {24, 3, INT_MAX, 0}, {24, 3, INT_MIN, 255}, {24, 4, INT_MAX, 255},
    };
    for (const auto& c : cases) {
        Buf src(5, 5, c.bits, 0xFF), dst(5, 5, 8, 7);
        ASSERT_EQ(IMG_OK, Binarize(dst, src, Params(c.t, c.method)));
        EXPECT_EQ(c.white, dst.At(2, 2)[0]) << c.bits << " m" << c.method << " t" << c.t;
    }
}

}  // namespace
