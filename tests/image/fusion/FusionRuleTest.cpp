/*
 * Calls the per-sample merge operations of CMaxSelectRule directly on small planes. Real and
 * complex highpass selection goes by magnitude and keeps the accumulator on ties. Lowpass summing
 * stays within the added plane's region. Normalisation divides lowpass by the fuser's picture
 * count and leaves highpass alone.
 */
#include "image/fusion/FusionRule.h"

#include <gtest/gtest.h>

#include "image/fusion/FusionLaplace.h"
#include "image/fusion/FusionTestUtil.h"

using namespace FUSION;

namespace {

// Fills the plane row by row from the list, and samples past its end become 0.
CFloatImage Filled(int w, int h, std::initializer_list<float> values) {
    CFloatImage p;
    p.Create(w, h);
    auto it = values.begin();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, ++it) p.At(x, y) = it == values.end() ? 0.0f : *it;
    return p;
}

}  // namespace

TEST(FusionRule, SelectTakesTheLargerMagnitudeAndKeepsTheFirstOnATie) {
    // Nine samples: vector lanes and a tail. acc vs new: larger, smaller, tie with either sign.
    CMaxSelectRule rule;
    // Traced: |1| < |-2| takes -2, |-5| > |4| keeps -5, 3 against -3 ties and keeps 3, and |0| <
    // |-8| takes -8.
    const CFloatImage acc = Filled(9, 1, {1, -5, 3, -3, 2, 0, 7, -2, 4});
    const CFloatImage add = Filled(9, 1, {-2, 4, -3, 3, 2, -0.0f, -8, 2, -4});
    rule.SelectHighpass(acc, add);
    const float expected[9] = {-2, -5, 3, -3, 2, 0, -8, -2, 4};
    for (int x = 0; x < 9; ++x) EXPECT_EQ(acc.At(x, 0), expected[x]) << x;
}

TEST(FusionRule, ComplexSelectComparesMagnitudesAndKeepsTheFirstPairOnATie) {
    CMaxSelectRule rule;
    // (3, 4) against (4, 3) and (-5, 0): ties; (1, 1) against (0, 2): new larger; tail of five.
    const CFloatImage accRe = Filled(5, 1, {3, 3, 1, 6, 0}), accIm = Filled(5, 1, {4, 4, 1, 8, 1});
    // (1,1) and (0,2) have magnitudes √2 and 2, so the new pair wins. (6,8) at 10 beats (0,9) at
    // 9, and (0,1) ties with (0,-1).
    const CFloatImage addRe = Filled(5, 1, {4, -5, 0, 0, 0}), addIm = Filled(5, 1, {3, 0, 2, 9, -1});
    rule.SelectHighpassComplex(accRe, accIm, addRe, addIm);
    const float re[5] = {3, 3, 0, 6, 0}, im[5] = {4, 4, 2, 8, 1};
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(accRe.At(x, 0), re[x]) << x;
        EXPECT_EQ(accIm.At(x, 0), im[x]) << x;
    }
}

TEST(FusionRule, OperationsCoverTheSecondImagesRegionOnly) {
    CMaxSelectRule rule;
    const CFloatImage acc = fusion_test::RandomPlane(12, 6, 1), add = fusion_test::RandomPlane(5, 3, 2);
    const CFloatImage before = acc.Clone();
    rule.AddLowpass(acc, add);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool inside = x < 5 && y < 3;
            EXPECT_EQ(acc.At(x, y), inside ? before.At(x, y) + add.At(x, y) : before.At(x, y));
        }
}

TEST(FusionRule, NormalizingDividesTheLowpassByTheCountAndLeavesTheHighpass) {
    CRef<CFusionLaplace> f(new CFusionLaplace);
    ASSERT_TRUE(f->Initialize());
    // Three pictures set the count. The Laplace fuser accepts 4x4 planes even though they have no
    // level.
    for (uint32_t s = 1; s <= 3; ++s) ASSERT_EQ(f->AddImage(fusion_test::RandomPlane(4, 4, s)), 0);
    CMaxSelectRule rule;
    const CFloatImage re = Filled(6, 1, {3, 6, 9, 1, 2, 30}), im = re.Clone();
    const CFloatImage keep = re.Clone();
    rule.NormalizeHighpass(re, *f);
    rule.NormalizeHighpassComplex(re, im, *f);
    EXPECT_TRUE(fusion_test::SameBits(re, keep));
    // Lowpass normalisation divides both parts by 3, so 30 becomes 10.
    rule.NormalizeLowpassComplex(re, im, *f);
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(re.At(x, 0), keep.At(x, 0) / 3.0f);
        EXPECT_EQ(im.At(x, 0), keep.At(x, 0) / 3.0f);
    }
    EXPECT_TRUE(rule.Clone());
}
