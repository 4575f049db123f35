/*
 * Checks CFilter's one-dimensional reduce and expand line passes against plain reference formulas.
 * It then checks that the image passes, Reduce and Expand and the row and column pyramid passes,
 * equal those line passes run over every row and column. It also checks that the passes stay
 * inside the view they are given, and that a progress callback answering false cancels each of
 * them. Test lines come from a small linear congruential generator. They are spread across a
 * stride with -1 filler and gathered back after the pass.
 */
#include "image/fusion/Filter.h"

#include <gtest/gtest.h>

#include <vector>

#include "image/fusion/FusionLaplace.h"
#include "image/fusion/FusionTestUtil.h"

using namespace FUSION;
using fusion_test::RandomPlane;
using fusion_test::SameBits;

namespace {

const float* kK5 = CFusionLaplace::kKernel5;
const float* kK3 = CFusionLaplace::kKernel3;
// These kernels are asymmetric and differ from the shared ones, so swapping the row and column
// kernels, or reversing the taps, would change the bits.
const float kAlt5[5] = {0.1f, 0.15f, 0.5f, 0.2f, 0.05f};
const float kAlt3[3] = {0.3f, 0.5f, 0.2f};

// A modulo that stays in 0..n-1 for negative j, for example Wrap(-2, 6) = ((-2 % 6) + 6) % 6 = 4.
int Wrap(int j, int n) { return ((j % n) + n) % n; }

// The formulas written out plainly, accumulated in the order of the taps.
std::vector<float> ReduceReference(const std::vector<float>& in, const float* k, int t) {
    const int n = static_cast<int>(in.size());
    std::vector<float> out = in;
    // Only the first n / 2 samples are replaced; the rest of the line keeps its input. Output i
    // centres the taps on input 2i and wraps at both ends: with n = 6 and t = 5, output 0 reads
    // inputs 4, 5, 0, 1, 2.
    for (int i = 0; i < n / 2; ++i) {
        float s = 0;
        for (int j = 0; j < t; ++j) s += k[j] * in[Wrap(2 * i - t / 2 + j, n)];
        out[i] = s;
    }
    return out;
}

std::vector<float> ExpandReference(const std::vector<float>& in, const float* k, int t) {
    const int n = static_cast<int>(in.size());
    std::vector<float> out(n);
    for (int i = 0; i < n; ++i) {
        float s = 0;
        for (int j = 0; j < t; ++j) {
            // Output i centres the taps on input i / 2 of the first n / 2 samples, so outputs 2m
            // and 2m + 1 get the same sum. A tap outside that half reads input 2 instead of
            // wrapping: with n = 16 and t = 5, output 0 reads inputs 2, 2, 0, 1, 2.
            const int a = i / 2 + j - t / 2;
            s += k[j] * in[(a >= 0 && a < n / 2) ? a : 2];
        }
        out[i] = s;
    }
    return out;
}

std::vector<float> Line(int n, uint32_t seed) {
    std::vector<float> v(n);
    // The top eight bits of each step give whole values from 0 to 255.
    for (auto& s : v) s = static_cast<float>((seed = seed * 1664525u + 1013904223u) >> 24);
    return v;
}

// The line entries work on strided lines: one line of n samples spread `stride` apart.
std::vector<float> Spread(const std::vector<float>& v, int stride) {
    // The -1 filler marks the samples between the line's, so a pass that writes off its stride
    // shows up.
    std::vector<float> out(v.size() * stride, -1.0f);
    for (size_t i = 0; i < v.size(); ++i) out[i * stride] = v[i];
    return out;
}

std::vector<float> Gather(const std::vector<float>& s, int stride) {
    std::vector<float> v(s.size() / stride);
    for (size_t i = 0; i < v.size(); ++i) v[i] = s[i * stride];
    return v;
}

}  // namespace

TEST(FusionFilterLines, ReduceAndExpandFollowTheirFormulasForBothKernelsAndStrides) {
    CFilter f;
    for (int taps : {5, 3})
        for (int n : {6, 16, 23, 64})
            for (int stride : {1, 3}) {
                const float* k = taps == 5 ? kK5 : kK3;
                const std::vector<float> in = Line(n, 11 + n);
                std::vector<float> s = Spread(in, stride);
                f.ReduceLine(s.data(), n, stride, k, taps);
                // Float vectors compare exactly, so the pass must sum in the same tap order as the
                // reference. With n = 23, the odd last sample stays as it was.
                EXPECT_EQ(Gather(s, stride), ReduceReference(in, k, taps)) << taps << " taps, n " << n;
                if (stride > 1) {
                    EXPECT_EQ(s[1], -1.0f) << "samples between the line's are untouched";
                }
                // The line is spread again because ReduceLine rewrote s in place.
                s = Spread(in, stride);
                f.ExpandLine(s.data(), n, stride, k, taps);
                EXPECT_EQ(Gather(s, stride), ExpandReference(in, k, taps)) << taps << " taps, n " << n;
            }
}

TEST(FusionFilterLines, ExpandOfSixteenReadsInputTwoWhereTapsFallOutsideTheHalf) {
    // Output positions 0..3 reach before index 0 and 12..15 reach index 8 or 9 of the 8 inputs:
    // only those change when input 2 alone changes (besides the positions input 2 feeds itself).
    CFilter f;
    std::vector<float> a(16, 0.0f), b(16, 0.0f);
    b[2] = 100.0f;
    f.ExpandLine(a.data(), 16, 1, kK5, 5);
    f.ExpandLine(b.data(), 16, 1, kK5, 5);
    for (int i = 0; i < 16; ++i) {
        // Output i reads inputs i / 2 - 2 to i / 2 + 2. Outputs 0..3 and 12..15 have taps outside
        // 0..7, and outputs 0..9 have a tap on input 2, so only outputs 10 and 11 stay equal.
        const bool tapsOutside = i / 2 - 2 < 0 || i / 2 + 2 >= 8;
        const bool tapsOnTwo = i / 2 - 2 <= 2 && 2 <= i / 2 + 2;
        EXPECT_EQ(b[i] != a[i], tapsOutside || tapsOnTwo) << "output " << i;
    }
    // Output 0 takes taps at -2, -1 (input 2), 0, 1, 2: input 2 has weight k0 + k1 + k4.
    EXPECT_FLOAT_EQ(b[0], 100.0f * (kK5[0] + kK5[1]) + 100.0f * kK5[4]);
    // Output 15 takes taps at 5, 6, 7, 8, 9: the last two read input 2.
    EXPECT_FLOAT_EQ(b[15], 100.0f * (kK5[3] + kK5[4]));
}

TEST(FusionFilterImages, ImagePassesEqualTheLineFormulasOnEveryRowAndColumn) {
    // Sizes that use four-line groups and single lines in both directions.
    for (auto [w, h] : {std::pair{22, 18}, std::pair{16, 16}, std::pair{9, 30}}) {
        const CFloatImage src = RandomPlane(w, h, w * 31 + h);
        CFilter f, ref;
        CFloatImage img = src.Clone(), expected = src.Clone();
        ASSERT_EQ(f.Reduce(img, kK5, kAlt5, 5), 0);
        // The reference runs the second kernel along each row first, then the first kernel down
        // each column over the whole width.
        for (int y = 0; y < h; ++y) ref.ReduceLine(expected.Row(y), w, 1, kAlt5, 5);
        for (int x = 0; x < w; ++x) ref.ReduceLine(expected.Origin() + x, h, expected.Stride(), kK5, 5);
        EXPECT_TRUE(SameBits(img, expected)) << w << "x" << h << " reduce";

        img = src.Clone(), expected = src.Clone();
        ASSERT_EQ(f.Expand(img, kK3, kAlt3, 3), 0);
        // Expand runs in the other order: the first kernel down the columns, then the second along
        // the rows.
        for (int x = 0; x < w; ++x) ref.ExpandLine(expected.Origin() + x, h, expected.Stride(), kK3, 3);
        for (int y = 0; y < h; ++y) ref.ExpandLine(expected.Row(y), w, 1, kAlt3, 3);
        EXPECT_TRUE(SameBits(img, expected)) << w << "x" << h << " expand";
    }
}

TEST(FusionFilterImages, PassesOnASubViewLeaveTheRestOfTheBuffer) {
    const CFloatImage src = RandomPlane(32, 32, 9);
    CFloatImage img = src.Clone();
    CFilter f;
    // The 16 x 16 view keeps the buffer's stride of 32, so a pass that stepped past the view's
    // width or height would change the checked regions.
    ASSERT_EQ(f.Expand(img.SubImage(0, 0, 16, 16), kK5, kK5, 5), 0);
    EXPECT_TRUE(SameBits(img.SubImage(16, 0, 16, 32), src.SubImage(16, 0, 16, 32)));
    EXPECT_TRUE(SameBits(img.SubImage(0, 16, 16, 16), src.SubImage(0, 16, 16, 16)));
}

namespace {

class StopAfter : public CProgressCallback {
public:
    explicit StopAfter(int steps) : m_left(steps) {}
    // This answers true for the first `steps` calls and false from then on.
    bool Step(int) override { return m_left-- > 0; }
    int Count() const override { return 8; }
    // A clone starts from the count still left, not from the original one.
    CRef<CProgressCallback> Clone() const override { return CRef<CProgressCallback>(new StopAfter(m_left)); }
    int m_left;
};

}  // namespace

TEST(FusionFilterImages, ACallbackThatAnswersFalseCancelsEveryPass) {
    CFilter f;
    // With no steps left, the first Step answers false, and each of the four passes returns
    // kCancelled.
    f.SetProgressCallback(CRef<CProgressCallback>(new StopAfter(0)));
    CFloatImage img = RandomPlane(32, 32, 1);
    EXPECT_EQ(f.Reduce(img, kK5, kK5, 5), CFilter::kCancelled);
    EXPECT_EQ(f.Expand(img, kK5, kK5, 5), CFilter::kCancelled);
    EXPECT_EQ(f.Analysis(img, kK5, kK5, kK5, kK5, 5), CFilter::kCancelled);
    EXPECT_EQ(f.Synthesis(img, kK5, kK5, kK5, kK5, 5), CFilter::kCancelled);
    f.SetProgressCallback(CRef<CProgressCallback>(new StopAfter(1000)));
    EXPECT_EQ(f.Reduce(img, kK5, kK5, 5), CFilter::kDone);
}

TEST(FusionFilterImages, PyramidPassesBetweenViewsGiveTheSamplesOfReduceAndExpand) {
    // A height of 26 halves to 13, so the pyramid passes also meet an odd half height.
    const int w = 44, h = 26;
    const CFloatImage src = RandomPlane(w, h, 12);
    CFilter f;
    CFloatImage reduced = src.Clone();
    ASSERT_EQ(f.Reduce(reduced, kK5, kK5, 5), 0);
    // After an in-place Reduce, the reduced samples lie in the top-left w / 2 x h / 2 of the view.
    const CFloatImage quarter = reduced.SubImage(0, 0, w / 2, h / 2);
    CFloatImage half, next;
    half.Create(w / 2, h);
    next.Create(w / 2, h / 2);
    // ReduceRows writes into a w / 2 x h image and ReduceColumns halves that, so the two passes
    // between buffers must match Reduce bit for bit.
    ASSERT_EQ(f.ReduceRows(src, half, kK5, 5), 0);
    ASSERT_EQ(f.ReduceColumns(half, next, kK5, 5), 0);
    EXPECT_TRUE(SameBits(next, quarter));

    CFloatImage expanded = reduced.Clone();
    ASSERT_EQ(f.Expand(expanded, kK5, kK5, 5), 0);
    ASSERT_EQ(f.ExpandColumns(next, half, kK5, 5), 0);
    CFloatImage out, difference, sum;
    out.Create(w, h), difference.Create(w, h), sum.Create(w, h);
    ASSERT_EQ(f.ExpandRows(half, out, kK5, 5), 0);
    EXPECT_TRUE(SameBits(out, expanded));
    // Passing src fifth makes ExpandRows write src minus the expansion; passing it sixth writes
    // the expansion plus src, as the loop checks.
    ASSERT_EQ(f.ExpandRows(half, difference, kK5, 5, &src), 0);
    ASSERT_EQ(f.ExpandRows(half, sum, kK5, 5, nullptr, &src), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            ASSERT_EQ(difference.At(x, y), src.At(x, y) - expanded.At(x, y)) << x << "," << y;
            ASSERT_EQ(sum.At(x, y), expanded.At(x, y) + src.At(x, y)) << x << "," << y;
        }

    // In place, as the collapse runs them: the top-left quarter grows into the whole view.
    CFloatImage grown = reduced.Clone();
    // The columns grow first, from the quarter into the left half at full height, and then the
    // rows fill the whole view. Source and destination overlap in the one buffer.
    ASSERT_EQ(f.ExpandColumns(grown.SubImage(0, 0, w / 2, h / 2), grown.SubImage(0, 0, w / 2, h), kK5, 5), 0);
    ASSERT_EQ(f.ExpandRows(grown.SubImage(0, 0, w / 2, h), grown, kK5, 5), 0);
    EXPECT_TRUE(SameBits(grown, expanded));
}
