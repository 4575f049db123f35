#include "image/fusion/Dwt.h"

#include "image/fusion/Fusion.h"

namespace FUSION {

namespace {

constexpr int kSingleTree = 0;
const int kTreeFlag[2] = {CWavelet::kTreeA, CWavelet::kTreeB};

}  // namespace

int LowpassSide(int side, int minimum) {
    side /= 2;
    while (side > minimum) side /= 2;
    return side;
}

// rowTree / columnTree: a tree flag, or 0 for a single-tree set.
int CDwt::ForwardTree(const CFloatImage& plane, int levels, const CWavelet& first, const CWavelet& later, int rowTree,
                      int columnTree) {
    const int lo = CWavelet::kAnalysis | CWavelet::kLowpass, hi = CWavelet::kAnalysis | CWavelet::kHighpass;
    for (int k = 0; k < levels; ++k) {
        const CWavelet& set = k == 0 ? first : later;
        const CFloatImage block = plane.SubImage(0, 0, plane.Width() >> k, plane.Height() >> k);
        if (m_filter.Analysis(block, set.GetFilter(lo | columnTree), set.GetFilter(hi | columnTree),
                              set.GetFilter(lo | rowTree), set.GetFilter(hi | rowTree),
                              set.GetLength()) != CFilter::kDone)
            return CFilter::kCancelled;
    }
    return CFilter::kDone;
}

int CDwt::InverseTree(const CFloatImage& plane, int levels, const CWavelet& finest, const CWavelet& coarser,
                      int rowTree, int columnTree) {
    const int lo = CWavelet::kSynthesis | CWavelet::kLowpass, hi = CWavelet::kSynthesis | CWavelet::kHighpass;
    for (int k = levels - 1; k >= 0; --k) {
        const CWavelet& set = k == 0 ? finest : coarser;
        const CFloatImage block = plane.SubImage(0, 0, plane.Width() >> k, plane.Height() >> k);
        if (m_filter.Synthesis(block, set.GetFilter(lo | columnTree), set.GetFilter(hi | columnTree),
                               set.GetFilter(lo | rowTree), set.GetFilter(hi | rowTree),
                               set.GetLength()) != CFilter::kDone)
            return CFilter::kCancelled;
    }
    return CFilter::kDone;
}

int CDwt::Forward(CDwtImage* out, const CFloatImage& plane, const CWavelet& firstLevel, const CWavelet& laterLevels,
                  int minWidth, int minHeight) {
    const int levels = CFusion::LevelCount(plane.Width(), plane.Height(), minWidth, minHeight);
    const int result = ForwardTree(plane, levels, firstLevel, laterLevels, kSingleTree, kSingleTree);
    out->image = plane;
    out->levels = levels;
    return result;
}

int CDwt::Inverse(CFloatImage* out, const CDwtImage& decomposition, const CWavelet& coarsestLevel,
                  const CWavelet& finerLevels) {
    // The coarsest block takes the first set, every finer one the second.
    const int levels = decomposition.levels;
    const int lo = CWavelet::kSynthesis | CWavelet::kLowpass, hi = CWavelet::kSynthesis | CWavelet::kHighpass;
    const CFloatImage& plane = decomposition.image;
    for (int k = levels - 1; k >= 0; --k) {
        const CWavelet& set = k == levels - 1 ? coarsestLevel : finerLevels;
        const CFloatImage block = plane.SubImage(0, 0, plane.Width() >> k, plane.Height() >> k);
        if (m_filter.Synthesis(block, set.GetFilter(lo), set.GetFilter(hi), set.GetFilter(lo), set.GetFilter(hi),
                               set.GetLength()) != CFilter::kDone)
            return CFilter::kCancelled;
    }
    *out = plane;
    return CFilter::kDone;
}

int CDwt::ForwardDualTree(CDwtPair out[2], const CFloatImage& plane, const CWavelet& firstLevel,
                          const CWavelet& laterLevels, int minWidth, int minHeight) {
    const int levels = CFusion::LevelCount(plane.Width(), plane.Height(), minWidth, minHeight);
    for (int e = 0; e < 2; ++e)
        for (int t = 0; t < 2; ++t) {
            if (e == 0 && t == 0) continue;
            out[e].image[t].MakeUnique(plane.Width(), plane.Height());
            out[e].image[t].CopyFrom(plane);
        }
    out[0].image[0] = plane;
    for (int e = 0; e < 2; ++e) {
        out[e].levels = levels;
        for (int t = 0; t < 2; ++t)
            if (ForwardTree(out[e].image[t], levels, firstLevel, laterLevels, kTreeFlag[e], kTreeFlag[t]) !=
                CFilter::kDone)
                return CFilter::kCancelled;
    }
    return CFilter::kDone;
}

int CDwt::InverseDualTree(CFloatImage* out, const CDwtPair pairs[2], const CWavelet& finestLevel,
                          const CWavelet& coarserLevels) {
    for (int e = 0; e < 2; ++e)
        for (int t = 0; t < 2; ++t)
            if (InverseTree(pairs[e].image[t], pairs[e].levels, finestLevel, coarserLevels, kTreeFlag[e],
                            kTreeFlag[t]) != CFilter::kDone)
                return CFilter::kCancelled;
    const CFloatImage &e0i0 = pairs[0].image[0], &e0i1 = pairs[0].image[1], &e1i0 = pairs[1].image[0],
                      &e1i1 = pairs[1].image[1];
    for (int y = 0; y < e0i0.Height(); ++y) {
        float* r = e0i0.Row(y);
        const float *a = e0i1.Row(y), *b = e1i0.Row(y), *c = e1i1.Row(y);
        for (int x = 0; x < e0i0.Width(); ++x) r[x] = 0.25f * a[x] + 0.25f * b[x] + 0.25f * c[x] + 0.25f * r[x];
    }
    *out = e0i0;
    return CFilter::kDone;
}

}  // namespace FUSION
