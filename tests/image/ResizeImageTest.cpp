#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "image/ResizeImage.h"

namespace {

// A small image over its own buffer; rows are 4-byte aligned like a DIB's. `guard` extra bytes
// after the last row show any write (or averaged read) past the image.
struct Picture {
    std::vector<uint8_t> buf;
    ImageDesc desc{};
    Picture(int w, int h, int bits, uint8_t fill = 0, int guard = 0) {
        const int stride = (w * bits / 8 + 3) & ~3;
        buf.assign(static_cast<size_t>(stride) * h + guard, fill);
        desc = ImageDesc{sizeof(ImageDesc), w, h, stride, bits, buf.data(), {0, 0, w, h}};
    }
    uint8_t* At(int x, int y) { return PixelAt(&desc, x, y); }
};

ResizeParams Params(int method, int flip = 0, int opacity = 100, int bits = 10, int lsb = 1) {
    return ResizeParams{{sizeof(ResizeParams), PARAM_KIND_RESIZE, flip}, method, opacity, bits, lsb};
}

// Grey row (or column) vectors: one source line resized to a line of another length.
struct LineCase {
    const char* what;
    int method;
    bool vertical;
    std::vector<uint8_t> src;
    std::vector<uint8_t> expect;
};

}  // namespace

TEST(ResizeImage, GreyLineVectors) {
    const LineCase cases[] = {
        {"area up: 2x2 boxes, samples past the end unused", RESIZE_AREA, false, {10, 20}, {15, 15, 20, 20}},
        {"area down: box starts half a box left", RESIZE_AREA, false, {0, 100, 200, 250}, {0, 150}},
        {"nearest up", RESIZE_NEAREST, false, {10, 20}, {10, 10, 20, 20}},
        {"nearest down", RESIZE_NEAREST, false, {0, 100, 200, 250}, {0, 200}},
        {"fast nearest down", RESIZE_FAST_NEAREST, false, {0, 100, 200, 250}, {0, 200}},
        {"bilinear", RESIZE_BILINEAR, false, {0, 100}, {0, 50, 100, 100}},
        {"bicubic overshoots at the edge", RESIZE_BICUBIC, false, {0, 100}, {0, 62, 100, 112}},
        {"bilinear down memory rows", RESIZE_BILINEAR, true, {0, 100}, {0, 50, 100, 100}},
        {"area down memory rows", RESIZE_AREA, true, {0, 100, 200, 250}, {0, 150}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int n = static_cast<int>(c.src.size()), m = static_cast<int>(c.expect.size());
        Picture src(c.vertical ? 1 : n, c.vertical ? n : 1, 8);
        Picture dst(c.vertical ? 1 : m, c.vertical ? m : 1, 8, 0xEE);
        for (int k = 0; k < n; ++k) *src.At(c.vertical ? 0 : k, c.vertical ? k : 0) = c.src[k];
        ResizeParams p = Params(c.method);
        ASSERT_EQ(ResizeImage(&dst.desc, &src.desc, &p, 0, 0), IMG_OK);
        std::vector<uint8_t> got;
        for (int k = 0; k < m; ++k) got.push_back(*dst.At(c.vertical ? 0 : k, c.vertical ? k : 0));
        EXPECT_EQ(got, c.expect);
    }
}

TEST(ResizeImage, FlippedWorkersReadFromTheLastRowUp) {
    // Memory rows 0..3 hold 0, 100, 200, 250; flipped, box offsets count up from the last row.
    Picture src(1, 4, 8);
    const uint8_t column[4] = {0, 100, 200, 250};
    for (int y = 0; y < 4; ++y) *src.At(0, y) = column[y];
    struct Row { int method, dstBits; uint8_t expect[2]; } rows[] = {
        {RESIZE_AREA, 8, {250, 150}},
        {RESIZE_AREA, 24, {250, 150}},
        {RESIZE_NEAREST, 8, {250, 100}},
        {RESIZE_NEAREST, 24, {250, 100}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "method " << r.method << " to " << r.dstBits);
        Picture dst(1, 2, r.dstBits);
        ResizeParams p = Params(r.method, 1);
        ASSERT_EQ(ResizeImage(&dst.desc, &src.desc, &p, 0, 0), IMG_OK);
        for (int y = 0; y < 2; ++y)
            for (int k = 0; k < r.dstBits / 8; ++k) EXPECT_EQ(dst.At(0, y)[k], r.expect[y]) << "row " << y;
    }
}

TEST(ResizeImage, GreyToColourFillsAllThreeBytes) {
    struct Row { int method; uint8_t expect[4]; } rows[] = {
        {RESIZE_NEAREST, {10, 10, 20, 20}},
        {RESIZE_AREA, {15, 15, 20, 20}},
    };
    for (const Row& r : rows) {
        Picture src(2, 1, 8), dst(4, 1, 24);
        *src.At(0, 0) = 10;
        *src.At(1, 0) = 20;
        ResizeParams p = Params(r.method);
        ASSERT_EQ(ResizeImage(&dst.desc, &src.desc, &p, 0, 0), IMG_OK);
        for (int x = 0; x < 4; ++x)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(dst.At(x, 0)[k], r.expect[x]) << "method " << r.method << " x " << x;
    }
}

namespace {
// Area average as the rule reads, one sample at a time in single precision: the reference for
// the table-driven worker over realistic sizes.
uint8_t AreaReference(const ImageDesc& s, const RECT& sr, int dW, int dH, int j, int i, int channel, bool flip) {
    const float rx = float(sr.right - sr.left) / float(dW), ry = float(sr.bottom - sr.top) / float(dH);
    const int bw = std::max(2, int(rx)), bh = std::max(2, int(ry));
    const int cx = int(float(j) * rx), cy = int(float(i) * ry);
    const int x0 = cx - int(rx * 0.5f), y0 = cy - int(ry * 0.5f);
    unsigned sum = 0;
    int n = 0;
    for (int y = y0; y < y0 + bh; ++y)
        for (int x = x0; x < x0 + bw; ++x) {
            const int row = flip ? sr.bottom - 1 - y : sr.top + y;
            if (x < 0 || y < 0 || x >= s.nWidth || y >= s.nHeight) continue;
            if (sr.left + x >= s.nWidth || row < 0 || row >= s.nHeight) continue;
            sum += PixelAt(&s, sr.left + x, row)[channel];
            ++n;
        }
    if (n == 0) return PixelAt(&s, sr.left + cx, flip ? sr.bottom - 1 - cy : sr.top + cy)[channel];
    return static_cast<uint8_t>(int(float(sum) / float(n)));
}

struct AreaRow {
    int sw, sh, dw, dh;
    RECT region;
};

// Resizes a patterned source by area average and holds every destination byte to the rule; the
// bytes after each row's pixels (row padding) and after the image stay as they were.
void ExpectAreaFollowsTheRule(const AreaRow& r, int srcBits, int dstBits, int flip) {
    SCOPED_TRACE(testing::Message() << srcBits << " to " << dstBits << " bpp " << r.sw << "x" << r.sh << " to " << r.dw
                                    << "x" << r.dh << " flip " << flip);
    Picture src(r.sw, r.sh, srcBits), dst(r.dw, r.dh, dstBits, 0xEE, 16);
    for (size_t k = 0; k < src.buf.size(); ++k) src.buf[k] = static_cast<uint8_t>((k * 2654435761u) >> 13);
    // The region is given in picture rows; the reference reads the memory rows it turns into.
    src.desc.rcRoi = r.region;
    RECT memory = r.region;
    memory.top = r.sh - r.region.bottom;
    memory.bottom = r.sh - r.region.top;
    ResizeParams p = Params(RESIZE_AREA, flip);
    ASSERT_EQ(ResizeImage(&dst.desc, &src.desc, &p, 0, 0), IMG_OK);
    const int bytes = dstBits / 8;
    for (int i = 0; i < r.dh; ++i) {
        for (int j = 0; j < r.dw; ++j)
            for (int k = 0; k < bytes; ++k)
                ASSERT_EQ(dst.At(j, i)[k], AreaReference(src.desc, memory, r.dw, r.dh, j, i, srcBits == 8 ? 0 : k, flip))
                    << j << "," << i << " byte " << k;
        for (int k = r.dw * bytes; k < dst.desc.nStride; ++k) ASSERT_EQ(dst.At(0, i)[k], 0xEE) << "padding of row " << i;
    }
    for (size_t k = dst.buf.size() - 16; k < dst.buf.size(); ++k) ASSERT_EQ(dst.buf[k], 0xEE) << "after the image";
}
}  // namespace

TEST(ResizeImage, AreaMatchesTheRuleOnCameraSizes) {
    // Frame widths scaled to the drawing area (2x2, 4x3 and 2x3 boxes), an enlargement, a box
    // of more than 256 samples, and a region that starts inside the image.
    const AreaRow rows[] = {
        {518, 388, 256, 192, {0, 0, 518, 388}},   {547, 364, 128, 96, {0, 0, 547, 364}},
        {300, 290, 137, 101, {0, 0, 300, 290}},   {40, 30, 97, 71, {0, 0, 40, 30}},
        {700, 500, 3, 2, {0, 0, 700, 500}},       {200, 150, 61, 47, {37, 11, 200, 150}},
        {350, 350, 100, 100, {0, 0, 350, 350}},   {400, 410, 100, 100, {0, 0, 400, 410}},
        {520, 500, 100, 100, {0, 0, 520, 500}},   {90, 50, 30, 10, {10, 5, 90, 45}},
        {2300, 3, 2100, 2, {0, 0, 2300, 3}},  // wider than one pass of the column table
    };
    for (int flip = 0; flip < 2; ++flip)
        for (int bits : {8, 24})
            for (const AreaRow& r : rows) ASSERT_NO_FATAL_FAILURE(ExpectAreaFollowsTheRule(r, bits, bits, flip));
}

TEST(ResizeImage, AreaFitToWindowMatchesTheRule) {
    // A frame fitted to windows of every shape: reductions below 3x and enlargements (2 x 2 boxes,
    // whose means are worked out a row pair at a time), odd widths whose rows end inside a vector,
    // boxes cut by the image's edges, a region inside the image, and 4-byte-aligned rows with
    // padding after an odd number of pixels.
    const AreaRow rows[] = {
        {1280, 1024, 800, 640, {0, 0, 1280, 1024}},  {1280, 1024, 1001, 517, {0, 0, 1280, 1024}},
        {1280, 1024, 611, 983, {0, 0, 1280, 1024}},  {1280, 1024, 1280, 1024, {0, 0, 1280, 1024}},
        {131, 77, 67, 39, {0, 0, 131, 77}},          {37, 29, 91, 60, {0, 0, 37, 29}},
        {53, 41, 19, 40, {0, 0, 53, 41}},            {45, 33, 44, 32, {0, 0, 45, 33}},
        {97, 71, 40, 30, {13, 9, 90, 70}},           {5, 3, 2, 2, {0, 0, 5, 3}},
        {4500, 2, 2100, 1, {0, 0, 4500, 2}},  // past one pass of the column table
    };
    for (int flip = 0; flip < 2; ++flip)
        for (auto [srcBits, dstBits] : {std::pair{8, 8}, std::pair{24, 24}, std::pair{8, 24}})
            for (const AreaRow& r : rows) ASSERT_NO_FATAL_FAILURE(ExpectAreaFollowsTheRule(r, srcBits, dstBits, flip));
}

TEST(ResizeImage, BilinearAndNearestMatchTheRuleOnWideRows) {
    // Destinations wider than one pass of the column tables, with a source region inside the image.
    const int sw = 1500, sh = 7, dw = 2222, dh = 5;
    const RECT region{100, 1, 1400, 6}, memory{100, sh - 6, 1400, sh - 1};
    for (int bits : {8, 24}) {
        Picture src(sw, sh, bits);
        for (size_t k = 0; k < src.buf.size(); ++k) src.buf[k] = static_cast<uint8_t>((k * 2654435761u) >> 11);
        src.desc.rcRoi = region;
        const int bytes = bits / 8, rw = region.right - region.left, rh = region.bottom - region.top;
        for (int method : {RESIZE_NEAREST, RESIZE_BILINEAR}) {
            SCOPED_TRACE(testing::Message() << bits << " bpp method " << method);
            Picture dst(dw, dh, bits);
            ResizeParams p = Params(method);
            ASSERT_EQ(ResizeImage(&dst.desc, &src.desc, &p, 0, 0), IMG_OK);
            for (int i = 0; i < dh; ++i)
                for (int j = 0; j < dw; ++j)
                    for (int k = 0; k < bytes; ++k) {
                        int expect;
                        if (method == RESIZE_NEAREST) {
                            const int x = int(float(j) * (float(rw) / float(dw))), y = int(float(i) * (float(rh) / float(dh)));
                            expect = PixelAt(&src.desc, memory.left + x, memory.top + y)[k];
                        } else {
                            const double fxp = double(rw) / dw * j, fyp = double(rh) / dh * i;
                            const int x0 = int(fxp), y0 = int(fyp), x1 = x0 + 1 < rw ? x0 + 1 : x0, y1 = y0 + 1 < rh ? y0 + 1 : y0;
                            const double fx = fxp - x0, fy = fyp - y0;
                            auto s = [&](int x, int y) { return double(PixelAt(&src.desc, memory.left + x, memory.top + y)[k]); };
                            const double v = ((1 - fx) * s(x0, y0) + fx * s(x1, y0)) * (1 - fy) + ((1 - fx) * s(x0, y1) + fx * s(x1, y1)) * fy;
                            expect = int(v + 1e-9);
                        }
                        ASSERT_EQ(dst.At(j, i)[k], expect) << j << "," << i << " byte " << k;
                    }
        }
    }
}

TEST(ResizeImage, ColourChannelsResizeApart) {
    // 2x1 colour source to 4x1: every method treats bytes 0, 1, 2 on their own.
    struct Row { int method; uint8_t expect[4][3]; } rows[] = {
        {RESIZE_AREA, {{15, 100, 127}, {15, 100, 127}, {20, 200, 255}, {20, 200, 255}}},
        {RESIZE_BILINEAR, {{10, 0, 0}, {15, 100, 127}, {20, 200, 255}, {20, 200, 255}}},
        {RESIZE_BICUBIC, {{10, 0, 0}, {16, 125, 159}, {20, 200, 255}, {21, 225, 255}}},  // last overshoots, clamped
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.method);
        Picture src(2, 1, 24), dst(4, 1, 24);
        const uint8_t px[2][3] = {{10, 0, 0}, {20, 200, 255}};
        for (int x = 0; x < 2; ++x)
            for (int k = 0; k < 3; ++k) src.At(x, 0)[k] = px[x][k];
        ResizeParams p = Params(r.method);
        ASSERT_EQ(ResizeImage(&dst.desc, &src.desc, &p, 0, 0), IMG_OK);
        for (int x = 0; x < 4; ++x)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(dst.At(x, 0)[k], r.expect[x][k]) << "pixel " << x << " byte " << k;
    }
}

TEST(ResizeImage, SixteenBitLevels) {
    struct Row { uint16_t sample; int bits; int lsb; uint8_t expect; } rows[] = {
        {4095, 12, 1, 255},   {4096, 12, 1, 0},     // a bit above the range wraps
        {0xFFF0, 12, 0, 255}, {1023, 10, 1, 255},   {0x3FFF, 14, 1, 255}, {0x1FFF, 13, 1, 255},
        {0x1234, 16, 1, 0x12}, {0x1234, 16, 0, 0x12}, {0xABCD, 10, 0, 0xAB},
    };
    for (int flip = 0; flip < 2; ++flip) {
        for (const Row& r : rows) {
            SCOPED_TRACE(testing::Message() << r.sample << " bits " << r.bits << " lsb " << r.lsb << " flip " << flip);
            Picture src(3, 2, 16), dst(5, 3, 24);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x) {
                    src.At(x, y)[0] = r.sample & 0xFF;
                    src.At(x, y)[1] = r.sample >> 8;
                }
            ResizeParams p = Params(RESIZE_BICUBIC /* not read for 16 bpp */, flip, 100, r.bits, r.lsb);
            ASSERT_EQ(ResizeImage(&dst.desc, &src.desc, &p, 0, 0), IMG_OK);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    for (int k = 0; k < 3; ++k) ASSERT_EQ(dst.At(x, y)[k], r.expect);
        }
    }
}

TEST(ResizeImage, DefaultBlockIsUnflippedNearestTenBitLsb) {
    Picture src(2, 2, 16), dst(4, 4, 24);
    const uint16_t samples[2][2] = {{1023, 512}, {4, 0x0400}};  // memory rows 0 and 1
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            src.At(x, y)[0] = samples[y][x] & 0xFF;
            src.At(x, y)[1] = samples[y][x] >> 8;
        }
    ImgParams bare{12, PARAM_KIND_DEFAULTS, 0};
    ASSERT_EQ(ResizeImage(&dst.desc, &src.desc, &bare, 0, 0), IMG_OK);
    EXPECT_EQ(dst.At(0, 0)[0], 255);
    EXPECT_EQ(dst.At(3, 0)[2], 128);
    EXPECT_EQ(dst.At(0, 3)[1], 1);   // unflipped: memory row 1 lands on the upper memory rows
    EXPECT_EQ(dst.At(3, 3)[0], 0);   // 0x400 has its eleventh bit set: wraps to 0
}

TEST(ResizeImage, OpacityAndAlpha) {
    // One 32-bpp source pixel over one destination pixel, by method, flip, opacity and alpha.
    struct Row {
        int method, flip, opacity;
        uint8_t s[4];
        uint8_t d[3];
        uint8_t expect[3];
    } rows[] = {
        {RESIZE_NEAREST, 0, 100, {200, 100, 50, 0}, {1, 2, 3}, {1, 2, 3}},          // transparent: left
        {RESIZE_NEAREST, 0, 100, {200, 100, 51, 255}, {1, 2, 3}, {200, 100, 51}},   // opaque: copied
        {RESIZE_NEAREST, 0, 50, {201, 100, 51, 255}, {11, 20, 255}, {105, 60, 152}},  // trunc(s/2)+trunc(d/2)
        {RESIZE_NEAREST, 0, 100, {200, 0, 255, 128}, {100, 255, 0}, {150, 127, 128}},  // blend by alpha
        {RESIZE_NEAREST, 0, 0, {200, 0, 255, 255}, {100, 255, 0}, {100, 255, 0}},
        {RESIZE_NEAREST, 0, 150, {200, 10, 100, 255}, {100, 255, 0}, {255, 15, 150}},  // clamped tables
        {RESIZE_NEAREST, 1, 50, {200, 100, 51, 255}, {1, 2, 3}, {200, 100, 51}},   // flipped: alpha alone
        {RESIZE_NEAREST, 1, 50, {200, 0, 255, 128}, {100, 255, 0}, {150, 127, 128}},
        {RESIZE_NEAREST, 1, 50, {200, 0, 255, 0}, {100, 255, 0}, {100, 255, 0}},
        {RESIZE_AREA, 0, 100, {200, 100, 50, 0}, {1, 2, 3}, {1, 2, 3}},
        {RESIZE_AREA, 0, 50, {201, 100, 51, 255}, {11, 20, 255}, {105, 60, 152}},
        {RESIZE_AREA, 1, 50, {201, 100, 51, 255}, {11, 20, 255}, {105, 60, 152}},  // area keeps the opacity
        {RESIZE_AREA, 0, 100, {200, 0, 255, 128}, {100, 255, 0}, {150, 127, 128}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "method " << r.method << " flip " << r.flip << " opacity " << r.opacity
                                        << " alpha " << int(r.s[3]));
        Picture src(1, 1, 32), dst(1, 1, 24);
        std::copy(r.s, r.s + 4, src.At(0, 0));
        std::copy(r.d, r.d + 3, dst.At(0, 0));
        ResizeParams p = Params(r.method, r.flip, r.opacity);
        ASSERT_EQ(ResizeImage(&dst.desc, &src.desc, &p, 0, 0), IMG_OK);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(dst.At(0, 0)[k], r.expect[k]) << "byte " << k;
    }
}

TEST(ResizeImage, AreaAveragesCompositesOverTheSamePixel) {
    // Three source pixels into one: the box holds the first two (it starts one column before
    // the first), one opaque and one transparent; the transparent one adds the destination's own
    // value to the mean.
    Picture src(3, 1, 32), dst(1, 1, 24);
    const uint8_t a[4] = {200, 200, 200, 255}, b[4] = {0, 0, 0, 0}, c[4] = {0, 0, 0, 255};
    std::copy(a, a + 4, src.At(0, 0));
    std::copy(b, b + 4, src.At(1, 0));
    std::copy(c, c + 4, src.At(2, 0));
    dst.At(0, 0)[0] = dst.At(0, 0)[1] = dst.At(0, 0)[2] = 101;
    ResizeParams p = Params(RESIZE_AREA);
    ASSERT_EQ(ResizeImage(&dst.desc, &src.desc, &p, 0, 0), IMG_OK);
    EXPECT_EQ(dst.At(0, 0)[0], 150);  // trunc((200 + 101) / 2)
}

TEST(ResizeImage, RectanglesAreInPictureRows) {
    // Memory rows hold 0, 1, 2, 3 (row 0 is the picture's bottom). The top half of the picture,
    // picture rows 0..1, is memory rows 2..3.
    Picture src(1, 4, 8), dst(1, 2, 8);
    for (int y = 0; y < 4; ++y) *src.At(0, y) = static_cast<uint8_t>(y);
    src.desc.rcRoi = {0, 0, 1, 2};
    const RECT given = src.desc.rcRoi;
    ResizeParams p = Params(RESIZE_NEAREST);
    ASSERT_EQ(ResizeImage(&dst.desc, &src.desc, &p, 0, 0), IMG_OK);
    EXPECT_EQ(*dst.At(0, 0), 2);
    EXPECT_EQ(*dst.At(0, 1), 3);
    EXPECT_TRUE(EqualRect(&src.desc.rcRoi, &given)) << "the caller's descriptor keeps its rectangle";

    // Flipped: the region is read from its last memory row upward.
    p = Params(RESIZE_NEAREST, 1);
    ASSERT_EQ(ResizeImage(&dst.desc, &src.desc, &p, 0, 0), IMG_OK);
    EXPECT_EQ(*dst.At(0, 0), 3);
    EXPECT_EQ(*dst.At(0, 1), 2);
}

TEST(ResizeImage, ConstantRegionsAndExactPositionsReproduceTheSource) {
    const int sizes[][4] = {{7, 5, 13, 11}, {13, 11, 7, 5}, {3, 3, 17, 29}, {64, 48, 20, 15}, {5, 9, 5, 9}, {10, 10, 3, 7}};
    for (int method = RESIZE_NEAREST; method <= RESIZE_BICUBIC; ++method) {
        for (int bits : {8, 24}) {
            for (const auto& sz : sizes) {
                for (uint8_t level : {uint8_t(0), uint8_t(1), uint8_t(77), uint8_t(254), uint8_t(255)}) {
                    SCOPED_TRACE(testing::Message() << "method " << method << " bits " << bits << " " << sz[0] << "x"
                                                    << sz[1] << " to " << sz[2] << "x" << sz[3] << " level " << int(level));
                    Picture src(sz[0], sz[1], bits, level), dst(sz[2], sz[3], bits, 0xEE);
                    ResizeParams p = Params(method);
                    ASSERT_EQ(ResizeImage(&dst.desc, &src.desc, &p, 0, 0), IMG_OK);
                    for (int y = 0; y < sz[3]; ++y)
                        for (int x = 0; x < sz[2] * bits / 8; ++x) ASSERT_EQ(dst.At(0, y)[x], level) << x << "," << y;
                }
            }
        }
    }
    // Doubling: every even destination column lands exactly on a source column and copies it.
    for (int method : {RESIZE_BILINEAR, RESIZE_BICUBIC}) {
        Picture src(5, 1, 8), dst(10, 1, 8);
        const uint8_t row[5] = {9, 200, 31, 255, 0};
        std::copy(row, row + 5, src.At(0, 0));
        ResizeParams p = Params(method);
        ASSERT_EQ(ResizeImage(&dst.desc, &src.desc, &p, 0, 0), IMG_OK);
        for (int x = 0; x < 5; ++x) EXPECT_EQ(*dst.At(2 * x, 0), row[x]) << "method " << method << " column " << x;
    }
}

TEST(ResizeImage, RefusalsWriteNothing) {
    struct Row {
        const char* what;
        int dstBits, srcBits, method, flip, bits;
        int expect;
    } rows[] = {
        {"flipped fast nearest", 8, 8, RESIZE_FAST_NEAREST, 1, 10, IMG_ERR_MODE},
        {"flipped bilinear", 24, 24, RESIZE_BILINEAR, 1, 10, IMG_ERR_MODE},
        {"flipped bicubic", 8, 8, RESIZE_BICUBIC, 1, 10, IMG_ERR_MODE},
        {"unknown method", 8, 8, 5, 0, 10, IMG_ERR_MODE},
        {"grey to colour bilinear", 24, 8, RESIZE_BILINEAR, 0, 10, IMG_ERR_MODE},
        {"alpha bicubic", 24, 32, RESIZE_BICUBIC, 0, 10, IMG_ERR_MODE},
        {"48-bpp source", 24, 48, RESIZE_NEAREST, 0, 10, IMG_ERR_FORMAT},
        {"colour to grey", 8, 24, RESIZE_NEAREST, 0, 10, IMG_ERR_FORMAT},
        {"16 to 8", 8, 16, RESIZE_NEAREST, 0, 10, IMG_ERR_FORMAT},
        {"11 significant bits", 24, 16, RESIZE_NEAREST, 0, 11, IMG_ERR_FORMAT},
        {"15 significant bits", 24, 16, RESIZE_NEAREST, 1, 15, IMG_ERR_FORMAT},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Picture src(4, 4, r.srcBits, 0x55), dst(3, 3, r.dstBits, 0xEE);
        ResizeParams p = Params(r.method, r.flip, 100, r.bits);
        EXPECT_EQ(ResizeImage(&dst.desc, &src.desc, &p, 0, 0), r.expect);
        for (uint8_t v : dst.buf) ASSERT_EQ(v, 0xEE);
    }
    Picture src(4, 4, 8), dst(3, 3, 8, 0xEE);
    ResizeParams p = Params(RESIZE_NEAREST);
    EXPECT_EQ(ResizeImage(nullptr, &src.desc, &p, 0, 0), IMG_ERR_NULL_ARG);
    EXPECT_EQ(ResizeImage(&dst.desc, nullptr, &p, 0, 0), IMG_ERR_NULL_ARG);
    EXPECT_EQ(ResizeImage(&dst.desc, &src.desc, nullptr, 0, 0), IMG_ERR_NULL_ARG);
    ImageDesc small = src.desc;
    small.nSize = 36;
    EXPECT_EQ(ResizeImage(&dst.desc, &small, &p, 0, 0), IMG_ERR_TOO_SMALL);
    ResizeParams shortBlock = p;
    shortBlock.nSize = 24;
    EXPECT_EQ(ResizeImage(&dst.desc, &src.desc, &shortBlock, 0, 0), IMG_ERR_TOO_SMALL);
    ImgParams other{28, PARAM_KIND_FLIP, 0};
    EXPECT_EQ(ResizeImage(&dst.desc, &src.desc, &other, 0, 0), IMG_ERR_PARAM_KIND);
    for (uint8_t v : dst.buf) ASSERT_EQ(v, 0xEE);
}

TEST(ResizeImage, EmptyDestinationRegionWritesNothing) {
    Picture src(4, 4, 8, 0x55), dst(3, 3, 8, 0xEE);
    dst.desc.rcRoi = {1, 1, 1, 3};
    for (int method = RESIZE_NEAREST; method <= RESIZE_BICUBIC; ++method) {
        ResizeParams p = Params(method);
        EXPECT_EQ(ResizeImage(&dst.desc, &src.desc, &p, 0, 0), IMG_OK);
    }
    for (uint8_t v : dst.buf) ASSERT_EQ(v, 0xEE);
}

TEST(ResizeImage, NothingOutsideEitherImageIsReadOrWritten) {
    // Destination region reaching past the image: only pixels inside are written, by every method.
    for (int method = RESIZE_NEAREST; method <= RESIZE_BICUBIC; ++method) {
        for (int flip = 0; flip < 2; ++flip) {
            if (flip && method >= RESIZE_FAST_NEAREST) continue;
            SCOPED_TRACE(testing::Message() << "method " << method << " flip " << flip);
            Picture src(4, 4, 8, 0x55), dst(4, 4, 8, 0xEE, 64);
            dst.desc.rcRoi = {-2, -3, 7, 6};
            ResizeParams p = Params(method, flip);
            ASSERT_EQ(ResizeImage(&dst.desc, &src.desc, &p, 0, 0), IMG_OK);
            for (size_t k = 16; k < dst.buf.size(); ++k) ASSERT_EQ(dst.buf[k], 0xEE) << "guard byte " << k;
            EXPECT_EQ(*dst.At(0, 0), 0x55);
        }
    }
    // An area box at the right edge of a region that starts inside the image: the column past
    // the image (a sentinel in the row's fill bytes) is not averaged in.
    Picture src(4, 1, 8);  // stride 4: put the sentinel in a wider buffer
    std::vector<uint8_t> wide = {0, 100, 200, 250, 255, 255, 255, 255};
    src.desc.pBits = wide.data();
    src.desc.nStride = 8;
    src.desc.rcRoi = {3, 0, 4, 1};
    Picture dst(2, 1, 8);
    ResizeParams p = Params(RESIZE_AREA);
    ASSERT_EQ(ResizeImage(&dst.desc, &src.desc, &p, 0, 0), IMG_OK);
    EXPECT_EQ(*dst.At(0, 0), 250);
    EXPECT_EQ(*dst.At(1, 0), 250);

    // Interpolation needs every neighbour in the image: a source region past it is refused.
    Picture dst2(4, 4, 8, 0xEE);
    Picture src2(4, 4, 8, 0x55);
    src2.desc.rcRoi = {2, 0, 6, 4};
    for (int method : {RESIZE_BILINEAR, RESIZE_BICUBIC}) {
        ResizeParams q = Params(method);
        EXPECT_EQ(ResizeImage(&dst2.desc, &src2.desc, &q, 0, 0), IMG_ERR_ROI);
    }
    for (uint8_t v : dst2.buf) ASSERT_EQ(v, 0xEE);
}
