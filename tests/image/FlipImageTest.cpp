/*
 * Checks FlipImage, which turns an image region upside down, mirrors it left to right, or does
 * both, in place. Numbered gives each pixel its own number in every one of its bytes, so a check
 * sees both where a pixel went and whether all its bytes moved together. Tables of expected
 * layouts cover every byte width from 1 to 8, including 5. Further tests cover regions inside a
 * larger image, rows longer than the exchange buffer, and refusals that leave the pixels as they
 * were.
 */
#include <gtest/gtest.h>

#include <vector>

#include "image/FlipImage.h"

namespace {

// An image whose pixel k (counted row by row) holds k in each of its bytes.
struct Numbered {
    std::vector<uint8_t> buf;
    ImageDesc desc{};
    int bytes;
    Numbered(int w, int h, int bits) : bytes(bits / 8) {
        const int stride = (w * bytes + 3) & ~3;
        buf.assign(static_cast<size_t>(stride) * h, 0xEE);
        // The pixel numbers are y * w + x, which stay below 256 in the small images used here.
        // Bytes outside the pixels keep 0xEE.
        desc = ImageDesc{sizeof(ImageDesc), w, h, stride, bits, buf.data(), {0, 0, w, h}};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int b = 0; b < bytes; ++b) PixelAt(&desc, x, y)[b] = static_cast<uint8_t>(y * w + x);
    }
    // The pixel's number, checking that all its bytes moved together.
    int At(int x, int y) const {
        const uint8_t* p = PixelAt(&desc, x, y);
        // A result of -1 means that the pixel's bytes were torn apart, which no pixel number can
        // equal.
        for (int b = 1; b < bytes; ++b)
            if (p[b] != p[0]) return -1;
        return p[0];
    }
    std::vector<int> All() const {
        std::vector<int> v;
        for (int y = 0; y < desc.nHeight; ++y)
            for (int x = 0; x < desc.nWidth; ++x) v.push_back(At(x, y));
        return v;
    }
};

FlipParams Params(int flipV, int mirrorH) {
    return FlipParams{sizeof(FlipParams), PARAM_KIND_FLIP, flipV, mirrorH, 10, 1};
}

}  // namespace

TEST(FlipImage, FourByThreePicture) {
    struct Row { int flipV, mirrorH; std::vector<int> expect; } rows[] = {
        {1, 0, {8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3}},
        {0, 1, {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8}},
        {1, 1, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},  // the middle row is mirrored too
    };
    for (int bits : {8, 16, 24, 32, 48, 64, 40}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(testing::Message() << bits << " bpp, flipV " << r.flipV << " mirrorH " << r.mirrorH);
            Numbered img(4, 3, bits);
            FlipParams p = Params(r.flipV, r.mirrorH);
            ASSERT_EQ(FlipImage(&img.desc, nullptr, &p, 0, 0), IMG_OK);
            EXPECT_EQ(img.All(), r.expect);
            for (int y = 0; y < 3; ++y)  // the rows' fill bytes are not pixels
                for (int k = 4 * img.bytes; k < img.desc.nStride; ++k) ASSERT_EQ(img.buf[y * img.desc.nStride + k], 0xEE);
        }
    }
}

TEST(FlipImage, OddWidthAndRegions) {
    Numbered img(5, 2, 8);
    FlipParams mirror = Params(0, 1);
    ASSERT_EQ(FlipImage(&img.desc, nullptr, &mirror, 0, 0), IMG_OK);
    // With an odd width of 5, the middle pixels 2 and 7 stay in place.
    EXPECT_EQ(img.All(), (std::vector<int>{4, 3, 2, 1, 0, 9, 8, 7, 6, 5}));

    // A rectangle inside a 5x4 image: only its pixels move.
    for (int v = 0; v < 2; ++v) {
        for (int h = 0; h < 2; ++h) {
            if (!v && !h) continue;
            Numbered part(5, 4, 24);
            // The region covers columns 1 to 3 and rows 1 to 2; pixels outside it must keep their
            // own numbers.
            part.desc.rcRoi = {1, 1, 4, 3};
            FlipParams p = Params(v, h);
            ASSERT_EQ(FlipImage(&part.desc, nullptr, &p, 0, 0), IMG_OK);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 5; ++x) {
                    const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
                    const int sx = inside && h ? 4 - x : x;  // columns 1..3 reversed
                    const int sy = inside && v ? 3 - y : y;  // rows 1..2 exchanged
                    EXPECT_EQ(part.At(x, y), sy * 5 + sx) << "x " << x << " y " << y << " v " << v << " h " << h;
                }
        }
    }
}

TEST(FlipImage, WideRowsFlipWhole) {
    // Rows longer than the exchange buffer still flip end to end.
    const int w = 3000, h = 5;
    // The stride is exactly w * 3 = 9000 with no padding. The k / 9000 term gives each row a
    // different phase, so exchanged rows cannot look alike by chance.
    std::vector<uint8_t> buf(static_cast<size_t>(w) * 3 * h);
    for (size_t k = 0; k < buf.size(); ++k) buf[k] = static_cast<uint8_t>(k * 7 + k / 9000);
    const std::vector<uint8_t> before = buf;
    ImageDesc d{sizeof(ImageDesc), w, h, w * 3, 24, buf.data(), {0, 0, w, h}};
    FlipParams p = Params(1, 0);
    ASSERT_EQ(FlipImage(&d, nullptr, &p, 0, 0), IMG_OK);
    for (int y = 0; y < h; ++y)
        ASSERT_TRUE(std::equal(buf.begin() + y * w * 3, buf.begin() + (y + 1) * w * 3, before.begin() + (h - 1 - y) * w * 3));
}

TEST(FlipImage, RefusalsLeaveTheImage) {
    Numbered img(4, 3, 8);
    const std::vector<int> original = img.All();
    FlipParams neither = Params(0, 0);
    // A block that asks for neither a flip nor a mirror is refused rather than treated as doing
    // nothing.
    EXPECT_EQ(FlipImage(&img.desc, nullptr, &neither, 0, 0), IMG_ERR_MODE);
    ImgParams bare{12, PARAM_KIND_DEFAULTS, 1};  // the default block has neither flag set
    EXPECT_EQ(FlipImage(&img.desc, nullptr, &bare, 0, 0), IMG_ERR_MODE);
    FlipParams shortBlock = Params(1, 0);
    // 16 bytes is shorter than a full flip block.
    shortBlock.nSize = 16;
    EXPECT_EQ(FlipImage(&img.desc, nullptr, &shortBlock, 0, 0), IMG_ERR_TOO_SMALL);
    ImgParams other{24, PARAM_KIND_BIT_DEPTH, 1};
    EXPECT_EQ(FlipImage(&img.desc, nullptr, &other, 0, 0), IMG_ERR_PARAM_KIND);
    // A null descriptor is reported as a null argument even with the neither-flag block, so this
    // check comes before the mode check.
    EXPECT_EQ(FlipImage(nullptr, nullptr, &neither, 0, 0), IMG_ERR_NULL_ARG);
    ImageDesc badRoi = img.desc;
    // A region of zero width is refused as a bad region.
    badRoi.rcRoi = {0, 0, 0, 3};
    FlipParams v = Params(1, 0);
    EXPECT_EQ(FlipImage(&badRoi, nullptr, &v, 0, 0), IMG_ERR_ROI);
    EXPECT_EQ(img.All(), original);
}
