/*
 * Tests the wavelet stage from the filter sets up. CWaveletFarras and CWaveletKingsbury hand out
 * taps by a bit code. CFilter runs one analysis or synthesis pass over a line or a whole plane.
 * CDwt repeats those passes into a single or dual-tree decomposition, held in CDwtImage or
 * CDwtPair, working in place in the given buffer. CFusionDWT and CFusionCDWT merge each picture's
 * decomposition into an accumulator, and CFusionImage sits in front, taking 24-bit rows and
 * choosing a fuser by method.
 */
#include "image/fusion/FusionDWT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "image/fusion/FusionImage.h"
#include "image/fusion/FusionTestUtil.h"

using namespace FUSION;
using fusion_test::MaxAbsDiff;
using fusion_test::Negated;
using fusion_test::RandomPlane;
using fusion_test::SameBits;
using fusion_test::SmoothPlane;

namespace {

// Builds a fuser of type F and expects Initialize to succeed. It serves the single-fuser tests and
// the typed tests.
template <class F>
CRef<F> NewFuser() {
    CRef<F> f(new F);
    EXPECT_TRUE(f->Initialize());
    return f;
}


// Copies CWavelet::kLength taps so that filters compare as vectors; Reversed returns them back to
// front.
std::vector<float> Taps(const float* p) { return std::vector<float>(p, p + CWavelet::kLength); }

std::vector<float> Reversed(const float* p) {
    std::vector<float> v = Taps(p);
    std::reverse(v.begin(), v.end());
    return v;
}

}  // namespace

// Synthesis taps must be the analysis taps reversed. The last check compares pointers, so both
// codes must return the same stored filter.
TEST(FusionWavelets, FarrasSynthesisIsTheAnalysisReversed) {
    CWaveletFarras w;
    EXPECT_EQ(w.GetLength(), 10);
    EXPECT_EQ(Taps(w.GetFilter(CWavelet::kAnalysis | CWavelet::kLowpass)), Taps(CWaveletFarras::kAnalysisLow));
    EXPECT_EQ(Taps(w.GetFilter(CWavelet::kAnalysis | CWavelet::kHighpass)), Taps(CWaveletFarras::kAnalysisHigh));
    EXPECT_EQ(Taps(w.GetFilter(CWavelet::kSynthesis | CWavelet::kLowpass)), Reversed(CWaveletFarras::kAnalysisLow));
    EXPECT_EQ(Taps(w.GetFilter(CWavelet::kSynthesis | CWavelet::kHighpass)), Reversed(CWaveletFarras::kAnalysisHigh));
    EXPECT_EQ(w.GetFilter(0x15), w.GetFilter(0x25)) << "tree bits mean nothing to a single-tree set";
}

// The same two tap arrays serve both trees. Tree B's analysis filters are tree A's reversed, and
// tree B's synthesis filters are tree A's analysis taps unchanged.
TEST(FusionWavelets, KingsburyTreeBAnalysisIsTreeAReversedAndItsSynthesisTreeAAnalysis) {
    CWaveletKingsbury w;
    const float* aLow = CWaveletKingsbury::kTreeAAnalysisLow;
    const float* aHigh = CWaveletKingsbury::kTreeAAnalysisHigh;
    EXPECT_EQ(Taps(w.GetFilter(0x15)), Taps(aLow));
    EXPECT_EQ(Taps(w.GetFilter(0x19)), Taps(aHigh));
    EXPECT_EQ(Taps(w.GetFilter(0x16)), Reversed(aLow));
    EXPECT_EQ(Taps(w.GetFilter(0x1A)), Reversed(aHigh));
    EXPECT_EQ(Taps(w.GetFilter(0x25)), Reversed(aLow));
    EXPECT_EQ(Taps(w.GetFilter(0x29)), Reversed(aHigh));
    EXPECT_EQ(Taps(w.GetFilter(0x26)), Taps(aLow));
    EXPECT_EQ(Taps(w.GetFilter(0x2A)), Taps(aHigh));
    EXPECT_EQ(w.GetFilter(0x04), w.GetFilter(0x26)) << "clear bits: synthesis, lowpass, tree B";
}

// Codes are built by OR-ing the tree value into a base code, so for Kingsbury 0x05|0x10 gives
// 0x15, which the test above matches to tree A's analysis lowpass. Analysis must change each line
// by more than 1, and synthesis must then restore it, for lengths 16, 24 and 64.
TEST(FusionWavelets, SynthesisLineUndoesAnalysisLineForEveryFilterSet) {
    CWaveletFarras farras;
    CWaveletKingsbury kingsbury;
    const struct { const CWavelet* set; int tree; } sets[] = {{&farras, 0}, {&kingsbury, 0x10}, {&kingsbury, 0x20}};
    CFilter f;
    for (const auto& s : sets)
        for (int n : {16, 24, 64}) {
            const CFloatImage line = RandomPlane(n, 1, n + s.tree);
            CFloatImage work = line.Clone();
            f.AnalysisLine(work.Origin(), n, 1, s.set->GetFilter(0x05 | s.tree), s.set->GetFilter(0x09 | s.tree), 10);
            EXPECT_GT(MaxAbsDiff(work, line), 1.0f);
            f.SynthesisLine(work.Origin(), n, 1, s.set->GetFilter(0x06 | s.tree), s.set->GetFilter(0x0A | s.tree), 10);
            EXPECT_LT(MaxAbsDiff(work, line), 2e-3f) << "tree " << s.tree << ", n " << n;
        }
}

// With n = 16, lowpass output m is the sum of h0[i] times sample (2m+5-i) mod n, wrapping at both
// ends. For m = 0 that takes samples 5 down to 0, then 15 down to 12. Lowpass results fill the
// first n/2 places and highpass the last n/2.
TEST(FusionWavelets, AnalysisLineFollowsItsFormula) {
    CWaveletFarras w;
    const float *h0 = w.GetFilter(0x05), *h1 = w.GetFilter(0x09);
    const int n = 16;
    const CFloatImage line = RandomPlane(n, 1, 3);
    CFloatImage work = line.Clone();
    CFilter f;
    f.AnalysisLine(work.Origin(), n, 1, h0, h1, 10);
    for (int m = 0; m < n / 2; ++m) {
        double lo = 0, hi = 0;
        for (int i = 0; i < 10; ++i) {
            const float x = line.At(((2 * m + 5 - i) % n + n) % n, 0);
            lo += h0[i] * x, hi += h1[i] * x;
        }
        EXPECT_NEAR(work.At(m, 0), lo, 1e-3) << m;
        EXPECT_NEAR(work.At(n / 2 + m, 0), hi, 1e-3) << m;
    }
}

// Analysis filters rows with the second filter pair and then columns, stepping by Stride, with the
// first pair. Synthesis works in the opposite order, columns first. Because the reference is built
// line by line and the match must be exact, any change to the pass order breaks this test.
TEST(FusionWavelets, ImageBankPassesEqualTheLinesOnRowsAndColumns) {
    CWaveletKingsbury w;
    for (auto [width, height] : {std::pair{22, 18}, std::pair{16, 32}}) {
        const CFloatImage src = RandomPlane(width, height, 7);
        CFloatImage img = src.Clone(), expected = src.Clone();
        CFilter f, ref;
        ASSERT_EQ(f.Analysis(img, w.GetFilter(0x15), w.GetFilter(0x19), w.GetFilter(0x25), w.GetFilter(0x29), 10), 0);
        for (int y = 0; y < height; ++y)
            ref.AnalysisLine(expected.Row(y), width, 1, w.GetFilter(0x25), w.GetFilter(0x29), 10);
        for (int x = 0; x < width; ++x)
            ref.AnalysisLine(expected.Origin() + x, height, expected.Stride(), w.GetFilter(0x15), w.GetFilter(0x19), 10);
        EXPECT_TRUE(SameBits(img, expected)) << width << "x" << height;
        ASSERT_EQ(f.Synthesis(img, w.GetFilter(0x16), w.GetFilter(0x1A), w.GetFilter(0x26), w.GetFilter(0x2A), 10), 0);
        for (int x = 0; x < width; ++x)
            ref.SynthesisLine(expected.Origin() + x, height, expected.Stride(), w.GetFilter(0x16), w.GetFilter(0x1A), 10);
        for (int y = 0; y < height; ++y)
            ref.SynthesisLine(expected.Row(y), width, 1, w.GetFilter(0x26), w.GetFilter(0x2A), 10);
        EXPECT_TRUE(SameBits(img, expected)) << width << "x" << height;
    }
}

// The expected level counts follow the FusionLevels rule. For example, 96x48 halves to 48x24, then
// to 24x12, and stops, giving 2.
TEST(FusionWavelets, ForwardThenInverseReturnsThePlaneForAnyLevelCount) {
    CWaveletFarras farras;
    for (auto [w, h, levels] : {std::tuple{16, 16, 1}, std::tuple{64, 32, 2}, std::tuple{128, 128, 4},
                                std::tuple{96, 48, 2}}) {
        const CFloatImage plane = RandomPlane(w, h, w * h);
        CFloatImage work = plane.Clone();
        CDwt dwt;
        CDwtImage dec;
        ASSERT_EQ(dwt.Forward(&dec, work, farras, farras, 16, 16), 0);
        EXPECT_EQ(dec.levels, levels) << w << "x" << h;
        EXPECT_EQ(dec.image.Origin(), work.Origin()) << "in place";
        CFloatImage out;
        ASSERT_EQ(dwt.Inverse(&out, dec, farras, farras), 0);
        EXPECT_EQ(out.Origin(), work.Origin());
        EXPECT_LT(MaxAbsDiff(out, plane), 2e-3f) << w << "x" << h;
    }
}

// Two CDwtPair entries with two images each make four trees, and the first image shares work's
// buffer. Inverting the copies leaves each tree's own reconstruction in its image, and every one
// must match the plane.
TEST(FusionWavelets, DualTreeForwardThenInverseReturnsThePlaneFromEachTree) {
    CWaveletKingsbury k;
    const CFloatImage plane = RandomPlane(64, 32, 5);
    CFloatImage work = plane.Clone();
    CDwt dwt;
    CDwtPair pairs[2];
    ASSERT_EQ(dwt.ForwardDualTree(pairs, work, k, k, 16, 16), 0);
    EXPECT_EQ(pairs[0].image[0].Origin(), work.Origin());
    EXPECT_EQ(pairs[0].levels, 2);
    EXPECT_EQ(pairs[1].levels, 2);
    // The four trees differ, each on its own reconstructs the plane.
    EXPECT_GT(MaxAbsDiff(pairs[0].image[1], pairs[1].image[0]), 1.0f);
    CDwtPair copies[2];
    for (int e = 0; e < 2; ++e) {
        copies[e].levels = pairs[e].levels;
        for (int t = 0; t < 2; ++t) copies[e].image[t] = pairs[e].image[t].Clone();
    }
    CFloatImage out;
    ASSERT_EQ(dwt.InverseDualTree(&out, pairs, k, k), 0);
    EXPECT_EQ(out.Origin(), work.Origin());
    EXPECT_LT(MaxAbsDiff(out, plane), 2e-3f);
    ASSERT_EQ(dwt.InverseDualTree(&out, copies, k, k), 0);
    for (int e = 0; e < 2; ++e)
        for (int t = 0; t < 2; ++t) EXPECT_LT(MaxAbsDiff(copies[e].image[t], plane), 2e-3f) << e << t;
}

// LowpassSide halves once, then keeps halving while the side is above 16. Traces: 48 gives 24 then
// 12; 64 gives 32 then 16; 16 gives 8 because one halving is always made.
TEST(FusionWavelets, LowpassRegionIsHalvedAtLeastOnceToAtMostSixteen) {
    struct Case { int side, region; } cases[] = {{16, 8}, {32, 16}, {64, 16}, {4096, 16}, {1024, 16}, {48, 12}, {24, 12}};
    for (const Case& c : cases) EXPECT_EQ(LowpassSide(c.side, 16), c.region) << c.side;
}

template <class F>
class WaveletFuser : public ::testing::Test {};
using WaveletFusers = ::testing::Types<CFusionDWT, CFusionCDWT>;
TYPED_TEST_SUITE(WaveletFuser, WaveletFusers);

TYPED_TEST(WaveletFuser, OnePictureComesBack) {
    for (auto [w, h] : {std::pair{16, 16}, std::pair{64, 32}, std::pair{128, 64}}) {
        const CFloatImage plane = RandomPlane(w, h, 3);
        CRef<TypeParam> f = NewFuser<TypeParam>();
        ASSERT_EQ(f->AddImage(plane), 0);
        CFloatImage out;
        ASSERT_EQ(f->GetResult(&out), 0);
        EXPECT_LT(MaxAbsDiff(out, plane), 2e-3f) << w << "x" << h;
    }
}

// 8x8 and 15x64 yield no level and are refused. Unlike the Laplace fuser, which averages such
// planes, a wavelet fuser then returns 0 from GetResult with an empty output.
TYPED_TEST(WaveletFuser, PlanesWithoutALevelAreRefusedWithFour) {
    CRef<TypeParam> f = NewFuser<TypeParam>();
    EXPECT_EQ(f->AddImage(RandomPlane(8, 8, 1)), CFusion::kFailed);
    EXPECT_EQ(f->AddImage(RandomPlane(15, 64, 1)), CFusion::kFailed);
    EXPECT_EQ(f->PictureCount(), 0);
    EXPECT_EQ(f->State(), CFusion::kReady);
    CFloatImage out;
    EXPECT_EQ(f->GetResult(&out), 0);
    EXPECT_TRUE(out.IsEmpty());
}

// Same contract as the Laplace fuser: repeating GetResult gives identical bits, and adding after a
// result matches fusing all three at once.
TYPED_TEST(WaveletFuser, ASecondResultIsTheSameAndTheSeriesCanGoOn) {
    const CFloatImage a = SmoothPlane(64, 64, 0), b = RandomPlane(64, 64, 2), c = SmoothPlane(64, 64, 2.0f);
    CRef<TypeParam> f = NewFuser<TypeParam>(), g = NewFuser<TypeParam>();
    ASSERT_EQ(f->AddImage(a), 0);
    ASSERT_EQ(f->AddImage(b), 0);
    CFloatImage first, second;
    ASSERT_EQ(f->GetResult(&first), 0);
    const CFloatImage kept = first.Clone();
    ASSERT_EQ(f->GetResult(&second), 0);
    EXPECT_TRUE(SameBits(second, kept));
    ASSERT_EQ(f->AddImage(c), 0);
    for (const CFloatImage* p : {&a, &b, &c}) ASSERT_EQ(g->AddImage(*p), 0);
    CFloatImage third, fresh;
    ASSERT_EQ(f->GetResult(&third), 0);
    ASSERT_EQ(g->GetResult(&fresh), 0);
    EXPECT_TRUE(SameBits(third, fresh));
}

// For 64x32, LowpassSide gives 16 on both sides, so the top-left 16x16 block is lowpass and the
// blocks to its right and below are details. The details tie everywhere and keep a's. The lowpass
// block holds the undivided sum, which is exactly zero here.
TEST(FusionDWT, TiesKeepTheFirstPicturesDetailsAndLowpassIsAveraged) {
    const CFloatImage a = RandomPlane(64, 32, 8), b = Negated(a);
    CRef<CFusionDWT> f = NewFuser<CFusionDWT>(), alone = NewFuser<CFusionDWT>();
    ASSERT_EQ(f->AddImage(a), 0);
    ASSERT_EQ(f->AddImage(b), 0);
    ASSERT_EQ(alone->AddImage(a), 0);
    const CFloatImage &acc = f->Accumulator().image, &first = alone->Accumulator().image;
    EXPECT_EQ(f->Accumulator().levels, 2);
    EXPECT_TRUE(SameBits(acc.SubImage(16, 0, 48, 32), first.SubImage(16, 0, 48, 32)));
    EXPECT_TRUE(SameBits(acc.SubImage(0, 16, 16, 16), first.SubImage(0, 16, 16, 16)));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(acc.At(x, y), 0.0f) << "lowpass region summed: a + (-a)";
}

// Each of the four trees is checked over the same detail blocks as in the single-tree test.
TEST(FusionCDWT, EqualComplexMagnitudesKeepTheFirstPicturesPair) {
    const CFloatImage a = RandomPlane(64, 32, 8), b = Negated(a);
    CRef<CFusionCDWT> f = NewFuser<CFusionCDWT>(), alone = NewFuser<CFusionCDWT>();
    ASSERT_EQ(f->AddImage(a), 0);
    ASSERT_EQ(f->AddImage(b), 0);
    ASSERT_EQ(alone->AddImage(a), 0);
    for (int e = 0; e < 2; ++e)
        for (int t = 0; t < 2; ++t) {
            const CFloatImage &acc = f->Accumulator()[e].image[t], &first = alone->Accumulator()[e].image[t];
            EXPECT_TRUE(SameBits(acc.SubImage(16, 0, 48, 32), first.SubImage(16, 0, 48, 32))) << e << t;
            EXPECT_TRUE(SameBits(acc.SubImage(0, 16, 16, 16), first.SubImage(0, 16, 16, 16))) << e << t;
        }
}

// For 32x32 the lowpass block is 16x16, so columns 16 to 31 of each tree hold only details.
TEST(FusionCDWT, TheLargerComplexMagnitudeWins) {
    // A flat picture has no details: the textured picture's pairs are taken whole.
    CFloatImage flat;
    flat.Create(32, 32);
    const CFloatImage textured = RandomPlane(32, 32, 4);
    CRef<CFusionCDWT> f = NewFuser<CFusionCDWT>(), alone = NewFuser<CFusionCDWT>();
    ASSERT_EQ(f->AddImage(flat), 0);
    ASSERT_EQ(f->AddImage(textured), 0);
    ASSERT_EQ(alone->AddImage(textured), 0);
    for (int e = 0; e < 2; ++e)
        for (int t = 0; t < 2; ++t)
            EXPECT_TRUE(SameBits(f->Accumulator()[e].image[t].SubImage(16, 0, 16, 32),
                                 alone->Accumulator()[e].image[t].SubImage(16, 0, 16, 32)));
}

// Reducing by 2 drops one level and halves the plane to 32 wide. The sample at (5,7) comes out at
// half its original value.
TEST(FusionDWT, CreateReducedCopiesTheCoarserBlockScaled) {
    CRef<CFusionDWT> f = NewFuser<CFusionDWT>();
    ASSERT_EQ(f->AddImage(RandomPlane(64, 64, 1)), 0);
    CRef<CFusion> r = f->CreateReduced(2);
    ASSERT_TRUE(r);
    const CDwtImage& acc = static_cast<CFusionDWT&>(*r).Accumulator();
    EXPECT_EQ(acc.levels, f->Accumulator().levels - 1);
    ASSERT_EQ(acc.image.Width(), 32);
    EXPECT_EQ(acc.image.At(5, 7), f->Accumulator().image.At(5, 7) * 0.5f);
    EXPECT_FALSE(f->CreateReduced(0));
    EXPECT_FALSE(f->CreateReduced(f->Accumulator().levels + 1));
}

// 50x30 gets one level, halving to 25x15. The bytes come from a fixed arithmetic pattern. Each
// method must return every pixel byte within 3, and row padding is left out of the comparison.
TEST(FusionWavelets, TheFrontEndFusesWithEachMethod) {
    const int w = 50, h = 30;
    std::vector<uint8_t> in(static_cast<size_t>(CFusionImage::RowPitch(w, 24)) * h);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>((i * 37) ^ (i >> 3));
    for (int method : {CFusionImage::kLaplace, CFusionImage::kWavelet, CFusionImage::kDualTreeWavelet}) {
        CFusionImage f(method);
        EXPECT_EQ(f.GetMethod(), method);
        ASSERT_EQ(f.SetSize(w, h), 0);
        ASSERT_EQ(f.AddImage(24, in.data()), 0);
        std::vector<uint8_t> out(in.size());
        ASSERT_EQ(f.GetResult(24, out.data()), 0);
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 3 * w; ++x) {
                const size_t i = static_cast<size_t>(y) * CFusionImage::RowPitch(w, 24) + x;
                worst = std::max(worst, std::abs(in[i] - out[i]));
            }
        EXPECT_LE(worst, 3) << "method " << method;
    }
}

// Method 7 matches no fuser. SetSize still succeeds, but AddImage and GetResult fail, and
// GetResult writes nothing into px, which keeps its fill of 9.
TEST(FusionWavelets, AnUnknownMethodMakesNoFusersAndFusesNothing) {
    CFusionImage f(7);
    ASSERT_EQ(f.SetSize(16, 16), 0);
    std::vector<uint8_t> px(static_cast<size_t>(CFusionImage::RowPitch(16, 24)) * 16, 9);
    EXPECT_EQ(f.AddImage(24, px.data()), CFusionImage::kFailed);
    EXPECT_EQ(f.GetResult(24, px.data()), CFusionImage::kFailed);
    for (uint8_t b : px) ASSERT_EQ(b, 9);
}
