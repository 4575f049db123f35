// The 512-bit byte table pass of the point adjustments against the tables applied sample by
// sample and, through AdjustImage, against the 128-bit and plain forms it stands in for.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "image/AdjustImage.h"
#include "image/AdjustSse2.h"
#include "image/AdjustTables.h"
#include "image/CpuCaps.h"
#include "tests/image/AdjustTestImage.h"

namespace {

// Widths (in pixels) around every step boundary of one to four 64-byte steps for 1, 3 and 4-byte
// pixels, with several turns of the 24-bit channel
// pattern, a picture wider than that, and the one-pixel and empty rows.
std::vector<int> Widths() {
    std::vector<int> w;
    for (int x = 0; x <= 70; ++x) w.push_back(x);
    for (int x : {85, 86, 87, 127, 128, 129, 150, 191, 192, 193, 255, 256, 257, 301, 1000}) w.push_back(x);
    return w;
}

// A buffer of `height` rows of `stride` bytes after `lead` bytes, with `trail` bytes after the
// last row; every byte random, so that writes outside the work area show.
struct Rows {
    std::vector<uint8_t> bytes;
    size_t lead;
    int stride;
    Rows(int rowBytes, int height, size_t leadBytes, int slack, std::mt19937& rng)
        : bytes(leadBytes + size_t(rowBytes + slack) * height + 80), lead(leadBytes), stride(rowBytes + slack) {
        for (auto& b : bytes) b = uint8_t(rng());
    }
    uint8_t* First() { return bytes.data() + lead; }
};

// The passes as the plain loop runs them: each sample through its channel's table.
void MapBytesPlain(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height, int pb,
                   const uint8_t* const tables[3]) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < std::min(pb, 3); ++c) {
                const uint8_t v = src[intptr_t(y) * srcStride + x * pb + c];
                dst[intptr_t(y) * dstStride + x * pb + c] = tables[c][v];
            }
}

// Turns the wide forms back on however a test ends.
struct WideTablesOn {
    ~WideTablesOn() { SetAdjustWideTables(true); }
};

}  // namespace

// Every width around the step boundaries, 8, 24 and 32-bit pixels, one curve and three, in place
// and between buffers, rows starting at every byte offset within a vector and odd strides: the
// same bytes as the tables applied sample by sample, and nothing written outside the work area
// (the fourth byte of 32-bit pixels neither).
TEST(AdjustPointAvx512, BytesEqualTablesSampleBySample) {
    if (!ProcessorHasAvx512Vbmi()) GTEST_SKIP() << "no AVX-512 VBMI here";
    std::mt19937 rng(512);
    uint8_t luts[3][256];
    for (auto& t : luts)
        for (auto& e : t) e = uint8_t(rng());
    int cases = 0;
    for (int pb : {1, 3, 4})
        for (bool one : {true, false})
            for (bool inPlace : {true, false})
                for (int width : Widths()) {
                    if (pb == 1 && !one) continue;
                    const uint8_t* const tables[3] = {luts[0], one ? luts[0] : luts[1], one ? luts[0] : luts[2]};
                    const int height = 1 + cases % 3, rowBytes = width * pb;
                    Rows src(rowBytes, height, size_t(cases % 7), cases % 5, rng);
                    Rows dst(rowBytes, height, size_t(cases % 11), (cases + 2) % 6, rng);
                    Rows& to = inPlace ? src : dst;
                    Rows expect = to;
                    MapBytesPlain(expect.First(), expect.stride, inPlace ? expect.First() : src.First(), src.stride,
                                  width, height, pb, tables);
                    MapBytesAvx512Vbmi(to.First(), to.stride, src.First(), src.stride, width, height, pb, tables);
                    ASSERT_EQ(to.bytes, expect.bytes)
                        << pb << " bytes a pixel, " << (one ? "one curve" : "three curves")
                        << (inPlace ? ", in place, " : ", apart, ") << width << "x" << height;
                    ++cases;
                }
}

// Through AdjustImage, every table pass (tone tables, gamma, contrast, brightness and the one
// pass of gamma, tone and contrast) of 8, 24 and 32-bit pictures, with the wide form and without
// (the byte pairs, the 128-bit arithmetic, the plain loop): the same bytes and status, on random
// pictures a few steps wide; in place, from a separate picture, and between overlapping shifted
// regions of one picture (where the wide form stands aside); with and without a cache.
TEST(AdjustPointAvx512, TablePassesEqualTheNarrowForms) {
    if (!ProcessorHasAvx512Vbmi()) GTEST_SKIP() << "no AVX-512 VBMI here: only the narrow forms run";
    WideTablesOn restore;
    const int types[] = {ADJUST_TONE_LUT, ADJUST_GAMMA, ADJUST_CONTRAST, ADJUST_BRIGHTNESS, ADJUST_GAMMA_TONE_CONTRAST};
    std::mt19937 rng(2048);
    for (int round = 0; round < 180; ++round) {
        const int bpp = std::array<int, 3>{8, 24, 32}[round % 3];
        const int type = types[round / 3 % 5];
        const int layout = round / 15 % 3;  // 0 in place, 1 separate, 2 overlapping shifted regions
        const int w = 1 + int(rng() % 100), h = 1 + int(rng() % 4);
        AdjustTestImage img(w + 2, h + 1, bpp), other(w + 1, h + 2, bpp);
        img.Fill(255, rng());
        other.Fill(255, rng());
        RandomCurves curves(rng, round / 45 % 2 == 0);
        AdjustParams p;
        p.nType = type;
        DrawPointSettings(p, rng, {round % 7 == 0, round % 5 == 0});
        curves.Into(p);
        const RECT droi{int(rng() % 3), int(rng() % 2), w + 2, h + 1};
        const RECT sroi = layout == 2 ? RECT{0, 0, w + 2, h + 1} : layout == 1 ? RECT{1, 0, w + 1, h + 2} : droi;
        AdjustTestImage* src = layout == 1 ? &other : &img;
        AdjustCache cache;
        AdjustParamsEx cached(p, &cache);
        const AdjustTestImage before = img;
        for (AdjustParams* block : {&p, static_cast<AdjustParams*>(&cached)}) {
            std::vector<uint8_t> results[2];
            int status[2];
            for (bool wide : {false, true}) {
                SetAdjustWideTables(wide);
                img = before;
                ImageDesc dd = img.Desc(droi), sd = src->Desc(sroi);
                status[wide] = AdjustFramePass(&dd, &sd, block, 0, 0);
                results[wide] = img.bits;
            }
            EXPECT_EQ(status[1], status[0]);
            EXPECT_EQ(results[1], results[0]) << bpp << "-bit type " << type << " layout " << layout << " " << w << "x"
                                              << h << (block == &p ? "" : " cached");
        }
    }
}

// The wide table pass only where the capability word reports SSE4.2, as the other wide forms.
TEST(AdjustPointAvx512, FormFollowsCapabilityWord) {
    EXPECT_TRUE(AdjustWideTablesFor(0x37, true));
    EXPECT_FALSE(AdjustWideTablesFor(0x17, true));
    EXPECT_FALSE(AdjustWideTablesFor(0x37, false));
}

// Through AdjustImage, pictures whose bytes end right before an inaccessible page or start right
// after one: top-down and bottom-up (negative stride), rows further apart than their pixels,
// regions away from the left edge, widths of one to three pixels and around the 64-byte steps,
// every table pass, in place and between two pictures. The wide form touches nothing outside the
// pictures and writes the narrow forms' bytes.
TEST(AdjustPointAvx512, TablePassesStayInsideGuardedPictures) {
    if (!ProcessorHasAvx512Vbmi()) GTEST_SKIP() << "no AVX-512 VBMI here: only the narrow forms run";
    WideTablesOn restore;
    const int types[] = {ADJUST_TONE_LUT, ADJUST_GAMMA, ADJUST_CONTRAST, ADJUST_BRIGHTNESS, ADJUST_GAMMA_TONE_CONTRAST};
    std::mt19937 rng(4096);
    int round = 0;
    for (int bpp : {8, 24, 32})
        for (int w : {1, 2, 3, 4, 21, 22, 42, 43, 63, 64, 65, 66, 85, 86, 127, 128, 129})
            for (bool bottomUp : {false, true})
                for (bool apart : {false, true}) {
                    const GuardedLayout layout{w, 1 + round % 3, bpp, int(rng() % 9), bottomUp};
                    std::vector<uint8_t> dst(layout.Size()), src(layout.Size());
                    for (auto& b : dst) b = uint8_t(rng());
                    for (auto& b : src) b = uint8_t(rng());
                    RandomCurves curves(rng, false);
                    AdjustParams p;
                    p.nType = types[round++ % 5];
                    DrawPointSettings(p, rng, {false, false, -30, 100});
                    curves.Into(p);
                    const RECT roi{w > 1 ? int(rng() % std::min(w, 5)) : 0, 0, w, layout.height};
                    std::vector<uint8_t> results[2];
                    int status[2];
                    for (bool wide : {false, true}) {
                        SetAdjustWideTables(wide);
                        results[wide] = AdjustGuarded(layout, dst, apart ? &src : nullptr, roi, &p, &status[wide]);
                    }
                    EXPECT_EQ(status[1], status[0]);
                    ASSERT_EQ(results[1], results[0]) << bpp << "-bit type " << p.nType << ", " << w << " pixels from "
                                                      << roi.left << (bottomUp ? ", bottom-up" : "")
                                                      << (apart ? ", apart" : ", in place");
                }
}
