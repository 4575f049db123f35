/*
 * Checks the order in which CheckImageDesc reports descriptor errors and which regions it refuses,
 * then checks CheckEntry's size, kind and null-argument rules. Every descriptor points at the
 * shared g_pixels buffer with stride 16 and 8 bits.
 */
#include <gtest/gtest.h>
#include "image/ImageDesc.h"

namespace {
// Gives every descriptor a non-null pixel pointer sized for stride 16 by 10 rows.
uint8_t g_pixels[16 * 10];
ImageDesc Desc(int w, int h, RECT roi) { return ImageDesc{kImageDescSize, w, h, 16, 8, g_pixels, roi}; }
}  // namespace

TEST(ImageDesc, CheckOrderAndRegions) {
    // The errors come in a fixed order: width, height, stride, format, pixels, then region. The
    // region is refused when it is empty (left equal to right, or zero width), runs past the width
    // or height, or starts below zero.
    struct Row { ImageDesc d; int expect; } rows[] = {
        {Desc(0, 0, {0, 0, 1, 1}), IMG_ERR_WIDTH},          // width 0 reported before height 0
        {Desc(16, 0, {0, 0, 1, 1}), IMG_ERR_HEIGHT},
        {{kImageDescSize, 16, 10, 0, 8, g_pixels, {0, 0, 16, 10}}, IMG_ERR_STRIDE},
        {{kImageDescSize, 16, 10, 16, 0, g_pixels, {0, 0, 16, 10}}, IMG_ERR_FORMAT},
        {{kImageDescSize, 16, 10, 16, 8, nullptr, {0, 0, 16, 10}}, IMG_ERR_PIXELS},
        {Desc(16, 10, {0, 0, 0, 10}), IMG_ERR_ROI},
        {Desc(16, 10, {0, 0, 17, 10}), IMG_ERR_ROI},
        {Desc(16, 10, {0, 0, 16, 11}), IMG_ERR_ROI},
        {Desc(16, 10, {-1, 0, 16, 10}), IMG_ERR_ROI},
        {Desc(16, 10, {5, 0, 5, 10}), IMG_ERR_ROI},
        {Desc(16, 10, {0, 0, 16, 10}), IMG_OK},
    };
    for (auto& r : rows) EXPECT_EQ(CheckImageDesc(&r.d), r.expect);
}

// A defaults-kind block is accepted and sets the defaults flag. A camera-raw block of size 12 is
// too small, and a wrong kind is refused. With the fifth argument true, a null source is refused,
// and a null destination is refused either way.
TEST(ImageDesc, EntryStepsKindAndSize) {
    ImageDesc d = Desc(16, 10, {0, 0, 16, 10});
    bool defaults = false;
    ImgParams bare{12, PARAM_KIND_DEFAULTS, 0};
    EXPECT_EQ(CheckEntry(&d, nullptr, &bare, PARAM_KIND_CAMERA_RAW, false, &defaults), IMG_OK);
    EXPECT_TRUE(defaults);
    ImgParams shortRaw{12, PARAM_KIND_CAMERA_RAW, 0};
    EXPECT_EQ(CheckEntry(&d, nullptr, &shortRaw, PARAM_KIND_CAMERA_RAW, false, &defaults), IMG_ERR_TOO_SMALL);
    ImgParams other{68, PARAM_KIND_THRESHOLD, 0};
    EXPECT_EQ(CheckEntry(&d, nullptr, &other, PARAM_KIND_CAMERA_RAW, false, &defaults), IMG_ERR_PARAM_KIND);
    ImageDesc small = d;
    small.nSize = 36;  // size checked before the kind
    EXPECT_EQ(CheckEntry(&small, nullptr, &other, PARAM_KIND_CAMERA_RAW, false, &defaults), IMG_ERR_TOO_SMALL);
    EXPECT_EQ(CheckEntry(&d, nullptr, &bare, PARAM_KIND_RESIZE, true, &defaults), IMG_ERR_NULL_ARG);
    EXPECT_EQ(CheckEntry(nullptr, nullptr, &bare, PARAM_KIND_RESIZE, false, &defaults), IMG_ERR_NULL_ARG);
}
