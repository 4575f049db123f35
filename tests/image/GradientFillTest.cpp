// FillGradient: the truncated steps, rising and falling gradients, regions, and the refusals.
#include <gtest/gtest.h>

#include <vector>

#include "image/GradientFill.h"

namespace {

struct Rgb24 {
    std::vector<uint8_t> px;
    ImageDesc d{};
    // Each row is padded up to a multiple of 4 bytes (3 pixels at 24 bits: 9 becomes 12), and
    // every byte starts as 0xAA so a byte the fill never wrote still reads 0xAA.
    Rgb24(int w, int h, int bits = 24) : px(static_cast<size_t>(((w * bits / 8 + 3) & ~3) * h), 0xAA) {
        d = {kImageDescSize, w, h, (w * bits / 8 + 3) & ~3, bits, px.data(), {0, 0, w, h}};
    }
    // The offset takes 3 bytes per pixel, so it only fits the 24-bit pictures.
    const uint8_t* At(int x, int y) const { return px.data() + y * d.nStride + x * 3; }
};

GradientParams Grey(uint8_t start, uint8_t end) {
    // The same level goes into all three colour channels, with the fourth byte 0 at both ends.
    return {{sizeof(GradientParams), PARAM_KIND_GRADIENT, 0}, {start, start, start, 0}, {end, end, end, 0}};
}

struct Case {
    const char* name;
    bool defaults;
    uint8_t start, end;
    int width;
    std::vector<int> expected;
};

TEST(GradientFill, ColumnsGetTruncatedSteps) {
    // Each column holds start + (end - start) * x / width, truncated, so the end level is never
    // reached. For example, 128 + 72 * 2 / 3 = 176, and the defaults give 255 * 3 / 4 = 191.
    const Case cases[] = {
        {"defaults", true, 0, 0, 4, {0, 63, 127, 191}},
        {"options band colours", false, 128, 200, 3, {128, 152, 176}},
        {"falling", false, 200, 100, 4, {200, 175, 150, 125}},
        {"one column", false, 10, 250, 1, {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rgb24 img(c.width, 2);
        GradientParams p = Grey(c.start, c.end);
        // Its values show that a defaults block of size 12 runs the gradient from 0 toward 255.
        ImgParams defaults{12, PARAM_KIND_DEFAULTS, 0};
        void* block = c.defaults ? static_cast<void*>(&defaults) : &p;
        ASSERT_EQ(FillGradient(&img.d, nullptr, block, 0, 0), IMG_OK);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int k = 0; k < 3; ++k) EXPECT_EQ(img.At(x, y)[k], c.expected[x]) << x << "," << y;
    }
}

TEST(GradientFill, ChannelsRunApartAndTheRegionIsKept) {
    Rgb24 img(6, 3);
    // The right and bottom edges are exclusive.
    img.d.rcRoi = {2, 1, 6, 2};  // columns 2..5 of row 1
    GradientParams p{{sizeof(GradientParams), PARAM_KIND_GRADIENT, 0}, {0, 100, 200, 7}, {255, 100, 0, 9}};
    ASSERT_EQ(FillGradient(&img.d, nullptr, &p, 0, 0), IMG_OK);
    // Steps count from the region's left edge over its 4-pixel width. Byte 0 runs 0 + 255 * j / 4,
    // byte 2 runs 200 - 200 * j / 4, and byte 1 stays 100.
    const int blue[] = {0, 63, 127, 191}, red[] = {200, 150, 100, 50};
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(img.At(2 + j, 1)[0], blue[j]);
        EXPECT_EQ(img.At(2 + j, 1)[1], 100);
        EXPECT_EQ(img.At(2 + j, 1)[2], red[j]);
    }
    EXPECT_EQ(img.At(1, 1)[0], 0xAA);  // left of the region
    EXPECT_EQ(img.At(2, 0)[0], 0xAA);  // other rows
    EXPECT_EQ(img.At(2, 2)[0], 0xAA);
}

TEST(GradientFill, Refusals) {
    GradientParams p = Grey(0, 255);
    Rgb24 grey(4, 2, 8);
    // The copy shows the refused 8-bit picture keeps every byte.
    const std::vector<uint8_t> before = grey.px;
    EXPECT_EQ(FillGradient(&grey.d, nullptr, &p, 0, 0), IMG_ERR_FORMAT);
    EXPECT_EQ(grey.px, before);

    Rgb24 img(4, 2);
    EXPECT_EQ(FillGradient(nullptr, nullptr, &p, 0, 0), IMG_ERR_NULL_ARG);
    EXPECT_EQ(FillGradient(&img.d, nullptr, nullptr, 0, 0), IMG_ERR_NULL_ARG);
    GradientParams small = p;
    small.nSize = 19;
    EXPECT_EQ(FillGradient(&img.d, nullptr, &small, 0, 0), IMG_ERR_TOO_SMALL);
    GradientParams wrongKind = p;
    wrongKind.nKind = PARAM_KIND_FLIP;
    EXPECT_EQ(FillGradient(&img.d, nullptr, &wrongKind, 0, 0), IMG_ERR_PARAM_KIND);
    ImageDesc shortDesc = img.d;
    // One byte short of kImageDescSize is refused like a short parameter block.
    shortDesc.nSize = kImageDescSize - 1;
    EXPECT_EQ(FillGradient(&shortDesc, nullptr, &p, 0, 0), IMG_ERR_TOO_SMALL);
}

}  // namespace
