/*
 * Tests ApplyMosaicGains, which scales each sample by a per-site coefficient chosen by row state
 * and column parity; 128 leaves a sample unchanged. In mode 0 the first four values are gains and
 * the last four are offsets added after scaling. Block ties a SiteGains record to a BayerParams so
 * each test sets only the mode, phase, coefficients and depth. The tests cover results per phase,
 * clamping, regions, refusals, and agreement between the AVX2 and plain row functions.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "image/CpuCaps.h"
#include "image/MosaicGains.h"
#include "tests/image/ImageTestUtil.h"

namespace {

// The BayerParams keeps a pointer to g, so a Block must stay alive and unmoved while p is in use.
struct Block {
    SiteGains g{};
    BayerParams p;
    Block(int mode, int phase, std::initializer_list<int> coef, int bits = 16) {
        g.nPhase = phase;
        int k = 0;
        for (int c : coef) g.anCoef[k++] = c;
        g.nBits = bits;
        p.pSiteGains = &g;
        p.nSiteMode = mode;
    }
};

}  // namespace

// Eight coefficients of 128 in mode 1, and mode 0 with 128 gains and zero offsets, both leave
// every sample as it was.
TEST(MosaicGains, UnitCoefficientsChangeNothing) {
    SampleFrame<uint16_t> f(7, 5, 0);
    for (size_t i = 0; i < f.px.size(); ++i) f.px[i] = static_cast<uint16_t>(i * 977);
    const std::vector<uint16_t> before = f.px;
    Block four(1, 0, {128, 128, 128, 128, 128, 128, 128, 128});
    ASSERT_EQ(ApplyMosaicGains(&f.d, &f.d, &four.p, 0, 0), IMG_OK);
    EXPECT_EQ(f.px, before);
    Block two(0, 3, {128, 128, 128, 128, 0, 0, 0, 0});
    ASSERT_EQ(ApplyMosaicGains(&f.d, nullptr, &two.p, 0, 0), IMG_OK);  // no source: in place
    EXPECT_EQ(f.px, before);
}

// Traced: state 0 gives 100 × 160 / 128 = 125 at parity 0 and 100 × 144 / 128 = 112.5, truncated
// to 112, at parity 1. Each state's higher coefficient goes to parity 0.
TEST(MosaicGains, FourRowPatternPerPhase) {
    // c[k] = 128 + 16 (k + 1) on a uniform 100: per row state, the parity-0 then parity-1 value.
    const int byState[4][2] = {{125, 112}, {150, 137}, {175, 162}, {200, 187}};
    for (int phase = 0; phase < 5; ++phase) {
        SampleFrame<uint8_t> f(5, 9, 100);
        Block b(7, phase, {144, 160, 176, 192, 208, 224, 240, 256});
        ASSERT_EQ(ApplyMosaicGains(&f.d, &f.d, &b.p, 0, 0), IMG_OK);
        // Phases 1 and 3 start one row state later, and phases 2 and 3 swap the parities; phase 4
        // behaves like phase 0.
        const int k0 = phase == 1 || phase == 3 ? 1 : 0, q0 = phase == 2 || phase == 3 ? 1 : 0;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(f.at(x, y), byState[(k0 + y) % 4][q0 ^ (x & 1)]) << "phase " << phase << " " << x << "," << y;
    }
}

// Traced: 100 × 160 / 128 + 2 = 127 and 100 × 224 / 128 + 4 = 179, so each offset is added after
// the scaling. Here the phase's low bit picks the starting row state and its next bit flips the
// parity.
TEST(MosaicGains, TwoRowPatternWithOffsets) {
    for (int phase = 0; phase < 4; ++phase) {
        SampleFrame<uint16_t> f(4, 4, 100);
        Block b(0, phase, {128, 160, 192, 224, 1, 2, 3, 4});
        ASSERT_EQ(ApplyMosaicGains(&f.d, &f.d, &b.p, 0, 0), IMG_OK);
        const int byState[2][2] = {{127, 101}, {179, 153}};
        const int k0 = phase & 1, q0 = (phase >> 1) & 1;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(f.at(x, y), byState[(k0 + y) % 2][q0 ^ (x & 1)]) << phase;
    }
}

// 60000 × 200 / 128 is far above every top, so each result is the depth's clamp. Depths 10, 12 and
// 14 get their own maximum, while 13 and 16 get 65535.
TEST(MosaicGains, TopValuesAndFloor) {
    struct Case { int bits; int expect; } cases[] = {{10, 1023}, {12, 4095}, {13, 65535}, {14, 16383}, {16, 65535}};
    for (const Case& c : cases) {
        SampleFrame<uint16_t> f(2, 2, 60000);
        Block b(1, 0, {200, 200, 200, 200, 200, 200, 200, 200}, c.bits);
        ASSERT_EQ(ApplyMosaicGains(&f.d, &f.d, &b.p, 0, 0), IMG_OK);
        EXPECT_EQ(f.at(1, 1), c.expect) << c.bits;
    }
    // The 8-bit samples double from 200 to 255 after clamping, and then 255 - 500 goes below zero.
    SampleFrame<uint8_t> f(2, 2, 200);
    Block bright(1, 0, {256, 256, 256, 256, 256, 256, 256, 256});
    ASSERT_EQ(ApplyMosaicGains(&f.d, &f.d, &bright.p, 0, 0), IMG_OK);
    EXPECT_EQ(f.at(0, 0), 255);
    Block negative(0, 0, {128, 128, 128, 128, -500, -500, -500, -500});
    ASSERT_EQ(ApplyMosaicGains(&f.d, &f.d, &negative.p, 0, 0), IMG_OK);
    EXPECT_EQ(f.at(0, 0), 0);  // below zero is stored as 0
    SampleFrame<uint16_t> big(2, 1, 65535);
    // 65535 × 2^20 does not fit in 32 bits; the result must still clamp to 65535.
    Block huge(1, 0, {1 << 20, 1 << 20, 1 << 20, 1 << 20, 1 << 20, 1 << 20, 1 << 20, 1 << 20}, 16);
    ASSERT_EQ(ApplyMosaicGains(&big.d, &big.d, &huge.p, 0, 0), IMG_OK);  // no 32-bit overflow
    EXPECT_EQ(big.at(0, 0), 65535);
}

// A gain of 256 doubles 100 to 200 only inside {2, 1, 6, 3}, at both depths; everything else stays
// at 100.
TEST(MosaicGains, RegionsOfBothDepths) {
    SampleFrame<uint8_t> f8(8, 3, 100);
    SampleFrame<uint16_t> f16(8, 3, 100);
    Block b(1, 0, {256, 256, 256, 256, 256, 256, 256, 256});
    f8.d.rcRoi = f16.d.rcRoi = {2, 1, 6, 3};
    ASSERT_EQ(ApplyMosaicGains(&f8.d, &f8.d, &b.p, 0, 0), IMG_OK);
    ASSERT_EQ(ApplyMosaicGains(&f16.d, &f16.d, &b.p, 0, 0), IMG_OK);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x) {
            const int expect = (x >= 2 && x < 6 && y >= 1) ? 200 : 100;
            EXPECT_EQ(f8.at(x, y), expect) << x << "," << y;
            EXPECT_EQ(f16.at(x, y), expect) << x << "," << y;
        }

    // Separate images: the smaller area, each from its own corner; the pattern counts from it.
    SampleFrame<uint8_t> src(6, 4, 100), dst(5, 5, 0);
    src.d.rcRoi = {1, 1, 6, 4};  // 5 x 3
    dst.d.rcRoi = {2, 0, 5, 5};  // 3 x 5
    Block c(1, 0, {144, 160, 176, 192, 208, 224, 240, 256});
    ASSERT_EQ(ApplyMosaicGains(&dst.d, &src.d, &c.p, 0, 0), IMG_OK);
    // The destination's region corner (2, 0) starts the pattern, giving state 0, parity 0: 125,
    // then 112 next to it. (4, 2) is state 2, parity 0: 175.
    EXPECT_EQ(dst.at(2, 0), 125);
    EXPECT_EQ(dst.at(3, 0), 112);
    EXPECT_EQ(dst.at(4, 2), 175);
    EXPECT_EQ(dst.at(2, 3), 0);  // beyond the source's three rows
    EXPECT_EQ(dst.at(1, 0), 0);
}

// Each call is refused with its own code: 24-bit data, mismatched depths, a source region past the
// frame, a params block with no gains record, a defaults block, size 56, and a wrong kind at size
// 60. The final check shows none of these calls wrote a sample.
TEST(MosaicGains, Refusals) {
    SampleFrame<uint8_t> f(4, 4, 100);
    Block b(1, 0, {256, 256, 256, 256, 256, 256, 256, 256});
    std::vector<uint8_t> rgb(48);
    ImageDesc d24{kImageDescSize, 4, 4, 12, 24, rgb.data(), {0, 0, 4, 4}};
    EXPECT_EQ(ApplyMosaicGains(&d24, &d24, &b.p, 0, 0), IMG_ERR_FORMAT);
    SampleFrame<uint16_t> deep(4, 4, 100);
    EXPECT_EQ(ApplyMosaicGains(&f.d, &deep.d, &b.p, 0, 0), IMG_ERR_FORMAT);  // depths differ
    ImageDesc badSrc = f.d;
    badSrc.rcRoi = {0, 0, 5, 4};
    EXPECT_EQ(ApplyMosaicGains(&f.d, &badSrc, &b.p, 0, 0), IMG_ERR_ROI);
    BayerParams noRecord;
    EXPECT_EQ(ApplyMosaicGains(&f.d, &f.d, &noRecord, 0, 0), IMG_ERR_NULL_ARG);
    ImgParams defaults{12, PARAM_KIND_DEFAULTS, 0};
    EXPECT_EQ(ApplyMosaicGains(&f.d, &f.d, &defaults, 0, 0), IMG_ERR_NULL_ARG);
    b.p.nSize = 56;
    EXPECT_EQ(ApplyMosaicGains(&f.d, &f.d, &b.p, 0, 0), IMG_ERR_TOO_SMALL);
    b.p.nSize = 60;
    b.p.nKind = PARAM_KIND_ANALYSIS;
    EXPECT_EQ(ApplyMosaicGains(&f.d, &f.d, &b.p, 0, 0), IMG_ERR_PARAM_KIND);
    EXPECT_EQ(f.px, std::vector<uint8_t>(16, 100));
}

// The 256-bit row of 16-bit gains against the plain row: every width up to 70, gains and offsets
// across +-2^14 (negative products too, whose division truncates toward zero), samples across the
// whole 16-bit range, the tops of every depth; in place and into separate samples.
TEST(MosaicGains, WordRowAvx2EqualsPlain) {
    // Widths 1 to 70 cover full 256-bit runs and every remainder. Widths under 8 draw their gains
    // from the extreme list, and wider rows draw random gains across ±16383.
    if (!ProcessorHasAvx2()) GTEST_SKIP() << "no AVX2 here";
    std::mt19937 rng(128);
    const int32_t tops[] = {1023, 4095, 16383, 65535};
    const int32_t extremes[] = {16383, -16383, 0, 1, -1, 128, 127, -129};
    for (int w = 1; w <= 70; ++w) {
        for (bool inPlace : {false, true}) {
            const int32_t top = tops[w % 4];
            auto pick = [&](int i) { return w < 8 ? extremes[(w + i) % 8] : int32_t(rng() % 32767) - 16383; };
            const int32_t gain[2] = {pick(0), pick(1)}, offset[2] = {pick(2) / 8, pick(3) / 8};
            std::vector<uint16_t> in(w), plain(w, 7), fast(w, 7);
            // About a third of the inputs are full random 16-bit values, so they can exceed top.
            // Outputs start at 7, so a sample that one path skips shows up as a mismatch.
            for (auto& v : in) v = uint16_t(rng() % 3 == 0 ? rng() : rng() % (top + 1));
            if (inPlace) {
                plain = fast = in;
                MosaicGainWordsRow(plain.data(), plain.data(), w, gain, offset, top);
                MosaicGainWordsRowAvx2(fast.data(), fast.data(), w, gain, offset, top);
            } else {
                MosaicGainWordsRow(in.data(), plain.data(), w, gain, offset, top);
                MosaicGainWordsRowAvx2(in.data(), fast.data(), w, gain, offset, top);
            }
            ASSERT_EQ(fast, plain) << "width " << w << " gains " << gain[0] << "," << gain[1] << " offsets "
                                   << offset[0] << "," << offset[1] << " top " << top << (inPlace ? " in place" : "");
        }
    }
}
