// The vector conversions of hue and saturation against the plain per-pixel forms they replace
// (copied below as they stood): every 24-bit colour under a spread of settings, and random
// pictures of odd sizes and regions in every format the operation converts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "image/AdjustImage.h"
#include "image/AdjustTables.h"
#include "image/CpuCaps.h"
#include "image/HueSaturation.h"
#include "tests/image/AdjustTestImage.h"
#include "tests/support/GuardedBytes.h"

namespace {

// ---- The reference forms ----

struct RefSector {
    uint32_t mask;
    int32_t step;
};
constexpr RefSector kRefSectors[12] = {
    {0xFF00FF, -1}, {0xFF0000, +256}, {0xFFFF00, -65536}, {0x00FF00, +1}, {0x00FFFF, -256}, {0x0000FF, +65536},
    {0xFF00FF, -1}, {0xFF0000, +256}, {0xFFFF00, -65536}, {0x00FF00, +1}, {0x00FFFF, -256}, {0x0000FF, +65536},
};

void RefRotate24(uint8_t* pixels, int stride, int left, int top, int width, int height, int pixelBytes, int32_t d,
                 int32_t e, const HslPairTables& pair) {
    uint32_t grey[256], recip[256];
    for (uint32_t v = 0; v < 256; ++v) {
        grey[v] = v * 0x010101u;
        recip[v] = v ? 0xFF0000u / v : 0;
    }
    const int32_t rot = HslRotation(d, e);
    const int32_t wholeSectors = rot / 255;
    const int32_t partSector = rot % 255;
    for (int y = 0; y < height; ++y) {
        uint8_t* px = pixels + static_cast<intptr_t>(top + y) * stride + static_cast<intptr_t>(left) * pixelBytes;
        for (int x = 0; x < width; ++x, px += pixelBytes) {
            const int32_t b = px[0], g = px[1], r = px[2];
            // Largest channel and sector (R, then G, then B), written as selects: camera noise
            // makes the order of close channels unpredictable for a branch.
            const bool gTop = g > r;
            int32_t mx = gTop ? g : r;
            int32_t sector = gTop ? 3 : 1;
            int32_t n = gTop ? b - r : g - b;
            const bool bTop = b > mx;
            mx = bTop ? b : mx;
            sector = bTop ? 5 : sector;
            n = bTop ? r - g : n;
            const int32_t mn = std::min(r, std::min(g, b));
            const int32_t chroma = mx - mn;
            const HslSumEntry& se = pair.sum[mx + mn];
            const bool below = n < 0;
            sector -= below;
            n += below ? chroma : 0;
            const int32_t newSum = se.newSum;
            const int32_t newChroma = std::min(pair.chroma[chroma], se.limit);
            const int32_t lo = (newSum - newChroma) >> 1;
            const int32_t hc = ((newChroma + newSum) >> 1) - lo;
            // A grey pixel (chroma 0) has n 0 and reciprocal 0, so hc and the ramp are 0 and the
            // word below is grey word[lo]: no separate case.
            int32_t pos = static_cast<int32_t>((static_cast<uint32_t>(n) * recip[chroma] + 32768u) >> 16) + partSector;
            int32_t s = sector + wholeSectors;
            const bool wrap = pos >= 255;
            pos -= wrap ? 255 : 0;
            s += wrap;
            const int32_t ramp = (hc * pos + 128) >> 8;
            const uint32_t word = grey[lo] + (grey[hc] & kRefSectors[s].mask) +
                                  static_cast<uint32_t>(ramp) * static_cast<uint32_t>(kRefSectors[s].step);
            px[0] = static_cast<uint8_t>(word);
            px[1] = static_cast<uint8_t>(word >> 8);
            px[2] = static_cast<uint8_t>(word >> 16);
        }
    }
}

// The whole 24/32-bit operation on the destination's region, as AdjustHsl stood.
void RefAdjustHsl(const ImageDesc& dst, int hue, int sat, int light) {
    int32_t d, e;
    SplitHslHue(hue, &d, &e);
    sat = std::clamp(sat, -256, 32512);
    light = std::clamp(light, -255, 255);
    HslPairTables t;
    BuildHslTables(t, (sat + 256) * 256, light * 256);
    RefRotate24(dst.pBits, dst.nStride, dst.rcRoi.left, dst.rcRoi.top, RoiWidth(&dst), RoiHeight(&dst), dst.nBitCount / 8,
                d, e, t);
}

int RefHslChannel(int32_t h, int32_t m1, int32_t m2) {
    h %= 360;
    if (h < 0) h += 360;
    int32_t v;
    if (h < 60)
        v = m1 + (((m2 - m1) * h) >> 6);
    else if (h < 180)
        v = m2;
    else if (h < 240)
        v = m1 + (((m2 - m1) * (240 - h)) >> 6);
    else
        v = m1;
    return std::clamp(v, 0, 255);
}

// The 48/64-bit operation over the common work area, as AdjustHsl48 stood.
void RefAdjustHsl48(const ImageDesc& dst, const ImageDesc& src, int bits, int hue, int sat, int light) {
    const int width = std::min(RoiWidth(&dst), RoiWidth(&src));
    const int height = std::min(RoiHeight(&dst), RoiHeight(&src));
    const int shift = (bits >= 9 && bits <= 16) ? bits - 8 : 2;
    hue %= 360;
    sat = std::clamp(sat, -2048, 2048);
    light = std::clamp(light, -2048, 2048);
    const int samples = dst.nBitCount / 16;
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<uint16_t*>(PixelAt(&dst, dst.rcRoi.left, dst.rcRoi.top + y));
        auto* in = reinterpret_cast<const uint16_t*>(PixelAt(&src, src.rcRoi.left, src.rcRoi.top + y));
        for (int x = 0; x < width; ++x, in += samples, out += samples) {
            const int32_t b = std::min(in[0] >> shift, 255);
            const int32_t g = std::min(in[1] >> shift, 255);
            const int32_t r = std::min(in[2] >> shift, 255);
            const int32_t mx = std::max(r, std::max(g, b));
            const int32_t mn = std::min(r, std::min(g, b));
            int32_t l = (mx + mn) >> 1, s = 0, h = 0;
            if (mx != mn) {
                const int32_t c = mx - mn;
                s = l < 128 ? c * 255 / (mx + mn) : c * 255 / (510 - mx - mn);
                if (r == mx)
                    h = ((g - b) * 64) / c;
                else if (g == mx)
                    h = ((b - r) * 64) / c + 120;
                else
                    h = ((r - g) * 64) / c + 240;
                if (h < 0) h += 360;
                if (h >= 360) h -= 360;
            }
            s += sat;
            h += hue;
            l += light;
            int32_t outR, outG, outB;
            if (s <= 0) {
                outR = outG = outB = std::clamp(l, 0, 255);
            } else {
                s = std::min(s, 255);
                const int32_t m2 = l < 128 ? (l * (s + 255)) >> 8 : l + s - ((l * s) >> 8);
                const int32_t m1 = 2 * l - m2;
                outR = RefHslChannel(h + 120, m1, m2);
                outG = RefHslChannel(h, m1, m2);
                outB = RefHslChannel(h - 120, m1, m2);
            }
            out[0] = static_cast<uint16_t>(outB << shift);
            out[1] = static_cast<uint16_t>(outG << shift);
            out[2] = static_cast<uint16_t>(outR << shift);
        }
    }
}

struct Setting {
    int hue, sat, light;
};

// The first byte offset where two buffers differ, or -1.
long long FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const auto m = std::mismatch(a.begin(), a.end(), b.begin());
    return m.first == a.end() ? -1 : m.first - a.begin();
}

}  // namespace

// Every 24-bit colour, each in a vector lane (the odd width leaves the last column of every row
// to the table path, whose colour is the next row's first): the vector path equals the reference
// for the whole input range of each setting, with and without a cache.
TEST(HueSaturationFast, EveryColourMatchesReference) {
    const Setting settings[] = {
        {0, 0, 0},       {20, 20, 0},      {120, 0, 0},     {-60, 40, 0},   {359, -256, 0},  {90, 32512, 0},
        {45, 5000, 0},   {200, -128, 0},   {30, 40, 100},   {-170, 10, -100}, {10, 300, 255},  {300, -50, -255},
        {60, 1, 1},      {720, 255, -1},
    };
    AdjustTestImage img(4097, 4096, 24);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint32_t c = (uint32_t(y) * 4096 + uint32_t(x)) & 0xFFFFFF;
            uint8_t* p = img.bits.data() + size_t(y) * img.stride + size_t(x) * 3;
            p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
        }
    const std::vector<uint8_t> original = img.bits;
    AdjustCache cache;
    for (const Setting& s : settings) {
        img.bits = original;
        AdjustParamsEx p(HslBlock(s.hue, s.sat, s.light), &cache);
        ImageDesc d = img.Desc();
        ASSERT_EQ(AdjustImage(&d, &d, &p, 0, 0), IMG_OK);
        AdjustTestImage ref = img;
        ref.bits = original;
        RefAdjustHsl(ref.Desc(), s.hue, s.sat, s.light);
        EXPECT_EQ(FirstDifference(img.bits, ref.bits), -1) << "hue " << s.hue << " sat " << s.sat << " light " << s.light;
    }
}

// Random pictures of odd sizes and regions, 24 and 32 bits, random settings, plain block: the
// pixels outside the region and every fourth byte stay as they were.
TEST(HueSaturationFast, RandomPicturesMatchReference) {
    std::mt19937 rng(2026);
    for (int round = 0; round < 60; ++round) {
        const int bpp = round % 2 ? 32 : 24;
        const int w = 1 + int(rng() % 61), h = 1 + int(rng() % 9);
        AdjustTestImage img(w, h, bpp);
        img.Fill(255, rng());
        const int left = int(rng() % w), top = int(rng() % h);
        const RECT roi{left, top, left + 1 + int(rng() % (w - left)), top + 1 + int(rng() % (h - top))};
        const int hue = int(rng() % 1441) - 720, sat = int(rng() % 700) - 300, light = int(rng() % 511) - 255;
        AdjustTestImage ref = img;
        AdjustParams p = HslBlock(hue, sat, light);
        ImageDesc d = img.Desc(roi);
        ASSERT_EQ(AdjustImage(&d, &d, &p, 0, 0), IMG_OK);
        RefAdjustHsl(ref.Desc(roi), hue, sat, light);
        EXPECT_EQ(FirstDifference(img.bits, ref.bits), -1)
            << bpp << "-bit " << w << "x" << h << " hue " << hue << " sat " << sat << " light " << light;
    }
}

// 48 and 64 bits, 10 to 16 significant bits, separate source and destination with different
// regions, samples over the whole 16-bit range (above the significant bits too).
TEST(HueSaturationFast, Random48And64MatchReference) {
    std::mt19937 rng(48);
    const int bitsChoices[] = {10, 12, 14, 16};
    for (int round = 0; round < 80; ++round) {
        const int bpp = round % 2 ? 64 : 48;
        const int bits = bitsChoices[round % 4];
        const int w = 1 + int(rng() % 45), h = 1 + int(rng() % 7);
        AdjustTestImage src(w, h, bpp), dst(w + 3, h + 1, bpp);
        src.Fill(round % 3 ? (1 << bits) - 1 : 65535, rng());
        dst.Fill(65535, rng());
        const RECT sroi{int(rng() % 2), 0, w, h};
        const RECT droi{int(rng() % 4), int(rng() % 2), w + 3, h + 1};
        const int hue = int(rng() % 1441) - 720, sat = int(rng() % 701) - 350, light = int(rng() % 701) - 350;
        AdjustTestImage ref = dst;
        AdjustParams p = HslBlock(hue, sat, light, bits);
        ImageDesc d = dst.Desc(droi), s = src.Desc(sroi);
        ASSERT_EQ(AdjustImage(&d, &s, &p, 0, 0), IMG_OK);
        RefAdjustHsl48(ref.Desc(droi), src.Desc(sroi), bits, hue, sat, light);
        EXPECT_EQ(FirstDifference(dst.bits, ref.bits), -1)
            << bpp << "-bit/" << bits << " " << w << "x" << h << " hue " << hue << " sat " << sat << " light " << light;
    }
}

// 48/64-bit in place, and between overlapping regions of one picture (converted pixel by pixel
// in order, as the plain loop does).
TEST(HueSaturationFast, Hsl48InPlaceAndOverlappingRegions) {
    std::mt19937 rng(4848);
    for (int round = 0; round < 40; ++round) {
        const int bpp = round % 2 ? 64 : 48, bits = round % 4 < 2 ? 10 : 12;
        const int w = 1 + int(rng() % 90), h = 1 + int(rng() % 5);
        AdjustTestImage img(w + 3, h + 2, bpp);
        img.Fill((1 << bits) - 1, rng());
        const bool inPlace = round % 3 != 2;
        const RECT droi{inPlace ? 1 : int(rng() % 4), inPlace ? 1 : int(rng() % 3), w + 3, h + 2};
        const RECT sroi = inPlace ? droi : RECT{int(rng() % 4), int(rng() % 3), w + 3, h + 2};
        const int hue = int(rng() % 719) - 359, sat = int(rng() % 601) - 300, light = int(rng() % 601) - 300;
        AdjustTestImage ref = img;
        AdjustParams p = HslBlock(hue, sat, light, bits);
        ImageDesc d = img.Desc(droi), s = img.Desc(sroi);
        ASSERT_EQ(AdjustImage(&d, &s, &p, 0, 0), IMG_OK);
        RefAdjustHsl48(ref.Desc(droi), ref.Desc(sroi), bits, hue, sat, light);
        EXPECT_EQ(FirstDifference(img.bits, ref.bits), -1)
            << bpp << "-bit " << w << "x" << h << (inPlace ? " in place" : " overlapping") << " hue " << hue;
    }
}

// Every 8-bit level triple through the 48-bit path (10-bit samples, the level times 4 plus a
// remainder the shift drops), under a spread of settings, against the reference.
TEST(HueSaturationFast, Every48BitLevelTripleMatchesReference) {
    const Setting settings[] = {{0, 0, 0}, {20, 20, 0}, {-359, 255, -300}, {170, -100, 2048}, {359, 2048, -2048}, {-90, 60, 77}};
    AdjustTestImage src(4096, 4096, 48);
    for (int y = 0; y < 4096; ++y)
        for (int x = 0; x < 4096; ++x) {
            const uint32_t c = uint32_t(y) * 4096 + uint32_t(x);
            const int rem = int((c * 2654435761u) >> 30);  // 0..3 below the level
            src.Set(x, y, 0, int(c & 0xFF) * 4 + rem);
            src.Set(x, y, 1, int((c >> 8) & 0xFF) * 4 + (rem ^ 1));
            src.Set(x, y, 2, int(c >> 16) * 4 + (3 - rem));
        }
    for (const Setting& st : settings) {
        AdjustTestImage out = src, ref = src;
        AdjustParams p = HslBlock(st.hue, st.sat, st.light, 10);
        ImageDesc d = out.Desc();
        ASSERT_EQ(AdjustImage(&d, &d, &p, 0, 0), IMG_OK);
        RefAdjustHsl48(ref.Desc(), ref.Desc(), 10, st.hue, st.sat, st.light);
        EXPECT_EQ(FirstDifference(out.bits, ref.bits), -1) << "hue " << st.hue << " sat " << st.sat << " light " << st.light;
    }
}

// Every hue from -360 to 360 degrees, every saturation from -256 to 1,200 and every lightness
// from -255 to 255 (one varied, the others at a spread of values) on a random 24-bit picture
// whose rows hold vector blocks and a tail.
TEST(HueSaturationFast, SettingSweepsMatchReference) {
    AdjustTestImage base(67, 5, 24);
    base.Fill(255, 9);
    AdjustCache cache;
    auto check = [&](int hue, int sat, int light) {
        AdjustTestImage img = base, ref = base;
        AdjustParamsEx p(HslBlock(hue, sat, light), &cache);
        ImageDesc d = img.Desc();
        if (AdjustImage(&d, &d, &p, 0, 0) != IMG_OK) return false;
        RefAdjustHsl(ref.Desc(), hue, sat, light);
        return img.bits == ref.bits;
    };
    for (int hue = -360; hue <= 360; ++hue) ASSERT_TRUE(check(hue, (hue * 7) % 300, (hue * 3) % 200)) << "hue " << hue;
    for (int sat = -256; sat <= 1200; ++sat) ASSERT_TRUE(check(37 + sat % 90, sat, (sat * 5) % 255)) << "sat " << sat;
    for (int light = -255; light <= 255; ++light) ASSERT_TRUE(check(light, light / 2, light)) << "light " << light;
}

namespace {

// The forms this processor runs, the plain tables first; a form it lacks is named once in the
// output as not checked here.
std::vector<HslForm> RunnableHslForms() {
    struct Wide {
        HslForm form;
        bool runs;
        const char* name;
    };
    static const Wide wide[] = {{HslForm::kAvx2, ProcessorHasAvx2(), "AVX2"},
                                {HslForm::kAvx512, ProcessorHasAvx512Vbmi(), "AVX-512 VBMI"}};
    static bool told = false;
    std::vector<HslForm> forms{HslForm::kTables, HslForm::kSse2};
    for (const Wide& w : wide) {
        if (w.runs)
            forms.push_back(w.form);
        else if (!told)
            std::printf("[ SKIPPED  ] the %s form: this processor does not run it\n", w.name);
    }
    told = true;
    return forms;
}

// Every form of the 24/32-bit conversion of `img`'s region under one setting, against the
// reference; false with what differed.
testing::AssertionResult EveryFormMatches(const AdjustTestImage& img, RECT roi, int hue, int sat, int light) {
    AdjustTestImage ref = img;
    RefAdjustHsl(ref.Desc(roi), hue, sat, light);
    int32_t d, e;
    SplitHslHue(hue, &d, &e);
    HslPairTables t;
    BuildHslTables(t, (std::clamp(sat, -256, 32512) + 256) * 256, std::clamp(light, -255, 255) * 256);
    for (HslForm form : RunnableHslForms()) {
        AdjustTestImage out = img;
        RotateHslPixels(out.bits.data(), out.stride, roi.left, roi.top, roi.right - roi.left, roi.bottom - roi.top,
                        out.bpp / 8, d, e, t, form);
        const long long at = FirstDifference(out.bits, ref.bits);
        if (at >= 0)
            return testing::AssertionFailure() << "form " << int(form) << " differs at byte " << at << ", " << img.bpp
                                               << "-bit " << img.width << "x" << img.height << " hue " << hue << " sat "
                                               << sat << " light " << light;
    }
    return testing::AssertionSuccess();
}

}  // namespace

TEST(HueSaturationFast, FormFollowsCapabilityWord) {
    struct Case {
        uint32_t word;
        bool avx2, avx512;
        HslForm form;
    };
    // The wide forms only where the word reports SSE4.2; the widest the processor runs.
    const Case cases[] = {
        {0x07, false, false, HslForm::kSse2},  {0x07, true, false, HslForm::kSse2},  {0x07, true, true, HslForm::kSse2},
        {0x37, false, false, HslForm::kSse2},  {0x37, true, false, HslForm::kAvx2},  {0x37, true, true, HslForm::kAvx512},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HslFormFor(c.word, c.avx2, c.avx512), c.form) << std::hex << c.word << " " << c.avx2 << c.avx512;
}

// Every 24-bit colour (so every sector, and grey) through every form (tables, 8, 16 and 32 pixels
// at a time), 24 and 32 bits (the fourth byte kept), in rows of 127 steps of 32 pixels and 27 more,
// so that every narrower form takes over on every row: 16 and 8 pixels, then the tables. The
// largest saturations (32512 and one below) meet the bounds of the vector forms' 16-bit products,
// and the lightness runs to both ends.
TEST(HueSaturationFast, EveryFormEqualsReferenceOverEveryColour) {
    const Setting settings[] = {{20, 20, 0},     {-60, 40, 0},     {359, -256, 0},      {45, 5000, 0},
                                {30, 40, 100},   {300, -50, -255}, {-1, 32512, 255},    {541, 32511, -1}};
    constexpr int kWidth = 127 * 32 + 16 + 8 + 3, kHeight = (0x1000000 + kWidth - 1) / kWidth;
    for (int bpp : {24, 32}) {
        AdjustTestImage img(kWidth, kHeight, bpp);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const uint32_t c = (uint32_t(y) * kWidth + uint32_t(x)) & 0xFFFFFF;
                for (int k = 0; k < 3; ++k) img.Set(x, y, k, uint8_t(c >> (8 * k)));
                if (bpp == 32) img.Set(x, y, 3, uint8_t(x * 7 + y));
            }
        for (const Setting& s : settings) EXPECT_TRUE(EveryFormMatches(img, RECT{0, 0, img.width, img.height}, s.hue, s.sat, s.light));
    }
}

// Random pictures of every width up to 100 (one to three steps of the widest form and every tail
// of the narrower ones) and regions away from the left edge, random settings.
TEST(HueSaturationFast, EveryFormEqualsReferenceOnNarrowRows) {
    std::mt19937 rng(93);
    for (int w = 1; w <= 100; ++w) {
        for (int bpp : {24, 32}) {
            AdjustTestImage img(w + 3, 3, bpp);
            img.Fill(255, rng());
            const int left = int(rng() % 4);
            const RECT roi{left, int(rng() % 2), left + w, 3};
            const int hue = int(rng() % 1441) - 720, sat = int(rng() % 700) - 300, light = int(rng() % 511) - 255;
            EXPECT_TRUE(EveryFormMatches(img, roi, hue, sat, light));
        }
    }
}

// One row of pixels whose last byte lies just before an inaccessible page, at widths around one,
// two and three steps of each vector form: no form reads or writes past the row (a read faults),
// and each writes the reference's bytes.
TEST(HueSaturationFast, EveryFormStaysInsideTheRow) {
    std::mt19937 rng(512);
    for (int bpp : {24, 32})
        for (int w : {1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 48, 55, 63, 64, 65, 95, 96, 97}) {
            AdjustTestImage img(w, 1, bpp);
            img.Fill(255, rng());
            const int hue = int(rng() % 720) - 360, sat = int(rng() % 600) - 256, light = int(rng() % 511) - 255;
            AdjustTestImage ref = img;
            RefAdjustHsl(ref.Desc(), hue, sat, light);
            int32_t d, e;
            SplitHslHue(hue, &d, &e);
            HslPairTables t;
            BuildHslTables(t, (sat + 256) * 256, light * 256);
            const int rowBytes = w * bpp / 8;
            for (HslForm form : RunnableHslForms()) {
                GuardedBytes row(static_cast<size_t>(rowBytes));
                ASSERT_NE(row.data(), nullptr);
                std::memcpy(row.data(), img.bits.data(), rowBytes);
                RotateHslPixels(row.data(), rowBytes, 0, 0, w, 1, bpp / 8, d, e, t, form);
                EXPECT_EQ(std::memcmp(row.data(), ref.bits.data(), rowBytes), 0)
                    << "form " << int(form) << ", " << bpp << "-bit, " << w << " pixels";
            }
        }
}

// The position step of each wide form (the 32-pixel one without a division) against the table
// path's arithmetic for every pair n <= C <= 255.
TEST(HueSaturationFast, WidePositionStepsExactForEveryPair) {
    std::vector<uint16_t> n, chroma;
    for (uint16_t c = 0; c < 256; ++c)
        for (uint16_t k = 0; k <= c; ++k) n.push_back(k), chroma.push_back(c);
    const size_t pairs = n.size();
    n.resize((pairs + 31) / 32 * 32, 0);
    chroma.resize(n.size(), 0);
    struct Form {
        const char* name;
        bool runs;
        void (*positions)(const uint16_t*, const uint16_t*, uint16_t*, int);
    };
    const Form forms[] = {{"AVX2", ProcessorHasAvx2(), HslPositionsAvx2},
                          {"AVX-512 VBMI", ProcessorHasAvx512Vbmi(), HslPositionsAvx512}};
    for (const Form& f : forms) {
        if (!f.runs) {
            std::printf("[ SKIPPED  ] the %s form: this processor does not run it\n", f.name);
            continue;
        }
        std::vector<uint16_t> pos(n.size(), 0xFFFF);
        f.positions(n.data(), chroma.data(), pos.data(), static_cast<int>(n.size()));
        for (size_t i = 0; i < pairs; ++i) {
            const uint32_t c = chroma[i], q = c ? 0xFF0000u / c : 0;
            ASSERT_EQ(pos[i], (n[i] * q + 32768u) >> 16) << f.name << " n " << n[i] << " C " << c;
        }
    }
}
