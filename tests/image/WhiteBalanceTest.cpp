#include <gtest/gtest.h>

#include <vector>

#include "image/WhiteBalance.h"

namespace {

struct Mosaic {
    std::vector<uint8_t> px;
    int w, h;
    ImageDesc d{};
    Mosaic(int w_, int h_) : px(static_cast<size_t>(w_) * h_), w(w_), h(h_) {
        d = {kImageDescSize, w, h, w, 8, px.data(), {0, 0, w, h}};
    }
    uint8_t& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
    // Fills every site by its colour in the layout of `phase` (rows counted from memory row 0).
    void Fill(int phase, uint8_t g, uint8_t b, uint8_t r) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int rp = (phase & 1) ^ (y & 1), cp = ((phase >> 1) & 1) ^ (x & 1);
                at(x, y) = rp == cp ? g : (rp == 0 ? b : r);
            }
    }
};

BayerParams Block(int phase = 0, int flip = 0) {
    BayerParams p;
    p.nPhase = phase;
    p.bFlip = flip;
    return p;
}

void ExpectGains(const BayerParams& p, int b, int g, int r) {
    EXPECT_EQ(p.nGainB, b);
    EXPECT_EQ(p.nGainG, g);
    EXPECT_EQ(p.nGainR, r);
}

}  // namespace

TEST(WhiteBalance, GreyWorldGainsAndClamps) {
    Mosaic m(8, 6);
    m.Fill(0, 120, 60, 80);
    struct Case { int minGain, maxGain, b, g, r; } cases[] = {
        {0, 600, 199, 100, 150},  // 100 x 120 / 60 comes out just below 200
        {0, 180, 180, 100, 150},
        {300, 200, 200, 200, 200},  // minimum above maximum: all end at the maximum
        {160, 600, 199, 160, 160},  // green is clamped too
    };
    for (const Case& c : cases) {
        BayerParams p = Block();
        p.nMinGain = c.minGain;
        p.nMaxGain = c.maxGain;
        ASSERT_EQ(AutoWhiteBalance(&m.d, nullptr, &p, 0, 0), IMG_OK);
        ExpectGains(p, c.b, c.g, c.r);
    }
}

TEST(WhiteBalance, EveryPhaseReadsItsOwnLayout) {
    for (int phase = 0; phase < 4; ++phase) {
        Mosaic m(6, 4);
        m.Fill(phase, 100, 50, 25);
        BayerParams p = Block(phase);
        ASSERT_EQ(AutoWhiteBalance(&m.d, nullptr, &p, 0, 0), IMG_OK);
        ExpectGains(p, 200, 100, 400);
    }
    Mosaic m(6, 4);
    m.Fill(0, 100, 50, 25);
    BayerParams p = Block(5);  // outside 0..3: read as phase 0
    ASSERT_EQ(AutoWhiteBalance(&m.d, nullptr, &p, 0, 0), IMG_OK);
    ExpectGains(p, 200, 100, 400);
}

TEST(WhiteBalance, BlackOrMissingColoursTakeTheMinimum) {
    Mosaic m(8, 6);
    m.Fill(0, 120, 0, 80);
    BayerParams p = Block();
    p.nMinGain = 30;
    ASSERT_EQ(AutoWhiteBalance(&m.d, nullptr, &p, 0, 0), IMG_OK);
    ExpectGains(p, 30, 100, 150);

    m.Fill(0, 0, 60, 80);  // green 0: blue and red 0 before clamping
    p = Block();
    p.nMinGain = 40;
    ASSERT_EQ(AutoWhiteBalance(&m.d, nullptr, &p, 0, 0), IMG_OK);
    ExpectGains(p, 40, 100, 40);

    m.Fill(0, 120, 60, 80);
    m.d.rcRoi = {1, 0, 2, 1};  // one blue sample read as green (phase not adjusted): no blue, no red
    p = Block();
    p.nMinGain = 7;
    ASSERT_EQ(AutoWhiteBalance(&m.d, nullptr, &p, 0, 0), IMG_OK);
    ExpectGains(p, 7, 100, 7);
}

TEST(WhiteBalance, FlipOddWidthAndRegion) {
    // Flipped, an even number of rows reads like the row-shifted phase.
    Mosaic m(7, 6);
    unsigned seed = 99;
    for (auto& v : m.px) seed = seed * 1103515245u + 12345u, v = static_cast<uint8_t>(40 + (seed >> 25));
    BayerParams flipped = Block(0, 1), shifted = Block(1), plain = Block(0);
    ASSERT_EQ(AutoWhiteBalance(&m.d, nullptr, &flipped, 0, 0), IMG_OK);
    ASSERT_EQ(AutoWhiteBalance(&m.d, nullptr, &shifted, 0, 0), IMG_OK);
    ASSERT_EQ(AutoWhiteBalance(&m.d, nullptr, &plain, 0, 0), IMG_OK);
    ExpectGains(flipped, shifted.nGainB, shifted.nGainG, shifted.nGainR);
    EXPECT_TRUE(flipped.nGainB != plain.nGainB || flipped.nGainR != plain.nGainR);

    // Odd width: each row restarts at the phase's column parity.
    Mosaic odd(3, 2);
    odd.Fill(0, 100, 50, 25);  // G B G / R G R
    BayerParams p = Block();
    ASSERT_EQ(AutoWhiteBalance(&odd.d, nullptr, &p, 0, 0), IMG_OK);
    ExpectGains(p, 200, 100, 400);

    // A region at an odd column and row: the layout is counted from its first sample.
    Mosaic big(9, 7);
    big.Fill(3, 100, 50, 25);  // from (1, 1) on this reads as phase 0
    big.d.rcRoi = {1, 1, 9, 7};
    p = Block(0);
    ASSERT_EQ(AutoWhiteBalance(&big.d, nullptr, &p, 0, 0), IMG_OK);
    ExpectGains(p, 200, 100, 400);
}

TEST(WhiteBalance, Refusals) {
    std::vector<uint16_t> deep(16, 500);
    ImageDesc d16{kImageDescSize, 4, 4, 8, 16, reinterpret_cast<uint8_t*>(deep.data()), {0, 0, 4, 4}};
    BayerParams p = Block();
    p.nGainB = 111;
    EXPECT_EQ(AutoWhiteBalance(&d16, nullptr, &p, 0, 0), IMG_ERR_NOT_SUPPORTED);
    EXPECT_EQ(p.nGainB, 111);
    std::vector<uint8_t> rgb(48);
    ImageDesc d24{kImageDescSize, 4, 4, 12, 24, rgb.data(), {0, 0, 4, 4}};
    EXPECT_EQ(AutoWhiteBalance(&d24, nullptr, &p, 0, 0), IMG_ERR_FORMAT);
    EXPECT_EQ(p.nGainB, 111);

    Mosaic m(4, 4);
    m.Fill(0, 120, 60, 80);
    ImgParams defaults{12, PARAM_KIND_DEFAULTS, 0};
    EXPECT_EQ(AutoWhiteBalance(&m.d, nullptr, &defaults, 0, 0), IMG_OK);  // gains discarded
    EXPECT_EQ(defaults.nSize, 12);
    p.nSize = 56;
    EXPECT_EQ(AutoWhiteBalance(&m.d, nullptr, &p, 0, 0), IMG_ERR_TOO_SMALL);
    p.nSize = 60;
    p.nKind = PARAM_KIND_CAMERA_RAW;
    EXPECT_EQ(AutoWhiteBalance(&m.d, nullptr, &p, 0, 0), IMG_ERR_PARAM_KIND);
    EXPECT_EQ(AutoWhiteBalance(nullptr, nullptr, &p, 0, 0), IMG_ERR_NULL_ARG);
    m.d.nSize = 36;
    EXPECT_EQ(AutoWhiteBalance(&m.d, nullptr, &p, 0, 0), IMG_ERR_TOO_SMALL);
    EXPECT_EQ(p.nGainB, 111);
}
