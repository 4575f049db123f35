#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "image/Analysis.h"

namespace {

template <typename T>
struct Pic {
    std::vector<T> px;
    int w, h, channels;
    ImageDesc d{};
    Pic(int w_, int h_, int channels_ = 1, T fill = 0)
        : px(static_cast<size_t>(w_) * h_ * channels_, fill), w(w_), h(h_), channels(channels_) {
        d = {kImageDescSize, w, h, static_cast<int32_t>(w * channels * sizeof(T)), static_cast<int32_t>(8 * sizeof(T) * channels),
             reinterpret_cast<uint8_t*>(px.data()), {0, 0, w, h}};
    }
    T& at(int x, int y, int k = 0) { return px[(static_cast<size_t>(y) * w + x) * channels + k]; }
};

// A grey picture with a vertical step between columns stepAt - 1 and stepAt.
Pic<uint8_t> Step(int w, int h, int stepAt, uint8_t high) {
    Pic<uint8_t> p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = stepAt; x < w; ++x) p.at(x, y) = high;
    return p;
}

}  // namespace

TEST(Analysis, MeanLevelEightBitWindow) {
    Pic<uint8_t> p(4, 1);
    const uint8_t v[] = {0, 10, 200, 255};
    for (int x = 0; x < 4; ++x) p.at(x, 0) = v[x];
    AnalysisParams a;
    a.meanStats.nMin = 5;
    a.meanStats.nMax = 200;
    ASSERT_EQ(MeasureMeanLevel(&p.d, nullptr, &a, 0, 0), IMG_OK);
    EXPECT_EQ(a.meanStats.dSum, 210.0);
    EXPECT_EQ(a.meanStats.nCount, 2);
    EXPECT_EQ(a.meanStats.nMean, 105);
    EXPECT_EQ(a.meanStats.dMean, 105.0);

    // A second call on the same block averages over both: 210 + 10 + 200 over 4.
    p.d.rcRoi = {1, 0, 3, 1};
    ASSERT_EQ(MeasureMeanLevel(&p.d, nullptr, &a, 0, 0), IMG_OK);
    EXPECT_EQ(a.meanStats.nCount, 4);
    EXPECT_EQ(a.meanStats.dMean, 105.0);

    // A window that excludes everything on a fresh block: status 12, means left alone.
    AnalysisParams none;
    none.meanStats.nMin = 201;
    none.meanStats.nMax = 254;
    none.meanStats.dMean = -1.0;
    none.meanStats.nMean = -1;
    p.d.rcRoi = {0, 0, 4, 1};
    EXPECT_EQ(MeasureMeanLevel(&p.d, nullptr, &none, 0, 0), IMG_ERR_MODE);
    EXPECT_EQ(none.meanStats.dMean, -1.0);
    EXPECT_EQ(none.meanStats.nMean, -1);
}

TEST(Analysis, MeanLevelSixteenBitSampleLayouts) {
    // The 8-bit window takes the top eight significant bits for either alignment.
    struct Case { uint16_t sample; int bits; int lsb; int maxLevel; int level; } cases[] = {
        {0x0123, 10, 1, 255, 72},     // LSB 10-bit: bits 2..9
        {0x0123, 10, 0, 255, 1},      // MSB: the high byte
        {0x0FF0, 12, 1, 255, 255},    // LSB 12-bit: bits 4..11
        {0xABCD, 16, 1, 255, 0xAB},
        {0xABCD, 16, 0, 255, 0xAB},
        {0x0123, 10, 1, 1023, 291},   // N-bit windows: the N-bit value
        {0x48C0, 10, 0, 1023, 291},
        {0xF123, 10, 1, 1023, 0x123},  // bits above N are not part of the value
        {0x0FFF, 12, 1, 4095, 4095},
        {0xFFF0, 12, 0, 4095, 4095},
        {0x2ABC, 13, 1, 8191, 0x0ABC},
        {0xFFF8, 13, 0, 8191, 8191},
        {0x3FFF, 14, 1, 16383, 16383},
        {0xFFFC, 14, 0, 16383, 16383},
        {0xBEEF, 16, 1, 65535, 0xBEEF},
        {0xBEEF, 16, 0, 65535, 0xBEEF},
        {0x48C0, 11, 0, 1023, 291},    // other bit counts read as 10
    };
    for (const Case& c : cases) {
        Pic<uint16_t> p(1, 1, 1, c.sample);
        AnalysisParams a;
        a.nBits = c.bits;
        a.bLsbAligned = c.lsb;
        a.meanStats.nMax = c.maxLevel;
        ASSERT_EQ(MeasureMeanLevel(&p.d, nullptr, &a, 0, 0), IMG_OK) << std::hex << c.sample;
        EXPECT_EQ(a.meanStats.nMean, c.level) << std::hex << c.sample << " bits " << std::dec << c.bits;
    }
}

TEST(Analysis, MeanLevelColourChannels) {
    Pic<uint8_t> p(3, 2, 3);
    p.at(1, 1, 0) = 10, p.at(1, 1, 1) = 20, p.at(1, 1, 2) = 30;
    p.d.rcRoi = {1, 1, 2, 2};
    AnalysisParams a;
    a.meanStats.nMean = 77;
    a.meanStats.nMax = 5;  // no window for colour
    ASSERT_EQ(MeasureMeanLevel(&p.d, nullptr, &a, 0, 0), IMG_OK);
    EXPECT_EQ(a.meanStats.nChannelMean[0], 10);
    EXPECT_EQ(a.meanStats.nChannelMean[1], 20);
    EXPECT_EQ(a.meanStats.nChannelMean[2], 30);
    EXPECT_EQ(a.meanStats.nMean, 77);
    EXPECT_EQ(a.meanStats.dSum, 0.0);
    p.d.rcRoi = {0, 0, 2, 1};  // two black pixels more: (10 / 3)
    ASSERT_EQ(MeasureMeanLevel(&p.d, nullptr, &a, 0, 0), IMG_OK);
    EXPECT_EQ(a.meanStats.nChannelMean[2], 10);
    EXPECT_DOUBLE_EQ(a.meanStats.dChannelMean[0], 10.0 / 3);
}

TEST(Analysis, HistogramDepthsAndAlignment) {
    std::vector<int32_t> hist(65536, 0);
    AnalysisParams a;
    a.pHistogram = hist.data();

    Pic<uint8_t> g(3, 2);
    g.at(0, 0) = 7, g.at(1, 0) = 7, g.at(2, 1) = 255;
    ASSERT_EQ(ComputeHistogram(&g.d, nullptr, &a, 0, 0), IMG_OK);
    EXPECT_EQ(hist[7], 2); EXPECT_EQ(hist[0], 3); EXPECT_EQ(hist[255], 1);
    ASSERT_EQ(ComputeHistogram(&g.d, nullptr, &a, 0, 0), IMG_OK);  // never cleared
    EXPECT_EQ(hist[7], 4);

    std::fill(hist.begin(), hist.end(), 0);
    Pic<uint16_t> s(2, 1);
    s.at(0, 0) = 0xFFF0, s.at(1, 0) = 0x0123;
    ASSERT_EQ(ComputeHistogram(&s.d, nullptr, &a, 0, 0), IMG_OK);  // LSB: the sample itself
    EXPECT_EQ(hist[0xFFF0], 1); EXPECT_EQ(hist[0x0123], 1);
    std::fill(hist.begin(), hist.end(), 0);
    a.bLsbAligned = 0;
    a.nBits = 12;
    ASSERT_EQ(ComputeHistogram(&s.d, nullptr, &a, 0, 0), IMG_OK);
    EXPECT_EQ(hist[4095], 1); EXPECT_EQ(hist[0x12], 1);

    std::fill(hist.begin(), hist.end(), 0);
    Pic<uint8_t> c(2, 1, 3);
    c.at(0, 0, 0) = 1, c.at(0, 0, 1) = 2, c.at(0, 0, 2) = 3;
    c.at(1, 0, 0) = 1, c.at(1, 0, 1) = 9, c.at(1, 0, 2) = 255;
    a.pHistogram = hist.data() + 256;  // as the histogram popup passes it
    ASSERT_EQ(ComputeHistogram(&c.d, nullptr, &a, 0, 0), IMG_OK);
    EXPECT_EQ(hist[256 + 1], 2);
    EXPECT_EQ(hist[256 + 256 + 2], 1); EXPECT_EQ(hist[256 + 256 + 9], 1);
    EXPECT_EQ(hist[256 + 512 + 3], 1); EXPECT_EQ(hist[256 + 512 + 255], 1);
    EXPECT_EQ(std::count(hist.begin(), hist.end(), 0), 65536 - 5);
}

// The 8-bit count against a plain count, pixel by pixel, on random pictures and regions (widths
// below and past the eight-pixel step, odd origins, long runs of one level), added to what the
// array already holds and never writing past its 256 entries.
TEST(Analysis, HistogramEightBitMatchesPlainCount) {
    std::mt19937 rng(17);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 200; ++round) {
        const int w = pick(1, 70), h = pick(1, 12);
        Pic<uint8_t> g(w, h);
        const bool runs = round % 3 == 0;  // one level repeated, as in a flat picture
        for (auto& v : g.px) v = static_cast<uint8_t>(runs ? pick(0, 1) * 255 : pick(0, 255));
        const int l = pick(0, w - 1), t = pick(0, h - 1);
        g.d.rcRoi = {l, t, pick(l + 1, w), pick(t + 1, h)};
        std::vector<int32_t> hist(256 + 16, 3), expect = hist;
        for (int y = g.d.rcRoi.top; y < g.d.rcRoi.bottom; ++y)
            for (int x = g.d.rcRoi.left; x < g.d.rcRoi.right; ++x) ++expect[g.at(x, y)];
        AnalysisParams a;
        a.pHistogram = hist.data();
        ASSERT_EQ(ComputeHistogram(&g.d, nullptr, &a, 0, 0), IMG_OK);
        ASSERT_EQ(hist, expect) << "round " << round << " " << w << "x" << h;
    }
}

TEST(Analysis, HistogramRefusals) {
    Pic<uint8_t> g(2, 2);
    ImgParams defaults{12, PARAM_KIND_DEFAULTS, 0};
    EXPECT_EQ(ComputeHistogram(&g.d, nullptr, &defaults, 0, 0), IMG_ERR_NULL_ARG);  // no array to count into
    std::vector<int32_t> hist(1024);
    AnalysisParams a;
    a.pHistogram = hist.data();
    Pic<uint8_t> wide(2, 2, 4);
    EXPECT_EQ(ComputeHistogram(&wide.d, nullptr, &a, 0, 0), IMG_ERR_FORMAT);
    a.nSize = 316;
    EXPECT_EQ(ComputeHistogram(&g.d, nullptr, &a, 0, 0), IMG_ERR_TOO_SMALL);
    a.nSize = 320;
    a.nKind = PARAM_KIND_THRESHOLD;
    EXPECT_EQ(ComputeHistogram(&g.d, nullptr, &a, 0, 0), IMG_ERR_PARAM_KIND);
    EXPECT_EQ(ComputeHistogram(nullptr, nullptr, &a, 0, 0), IMG_ERR_NULL_ARG);
    EXPECT_EQ(std::count(hist.begin(), hist.end(), 0), 1024);
}

TEST(Analysis, FocusOnStepsAndFlatPictures) {
    struct Case { uint8_t high; int count; int focus; } cases[] = {
        {20, 4, 80},    // magnitude 80 on both sides of the step: counted
        {100, 0, 7},    // 400: above the window, not counted, the focus value keeps its value
        {0, 0, 7},      // flat
    };
    for (const Case& c : cases) {
        Pic<uint8_t> p = Step(6, 4, 3, c.high);
        AnalysisParams a;
        a.nFocusValue = 7;
        a.nMagCount = 99;
        ASSERT_EQ(MeasureEdgeFocus(&p.d, nullptr, &a, 0, 0), IMG_OK);
        EXPECT_EQ(a.nMagCount, c.count) << int(c.high);
        EXPECT_EQ(a.nFocusValue, c.focus) << int(c.high);
        EXPECT_EQ(a.fMagSum, 80.0f * c.count);
    }
    Pic<uint8_t> p = Step(6, 4, 3, 20);
    p.d.rcRoi = {2, 1, 4, 3};  // 2 x 2 measures nothing
    AnalysisParams a;
    EXPECT_EQ(MeasureEdgeFocus(&p.d, nullptr, &a, 0, 0), IMG_OK);
    EXPECT_EQ(a.nMagCount, 0);
    EXPECT_EQ(a.nFocusValue, 0);
}

TEST(Analysis, FocusMatchesDirectMagnitudes) {
    // A textured picture and odd windows: sum and count as computed pixel by pixel.
    Pic<uint8_t> p(37, 23);
    unsigned seed = 12345;
    for (auto& v : p.px) seed = seed * 1103515245u + 12345u, v = static_cast<uint8_t>(seed >> 26);
    p.d.rcRoi = {3, 2, 35, 21};
    for (int large = 0; large < 2; ++large) {
        AnalysisParams a;
        a.fMagMin = 50.5f;
        a.fMagMax = 300.25f;
        if (large) {
            a.kernelX[0] = -40, a.kernelY[8] = 40;  // beyond the 32-bit shortcut
            a.fMagMax = 2000.0f;
        }
        float sum = 0.0f;
        int count = 0;
        Pic<uint8_t> expectEdges(32, 19, 1, 0xEE);
        for (int y = 3; y < 20; ++y)
            for (int x = 4; x < 34; ++x) {
                int gx = 0, gy = 0;
                for (int k = 0; k < 9; ++k) {
                    const int v = p.at(x + k % 3 - 1, y + k / 3 - 1);
                    gx += a.kernelX[k] * v, gy += a.kernelY[k] * v;
                }
                const float m = static_cast<float>(std::sqrt(static_cast<double>(static_cast<float>(gx * gx + gy * gy))));
                if (a.fMagMin < m && m < a.fMagMax) sum += m, ++count;
                expectEdges.at(x - 3, y - 2) = m >= 255.0f ? 255 : static_cast<uint8_t>(m);
            }
        Pic<uint8_t> edges(32, 19, 1, 0xEE);
        ASSERT_EQ(MeasureEdgeFocus(&edges.d, &p.d, &a, 0, 0), IMG_OK);
        EXPECT_EQ(edges.px, expectEdges.px);
        EXPECT_EQ(a.nMagCount, count);
        ASSERT_EQ(MeasureEdgeFocus(&p.d, nullptr, &a, 0, 0), IMG_OK);
        ASSERT_GT(count, 50);
        EXPECT_EQ(a.nMagCount, count);
        EXPECT_EQ(a.fMagSum, sum);
        EXPECT_EQ(a.fMagMean, sum / count);
        EXPECT_EQ(a.nFocusValue, static_cast<int>(sum / count));
    }
}

TEST(Analysis, FocusEdgeImage) {
    // Source region starts at (1, 1), destination region at (2, 0): the interior is read and
    // written relative to each; the destination region's border stays as it was.
    Pic<uint8_t> src = Step(9, 6, 4, 100);
    src.d.rcRoi = {1, 1, 8, 6};  // 7 x 5
    Pic<uint8_t> rgb(10, 4, 3, 0xEE);
    rgb.d.rcRoi = {2, 0, 10, 4};  // 8 x 4: interior 5 x 2 of the smaller area
    AnalysisParams a;
    ASSERT_EQ(MeasureEdgeFocus(&rgb.d, &src.d, &a, 0, 0), IMG_OK);
    EXPECT_EQ(a.nMagCount, 0);  // 400 lies above the window
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 5; ++c) {
            const int sx = 1 + c;  // source column; the step lies between columns 3 and 4
            const int expect = (sx == 3 || sx == 4) ? 255 : 0;
            for (int k = 0; k < 3; ++k) EXPECT_EQ(rgb.at(2 + c, r, k), expect) << c << "," << r;
        }
    EXPECT_EQ(rgb.at(2, 1), 0xEE);  // left border column of the region
    EXPECT_EQ(rgb.at(3, 0), 0xEE);  // top border row
    EXPECT_EQ(rgb.at(3, 3), 0xEE);  // bottom border row
    EXPECT_EQ(rgb.at(8, 1), 0xEE);  // beyond the smaller width

    Pic<uint8_t> soft = Step(6, 4, 3, 20);
    Pic<uint8_t> grey(6, 4, 1, 0xEE);
    ASSERT_EQ(MeasureEdgeFocus(&grey.d, &soft.d, &a, 0, 0), IMG_OK);
    EXPECT_EQ(grey.at(2, 1), 80);
    EXPECT_EQ(grey.at(1, 2), 0);
    EXPECT_EQ(a.nFocusValue, 80);
}

TEST(Analysis, FocusRefusals) {
    Pic<uint16_t> deep(4, 4);
    Pic<uint8_t> grey(4, 4), rgb(4, 4, 3);
    AnalysisParams a;
    EXPECT_EQ(MeasureEdgeFocus(&deep.d, nullptr, &a, 0, 0), IMG_ERR_FORMAT);
    EXPECT_EQ(MeasureEdgeFocus(&rgb.d, nullptr, &a, 0, 0), IMG_ERR_FORMAT);
    EXPECT_EQ(MeasureEdgeFocus(&grey.d, &rgb.d, &a, 0, 0), IMG_ERR_FORMAT);
    EXPECT_EQ(MeasureEdgeFocus(&deep.d, &grey.d, &a, 0, 0), IMG_ERR_FORMAT);
    ImageDesc badSrc = grey.d;
    badSrc.rcRoi = {0, 0, 5, 4};
    EXPECT_EQ(MeasureEdgeFocus(&grey.d, &badSrc, &a, 0, 0), IMG_ERR_ROI);
    badSrc = grey.d;
    badSrc.nSize = 36;
    EXPECT_EQ(MeasureEdgeFocus(&grey.d, &badSrc, &a, 0, 0), IMG_ERR_TOO_SMALL);
    ImgParams defaults{12, PARAM_KIND_DEFAULTS, 0};
    EXPECT_EQ(MeasureEdgeFocus(&grey.d, nullptr, &defaults, 0, 0), IMG_OK);
    EXPECT_EQ(MeasureMeanLevel(&grey.d, nullptr, &defaults, 0, 0), IMG_OK);
    EXPECT_EQ(MeasureMeanLevel(&grey.d, nullptr, nullptr, 0, 0), IMG_ERR_NULL_ARG);
}
