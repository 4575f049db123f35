/*
 * Runs multi-level wavelet transforms in place. Each level's top-left block goes to CFilter's
 * analysis or synthesis, with filters chosen from a CWavelet set. Transform is the shared level
 * loop. Forward and Inverse run it on one plane. The dual-tree versions run it on four planes, one
 * per pairing of row tree and column tree, and the inverse averages the four results. A cancelled
 * progress callback ends any entry at once.
 */
#include "image/fusion/Dwt.h"

#include "image/fusion/Fusion.h"

namespace FUSION {

namespace {

constexpr int kSingleTree = 0;
// Indexed by element e for rows and image t for columns: index 0 selects tree A, index 1 tree B.
const int kTreeFlag[2] = {CWavelet::kTreeA, CWavelet::kTreeB};

}  // namespace

// Example: side 100 with minimum 10 gives 50, 25, 12, then 6. The first halving happens even when
// side is already at most the minimum, so side 8 with minimum 10 gives 4.
int LowpassSide(int side, int minimum) {
    side /= 2;
    while (side > minimum) side /= 2;
    return side;
}

int CDwt::Transform(const CFloatImage& plane, int levels, bool inverse, const CWavelet& special, int specialLevel,
                    const CWavelet& other, int rowTree, int columnTree) {
    const int kind = inverse ? CWavelet::kSynthesis : CWavelet::kAnalysis;
    const int lo = kind | CWavelet::kLowpass, hi = kind | CWavelet::kHighpass;
    for (int step = 0; step < levels; ++step) {
        // Analysis runs finest to coarsest (k = 0, 1, ...). Synthesis runs the same blocks in
        // reverse, so with 3 levels it takes k = 2, 1, 0, undoing the last level first.
        const int k = inverse ? levels - 1 - step : step;
        const CWavelet& set = k == specialLevel ? special : other;
        const CFloatImage block = plane.SubImage(0, 0, plane.Width() >> k, plane.Height() >> k);
        const float *columnLo = set.GetFilter(lo | columnTree), *columnHi = set.GetFilter(hi | columnTree);
        const float *rowLo = set.GetFilter(lo | rowTree), *rowHi = set.GetFilter(hi | rowTree);
        const int result = inverse ? m_filter.Synthesis(block, columnLo, columnHi, rowLo, rowHi, set.GetLength())
                                   : m_filter.Analysis(block, columnLo, columnHi, rowLo, rowHi, set.GetLength());
        // Levels finished before the cancel stay transformed.
        if (result != CFilter::kDone) return CFilter::kCancelled;
    }
    return CFilter::kDone;
}

int CDwt::Forward(CDwtImage* out, const CFloatImage& plane, const CWavelet& firstLevel, const CWavelet& laterLevels,
                  int minWidth, int minHeight) {
    const int levels = CFusion::LevelCount(plane.Width(), plane.Height(), minWidth, minHeight);
    // Level 0, the finest, gets firstLevel. out receives the plane and level count even after a
    // cancel, so the result must be checked.
    const int result = Transform(plane, levels, false, firstLevel, 0, laterLevels, kSingleTree, kSingleTree);
    out->image = plane;
    out->levels = levels;
    return result;
}

int CDwt::Inverse(CFloatImage* out, const CDwtImage& decomposition, const CWavelet& coarsestLevel,
                  const CWavelet& finerLevels) {
    const CFloatImage& plane = decomposition.image;
    const int levels = decomposition.levels;
    // The special level is levels - 1, the coarsest, which synthesis handles first. out stays
    // untouched on cancellation.
    if (Transform(plane, levels, true, coarsestLevel, levels - 1, finerLevels, kSingleTree, kSingleTree) !=
        CFilter::kDone)
        return CFilter::kCancelled;
    *out = plane;
    return CFilter::kDone;
}

int CDwt::ForwardDualTree(CDwtPair out[2], const CFloatImage& plane, const CWavelet& firstLevel,
                          const CWavelet& laterLevels, int minWidth, int minHeight) {
    const int levels = CFusion::LevelCount(plane.Width(), plane.Height(), minWidth, minHeight);
    for (int e = 0; e < 2; ++e)
        for (int t = 0; t < 2; ++t) {
            // Element 0 image 0 becomes the input plane itself below, so only the other three need
            // a buffer and a copy of the input.
            if (e == 0 && t == 0) continue;
            out[e].image[t].MakeUnique(plane.Width(), plane.Height());
            out[e].image[t].CopyFrom(plane);
        }
    out[0].image[0] = plane;
    for (int e = 0; e < 2; ++e) {
        out[e].levels = levels;
        for (int t = 0; t < 2; ++t)
            if (Transform(out[e].image[t], levels, false, firstLevel, 0, laterLevels, kTreeFlag[e], kTreeFlag[t]) !=
                CFilter::kDone)
                return CFilter::kCancelled;
    }
    return CFilter::kDone;
}

int CDwt::InverseDualTree(CFloatImage* out, const CDwtPair pairs[2], const CWavelet& finestLevel,
                          const CWavelet& coarserLevels) {
    // specialLevel 0 applies finestLevel to the finest level, the last one synthesised.
    for (int e = 0; e < 2; ++e)
        for (int t = 0; t < 2; ++t)
            if (Transform(pairs[e].image[t], pairs[e].levels, true, finestLevel, 0, coarserLevels, kTreeFlag[e],
                          kTreeFlag[t]) != CFilter::kDone)
                return CFilter::kCancelled;
    const CFloatImage &e0i0 = pairs[0].image[0], &e0i1 = pairs[0].image[1], &e1i0 = pairs[1].image[0],
                      &e1i1 = pairs[1].image[1];
    for (int y = 0; y < e0i0.Height(); ++y) {
        float* r = e0i0.Row(y);
        const float *a = e0i1.Row(y), *b = e1i0.Row(y), *c = e1i1.Row(y);
        // Written through e0i0's rows, whose size bounds both loops. Example: samples 1, 2, 3 and
        // 6 average to 3.
        for (int x = 0; x < e0i0.Width(); ++x) r[x] = 0.25f * a[x] + 0.25f * b[x] + 0.25f * c[x] + 0.25f * r[x];
    }
    *out = e0i0;
    return CFilter::kDone;
}

}  // namespace FUSION
