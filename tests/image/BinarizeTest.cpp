#include <gtest/gtest.h>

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

}  // namespace
