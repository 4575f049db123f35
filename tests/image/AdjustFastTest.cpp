// The vector sharpness of 8-bit pictures against the plain two-pass definition, and its 16-bit
// division steps over their whole input range.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "image/AdjustImage.h"
#include "image/AdjustSse2.h"
#include "image/AdjustTables.h"
#include "image/CpuCaps.h"
#include "tests/image/AdjustTestImage.h"

namespace {

// Sharpness as the two passes define it, over the common work area of two regions: box means
// into the destination, then v + trunc(k (v - m) / 10) clamped to 0..top.
void SharpenReference(const ImageDesc& dst, const ImageDesc& src, int r, int k, int top = 255) {
    const int w = std::min(RoiWidth(&dst), RoiWidth(&src)), h = std::min(RoiHeight(&dst), RoiHeight(&src));
    const bool words = dst.nBitCount == 16 || dst.nBitCount >= 48;
    const int samples = dst.nBitCount / (words ? 16 : 8), ch = samples == 1 ? 1 : 3;
    if (w - r - 1 <= r || h - r - 1 <= r) return;
    const long long count = (2LL * r + 1) * (2LL * r + 1);
    auto at = [&](const ImageDesc& d, int x, int y, int c) { return PixelAt(&d, d.rcRoi.left + x, d.rcRoi.top + y) + c * (words ? 2 : 1); };
    auto get = [&](const ImageDesc& d, int x, int y, int c) {
        const uint8_t* p = at(d, x, y, c);
        return words ? int(p[0] | p[1] << 8) : int(p[0]);
    };
    auto set = [&](int x, int y, int c, int v) {
        uint8_t* p = at(dst, x, y, c);
        p[0] = uint8_t(v);
        if (words) p[1] = uint8_t(v >> 8);
    };
    for (int y = r; y <= h - r - 2; ++y)
        for (int x = r; x <= w - r - 2; ++x)
            for (int c = 0; c < ch; ++c) {
                long long s = 0;
                for (int yy = y - r; yy <= y + r; ++yy)
                    for (int xx = x - r; xx <= x + r; ++xx) s += get(src, xx, yy, c);
                set(x, y, c, int(s / count));
            }
    for (int y = r; y <= h - r - 2; ++y)
        for (int x = r; x <= w - r - 2; ++x)
            for (int c = 0; c < ch; ++c) {
                const long long v = get(src, x, y, c), m = get(dst, x, y, c);
                set(x, y, c, int(std::clamp<long long>(v + k * (v - m) / 10, 0, top)));
            }
}

}  // namespace

TEST(AdjustFast, DivideBy10OverEverySigned16BitValue) {
    for (int base = -32768; base < 32768; base += 8) {
        alignas(16) int16_t in[8], out[8];
        for (int j = 0; j < 8; ++j) in[j] = int16_t(base + j);
        _mm_store_si128(reinterpret_cast<__m128i*>(out), DivideBy10Epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(in))));
        for (int j = 0; j < 8; ++j) ASSERT_EQ(out[j], in[j] / 10) << in[j];
    }
}

// Every window of radius 1 to 3 has a divider (the one the byte kernels take, found once), and
// the lane division equals v / count over every window sum of 8-bit samples.
TEST(AdjustFast, WindowMeanDividersExactOverTheirRange) {
    for (int r = 1; r <= 3; ++r) {
        const uint32_t count = (2 * r + 1) * (2 * r + 1), top = count * 255;
        Divider16 div, searched;
        ASSERT_TRUE(ByteWindowDivider(r, &div)) << "r " << r;
        ASSERT_TRUE(FindDivider16(count, top, &searched)) << "r " << r;
        EXPECT_EQ(div.magic, searched.magic);
        EXPECT_EQ(div.shift, searched.shift);
        const __m128i magic = _mm_set1_epi16(int16_t(div.magic)), shift = _mm_cvtsi32_si128(div.shift);
        for (uint32_t base = 0; base <= top; base += 8) {
            alignas(16) uint16_t in[8], out[8];
            for (int j = 0; j < 8; ++j) in[j] = uint16_t(std::min(base + j, top));
            _mm_store_si128(reinterpret_cast<__m128i*>(out), DivideEpu16(_mm_load_si128(reinterpret_cast<const __m128i*>(in)), magic, shift));
            for (int j = 0; j < 8; ++j) ASSERT_EQ(out[j], in[j] / count) << "r " << r << " sum " << in[j];
        }
    }
    Divider16 div;
    EXPECT_FALSE(FindDivider16(1, 255, &div));  // no 16-bit multiplier for the identity
    EXPECT_FALSE(ByteWindowDivider(0, &div));
    EXPECT_FALSE(ByteWindowDivider(kMaxByteWindowRadius + 1, &div));
}

// Random pictures of odd sizes, regions and strides, 8, 24 and 32 bits, radii 0 to 4 (the vector
// path takes 1 to 3), strengths on both sides of the vector path's +-128: with and without a
// cache, equal to the definition, the border, the fourth bytes and everything outside the work
// area as they were.
TEST(AdjustFast, SharpnessOfRandomBytePicturesMatchesDefinition) {
    std::mt19937 rng(505);
    const int formats[] = {8, 24, 32};
    const int strengths[] = {1, -1, 30, -30, 127, 128, -128, 129, -129, 300, 9, 20};
    for (int round = 0; round < 90; ++round) {
        const int bpp = formats[round % 3];
        const int r = int(rng() % 5);
        const int k = round < 24 ? strengths[round % 12] : int(rng() % 301) - 150;
        const bool wideStrip = round % 15 == 7;
        const int w = wideStrip ? 2101 + int(rng() % 40) : 1 + int(rng() % 70), h = 1 + int(rng() % 17);
        AdjustTestImage src(w + 3, h + 2, bpp), dst(w + 1, h + 3, bpp);
        src.Fill(255, rng());
        dst.Fill(255, rng());
        const RECT sroi{int(rng() % 4), int(rng() % 3), w + 3, h + 2};
        const RECT droi{int(rng() % 2), int(rng() % 4), w + 1, h + 3};
        AdjustTestImage expect = dst;
        SharpenReference(expect.Desc(droi), src.Desc(sroi), r, k);
        AdjustParams p;
        p.nType = ADJUST_SHARPNESS;
        p.nSharpRadius = r;
        p.nSharpStrength = k;
        AdjustCache cache;
        AdjustParamsEx cached(p, &cache);
        for (AdjustParams* block : {&p, static_cast<AdjustParams*>(&cached)}) {
            AdjustTestImage out = dst;
            ImageDesc dd = out.Desc(droi), sd = src.Desc(sroi);
            ASSERT_EQ(AdjustImage(&dd, &sd, block, 0, 0), 1);
            EXPECT_EQ(out.bits, expect.bits) << bpp << "-bit " << w << "x" << h << " r " << r << " k " << k
                                             << (block == &p ? "" : " cached");
        }
    }
}

// The single-precision divisions of the 16-bit sharpness over their whole ranges: window sums of
// every odd window up to 15 x 15 over 16-bit samples, and strength products below 2^24 by 10.
TEST(AdjustFast, SinglePrecisionDivisionsExactOverTheirRange) {
    auto check = [](int count, int from, int to) {
        const __m128 d = _mm_set1_ps(float(count));
        for (int base = from; base <= to; base += 4) {
            alignas(16) int32_t in[4], out[4];
            for (int j = 0; j < 4; ++j) in[j] = std::min(base + j, to);
            _mm_store_si128(reinterpret_cast<__m128i*>(out), DivideExactPs(_mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(in))), d));
            for (int j = 0; j < 4; ++j)
                if (out[j] != in[j] / count) return testing::AssertionFailure() << in[j] << " / " << count << " gave " << out[j];
        }
        return testing::AssertionSuccess();
    };
    for (int r = 1; r <= 7; ++r) EXPECT_TRUE(check((2 * r + 1) * (2 * r + 1), 0, (2 * r + 1) * (2 * r + 1) * 65535)) << "r " << r;
    EXPECT_TRUE(check(10, -256 * 65535, 256 * 65535));
}

// 16-bit grey (10, 12, 13 bits and the full range), 48 and 64 bits: random pictures of odd sizes
// and regions, samples within the format or anywhere in 16 bits, radii 0 to 8 (the vector path
// takes 1 to 7), strengths on both sides of its +-256.
TEST(AdjustFast, SharpnessOfRandomWordPicturesMatchesDefinition) {
    struct Format {
        int bpp, bits, lsb, top;
    } formats[] = {
        {16, 10, 1, 1023}, {16, 12, 1, 4095}, {16, 13, 1, 8191}, {16, 12, 0, 65535}, {16, 16, 1, 65535},
        {48, 10, 1, 1023}, {48, 12, 1, 4095}, {64, 10, 1, 1023}, {64, 12, 1, 4095},
    };
    std::mt19937 rng(1616);
    const int strengths[] = {1, -1, 30, -30, 256, -256, 257, -257, 1000, 9};
    for (int round = 0; round < 120; ++round) {
        const Format& f = formats[round % 9];
        const int r = int(rng() % 9);
        const int k = round < 30 ? strengths[round % 10] : int(rng() % 601) - 300;
        const bool wideStrip = round % 25 == 11;
        const int w = wideStrip ? 2101 + int(rng() % 40) : 1 + int(rng() % 60), h = 1 + int(rng() % 21);
        AdjustTestImage src(w + 2, h + 1, f.bpp), dst(w + 3, h + 2, f.bpp);
        src.Fill(round % 4 == 3 ? 65535 : f.top, rng());
        dst.Fill(65535, rng());
        const RECT sroi{int(rng() % 3), int(rng() % 2), w + 2, h + 1};
        const RECT droi{int(rng() % 4), int(rng() % 3), w + 3, h + 2};
        AdjustTestImage expect = dst;
        SharpenReference(expect.Desc(droi), src.Desc(sroi), r, k, f.top);
        AdjustParams p;
        p.nType = ADJUST_SHARPNESS;
        p.nBits = f.bits;
        p.bLsbAligned = f.lsb;
        p.nSharpRadius = r;
        p.nSharpStrength = k;
        AdjustCache cache;
        AdjustParamsEx cached(p, &cache);
        for (AdjustParams* block : {&p, static_cast<AdjustParams*>(&cached)}) {
            AdjustTestImage out = dst;
            ImageDesc dd = out.Desc(droi), sd = src.Desc(sroi);
            ASSERT_EQ(AdjustImage(&dd, &sd, block, 0, 0), 1);
            EXPECT_EQ(out.bits, expect.bits) << f.bpp << "-bit/" << f.bits << " " << w << "x" << h << " r " << r
                                             << " k " << k << (block == &p ? "" : " cached");
        }
    }
}

// The byte formats' point operations (tone tables, gamma, contrast, brightness) against the
// sample-by-sample application of the tables, on random pictures of odd sizes: in place, from a
// separate picture, and between shifted overlapping regions of one picture.
TEST(AdjustFast, BytePointOperationsMatchSampleBySample) {
    std::mt19937 rng(77);
    for (int round = 0; round < 96; ++round) {
        const int bpp = round % 2 ? 24 : 8;
        const int type = std::array<int, 4>{ADJUST_TONE_LUT, ADJUST_GAMMA, ADJUST_CONTRAST, ADJUST_BRIGHTNESS}[round / 2 % 4];
        const int layout = round / 8 % 3;  // 0 in place, 1 separate, 2 overlapping shifted regions
        const int w = 1 + int(rng() % 45), h = 1 + int(rng() % 7);
        AdjustTestImage img(w + 2, h + 1, bpp), other(w + 1, h + 2, bpp);
        img.Fill(255, rng());
        other.Fill(255, rng());
        RandomCurves curves(rng, round % 3 == 0);
        const auto& luts = curves.luts;
        AdjustParams p;
        p.nType = type;
        DrawPointSettings(p, rng);
        curves.Into(p);
        uint16_t table[256];
        switch (type) {
            case ADJUST_GAMMA: BuildLogGammaTable(table, 255, p.nGamma); break;
            case ADJUST_CONTRAST: BuildContrastTable(table, 255, p.nContrastCut, 1, 127); break;
            case ADJUST_BRIGHTNESS: BuildBrightnessTable(table, 255, p.nGain); break;
        }
        auto lookup = [&](int c, int v) -> int {
            if (type != ADJUST_TONE_LUT) return table[v];
            return bpp == 8 ? luts[0][v] : luts[1 + c][v];
        };
        const RECT droi{int(rng() % 3), int(rng() % 2), w + 2, h + 1};
        const RECT sroi = layout == 2 ? RECT{0, 0, w + 2, h + 1} : droi;
        AdjustTestImage* src = layout == 1 ? &other : &img;
        const RECT sroiUsed = layout == 1 ? RECT{1, 0, w + 1, h + 2} : sroi;
        // Expected: the samples one after another, as the plain loop reads and writes them.
        AdjustTestImage expect = img;
        AdjustTestImage expectSrc = layout == 1 ? other : expect;
        {
            ImageDesc ed = expect.Desc(droi), es = (layout == 1 ? expectSrc : expect).Desc(sroiUsed);
            const int cw = std::min(RoiWidth(&ed), RoiWidth(&es)), ch = std::min(RoiHeight(&ed), RoiHeight(&es));
            const int bytes = bpp / 8;
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x)
                    for (int c = 0; c < bytes; ++c) {
                        const uint8_t* in = PixelAt(&es, es.rcRoi.left + x, es.rcRoi.top + y) + c;
                        PixelAt(&ed, ed.rcRoi.left + x, ed.rcRoi.top + y)[c] = uint8_t(lookup(c, *in));
                    }
        }
        AdjustCache cache;
        AdjustParamsEx cached(p, &cache);
        const AdjustTestImage before = img, beforeOther = other;
        for (AdjustParams* block : {&p, static_cast<AdjustParams*>(&cached)}) {
            img = before, other = beforeOther;
            ImageDesc dd = img.Desc(droi), sd = src->Desc(sroiUsed);
            ASSERT_EQ(AdjustImage(&dd, &sd, block, 0, 0), 1);
            EXPECT_EQ(img.bits, expect.bits) << bpp << "-bit type " << type << " layout " << layout << " " << w << "x" << h
                                             << (block == &p ? "" : " cached");
        }
    }
}

// Brightness of 8 and 24-bit pictures at every gain from -300 to 300 and at far gains (whose
// products leave 32 bits), against the table applied sample by sample.
TEST(AdjustFast, BrightnessOfBytesAtEveryGainMatchesTable) {
    std::vector<int> gains;
    for (int g = -300; g <= 300; ++g) gains.push_back(g);
    for (int g : {100000, -100000, 2000000000, -2000000000, 0x7FFFFFFF}) gains.push_back(g);
    for (int bpp : {8, 24}) {
        AdjustTestImage base(37, 3, bpp);
        base.Fill(255, 31);
        for (int g : gains) {
            uint16_t table[256];
            BuildBrightnessTable(table, 255, g);
            AdjustTestImage img = base, expect = base;
            for (auto& byte : expect.bits) byte = uint8_t(table[byte]);  // padding bytes too: compare the area only
            AdjustParams p;
            p.nType = ADJUST_BRIGHTNESS;
            p.nGain = g;
            ImageDesc d = img.Desc();
            ASSERT_EQ(AdjustImage(&d, &d, &p, 0, 0), 1);
            for (int y = 0; y < base.height; ++y)
                for (int x = 0; x < base.width; ++x)
                    for (int c = 0; c < base.Samples(); ++c)
                        ASSERT_EQ(img.Get(x, y, c), expect.Get(x, y, c)) << bpp << "-bit gain " << g << " at " << x << "," << y;
        }
    }
}

// Contrast of 8 and 24-bit pictures at every cut from -400 to 300 and at far cuts, against the
// table applied sample by sample (the vector form runs only where it equals the table).
TEST(AdjustFast, ContrastOfBytesAtEveryCutMatchesTable) {
    std::vector<int> cuts;
    for (int c = -400; c <= 300; ++c) cuts.push_back(c);
    for (int c : {100000, -100000, 2000000000, -2000000000, 0x7FFFFFFF}) cuts.push_back(c);
    for (int bpp : {8, 24}) {
        AdjustTestImage base(41, 3, bpp);
        base.Fill(255, 41);
        for (int c : cuts) {
            uint16_t table[256];
            BuildContrastTable(table, 255, c, 1, 127);
            AdjustTestImage img = base;
            AdjustParams p;
            p.nType = ADJUST_CONTRAST;
            p.nContrastCut = c;
            ImageDesc d = img.Desc();
            ASSERT_EQ(AdjustImage(&d, &d, &p, 0, 0), 1);
            for (int y = 0; y < base.height; ++y)
                for (int x = 0; x < base.width; ++x)
                    for (int ch = 0; ch < base.Samples(); ++ch)
                        ASSERT_EQ(img.Get(x, y, ch), table[base.Get(x, y, ch)]) << bpp << "-bit cut " << c << " at " << x << "," << y;
        }
    }
}

// Tone tables that map every value to itself (and the same with one entry changed) in every
// format, in place, between pictures and between overlapping regions of one picture, with 16-bit
// samples above the top too: equal to the tables applied sample by sample (a sample above the
// top reads the top entry; the fourth sample of 32/64-bit pixels stays).
TEST(AdjustFast, IdentityToneTablesMatchSampleBySample) {
    struct Format {
        int bpp, bits, lsb, top;
    } formats[] = {{8, 10, 1, 255},   {24, 10, 1, 255},  {32, 10, 1, 255},    {16, 10, 1, 1023}, {16, 12, 1, 4095},
                   {16, 13, 1, 8191}, {16, 12, 0, 65535}, {48, 10, 1, 1023}, {48, 12, 1, 4095}, {64, 12, 1, 4095}};
    std::vector<uint16_t> lut16(65536);
    uint8_t lut8[3][256];
    std::mt19937 rng(303);
    for (int round = 0; round < 120; ++round) {
        const Format& f = formats[round % 10];
        const bool changed = round / 10 % 2 == 1;
        const int layout = round / 20 % 3;  // 0 in place, 1 separate, 2 overlapping
        for (int v = 0; v < 65536; ++v) lut16[v] = uint16_t(std::min(v, f.top));
        for (auto& t : lut8)
            for (int v = 0; v < 256; ++v) t[v] = uint8_t(v);
        if (changed) {
            lut16[f.top / 3] = uint16_t(f.top / 3 + 1);
            lut8[round % 3][77] = 78;
        }
        const int w = 1 + int(rng() % 40), h = 1 + int(rng() % 5);
        AdjustTestImage img(w + 2, h + 2, f.bpp), other(w + 2, h + 2, f.bpp);
        img.Fill(round % 4 == 1 ? 65535 : f.top, rng());
        other.Fill(f.top, rng());
        const RECT droi{int(rng() % 3), int(rng() % 3), w + 2, h + 2};
        const RECT sroi = layout == 2 ? RECT{0, 0, w + 2, h + 2} : droi;
        AdjustTestImage* src = layout == 1 ? &other : &img;
        AdjustTestImage expect = img, expectOther = other;
        {
            ImageDesc ed = expect.Desc(droi), es = (layout == 1 ? expectOther : expect).Desc(sroi);
            const int cw = std::min(RoiWidth(&ed), RoiWidth(&es)), ch = std::min(RoiHeight(&ed), RoiHeight(&es));
            const bool words = !img.ByteSamples();
            const int channels = f.bpp == 8 || f.bpp == 16 ? 1 : 3;
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x)
                    for (int c = 0; c < channels; ++c) {
                        uint8_t* in = PixelAt(&es, es.rcRoi.left + x, es.rcRoi.top + y) + c * (words ? 2 : 1);
                        uint8_t* out = PixelAt(&ed, ed.rcRoi.left + x, ed.rcRoi.top + y) + c * (words ? 2 : 1);
                        if (words) {
                            const int v = std::min(in[0] | in[1] << 8, f.top), r = lut16[v];
                            out[0] = uint8_t(r), out[1] = uint8_t(r >> 8);
                        } else {
                            out[0] = f.bpp == 8 ? lut8[0][in[0]] : lut8[c][in[0]];
                        }
                    }
        }
        AdjustParams p;
        p.nType = ADJUST_TONE_LUT;
        p.nBits = f.bits;
        p.bLsbAligned = f.lsb;
        p.pLut = lut8[0], p.pLutB = lut8[0], p.pLutG = lut8[1], p.pLutR = lut8[2];
        p.pLut16 = lut16.data();
        ImageDesc dd = img.Desc(droi), sd = src->Desc(sroi);
        ASSERT_EQ(AdjustImage(&dd, &sd, &p, 0, 0), 1);
        EXPECT_EQ(img.bits, expect.bits) << f.bpp << "-bit/" << f.bits << (changed ? " changed" : " identity") << " layout "
                                         << layout << " " << w << "x" << h;
    }
}

// Gamma, tone tables and contrast as one pass against the three operations one after another (as
// the frame processing ran them): every format the operations change, random pictures of odd
// sizes, settings at and away from their "none" values (gamma 100, cut 0, missing tables), tone
// tables with entries above the format's top, samples above it too; in place, from a separate
// picture, and between overlapping shifted regions of one picture; with and without a cache.
TEST(AdjustFast, GammaToneContrastPassEqualsTheStepsInTurn) {
    struct Format {
        int bpp, bits, lsb, top;
    } formats[] = {{8, 10, 1, 255},   {24, 10, 1, 255},  {32, 10, 1, 255},  {16, 10, 1, 1023}, {16, 12, 1, 4095},
                   {16, 13, 1, 8191}, {16, 12, 0, 65535}, {48, 12, 1, 4095}, {64, 10, 1, 1023}};
    std::mt19937 rng(707);
    std::vector<uint16_t> lut16(65536);
    for (int round = 0; round < 180; ++round) {
        const Format& f = formats[round % 9];
        const int layout = round / 9 % 3;  // 0 in place, 1 separate, 2 overlapping shifted regions
        const int w = 1 + int(rng() % 45), h = 1 + int(rng() % 6);
        AdjustTestImage img(w + 2, h + 1, f.bpp), other(w + 1, h + 2, f.bpp);
        const int sampleTop = f.bpp == 8 || f.bpp == 24 || f.bpp == 32 ? 255 : round % 4 == 3 ? 65535 : f.top;
        img.Fill(sampleTop, rng());
        other.Fill(sampleTop, rng());
        RandomCurves curves(rng, round % 3 == 0);
        for (auto& e : lut16) e = uint16_t(rng() % (f.top + 1 + f.top / 8));
        AdjustParams p;
        p.nBits = f.bits;
        p.bLsbAligned = f.lsb;
        DrawPointSettings(p, rng, {round % 5 == 0, round % 7 == 0, -60, 200, false});
        const bool tone = round % 11 != 5;
        if (tone) curves.Into(p), p.pLut16 = lut16.data();
        const RECT droi{int(rng() % 3), int(rng() % 2), w + 2, h + 1};
        const RECT sroi = layout == 2 ? RECT{0, 0, w + 2, h + 1} : layout == 1 ? RECT{1, 0, w + 1, h + 2} : droi;
        AdjustTestImage* src = layout == 1 ? &other : &img;
        AdjustCache cache;
        AdjustParamsEx cached(p, &cache);
        const AdjustTestImage before = img;
        for (AdjustParams* block : {&p, static_cast<AdjustParams*>(&cached)}) {
            // The steps in turn over the work area (the common part of the two regions): the first
            // that runs reads the source, the others work in place.
            AdjustTestImage expect = before;
            {
                const RECT work{droi.left, droi.top,
                                droi.left + std::min(droi.right - droi.left, sroi.right - sroi.left),
                                droi.top + std::min(droi.bottom - droi.top, sroi.bottom - sroi.top)};
                AdjustTestImage* from = layout == 1 ? &other : &expect;
                AdjustParams step = *block;
                step.nSize = kParamKindSize[PARAM_KIND_ADJUST];
                bool ran = false;
                auto run = [&](int type) {
                    step.nType = type;
                    ImageDesc ed = expect.Desc(work), es = ran ? expect.Desc(work) : from->Desc(sroi);
                    if (AdjustImage(&ed, &es, &step, 0, 0) == 1) ran = true;
                };
                if (p.nGamma != 100) run(ADJUST_GAMMA);
                run(ADJUST_TONE_LUT);
                if (p.nContrastCut != 0) run(ADJUST_CONTRAST);
            }
            img = before;
            block->nType = ADJUST_GAMMA_TONE_CONTRAST;
            ImageDesc dd = img.Desc(droi), sd = src->Desc(sroi);
            ASSERT_EQ(AdjustFramePass(&dd, &sd, block, 0, 0), 1);
            EXPECT_EQ(img.bits, expect.bits) << f.bpp << "-bit/" << f.bits << " layout " << layout << " " << w << "x" << h
                                             << " gamma " << p.nGamma << " cut " << p.nContrastCut << " tone " << tone
                                             << (block == &p ? "" : " cached");
        }
    }
}

namespace {

using SharpenBytesForm = bool (*)(uint8_t*, int, const uint8_t*, int, int, int, int, int, int32_t, const ResultScale*);

// A wider sharpness of bytes against the 128-bit form: every width up to 70 and a width past one
// strip (row ends shorter than a step, a step exactly, and steps with an overlapping last one),
// radii 1 to 3, strengths across -128..128 (the extremes too), 8, 24 and 32 bits, edge rows of
// pictures only just tall enough, without and with a brightness in the kernels' write (its
// integer and its single-precision form); the bytes around the work area as they were.
void ExpectBytesFormEqualsSse2(SharpenBytesForm form) {
    std::mt19937 rng(256);
    const int strengths[] = {128, -128, 1, -1, 30, 127, -127};
    int round = 0;
    for (int w = 1; w <= 72; ++w, ++round) {
        for (int bpp : {8, 24, 32}) {
            const int r = 1 + int(rng() % 3);
            const int k = round < 7 ? strengths[round] : int(rng() % 257) - 128;
            const int width = w == 72 ? 2101 : w, height = 2 * r + 2 + int(rng() % 4);
            AdjustTestImage src(width, height, bpp), a(width, height, bpp);
            src.Fill(255, rng());
            a.Fill(255, rng());
            AdjustTestImage b = a;
            const int pb = bpp / 8;
            ASSERT_TRUE(SharpenBytesSse2(a.bits.data(), a.stride, src.bits.data(), src.stride, width, height, pb, r, k));
            ASSERT_TRUE(form(b.bits.data(), b.stride, src.bits.data(), src.stride, width, height, pb, r, k, nullptr));
            ASSERT_EQ(b.bits, a.bits) << bpp << "-bit " << width << "x" << height << " r " << r << " k " << k;
            // With a brightness in the kernels' write as well.
            const int gain = int(rng() % 511) - 255;
            uint16_t table[256];
            BuildBrightnessTable(table, 255, gain);
            ResultScale bright;
            if (!MakeResultScale(table, 255, true, BrightnessFactor(gain), &bright)) continue;
            ASSERT_TRUE(SharpenBytesSse2(a.bits.data(), a.stride, src.bits.data(), src.stride, width, height, pb, r, k, &bright));
            ASSERT_TRUE(form(b.bits.data(), b.stride, src.bits.data(), src.stride, width, height, pb, r, k, &bright));
            ASSERT_EQ(b.bits, a.bits) << bpp << "-bit " << width << "x" << height << " r " << r << " k " << k << " gain " << gain;
            if (!bright.integer) continue;
            // The single-precision form, which MakeResultScale checked against the table as well.
            bright.integer = false;
            ASSERT_TRUE(SharpenBytesSse2(a.bits.data(), a.stride, src.bits.data(), src.stride, width, height, pb, r, k, &bright));
            ASSERT_TRUE(form(b.bits.data(), b.stride, src.bits.data(), src.stride, width, height, pb, r, k, &bright));
            ASSERT_EQ(b.bits, a.bits) << bpp << "-bit " << width << "x" << height << " r " << r << " k " << k << " gain " << gain
                                      << " in single precision";
        }
    }
}

}  // namespace

TEST(AdjustFast, SharpnessOfBytesAvx2EqualsSse2) {
    EXPECT_TRUE(AdjustAvx2For(0x37, true));
    EXPECT_FALSE(AdjustAvx2For(0x17, true));
    EXPECT_FALSE(AdjustAvx2For(0x37, false));
    if (!ProcessorHasAvx2()) GTEST_SKIP() << "no AVX2 here";
    ExpectBytesFormEqualsSse2(SharpenBytesAvx2);
}

TEST(AdjustFast, SharpnessOfBytesAvx512BwEqualsSse2) {
    if (!ProcessorHasAvx512Bw()) GTEST_SKIP() << "no AVX-512 BW here";
    ExpectBytesFormEqualsSse2(SharpenBytesAvx512Bw);
}

// Sharpness and brightness in one pass against the two operations in turn (the sharpness, then
// the brightness of the samples it wrote): every width up to 70 and one past a strip, every
// format the sharpness takes, radii 0 to 8 and strengths within the vector kernels' limits and
// past them, gains whose single-precision form meets the table and ones whose product leaves 32
// bits (the two steps then); in place of nothing (source and destination separate), with and
// without the table cache; the samples outside as they were.
TEST(AdjustFast, SharpnessWithBrightnessEqualsTheStepsInTurn) {
    // The usual gains take the byte kernels' integer form (the cases below run it).
    for (int gain : {10, -10, 0, 3}) {
        uint16_t table[256];
        BuildBrightnessTable(table, 255, gain);
        ResultScale bright;
        ASSERT_TRUE(MakeResultScale(table, 255, true, BrightnessFactor(gain), &bright)) << gain;
        EXPECT_TRUE(bright.integer) << gain;
    }
    struct Format {
        int bpp, bits, lsb, top;
    } formats[] = {
        {8, 10, 1, 255},   {24, 10, 1, 255},  {32, 10, 1, 255},    {16, 10, 1, 1023}, {16, 12, 1, 4095},
        {16, 13, 1, 8191}, {16, 12, 0, 65535}, {16, 16, 1, 65535}, {48, 12, 1, 4095}, {64, 10, 1, 1023},
    };
    const int strengths[] = {20, 128, -128, 256, -256, 300, 1, -7};
    const int gains[] = {10, -10, 255, -255, 0, 3, 100000000, -300};
    std::mt19937 rng(2024);
    int round = 0;
    for (int w = 1; w <= 71; ++w) {
        for (int pass = 0; pass < 2; ++pass, ++round) {
            const Format& f = formats[round % 10];
            const int r = round % 13 == 5 ? 8 : int(rng() % 4);
            const int k = strengths[round % 8], gain = gains[(round / 3) % 8];
            const int width = w == 71 ? 2101 : w, height = 2 * r + 2 + int(rng() % 5) - (round % 17 == 3 ? 2 : 0);
            AdjustTestImage src(width + 2, height + 1, f.bpp), dst(width + 3, height + 2, f.bpp);
            src.Fill(round % 4 == 3 ? 65535 : f.top, rng());
            dst.Fill(f.top, rng());
            const RECT sroi{int(rng() % 3), int(rng() % 2), width + 2, height + 1};
            const RECT droi{int(rng() % 4), int(rng() % 3), width + 3, height + 2};
            AdjustParams p;
            p.nBits = f.bits;
            p.bLsbAligned = f.lsb;
            p.nSharpRadius = r;
            p.nSharpStrength = k;
            p.nGain = gain;
            // The two steps in turn.
            AdjustTestImage expect = dst;
            {
                ImageDesc dd = expect.Desc(droi), sd = src.Desc(sroi);
                p.nType = ADJUST_SHARPNESS;
                ASSERT_EQ(AdjustImage(&dd, &sd, &p, 0, 0), 1);
                const int aw = std::min(RoiWidth(&dd), RoiWidth(&sd)), ah = std::min(RoiHeight(&dd), RoiHeight(&sd));
                if (aw - r - 1 > r && ah - r - 1 > r) {
                    const RECT inner{droi.left + r, droi.top + r, droi.left + aw - r - 1, droi.top + ah - r - 1};
                    ImageDesc id = expect.Desc(inner);
                    p.nType = ADJUST_BRIGHTNESS;
                    ASSERT_EQ(AdjustImage(&id, &id, &p, 0, 0), 1);
                }
            }
            p.nType = ADJUST_SHARPNESS_BRIGHTNESS;
            AdjustCache cache;
            AdjustParamsEx cached(p, &cache);
            for (AdjustParams* block : {&p, static_cast<AdjustParams*>(&cached)}) {
                AdjustTestImage out = dst;
                ImageDesc dd = out.Desc(droi), sd = src.Desc(sroi);
                ASSERT_EQ(AdjustFramePass(&dd, &sd, block, 0, 0), 1);
                ASSERT_EQ(out.bits, expect.bits) << f.bpp << "-bit/" << f.bits << " " << width << "x" << height << " r "
                                                 << r << " k " << k << " gain " << gain
                                                 << (block == &p ? "" : " cached");
            }
        }
    }
}

namespace {

using SharpenWordsForm = bool (*)(uint8_t*, int, const uint8_t*, int, int, int, int, int, int, int32_t,
                                  const ResultScale*);

// A wider sharpness of 16-bit samples against the 128-bit form, with and without a brightness in
// their write: every width up to 70 and one past a strip (row ends shorter than a step, a step
// exactly, and steps with an overlapping last one), radii 1 to 7, strengths across -256..256 (the
// extremes too), the tops of every depth, 16, 48 and 64 bits (samples above the top too), edge
// rows of pictures only just tall enough; the samples around the work area as they were.
void ExpectWordsFormEqualsSse2(SharpenWordsForm form) {
    std::mt19937 rng(512);
    const int strengths[] = {256, -256, 1, -1, 20, 255, -255};
    const int tops[] = {1023, 4095, 8191, 65535};
    int round = 0;
    for (int w = 1; w <= 71; ++w) {
        for (int bpp : {16, 48, 64}) {
            const int r = 1 + int(rng() % 7), top = tops[round % 4];
            const int k = round < 7 ? strengths[round] : int(rng() % 513) - 256;
            ++round;
            const int width = w == 71 ? 2101 : w, height = 2 * r + 2 + int(rng() % 4);
            AdjustTestImage src(width, height, bpp), a(width, height, bpp);
            src.Fill(round % 5 == 0 ? 65535 : top, rng());
            a.Fill(65535, rng());
            AdjustTestImage b = a;
            const int ps = bpp / 16;
            ASSERT_TRUE(SharpenWordsSse2(a.bits.data(), a.stride, src.bits.data(), src.stride, width, height, ps, top, r, k));
            ASSERT_TRUE(form(b.bits.data(), b.stride, src.bits.data(), src.stride, width, height, ps, top, r, k, nullptr));
            ASSERT_EQ(b.bits, a.bits) << bpp << "-bit " << width << "x" << height << " top " << top << " r " << r << " k " << k;
            const int gain = int(rng() % 511) - 255;
            std::vector<uint16_t> table(size_t(top) + 1);
            BuildBrightnessTable(table.data(), top, gain);
            ResultScale bright;
            if (!MakeResultScale(table.data(), top, false, BrightnessFactor(gain), &bright)) continue;
            ASSERT_TRUE(SharpenWordsSse2(a.bits.data(), a.stride, src.bits.data(), src.stride, width, height, ps, top, r, k, &bright));
            ASSERT_TRUE(form(b.bits.data(), b.stride, src.bits.data(), src.stride, width, height, ps, top, r, k, &bright));
            ASSERT_EQ(b.bits, a.bits) << bpp << "-bit " << width << "x" << height << " top " << top << " r " << r << " k " << k
                                      << " gain " << gain;
        }
    }
}

}  // namespace

TEST(AdjustFast, SharpnessOfWordsAvx2EqualsSse2) {
    if (!ProcessorHasAvx2()) GTEST_SKIP() << "no AVX2 here";
    ExpectWordsFormEqualsSse2(SharpenWordsAvx2);
}

TEST(AdjustFast, SharpnessOfWordsAvx512BwEqualsSse2) {
    if (!ProcessorHasAvx512Bw()) GTEST_SKIP() << "no AVX-512 BW here";
    ExpectWordsFormEqualsSse2(SharpenWordsAvx512Bw);
}

// Every vector form of the sharpness the processor runs, called directly (the 128-bit forms
// too, which AdjustImage leaves where a wider one runs), against the two-pass definition and
// then the brightness table on the samples it writes: 8, 24, 32, 16, 48 and 64 bits, every radius
// the kernels take, strengths across their range, narrow widths (row ends shorter than a step and
// longer) and one past a strip, with and without a brightness.
TEST(AdjustFast, EveryVectorSharpnessFormMatchesDefinition) {
    struct ByteForm {
        const char* name;
        bool runs;
        SharpenBytesForm run;
    } const byteForms[] = {{"128-bit", true, SharpenBytesSse2},
                           {"256-bit", ProcessorHasAvx2(), SharpenBytesAvx2},
                           {"512-bit", ProcessorHasAvx512Bw(), SharpenBytesAvx512Bw}};
    struct WordForm {
        const char* name;
        bool runs;
        SharpenWordsForm run;
    } const wordForms[] = {{"128-bit", true, SharpenWordsSse2},
                           {"256-bit", ProcessorHasAvx2(), SharpenWordsAvx2},
                           {"512-bit", ProcessorHasAvx512Bw(), SharpenWordsAvx512Bw}};
    for (const ByteForm& f : byteForms)
        if (!f.runs) std::printf("  the %s forms are not run: this processor lacks them\n", f.name);
    const int formats[] = {8, 24, 32, 16, 48, 64};
    const int tops[] = {1023, 4095, 65535};
    std::mt19937 rng(93);
    for (int round = 0; round < 60; ++round) {
        const int bpp = formats[round % 6];
        const bool words = bpp == 16 || bpp >= 48;
        const int r = 1 + int(rng() % (words ? 7 : 3));
        const int k = words ? int(rng() % 513) - 256 : int(rng() % 257) - 128;
        const int top = words ? tops[round % 3] : 255;
        const int width = round % 11 == 4 ? 2101 : 1 + int(rng() % 90), height = 2 * r + 2 + int(rng() % 6);
        AdjustTestImage src(width, height, bpp), dst(width, height, bpp);
        src.Fill(top, rng());
        dst.Fill(top, rng());
        const int gain = round % 3 == 0 ? 0 : int(rng() % 511) - 255;
        std::vector<uint16_t> table(size_t(top) + 1);
        BuildBrightnessTable(table.data(), top, gain);
        ResultScale bright;
        const bool withBright = gain != 0 && MakeResultScale(table.data(), top, !words, BrightnessFactor(gain), &bright);
        AdjustTestImage expect = dst;
        SharpenReference(expect.Desc(), src.Desc(), r, k, top);
        if (withBright)
            for (int y = r; y <= height - r - 2; ++y)
                for (int x = r; x <= width - r - 2; ++x)
                    for (int c = 0; c < (expect.Samples() == 1 ? 1 : 3); ++c) expect.Set(x, y, c, table[expect.Get(x, y, c)]);
        const ResultScale* scale = withBright ? &bright : nullptr;
        auto check = [&](const char* name, bool ran, const AdjustTestImage& out) {
            ASSERT_TRUE(ran) << name;
            ASSERT_EQ(out.bits, expect.bits) << name << " " << bpp << "-bit " << width << "x" << height << " r " << r
                                             << " k " << k << " top " << top << " gain " << (withBright ? gain : 0);
        };
        if (words) {
            for (const WordForm& f : wordForms) {
                if (!f.runs) continue;
                AdjustTestImage out = dst;
                check(f.name, f.run(out.bits.data(), out.stride, src.bits.data(), src.stride, width, height, bpp / 16, top, r, k, scale), out);
            }
        } else {
            for (const ByteForm& f : byteForms) {
                if (!f.runs) continue;
                AdjustTestImage out = dst;
                check(f.name, f.run(out.bits.data(), out.stride, src.bits.data(), src.stride, width, height, bpp / 8, r, k, scale), out);
            }
        }
    }
}

// Sharpness (and sharpness with brightness) through AdjustImage, whichever vector form the
// processor runs, on pictures whose bytes end right before an inaccessible page or start right
// after one: top-down and bottom-up (negative stride), rows further apart than their pixels,
// regions away from the left edge, widths around each form's step (rows shorter than a step, a
// step exactly, and steps with an overlapping last one) and past a strip, every format. Nothing
// outside the two pictures is touched.
TEST(AdjustFast, SharpnessStaysInsideGuardedPictures) {
    std::mt19937 rng(2101);
    int round = 0;
    for (int bpp : {8, 24, 32, 16, 48, 64})
        for (int w : {3, 5, 8, 9, 12, 21, 22, 23, 33, 34, 40, 70, 71, 130, 2101})
            for (bool bottomUp : {false, true}) {
                const bool words = bpp == 16 || bpp >= 48;
                const int r = 1 + round % 3;
                const GuardedLayout layout{w, 2 * r + 2 + round % 3, bpp, int(rng() % 9), bottomUp};
                std::vector<uint8_t> dst(layout.Size()), src(layout.Size());
                for (auto& b : dst) b = uint8_t(rng());
                for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(rng() & (words && i % 2 ? 0x03 : 0xFF));
                AdjustParams p;
                p.nType = round % 2 ? ADJUST_SHARPNESS : ADJUST_SHARPNESS_BRIGHTNESS;
                p.nSharpRadius = r;
                p.nSharpStrength = int(rng() % 257) - 128;
                p.nGain = int(rng() % 101) - 50;
                ++round;
                const RECT roi{int(rng() % 3), 0, w, layout.height};
                int status = 0;
                AdjustGuarded(layout, dst, &src, roi, &p, &status);
                ASSERT_EQ(status, 1) << bpp << "-bit, " << w << " pixels" << (bottomUp ? ", bottom-up" : "");
            }
}
