/*
 * Exercises the Laplacian-pyramid fuser through its public calls. Initialize moves it from kNew to
 * kReady. Each AddImage breaks a plane into a chain of pyramid nodes, linked from finest to
 * coarsest, and merges that chain into the accumulated pyramid. GetResult rebuilds a plane from
 * the pyramid without using it up. The tests cover the level-count rule, round-trip accuracy and
 * the merge rules: the larger detail wins, the first picture wins a tie, and approximations are
 * averaged. They also check failures that leave count and state untouched, user progress callbacks
 * and CreateReduced.
 */
#include "image/fusion/FusionLaplace.h"

#include <gtest/gtest.h>

#include <vector>

#include "image/fusion/FusionTestUtil.h"

using namespace FUSION;
using fusion_test::MaxAbsDiff;
using fusion_test::Negated;
using fusion_test::RandomPlane;
using fusion_test::SameBits;
using fusion_test::SmoothPlane;

namespace {

// Kernel 1 is the default used by most tests. Kernel 0 is the three-tap kernel, and kernel 2
// passes Initialize but is refused later by AddImage.
CRef<CFusionLaplace> NewLaplace(int kernel = 1) {
    CRef<CFusionLaplace> f(new CFusionLaplace(kernel));
    EXPECT_TRUE(f->Initialize());
    return f;
}

// Follows the coarser links from the finest node until a null link. The last entry is the
// approximation and the earlier ones are detail levels. The pointers point into f and stay valid
// only while f keeps its pyramid.
std::vector<const CFusionLaplace::CPyramid*> Levels(const CFusionLaplace& f) {
    std::vector<const CFusionLaplace::CPyramid*> out;
    for (const CFusionLaplace::CPyramid* l = f.Pyramid(); l; l = l->coarser.Get()) out.push_back(l);
    return out;
}


}  // namespace

// A level is counted each time both sides are at least 16 and even, and then the sides are halved.
// Traces: 48x32 gives 24x16 (two levels) and stops at 12x8; 18x18 gives one level and stops at
// 9x9; 15x16 is odd, so zero; 1024x1024 halves seven times down to 8.
TEST(FusionLevels, CountedWhileBothSidesReachSixteenAndAreEven) {
    struct Case { int w, h, levels; } cases[] = {
        {1024, 1024, 7}, {1024, 512, 6}, {16, 16, 1}, {64, 32, 2}, {48, 32, 2}, {15, 16, 0}, {8, 8, 0}, {18, 18, 1}};
    for (const Case& c : cases) EXPECT_EQ(CFusion::LevelCount(c.w, c.h, 16, 16), c.levels) << c.w << "x" << c.h;
}

TEST(FusionLaplace, InitialisedFuserIsReadyWithTheMinimumSize) {
    CRef<CFusionLaplace> f(new CFusionLaplace);
    EXPECT_EQ(f->State(), CFusion::kNew);
    ASSERT_TRUE(f->Initialize());
    EXPECT_EQ(f->State(), CFusion::kReady);
    EXPECT_EQ(f->MinimumSize(), 16);
    EXPECT_EQ(f->PictureCount(), 0);
}

// With one level the chain has two nodes: the 16x16 detail and the 8x8 approximation, whose finer
// link points back at the detail.
TEST(FusionLaplace, SixteenBySixteenGivesOneDetailLevelAndAnEightByEightApproximation) {
    CRef<CFusionLaplace> f = NewLaplace();
    ASSERT_EQ(f->AddImage(RandomPlane(16, 16, 3)), 0);
    const auto levels = Levels(*f);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0]->image.Width(), 16);
    EXPECT_EQ(levels[0]->image.Height(), 16);
    EXPECT_EQ(levels[1]->image.Width(), 8);
    EXPECT_EQ(levels[1]->image.Height(), 8);
    EXPECT_EQ(levels[1]->finer, levels[0]);
    EXPECT_EQ(f->State(), CFusion::kHolding);
    EXPECT_EQ(f->PictureCount(), 1);
}

// The sizes cover one to four levels. 40x24 gets a single level because its height falls to 12
// after one halving.
TEST(FusionLaplace, OnePictureComesBackUpToRoundingForEverySize) {
    for (auto [w, h] : {std::pair{16, 16}, std::pair{64, 32}, std::pair{128, 128}, std::pair{40, 24}}) {
        const CFloatImage plane = RandomPlane(w, h, w + h);
        CRef<CFusionLaplace> f = NewLaplace();
        ASSERT_EQ(f->AddImage(plane), 0);
        CFloatImage out;
        ASSERT_EQ(f->GetResult(&out), 0);
        ASSERT_TRUE(out.SameSize(plane));
        EXPECT_LT(MaxAbsDiff(out, plane), 1e-3f) << w << "x" << h;
    }
}

// A width of 14 is below the minimum of 16, so no level is built and the fuser averages the
// planes. The test demands the exact float average.
TEST(FusionLaplace, WithoutALevelTheResultIsTheAverage) {
    const CFloatImage a = RandomPlane(14, 40, 1), b = RandomPlane(14, 40, 2);
    CRef<CFusionLaplace> f = NewLaplace();
    ASSERT_EQ(f->AddImage(a), 0);
    ASSERT_EQ(f->AddImage(b), 0);
    CFloatImage out;
    ASSERT_EQ(f->GetResult(&out), 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 14; ++x) ASSERT_EQ(out.At(x, y), (a.At(x, y) + b.At(x, y)) / 2.0f);
}

TEST(FusionLaplace, EqualDetailMagnitudesKeepTheFirstPicturesCoefficient) {
    // The negated picture's details are exactly the negatives of the first's (rounding is
    // symmetric): every detail ties.
    const CFloatImage a = RandomPlane(32, 32, 8), b = Negated(a);
    // Both orders are run, so the first-added picture wins whichever sign it has. For 32x32 the
    // chain holds two detail levels and an approximation, and only the detail levels are compared.
    for (bool aFirst : {true, false}) {
        CRef<CFusionLaplace> fused = NewLaplace(), alone = NewLaplace();
        ASSERT_EQ(fused->AddImage(aFirst ? a : b), 0);
        ASSERT_EQ(fused->AddImage(aFirst ? b : a), 0);
        ASSERT_EQ(alone->AddImage(aFirst ? a : b), 0);
        const auto f = Levels(*fused), first = Levels(*alone);
        ASSERT_EQ(f.size(), 3u);
        for (size_t k = 0; k + 1 < f.size(); ++k) EXPECT_TRUE(SameBits(f[k]->image, first[k]->image)) << "level " << k;
    }
}

TEST(FusionLaplace, TheLargerDetailWinsAndApproximationsAreAveraged) {
    // A flat picture has no details: the textured one's details are kept whole.
    CFloatImage flat;
    flat.Create(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) flat.At(x, y) = 50.0f;
    const CFloatImage textured = RandomPlane(64, 64, 4);
    CRef<CFusionLaplace> f = NewLaplace(), alone = NewLaplace();
    ASSERT_EQ(f->AddImage(flat), 0);
    ASSERT_EQ(f->AddImage(textured), 0);
    ASSERT_EQ(alone->AddImage(textured), 0);
    const auto fused = Levels(*f), ref = Levels(*alone);
    // The last node, the approximation, is left out because it is averaged with the flat
    // picture's.
    for (size_t k = 0; k + 1 < fused.size(); ++k) EXPECT_LT(MaxAbsDiff(fused[k]->image, ref[k]->image), 1e-4f);
    CFloatImage out, refOut;
    ASSERT_EQ(f->GetResult(&out), 0);
    ASSERT_EQ(alone->GetResult(&refOut), 0);
    // The result is the textured picture with its coarse content averaged with the flat one's.
    double meanOut = 0, meanRef = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) meanOut += out.At(x, y), meanRef += refOut.At(x, y);
    // Averaging approximations halves the distance from the textured mean to 50. For example, a
    // textured mean of 128 should give about 89.
    EXPECT_NEAR(meanOut / 4096, (meanRef / 4096 + 50.0) / 2, 0.5);
}

// out starts on marker's buffer, so an unchanged Origin shows that GetResult neither reallocated
// nor replaced it.
TEST(FusionLaplace, GetResultBeforeAnyPictureReturnsZeroAndWritesNothing) {
    CRef<CFusionLaplace> f = NewLaplace();
    const CFloatImage marker = RandomPlane(4, 4, 1);
    CFloatImage out = marker;
    EXPECT_EQ(f->GetResult(&out), 0);
    EXPECT_EQ(out.Origin(), marker.Origin());
    EXPECT_EQ(f->State(), CFusion::kReady);
}

// GetResult must not consume the pyramid. A repeat gives identical bits, and the second call
// leaves the first output's samples alone. A picture added after a result fuses exactly as if all
// three had been added first.
TEST(FusionLaplace, ASecondResultIsTheSamePictureAndTheSeriesCanGoOn) {
    const CFloatImage a = SmoothPlane(64, 64, 0), b = RandomPlane(64, 64, 2), c = SmoothPlane(64, 64, 1.5f);
    CRef<CFusionLaplace> f = NewLaplace();
    ASSERT_EQ(f->AddImage(a), 0);
    ASSERT_EQ(f->AddImage(b), 0);
    CFloatImage first, second;
    ASSERT_EQ(f->GetResult(&first), 0);
    const CFloatImage kept = first.Clone();
    ASSERT_EQ(f->GetResult(&second), 0);
    EXPECT_TRUE(SameBits(second, kept));
    EXPECT_TRUE(SameBits(first, kept)) << "a later result leaves an earlier one's samples alone";

    ASSERT_EQ(f->AddImage(c), 0);
    CFloatImage third, fresh;
    ASSERT_EQ(f->GetResult(&third), 0);
    CRef<CFusionLaplace> g = NewLaplace();
    ASSERT_EQ(g->AddImage(a), 0);
    ASSERT_EQ(g->AddImage(b), 0);
    ASSERT_EQ(g->AddImage(c), 0);
    ASSERT_EQ(g->GetResult(&fresh), 0);
    EXPECT_TRUE(SameBits(third, fresh));
}

TEST(FusionLaplace, ResultOfTheThreeTapKernelAlsoReconstructs) {
    const CFloatImage plane = RandomPlane(32, 32, 6);
    CRef<CFusionLaplace> f = NewLaplace(0);
    ASSERT_EQ(f->AddImage(plane), 0);
    CFloatImage out;
    ASSERT_EQ(f->GetResult(&out), 0);
    EXPECT_LT(MaxAbsDiff(out, plane), 1e-3f);
}

// NewLaplace already expects Initialize to succeed with kernel 2, so the refusal comes from
// AddImage. It leaves no picture counted and the state at kReady.
TEST(FusionLaplace, AnUnknownKernelChoiceFailsWithFourAndKeepsCountAndState) {
    CRef<CFusionLaplace> f = NewLaplace(2);
    EXPECT_EQ(f->AddImage(RandomPlane(32, 32, 1)), CFusion::kFailed);
    EXPECT_EQ(f->PictureCount(), 0);
    EXPECT_EQ(f->State(), CFusion::kReady);
}

// The 64x32 plane is refused against a 32x32 series, and the result keeps the first picture's
// width.
TEST(FusionLaplace, APictureOfAnotherSizeIsRefusedAndTheSeriesKept) {
    CRef<CFusionLaplace> f = NewLaplace();
    ASSERT_EQ(f->AddImage(RandomPlane(32, 32, 1)), 0);
    EXPECT_EQ(f->AddImage(RandomPlane(64, 32, 1)), CFusion::kFailed);
    EXPECT_EQ(f->PictureCount(), 1);
    CFloatImage out;
    ASSERT_EQ(f->GetResult(&out), 0);
    EXPECT_EQ(out.Width(), 32);
}

TEST(FusionLaplace, TheFusersCopyIsPrivate) {
    CFloatImage plane = RandomPlane(32, 32, 1);
    const CFloatImage original = plane.Clone();
    CRef<CFusionLaplace> f = NewLaplace();
    ASSERT_EQ(f->AddImage(plane), 0);
    EXPECT_TRUE(SameBits(plane, original));
    // A reference count of 1 shows that the fuser kept no share of the caller's buffer after
    // AddImage.
    EXPECT_EQ(plane.Buffer()->RefCount(), 1);
}

namespace {

// Step records each value and asks to continue only while the value is below m_stopAt. So
// Recorder(0) cancels at the first step and Recorder(1000) never cancels. Clone copies the
// threshold only, not the recorded values.
class Recorder : public CProgressCallback {
public:
    explicit Recorder(int stopAt) : m_stopAt(stopAt) {}
    bool Step(int n) override {
        values.push_back(n);
        return n < m_stopAt;
    }
    int Count() const override { return 100; }
    CRef<CProgressCallback> Clone() const override { return CRef<CProgressCallback>(new Recorder(m_stopAt)); }
    std::vector<int> values;
    int m_stopAt;
};

}  // namespace

TEST(FusionLaplace, AUserCallbackSeesRisingPercentagesAndCanCancel) {
    CRef<CFusionLaplace> f = NewLaplace();
    CRef<Recorder> watch(new Recorder(1000));
    f->SetUserProgressCallback(CRef<CProgressCallback>(watch));
    ASSERT_EQ(f->AddImage(RandomPlane(128, 128, 1)), 0);
    ASSERT_FALSE(watch->values.empty());
    // Values must rise strictly and end at 100, the step count that Count reports.
    for (size_t i = 1; i < watch->values.size(); ++i) EXPECT_GT(watch->values[i], watch->values[i - 1]);
    EXPECT_EQ(watch->values.back(), 100);

    // Step returns false once a value reaches 30, which cancels the second AddImage. That AddImage
    // fails without being counted.
    CRef<Recorder> stop(new Recorder(30));
    f->SetUserProgressCallback(CRef<CProgressCallback>(stop));
    EXPECT_EQ(f->AddImage(RandomPlane(128, 128, 2)), CFusion::kFailed);
    EXPECT_EQ(f->PictureCount(), 1);
    // The cancelled picture left the accumulated pyramid as it was.
    f->SetUserProgressCallback({});
    CFloatImage out;
    ASSERT_EQ(f->GetResult(&out), 0);
    // Seed 1 regenerates the first plane for the comparison, so after the cancel the result still
    // reconstructs that picture within rounding.
    EXPECT_LT(MaxAbsDiff(out, RandomPlane(128, 128, 1)), 1e-3f);
}

// Recorder(0) would cancel at its first step. AddImage succeeding with nothing recorded shows that
// Initialize removed the callback.
TEST(FusionLaplace, InitializeDropsTheUserCallback) {
    CRef<CFusionLaplace> f = NewLaplace();
    CRef<Recorder> stop(new Recorder(0));
    f->SetUserProgressCallback(CRef<CProgressCallback>(stop));
    ASSERT_TRUE(f->Initialize());
    EXPECT_EQ(f->AddImage(RandomPlane(64, 64, 1)), 0);
    EXPECT_TRUE(stop->values.empty());
}

// The reduced fuser drops the finest level. Its nodes match the original's from the second one on,
// bit for bit but in separate buffers, and it keeps the picture count. For this 64x64 pyramid, 0
// and 5 both give an empty reference.
TEST(FusionLaplace, CreateReducedHoldsTheCoarserLevels) {
    CRef<CFusionLaplace> f = NewLaplace();
    ASSERT_EQ(f->AddImage(RandomPlane(64, 64, 1)), 0);
    ASSERT_EQ(f->AddImage(RandomPlane(64, 64, 2)), 0);
    CRef<CFusion> reduced = f->CreateReduced(2);
    ASSERT_TRUE(reduced);
    const auto& r = static_cast<CFusionLaplace&>(*reduced);
    const auto all = Levels(*f), part = Levels(r);
    ASSERT_EQ(part.size(), all.size() - 1);
    for (size_t k = 0; k < part.size(); ++k) EXPECT_TRUE(SameBits(part[k]->image, all[k + 1]->image));
    EXPECT_NE(part[0]->image.Origin(), all[1]->image.Origin());
    EXPECT_EQ(reduced->PictureCount(), 2);
    EXPECT_FALSE(f->CreateReduced(0));
    EXPECT_FALSE(f->CreateReduced(5));
}
