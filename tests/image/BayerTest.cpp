#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <random>
#include <vector>

#include "image/Bayer.h"
#include "image/BayerKernel.h"
#include "image/CpuCaps.h"
#include "tests/support/GuardedBytes.h"

namespace {

// A buffer with its descriptor; the region defaults to the whole image.
struct Img {
    std::vector<uint8_t> buf;
    ImageDesc d{};
    Img(int w, int h, int bpp, uint8_t fill = 0) {
        const int stride = ((w * bpp + 31) / 32) * 4;
        buf.assign(static_cast<size_t>(stride) * h, fill);
        d = {kImageDescSize, w, h, stride, bpp, buf.data(), {0, 0, w, h}};
    }
    int Bytes() const { return d.nBitCount / 8; }
    uint8_t* At(int x, int y) { return buf.data() + static_cast<size_t>(y) * d.nStride + x * Bytes(); }
    // Sample or channel c of pixel (x, y), 8- or 16-bit.
    int Get(int x, int y, int c = 0) {
        uint8_t* p = At(x, y);
        if (d.nBitCount == 8 || d.nBitCount == 24 || d.nBitCount == 32) return p[c];
        uint16_t v;
        std::memcpy(&v, p + 2 * c, 2);
        return v;
    }
    void Set(int x, int y, int v) {
        if (d.nBitCount == 8) {
            *At(x, y) = static_cast<uint8_t>(v);
        } else {
            const uint16_t s = static_cast<uint16_t>(v);
            std::memcpy(At(x, y), &s, 2);
        }
    }
};

BayerParams Params(int phase = 0, int method = 0, int flip = 0, int post = 0) {
    BayerParams p;
    p.nPhase = phase;
    p.nMethod = method;
    p.bFlip = flip;
    p.bPostPass = post;
    return p;
}

// Colour of the site with parity pair (row, column) relative to phase 0: 0 blue, 1 green, 2 red.
int SiteColour(int rowPar, int colPar) { return rowPar == colPar ? 1 : (colPar ? 0 : 2); }

// A mosaic of one colour (blue, green, red) laid out for `phase` from memory row and column 0.
void FillColour(Img& m, int phase, const int bgr[3]) {
    for (int y = 0; y < m.d.nHeight; ++y)
        for (int x = 0; x < m.d.nWidth; ++x)
            m.Set(x, y, bgr[SiteColour((phase & 1) ^ (y & 1), ((phase >> 1) & 1) ^ (x & 1))]);
}

void FillRandom(Img& m, std::mt19937& rng, int top) {
    std::uniform_int_distribution<int> v(0, top);
    for (int y = 0; y < m.d.nHeight; ++y)
        for (int x = 0; x < m.d.nWidth; ++x) m.Set(x, y, v(rng));
}

// ---- Reference: the kernel as the text words it, one pixel at a time --------------------------

struct RefArea {
    int L, T, B, Ld, Td, W, H, c0, r0;
    bool flip;
};

RefArea Area(const ImageDesc& dst, const ImageDesc& src, const BayerParams& p) {
    RefArea a{};
    a.L = src.rcRoi.left, a.T = src.rcRoi.top, a.B = src.rcRoi.bottom;
    a.Ld = dst.rcRoi.left, a.Td = dst.rcRoi.top;
    a.W = std::min(src.rcRoi.right - src.rcRoi.left, dst.rcRoi.right - dst.rcRoi.left);
    a.H = std::min(src.rcRoi.bottom - src.rcRoi.top, dst.rcRoi.bottom - dst.rcRoi.top);
    const BayerPhase ph = BayerPhaseForRoi(p.nPhase, a.L, a.T);
    a.c0 = ph.nColParity, a.r0 = ph.nRowParity;
    a.flip = p.bFlip != 0;
    return a;
}

// One output pixel: current sample at memory (r, c) with parity pair (pr, pc); s(y, x) reads the
// sample y rows and x columns away. `fast` is the rounding of methods 1 and 2.
template <class Sample>
void RefPixel(Sample s, int pr, int pc, const BayerParams& p, int top, bool fast, int out[3]) {
    int green = 0;
    for (int dr = -1; dr <= 0; ++dr)
        for (int dc = -1; dc <= 0; ++dc)
            if (SiteColour(pr ^ (dr & 1), pc ^ (dc & 1)) == 1) green += s(dr, dc);
    out[1] = std::min(top, green >> 1);
    for (int colour : {0, 2}) {
        int dr = 0, dc = 0;
        for (int y = -1; y <= 0; ++y)
            for (int x = -1; x <= 0; ++x)
                if (SiteColour(pr ^ (y & 1), pc ^ (x & 1)) == colour) dr = y, dc = x;
        const int ar = dr == -1 ? 1 : -2, ac = dc == -1 ? 1 : -2;
        const int64_t S = 9 * s(dr, dc) + 3 * s(dr, ac) + 3 * s(ar, dc) + s(ar, ac);
        const int64_t g = static_cast<int64_t>((colour == 0 ? p.nGainB : p.nGainR) * 1.28);
        const int64_t v = fast ? ((S >> 4) * g) >> 7 : (S * g) >> 11;
        out[colour] = static_cast<int>(std::min<int64_t>(top, v));
    }
}

void WriteOut(Img& dst, int x, int y, const int v[3]) {
    for (int c = 0; c < 3; ++c) {
        if (dst.d.nBitCount <= 32) {
            dst.At(x, y)[c] = static_cast<uint8_t>(v[c]);
        } else {
            const uint16_t s = static_cast<uint16_t>(v[c]);
            std::memcpy(dst.At(x, y) + 2 * c, &s, 2);
        }
    }
}

void RefKernel(Img& dst, Img& src, const BayerParams& p, int top, bool fast) {
    const RefArea a = Area(dst.d, src.d, p);
    if (a.W < 5 || a.H < 5) return;
    for (int i = 2; i <= a.H - 3; ++i)
        for (int j = 2; j <= a.W - 3; ++j) {
            const int r = a.flip ? a.B - 1 - i : a.T + i, c = a.L + j;
            int v[3];
            RefPixel([&](int y, int x) { return src.Get(c + x, r + y); }, a.r0 ^ (i & 1), a.c0 ^ (j & 1), p, top,
                     fast, v);
            WriteOut(dst, a.Ld + j, a.Td + i, v);
        }
}

void RefStrip(Img& dst, Img& src, const BayerParams& p, bool right) {
    const RECT keepD = dst.d.rcRoi, keepS = src.d.rcRoi;
    for (Img* m : {&dst, &src}) {
        const int left = right ? ((m->d.rcRoi.right - 4) / 16) * 16 : m->d.rcRoi.left;
        m->d.rcRoi.left = left;
        m->d.rcRoi.right = std::min(m->d.nWidth, left + 16);
    }
    RefKernel(dst, src, p, 255, false);
    dst.d.rcRoi = keepD, src.d.rcRoi = keepS;
}

int Fold(int v, int lo, int hi) { return v < lo ? v + 4 : v >= hi ? v - 4 : v; }

void RefBorder(Img& dst, Img& src, const BayerParams& p) {
    const RefArea a = Area(dst.d, src.d, p);
    int w, h;
    if (!a.flip) {
        w = std::min(dst.d.nWidth, src.d.nWidth), h = std::min(dst.d.nHeight, src.d.nHeight);
    } else {
        w = a.W, h = a.H;
    }
    if (w < 4 || h < 4) return;
    const int ph = p.nPhase >= 0 && p.nPhase <= 3 ? p.nPhase : 0;
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            if (i >= 2 && i < h - 2 && j >= 2 && j < w - 2) continue;
            int v[3];
            if (!a.flip) {
                RefPixel([&](int y, int x) { return src.Get(Fold(j + x, 0, w), Fold(i + y, 0, h)); },
                         (ph & 1) ^ (i & 1), ((ph >> 1) & 1) ^ (j & 1), p, 255, false, v);
                WriteOut(dst, j, i, v);
            } else {
                const int r = a.B - 1 - i, c = a.L + j;
                RefPixel([&](int y, int x) { return src.Get(Fold(c + x, a.L, a.L + w), Fold(r + y, a.B - h, a.B)); },
                         a.r0 ^ (i & 1), a.c0 ^ (j & 1), p, 255, false, v);
                WriteOut(dst, a.Ld + j, a.Td + i, v);
            }
        }
}

// The whole entry as worded: kernel (or fast kernel and strips), then the border pass.
void RefDemosaic(Img& dst, Img& src, const BayerParams& p) {
    if (src.d.nBitCount == 16) {
        RefKernel(dst, src, p, (1 << p.nBits) - 1, false);
        return;
    }
    if (p.nMethod == 0) RefKernel(dst, src, p, 255, false);
    if (p.nMethod == 1 || p.nMethod == 2) RefKernel(dst, src, p, 255, true);
    if (p.nMethod != 0) {
        RefStrip(dst, src, p, false);
        RefStrip(dst, src, p, true);
    }
    if (p.bPostPass) RefBorder(dst, src, p);
}

}  // namespace

TEST(Bayer, ChecksAndStatusCodes) {
    Img src(16, 12, 8, 7), dst(16, 12, 24, 0xAB);
    const std::vector<uint8_t> before = dst.buf;
    BayerParams p = Params();
    auto run = [&](const ImageDesc* d, const ImageDesc* s, void* prm) { return DemosaicBayer(d, s, prm, 0, 0); };

    EXPECT_EQ(run(nullptr, &src.d, &p), IMG_ERR_NULL_ARG);
    EXPECT_EQ(run(&dst.d, nullptr, &p), IMG_ERR_NULL_ARG);
    EXPECT_EQ(run(&dst.d, &src.d, nullptr), IMG_ERR_NULL_ARG);
    ImageDesc small = src.d;
    small.nSize = 36;
    ImgParams wrongKind{24, PARAM_KIND_THRESHOLD, 0};
    EXPECT_EQ(run(&dst.d, &small, &wrongKind), IMG_ERR_TOO_SMALL);  // size before kind
    EXPECT_EQ(run(&dst.d, &src.d, &wrongKind), IMG_ERR_PARAM_KIND);
    BayerParams shortBlock = p;
    shortBlock.nSize = 56;
    EXPECT_EQ(run(&dst.d, &src.d, &shortBlock), IMG_ERR_TOO_SMALL);

    struct Case { const char* what; int bits, dstBits, method, nBits; RECT srcRoi; int expect; } cases[] = {
        {"8-bit method 4", 8, 24, 4, 10, {0, 0, 16, 12}, IMG_ERR_MODE},
        {"8-bit method -1", 8, 24, -1, 10, {0, 0, 16, 12}, IMG_ERR_MODE},
        {"24-bit source", 24, 24, 0, 10, {0, 0, 16, 12}, IMG_ERR_FORMAT},
        {"16-bit, 11 bits", 16, 48, 0, 11, {0, 0, 16, 12}, IMG_ERR_MODE},
        {"bad source region", 8, 24, 0, 10, {0, 0, 17, 12}, IMG_ERR_ROI},
        {"8-bit into 8-bit", 8, 8, 0, 10, {0, 0, 16, 12}, IMG_ERR_FORMAT},
        {"8-bit into 48-bit", 8, 48, 1, 10, {0, 0, 16, 12}, IMG_ERR_FORMAT},
        {"16-bit into 24-bit", 16, 24, 0, 12, {0, 0, 16, 12}, IMG_ERR_FORMAT},
        {"16-bit into 32-bit", 16, 32, 0, 16, {0, 0, 16, 12}, IMG_ERR_FORMAT},
    };
    for (const Case& c : cases) {
        Img s(16, 12, c.bits, 9), d(16, 12, c.dstBits, 0xAB);
        const std::vector<uint8_t> untouched = d.buf;
        s.d.rcRoi = c.srcRoi;
        BayerParams q = Params(0, c.method, 0, 1);
        q.nBits = c.nBits;
        EXPECT_EQ(run(&d.d, &s.d, &q), c.expect) << c.what;
        EXPECT_EQ(d.buf, untouched) << c.what << ": a refused call writes nothing";
    }
    EXPECT_EQ(dst.buf, before);

    // The bare header runs with the defaults; the block is never written.
    ImgParams bare{12, PARAM_KIND_DEFAULTS, 0};
    EXPECT_EQ(run(&dst.d, &src.d, &bare), IMG_OK);
    BayerParams q = Params(2, 1, 1, 1);
    q.nGainB = 150;
    const BayerParams copy = q;
    EXPECT_EQ(run(&dst.d, &src.d, &q), IMG_OK);
    EXPECT_EQ(std::memcmp(&copy, &q, sizeof q), 0);
}

TEST(Bayer, PhaseForRoi) {
    struct Row { int phase, left, top, eff, col, row; } rows[] = {
        {0, 0, 0, 0, 0, 0}, {0, 1, 0, 2, 1, 0}, {0, 0, 1, 1, 0, 1}, {0, 3, 5, 3, 1, 1},
        {1, 1, 0, 3, 1, 1}, {2, 1, 1, 1, 0, 1}, {3, 2, 2, 3, 1, 1},
        {5, 1, 1, 5, 0, 0}, {-1, 1, 0, -1, 0, 0},
    };
    for (const Row& r : rows) {
        const BayerPhase p = BayerPhaseForRoi(r.phase, r.left, r.top);
        EXPECT_EQ(p.nPhase, r.eff) << r.phase << "," << r.left << "," << r.top;
        EXPECT_EQ(p.nColParity, r.col);
        EXPECT_EQ(p.nRowParity, r.row);
    }
}

// Every phase, method and flip on a mosaic of one known colour: the interior (and, with the border
// pass, the whole picture) is that colour; a different phase reads other colours.
TEST(Bayer, KnownColoursEveryPhaseMethodAndFlip) {
    const int bgr[3] = {40, 120, 200};
    for (int phase = 0; phase < 4; ++phase)
        for (int method = 0; method < 4; ++method)
            for (int flip = 0; flip < 2; ++flip)
                for (int dstBits : {24, 32}) {
                    // An odd height gives the flipped first row (the last in memory) the phase's own row
                    // parity; an odd width tests the column parities.
                    Img src(37, 11, 8), dst(37, 11, dstBits, 0x11);
                    FillColour(src, phase, bgr);
                    BayerParams p = Params(phase, method, flip, 1);
                    ASSERT_EQ(DemosaicBayer(&dst.d, &src.d, &p, 0, 0), IMG_OK);
                    const bool interiorOnlyStrips = method == 3;
                    for (int y = 0; y < 11; ++y)
                        for (int x = 0; x < 37; ++x) {
                            const bool frame = y < 2 || y >= 9 || x < 2 || x >= 35;
                            const bool strip = x < 14 || x == 34;  // strips [0,16) and [32,37) write 2..13, 34
                            if (interiorOnlyStrips && !frame && !strip) {
                                EXPECT_EQ(dst.At(x, y)[0], 0x11);  // method 3 computes no interior
                                continue;
                            }
                            for (int c = 0; c < 3; ++c)
                                ASSERT_EQ(dst.At(x, y)[c], bgr[c]) << "phase " << phase << " method " << method
                                                                   << " flip " << flip << " at " << x << "," << y;
                            if (dstBits == 32) {
                                ASSERT_EQ(dst.At(x, y)[3], 0x11) << "fourth byte untouched";
                            }
                        }
                    // Read with the wrong phase, blue and red come out differently.
                    BayerParams wrong = Params(phase ^ 2, method == 3 ? 0 : method, flip, 0);
                    ASSERT_EQ(DemosaicBayer(&dst.d, &src.d, &wrong, 0, 0), IMG_OK);
                    EXPECT_NE(dst.At(10, 5)[0], bgr[0]);
                }
}

TEST(Bayer, SixteenBitKnownColoursAndTopValue) {
    const int bgr[3] = {300, 2000, 4000};
    for (int phase = 0; phase < 4; ++phase)
        for (int dstBits : {48, 64}) {
            Img src(21, 9, 16), dst(21, 9, dstBits, 0x22);
            FillColour(src, phase, bgr);
            BayerParams p = Params(phase, 0, 0, 1);  // the border pass is not run for 16-bit mosaics
            p.nBits = 12;
            ASSERT_EQ(DemosaicBayer(&dst.d, &src.d, &p, 0, 0), IMG_OK);
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 21; ++x) {
                    const bool interior = y >= 2 && y < 7 && x >= 2 && x < 19;
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(dst.Get(x, y, c), interior ? bgr[c] : 0x2222) << phase << " " << x << "," << y;
                    if (dstBits == 64) {
                        ASSERT_EQ(dst.Get(x, y, 3), 0x2222);
                    }
                }
        }
    // Samples above the significant bits are clamped to the top value in every channel.
    Img src(12, 12, 16), dst(12, 12, 48);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) src.Set(x, y, 5000);
    for (int bits : {12, 16}) {
        BayerParams p = Params();
        p.nBits = bits;
        p.nGainB = 300;
        ASSERT_EQ(DemosaicBayer(&dst.d, &src.d, &p, 0, 0), IMG_OK);
        const int top = (1 << bits) - 1;
        EXPECT_EQ(dst.Get(5, 5, 0), std::min(top, 15000));
        EXPECT_EQ(dst.Get(5, 5, 1), std::min(top, 5000));
        EXPECT_EQ(dst.Get(5, 5, 2), std::min(top, 5000));
    }
}

TEST(Bayer, UniformMosaicAndBlueGain) {
    for (int v : {0, 1, 100, 200, 255})
        for (int method = 0; method < 3; ++method)
            for (int phase = 0; phase < 4; ++phase)
                for (int flip = 0; flip < 2; ++flip) {
                    Img src(40, 9, 8, static_cast<uint8_t>(v)), dst(40, 9, 24);
                    BayerParams p = Params(phase, method, flip);
                    p.nGainB = 200;
                    ASSERT_EQ(DemosaicBayer(&dst.d, &src.d, &p, 0, 0), IMG_OK);
                    for (int x = 2; x < 38; ++x) {
                        ASSERT_EQ(dst.At(x, 4)[0], std::min(255, 2 * v));
                        ASSERT_EQ(dst.At(x, 4)[1], v);
                        ASSERT_EQ(dst.At(x, 4)[2], v);
                    }
                }
}

// A single bright sample on black: the 2 x 2 block whose windows hold it gets 9/16, the ring
// around it 3/16, the corners of the 4 x 4 block 1/16.
TEST(Bayer, SingleSampleSpreadsBilinearly) {
    for (int method : {0, 1}) {
        Img src(40, 12, 8), dst(40, 12, 24);
        src.Set(21, 6, 160);  // even row, odd column: blue in phase 0
        BayerParams p = Params(0, method);
        ASSERT_EQ(DemosaicBayer(&dst.d, &src.d, &p, 0, 0), IMG_OK);
        for (int y = 2; y < 10; ++y)
            for (int x = 2; x < 38; ++x) {
                const int dy = y - 6, dx = x - 21;  // block at dy, dx in {0, 1}
                const int wy = dy == 0 || dy == 1 ? 3 : (dy == -1 || dy == 2 ? 1 : 0);
                const int wx = dx == 0 || dx == 1 ? 3 : (dx == -1 || dx == 2 ? 1 : 0);
                EXPECT_EQ(dst.At(x, y)[0], 160 * wy * wx / 16) << x << "," << y;
                EXPECT_EQ(dst.At(x, y)[1], 0);
                EXPECT_EQ(dst.At(x, y)[2], 0);
            }
        Img g(40, 12, 8), gd(40, 12, 24);
        g.Set(20, 6, 160);  // green of a green-blue row
        ASSERT_EQ(DemosaicBayer(&gd.d, &g.d, &p, 0, 0), IMG_OK);
        for (int y = 2; y < 10; ++y)
            for (int x = 2; x < 38; ++x) {
                const bool block = (y == 6 || y == 7) && (x == 20 || x == 21);
                EXPECT_EQ(gd.At(x, y)[1], block ? 80 : 0) << x << "," << y;
                EXPECT_EQ(gd.At(x, y)[0] | gd.At(x, y)[2], 0);
            }
    }
}

TEST(Bayer, FastRoundingDiffersOnlyAwayFromFullGain) {
    // S = 1,015 at 150 %: exact 95, fast 94.
    EXPECT_EQ(bayer::ScaleExact<uint32_t>(1015, BayerGainFactor(150), 255), 95u);
    EXPECT_EQ(bayer::ScaleFast(1015, BayerGainFactor(150)), 94u);
    EXPECT_EQ(BayerGainFactor(100), 128u);
    EXPECT_EQ(BayerGainFactor(-50), 0u);
}

TEST(Bayer, OuterFrameOnlyWithPostPass) {
    Img src(30, 11, 8), dst(30, 11, 24, 0x5A);
    std::mt19937 rng(3);
    FillRandom(src, rng, 255);
    BayerParams p = Params(1, 0, 0, 0);
    ASSERT_EQ(DemosaicBayer(&dst.d, &src.d, &p, 0, 0), IMG_OK);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 30; ++x)
            if (y < 2 || y >= 9 || x < 2 || x >= 28) {
                for (int c = 0; c < 3; ++c) ASSERT_EQ(dst.At(x, y)[c], 0x5A);
            }
}

// Phase 5 reads the mosaic as phase 0 whatever the rectangle's origin; phases 0..3 follow it.
TEST(Bayer, PhaseOutsideRangeIgnoresOrigin) {
    Img src(32, 16, 8), a(32, 16, 24), b(32, 16, 24);
    std::mt19937 rng(5);
    FillRandom(src, rng, 255);
    src.d.rcRoi = a.d.rcRoi = b.d.rcRoi = {3, 1, 29, 15};
    BayerParams five = Params(5), zero = Params(0);
    ASSERT_EQ(DemosaicBayer(&a.d, &src.d, &five, 0, 0), IMG_OK);
    // Phase 0 at an origin of (3, 1) becomes 3; reading phase 2 there would need the origin ignored.
    Img ref(32, 16, 24);
    ref.d.rcRoi = src.d.rcRoi;
    BayerParams three = Params(3);  // phase whose adjustment for (3, 1) gives back phase 0
    ASSERT_EQ(DemosaicBayer(&ref.d, &src.d, &three, 0, 0), IMG_OK);
    EXPECT_EQ(a.buf, ref.buf);
    ASSERT_EQ(DemosaicBayer(&b.d, &src.d, &zero, 0, 0), IMG_OK);
    EXPECT_NE(a.buf, b.buf);
}

// Without flip a rectangle at an odd origin reads the same mosaic as the whole image.
TEST(Bayer, OddOriginRectangleMatchesWholeImage) {
    for (int method : {0, 1, 2}) {
        Img src(61, 27, 8), whole(61, 27, 24), part(61, 27, 24);
        std::mt19937 rng(11 + method);
        FillRandom(src, rng, 255);
        BayerParams p = Params(2, method);
        ASSERT_EQ(DemosaicBayer(&whole.d, &src.d, &p, 0, 0), IMG_OK);
        const RECT roi{5, 3, 58, 24};
        src.d.rcRoi = part.d.rcRoi = roi;
        ASSERT_EQ(DemosaicBayer(&part.d, &src.d, &p, 0, 0), IMG_OK);
        for (int y = roi.top + 2; y < roi.bottom - 2; ++y)
            for (int x = roi.left + 2; x < roi.right - 2; ++x)
                for (int c = 0; c < 3; ++c) ASSERT_EQ(part.At(x, y)[c], whole.At(x, y)[c]) << method << " " << x << "," << y;
    }
}

// The strips are placed by image columns: for rectangle columns [3, 13) of a 64-wide image the
// right strip is [0, 16) and writes columns 2..13, the left strip [3, 19) writes 5..16.
TEST(Bayer, StripsPlacedByImageColumns) {
    Img src(64, 12, 8, 50), dst(64, 12, 24, 0x33);
    src.d.rcRoi = dst.d.rcRoi = {3, 0, 13, 12};
    BayerParams p = Params(0, 3);
    ASSERT_EQ(DemosaicBayer(&dst.d, &src.d, &p, 0, 0), IMG_OK);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool written = y >= 2 && y < 10 && x >= 2 && x <= 16;
            ASSERT_EQ(dst.At(x, y)[1], written ? 50 : 0x33) << x << "," << y;
        }
}

// The whole entry against the text's wording on random mosaics, regions, phases, flips, gains,
// methods and depths: every byte of the destination, written or not, must match.
TEST(Bayer, MatchesReferenceOnRandomMosaics) {
    std::mt19937 rng(1234);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 300; ++round) {
        const bool deep = round % 4 == 3;
        const int w = pick(1, 70), h = pick(1, 24);
        const int dw = std::max(1, w + pick(-3, 3)), dh = std::max(1, h + pick(-3, 3));
        Img src(w, h, deep ? 16 : 8), dst(dw, dh, deep ? (pick(0, 1) ? 48 : 64) : (pick(0, 1) ? 24 : 32), 0x77);
        BayerParams p = Params(pick(-1, 5), pick(0, 3), pick(0, 1), pick(0, 1));
        static const int kBits[] = {10, 12, 13, 14, 16};
        p.nBits = deep ? kBits[pick(0, 4)] : 10;
        FillRandom(src, rng, deep ? (1 << p.nBits) + 500 : 255);
        p.nGainB = pick(0, 3) ? pick(0, 200) : pick(-20, 2000);
        p.nGainR = pick(0, 3) ? pick(0, 200) : pick(-20, 2000);
        if (pick(0, 1)) {
            const int l = pick(0, w - 1), t = pick(0, h - 1);
            src.d.rcRoi = {l, t, pick(l + 1, w), pick(t + 1, h)};
            const int dl = pick(0, dw - 1), dt = pick(0, dh - 1);
            dst.d.rcRoi = {dl, dt, pick(dl + 1, dw), pick(dt + 1, dh)};
        }
        Img expect = dst;
        expect.d.pBits = expect.buf.data();
        const BayerParams clampGains = [&] {
            BayerParams q = p;
            q.nGainB = std::max(0, q.nGainB), q.nGainR = std::max(0, q.nGainR);  // negative gains give no colour
            return q;
        }();
        RefDemosaic(expect, src, clampGains);
        ASSERT_EQ(DemosaicBayer(&dst.d, &src.d, &p, 0, 0), IMG_OK);
        ASSERT_EQ(dst.buf, expect.buf) << "round " << round << " " << w << "x" << h << " method " << p.nMethod
                                       << " phase " << p.nPhase << " flip " << p.bFlip << " post " << p.bPostPass;
    }
}

// The vector forms the processor can run: SSE2 always, SSE3's loads and SSSE3's shuffles where
// the capability word reports them.
static std::vector<std::pair<bayer::Isa, const char*>> AvailableIsas() {
    std::vector<std::pair<bayer::Isa, const char*>> isas{{bayer::Isa::Sse2, "SSE2"}};
    if (ProcessorSimdFlags() & SIMD_SSE3) isas.push_back({bayer::Isa::Sse3, "SSE3"});
    if (ProcessorSimdFlags() & SIMD_SSE42) isas.push_back({bayer::Isa::Ssse3, "SSSE3"});
    if ((ProcessorSimdFlags() & SIMD_SSE42) && ProcessorHasAvx2()) isas.push_back({bayer::Isa::Avx2, "AVX2"});
    return isas;
}

// The vector kernels against the scalar form of their arithmetic, on odd sizes and every gain
// range (including the ones whose 16-bit product would overflow), in every vector form the
// processor runs, and the plain kernel's vector form against its scalar form.
TEST(Bayer, SimdKernelsMatchScalarBitForBit) {
    std::mt19937 rng(99);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 200; ++round) {
        const int w = pick(5, 123) | 1, h = pick(5, 17) | 1;
        const int bits = pick(0, 1) ? 24 : 32;
        Img src(w, h, 8), a(w, h, bits, 0x3C), b(w, h, bits, 0x3C);
        Img plainScalar(w, h, bits, 0x3C), plainVector(w, h, bits, 0x3C);
        FillRandom(src, rng, 255);
        BayerParams p = Params(pick(0, 3), 1, pick(0, 1));
        p.nGainB = round % 3 == 0 ? pick(0, 200) : pick(0, 70000);
        p.nGainR = round % 3 == 1 ? pick(0, 200) : pick(0, 70000);
        if (pick(0, 1)) {
            const int l = pick(0, 3), t = pick(0, 2);
            src.d.rcRoi = a.d.rcRoi = b.d.rcRoi = plainScalar.d.rcRoi = plainVector.d.rcRoi =
                RECT{l, t, w - pick(0, 3), h - pick(0, 2)};
        }
        const bayer::Pass pa = bayer::MakePass(a.d, src.d, p, 255);
        bayer::RunFastScalar8(pa);
        bayer::RunPlainScalar8(bayer::MakePass(plainScalar.d, src.d, p, 255));
        for (const auto& [isa, what] : AvailableIsas()) {
            Img fast = b, plain = plainVector;
            fast.d.pBits = fast.buf.data(), plain.d.pBits = plain.buf.data();
            bayer::RunFast8(bayer::MakePass(fast.d, src.d, p, 255), isa);
            ASSERT_EQ(fast.buf, a.buf) << what << ", round " << round << " " << w << "x" << h;
            // The plain kernel's vector form keeps its exact rounding.
            bayer::RunPlain8(bayer::MakePass(plain.d, src.d, p, 255), isa);
            ASSERT_EQ(plain.buf, plainScalar.buf) << what << " plain, round " << round << " gains " << p.nGainB << " "
                                                  << p.nGainR;
        }
    }
}

// Interiors narrower than a block (the strips) inside wider images: the plain kernel's vector form
// computes a whole block beside them and copies their part; it must match the scalar form and
// write nothing else, whichever side of the image the rectangle lies at.
TEST(Bayer, NarrowInteriorsMatchScalar) {
    std::mt19937 rng(31);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 300; ++round) {
        const int w = pick(20, 60), h = pick(5, 12);
        const int bits = pick(0, 1) ? 24 : 32;
        Img src(w, h, 8), scalar(w, h, bits, 0x3C);
        FillRandom(src, rng, 255);
        const int width = pick(5, 19), left = pick(0, w - width), top = pick(0, 2);
        src.d.rcRoi = scalar.d.rcRoi = RECT{left, top, left + width, h - pick(0, 2)};
        BayerParams p = Params(pick(-1, 4), 0, pick(0, 1));
        p.nGainB = pick(0, 3) ? pick(0, 300) : pick(0, 70000);
        p.nGainR = pick(0, 3) ? pick(0, 300) : pick(0, 70000);
        bayer::RunPlainScalar8(bayer::MakePass(scalar.d, src.d, p, 255));
        for (const auto& [isa, what] : AvailableIsas()) {
            Img vec(w, h, bits, 0x3C);
            vec.d.rcRoi = scalar.d.rcRoi;
            bayer::RunPlain8(bayer::MakePass(vec.d, src.d, p, 255), isa);
            ASSERT_EQ(vec.buf, scalar.buf) << what << ", round " << round << " columns " << left << "+" << width
                                           << " of " << w;
        }
    }
}

// The 16-bit kernel's vector forms against its scalar form: every significant-bit count, samples
// past the top, odd sizes, gains on both sides of the vector form's limit, both depths.
TEST(Bayer, DeepVectorKernelMatchesScalar) {
    std::mt19937 rng(77);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    static const int kBits[] = {10, 12, 13, 14, 16};
    for (int round = 0; round < 200; ++round) {
        const int w = pick(5, 60) | 1, h = pick(5, 13) | 1;
        const int bits = pick(0, 1) ? 48 : 64;
        Img src(w, h, 16), a(w, h, bits, 0x3C), b(w, h, bits, 0x3C);
        BayerParams p = Params(pick(0, 3), 0, pick(0, 1));
        p.nBits = kBits[pick(0, 4)];
        FillRandom(src, rng, pick(0, 3) ? (1 << p.nBits) - 1 : 65535);
        p.nGainB = pick(0, 3) ? pick(0, 400) : pick(0, 5000);
        p.nGainR = pick(0, 3) ? pick(0, 400) : pick(0, 5000);
        if (pick(0, 1)) {
            const int l = pick(0, 3), t = pick(0, 2);
            src.d.rcRoi = a.d.rcRoi = b.d.rcRoi = RECT{l, t, w - pick(0, 3), h - pick(0, 2)};
        }
        const uint32_t top = (1u << p.nBits) - 1;
        bayer::RunPlainScalar16(bayer::MakePass(a.d, src.d, p, top));
        for (const auto& [isa, what] : AvailableIsas()) {
            Img vec = b;
            vec.d.pBits = vec.buf.data();
            bayer::RunPlain16(bayer::MakePass(vec.d, src.d, p, top), isa);
            ASSERT_EQ(vec.buf, a.buf) << what << ", round " << round << " " << w << "x" << h << " bits " << p.nBits;
        }
    }
}

// Up to 12 significant bits the 16-bit kernel runs in 16-bit lanes: wide rows with and without a
// partial last block, gains on both sides of its short product (factor 2,048) and of its limit
// (4,096), and a few samples far past the top, whose blocks overflow a lane and are redone wide.
TEST(Bayer, DeepSixteenBitLanesMatchScalar) {
    std::mt19937 rng(5);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    static const int kGainPercents[] = {0, 1, 100, 160, 1599, 1600, 3200, 3201};
    for (int round = 0; round < 160; ++round) {
        const int w = pick(20, 90), h = pick(5, 9);
        const int bits = pick(0, 1) ? 48 : 64;
        Img src(w, h, 16), a(w, h, bits, 0x3C), b(w, h, bits, 0x3C);
        BayerParams p = Params(pick(0, 3), 0, pick(0, 1));
        p.nBits = pick(0, 1) ? 10 : 12;
        FillRandom(src, rng, (1 << p.nBits) - 1);
        for (int n = pick(0, 3); n > 0; --n) src.Set(pick(0, w - 1), pick(0, h - 1), pick(30000, 65535));
        p.nGainB = kGainPercents[pick(0, 7)];
        p.nGainR = kGainPercents[pick(0, 7)];
        const uint32_t top = (1u << p.nBits) - 1;
        bayer::RunPlainScalar16(bayer::MakePass(a.d, src.d, p, top));
        for (const auto& [isa, what] : AvailableIsas()) {
            Img vec = b;
            vec.d.pBits = vec.buf.data();
            bayer::RunPlain16(bayer::MakePass(vec.d, src.d, p, top), isa);
            ASSERT_EQ(vec.buf, a.buf) << what << ", round " << round << " " << w << "x" << h << " bits " << p.nBits
                                      << " gains " << p.nGainB << " " << p.nGainR;
        }
    }
}

// A 16-bit mosaic with rows of exactly its width, placed against an inaccessible page: its last
// byte just before one (or its first byte just after one), so that a kernel reading past the
// image faults.
class GuardedMosaic {
public:
    GuardedMosaic(int w, int h, bool atEnd) {
        SYSTEM_INFO si;
        GetSystemInfo(&si);
        page_ = si.dwPageSize;
        const size_t bytes = static_cast<size_t>(w) * 2 * h;
        const size_t span = (bytes + page_ - 1) / page_ * page_;
        base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, span + 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        VirtualProtect(base_, page_, PAGE_NOACCESS, &old);
        VirtualProtect(base_ + page_ + span, page_, PAGE_NOACCESS, &old);
        uint8_t* bits = atEnd ? base_ + page_ + span - bytes : base_ + page_;
        d = {kImageDescSize, w, h, 2 * w, 16, bits, {0, 0, w, h}};
    }
    ~GuardedMosaic() { VirtualFree(base_, 0, MEM_RELEASE); }
    GuardedMosaic(const GuardedMosaic&) = delete;
    GuardedMosaic& operator=(const GuardedMosaic&) = delete;
    void Fill(std::mt19937& rng, int top) {
        std::uniform_int_distribution<int> v(0, top);
        for (int y = 0; y < d.nHeight; ++y)
            for (int x = 0; x < d.nWidth; ++x) {
                const uint16_t s = static_cast<uint16_t>(v(rng));
                std::memcpy(d.pBits + static_cast<size_t>(y) * d.nStride + 2 * x, &s, 2);
            }
    }
    ImageDesc d{};

private:
    uint8_t* base_ = nullptr;
    size_t page_ = 0;
};

// Regions against either edge of the image, at widths around one and two steps of every vector
// form (sixteen and thirty-two pixels in 16-bit lanes, eight and sixteen in 32-bit lanes) and
// with a partial last step: the vector forms read nothing outside the image and match the scalar form.
TEST(Bayer, DeepKernelsStayInsideTheImage) {
    std::mt19937 rng(11);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    static const int kInteriors[] = {8, 9, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 95, 96, 97};
    static const int kBits[] = {10, 12, 13, 14, 16};
    for (const int interior : kInteriors)
        for (int round = 0; round < 6; ++round) {
            const bool atEnd = round % 2 == 0;
            const int margin = pick(0, 3), w = interior + 4 + margin, h = pick(5, 8);
            GuardedMosaic src(w, h, atEnd);
            BayerParams p = Params(pick(0, 3), 0, pick(0, 1));
            p.nBits = kBits[pick(0, 4)];
            src.Fill(rng, (1 << p.nBits) - 1);
            // The region touches the image's right edge (its left one when the mosaic starts at the page).
            src.d.rcRoi = atEnd ? RECT{margin, 0, w, h} : RECT{0, 0, w - margin, h};
            const uint32_t top = (1u << p.nBits) - 1;
            const int bits = pick(0, 1) ? 48 : 64;
            Img a(w, h, bits, 0x3C);
            a.d.rcRoi = src.d.rcRoi;
            Img b = a;
            b.d.pBits = b.buf.data();
            bayer::RunPlainScalar16(bayer::MakePass(a.d, src.d, p, top));
            for (const auto& [isa, what] : AvailableIsas()) {
                Img vec = b;
                vec.d.pBits = vec.buf.data();
                bayer::RunPlain16(bayer::MakePass(vec.d, src.d, p, top), isa);
                ASSERT_EQ(vec.buf, a.buf) << what << ", interior " << interior << " of " << w << " bits " << p.nBits
                                          << (atEnd ? " at the end" : " at the start");
            }
        }
}

// The shuffles only where the word reports SSE4.2 (on 256-bit vectors where the processor runs
// them), SSE3's loads only when asked for and reported.
TEST(Bayer, KernelFormFollowsCapabilityWord) {
    struct Row { uint32_t word; bool sse3Loads, avx2; bayer::Isa expect; } rows[] = {
        {0x00, true, false, bayer::Isa::Sse2},   {0x07, true, false, bayer::Isa::Sse2},
        {0x17, false, false, bayer::Isa::Sse2},  {0x17, true, false, bayer::Isa::Sse3},
        {0x37, false, false, bayer::Isa::Ssse3}, {0x37, true, false, bayer::Isa::Ssse3},
        {0x37, false, true, bayer::Isa::Avx2},   {0x17, true, true, bayer::Isa::Sse3},
        {0x07, false, true, bayer::Isa::Sse2},
    };
    for (const Row& r : rows)
        EXPECT_EQ(bayer::KernelIsa(r.word, r.sse3Loads, r.avx2), r.expect) << r.word << " " << r.sse3Loads << " " << r.avx2;
}

TEST(Bayer, FastMethodsEqualPlainAtFullGain) {
    std::mt19937 rng(7);
    for (int w : {21, 64, 101})
        for (int phase = 0; phase < 4; ++phase) {
            Img src(w, 15, 8), m0(w, 15, 24), m1(w, 15, 24), m2(w, 15, 24);
            FillRandom(src, rng, 255);
            BayerParams p0 = Params(phase, 0, 0, 1), p1 = Params(phase, 1, 0, 1), p2 = Params(phase, 2, 0, 1);
            ASSERT_EQ(DemosaicBayer(&m0.d, &src.d, &p0, 0, 0), IMG_OK);
            ASSERT_EQ(DemosaicBayer(&m1.d, &src.d, &p1, 0, 0), IMG_OK);
            ASSERT_EQ(DemosaicBayer(&m2.d, &src.d, &p2, 0, 0), IMG_OK);
            EXPECT_EQ(m1.buf, m0.buf);
            EXPECT_EQ(m2.buf, m1.buf);
        }
}

// A border pass on an area too small to fold into leaves its frame as it was.
TEST(Bayer, TinyAreasWriteNothingUnsafe) {
    for (int w = 1; w <= 5; ++w)
        for (int h = 1; h <= 5; ++h)
            for (int flip = 0; flip < 2; ++flip) {
                Img src(w, h, 8, 90), dst(w, h, 24, 0x44);
                BayerParams p = Params(0, 1, flip, 1);
                ASSERT_EQ(DemosaicBayer(&dst.d, &src.d, &p, 0, 0), IMG_OK);
                const bool filled = w >= 4 && h >= 4;
                EXPECT_EQ(dst.At(0, 0)[1], filled ? 90 : 0x44) << w << "x" << h;
            }
}

namespace {

// A copy of an image with rows packed end to end (stride = row bytes) in guarded bytes.
struct GuardedImg {
    GuardedBytes bytes;
    ImageDesc d;
    explicit GuardedImg(const Img& m)
        : bytes(static_cast<size_t>(m.d.nWidth) * m.Bytes() * m.d.nHeight), d(m.d) {
        d.nStride = m.d.nWidth * m.Bytes();
        d.pBits = bytes.data();
        for (int y = 0; y < d.nHeight; ++y)
            std::memcpy(d.pBits + static_cast<size_t>(y) * d.nStride, m.buf.data() + static_cast<size_t>(y) * m.d.nStride,
                        d.nStride);
    }
    bool SameAs(const Img& m) const {
        for (int y = 0; y < d.nHeight; ++y)
            if (std::memcmp(d.pBits + static_cast<size_t>(y) * d.nStride, m.buf.data() + static_cast<size_t>(y) * m.d.nStride,
                            d.nStride) != 0)
                return false;
        return true;
    }
};

}  // namespace

// Regions reaching the source's last column and row, in images that end where the process's
// memory does: widths where one, two or three blocks of sixteen fit, with and without a part
// block after them. Every vector form must read and write only inside the two images and give
// the scalar form's bytes; the whole entry (strips, border pass) likewise, against the reference.
TEST(Bayer, VectorKernelsStayInsideTheImages) {
    std::mt19937 rng(8);
    for (int w : {20, 21, 22, 35, 36, 37, 38, 51, 52, 53, 54, 67, 68, 69, 70, 99, 100, 101})
        for (int left : {0, 1, 3})
            for (int bits : {24, 32}) {
                const int h = 9;
                Img src(w, h, 8), base(w, h, bits, 0x5A);
                FillRandom(src, rng, 255);
                src.d.rcRoi = base.d.rcRoi = RECT{left, 1, w, h};
                GuardedImg gsrc(src);
                ASSERT_NE(gsrc.d.pBits, nullptr);
                for (int flip = 0; flip < 2; ++flip) {
                    BayerParams p = Params(static_cast<int>(rng() % 4), 1, flip);
                    p.nGainB = 130, p.nGainR = 160;
                    Img fastRef = base, plainRef = base;
                    fastRef.d.pBits = fastRef.buf.data(), plainRef.d.pBits = plainRef.buf.data();
                    bayer::RunFastScalar8(bayer::MakePass(fastRef.d, src.d, p, 255));
                    bayer::RunPlainScalar8(bayer::MakePass(plainRef.d, src.d, p, 255));
                    for (const auto& [isa, what] : AvailableIsas()) {
                        GuardedImg fast(base), plain(base);
                        bayer::RunFast8(bayer::MakePass(fast.d, gsrc.d, p, 255), isa);
                        bayer::RunPlain8(bayer::MakePass(plain.d, gsrc.d, p, 255), isa);
                        EXPECT_TRUE(fast.SameAs(fastRef)) << what << " " << w << " from " << left << " flip " << flip;
                        EXPECT_TRUE(plain.SameAs(plainRef)) << what << " plain " << w << " from " << left << " flip " << flip;
                    }
                    for (int method = 0; method <= 3; ++method) {
                        p.nMethod = method, p.bPostPass = 1;
                        Img expect = base;
                        expect.d.pBits = expect.buf.data();
                        RefDemosaic(expect, src, p);
                        GuardedImg dst(base);
                        ASSERT_EQ(DemosaicBayer(&dst.d, &gsrc.d, &p, 0, 0), IMG_OK);
                        EXPECT_TRUE(dst.SameAs(expect)) << "method " << method << " " << w << " from " << left << " flip "
                                                        << flip;
                    }
                }
            }
}

// The exact rounding's vector forms switch at gain factors 2,047 / 2,048 and 32,767 / 32,768 and
// stop past 65,535: on both sides of each, with the largest sums and random ones, every vector
// form gives the scalar form's bytes.
TEST(Bayer, ExactRoundingFormsMatchScalarAtTheirLimits) {
    std::mt19937 rng(21);
    static const uint32_t kFactors[] = {0, 1, 128, 2047, 2048, 16383, 16384, 32767, 32768, 65535, 65536};
    for (int w : {37, 100})
        for (int fill = 0; fill < 2; ++fill) {
            Img src(w, 8, 8, 255);
            if (fill) FillRandom(src, rng, 255);
            for (uint32_t gB : kFactors)
                for (uint32_t gR : {kFactors[3], kFactors[4], gB}) {
                    Img scalar(w, 8, 24, 0x3C);
                    bayer::Pass ps = bayer::MakePass(scalar.d, src.d, Params(), 255);
                    ps.gainB = gB, ps.gainR = gR;
                    bayer::RunPlainScalar8(ps);
                    for (const auto& [isa, what] : AvailableIsas()) {
                        Img vec(w, 8, 24, 0x3C);
                        bayer::Pass pv = bayer::MakePass(vec.d, src.d, Params(), 255);
                        pv.gainB = gB, pv.gainR = gR;
                        bayer::RunPlain8(pv, isa);
                        ASSERT_EQ(vec.buf, scalar.buf) << what << " factors " << gB << " " << gR << " width " << w;
                    }
                }
        }
}
