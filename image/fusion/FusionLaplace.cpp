#include "image/fusion/FusionLaplace.h"

namespace FUSION {

namespace {

// Levels 0..levels of a width x height plane, reusing the buffers of `pyramid` that fit.
void ShapePyramid(int width, int height, int levels, CRef<CFusionLaplace::CPyramid>* pyramid) {
    if (!*pyramid) *pyramid = new CFusionLaplace::CPyramid;
    CFusionLaplace::CPyramid* level = pyramid->Get();
    for (int k = 0;; ++k) {
        level->image.MakeUnique(width >> k, height >> k);
        if (k == levels) break;
        if (!level->coarser) {
            level->coarser = new CFusionLaplace::CPyramid;
            level->coarser->finer = level;
        }
        level = level->coarser.Get();
    }
    level->coarser.Reset();
}

CFusionLaplace::CPyramid* Coarsest(CFusionLaplace::CPyramid* level) {
    while (level->coarser) level = level->coarser.Get();
    return level;
}

}  // namespace

bool CFusionLaplace::Kernel(const float** kernel, int* taps) const {
    if (m_nKernel == 1) return *kernel = kKernel5, *taps = 5, true;
    if (m_nKernel == 0) return *kernel = kKernel3, *taps = 3, true;
    return false;
}

// Per level, from the level's picture O: its rows reduced into a half-width scratch T, T's columns
// reduced into the next level, the next level's columns expanded back into T, and T's rows
// expanded into the level as O minus the expansion. The same samples as reducing and expanding O
// in place and subtracting, in a single pass over each plane. The scratch is level 0's own buffer
// for level 0 (whose picture is `work`) and `work` after that.
int CFusionLaplace::BuildPyramid(const CFloatImage& work, int minWidth, int minHeight, CRef<CPyramid>* pyramid) {
    const float* kernel;
    int taps;
    if (!Kernel(&kernel, &taps)) return kFailed;
    const int levels = LevelCount(work.Width(), work.Height(), minWidth, minHeight);
    ShapePyramid(work.Width(), work.Height(), levels, pyramid);
    CPyramid* level = pyramid->Get();
    if (levels == 0) level->image.CopyFrom(work);
    CFloatImage picture = work;
    for (int k = 0; k < levels; ++k, level = level->coarser.Get()) {
        const CFloatImage& next = level->coarser->image;
        const CFloatImage half = (k == 0 ? level->image : work).SubImage(0, 0, next.Width(), level->image.Height());
        if (m_filter.ReduceRows(picture, half, kernel, taps) != CFilter::kDone ||
            m_filter.ReduceColumns(half, next, kernel, taps) != CFilter::kDone ||
            m_filter.ExpandColumns(next, half, kernel, taps) != CFilter::kDone ||
            m_filter.ExpandRows(half, level->image, kernel, taps, &picture) != CFilter::kDone)
            return kCancelled;
        picture = next;
    }
    return kOk;
}

int CFusionLaplace::FuseImage() {
    const int levels = LevelCount(m_image.Width(), m_image.Height(), m_nMinSize, m_nMinSize);
    SetProgressCallback(4 * levels);
    if (m_nCount == 0) {
        const int built = BuildPyramid(m_image, m_nMinSize, m_nMinSize, &m_pyramid);
        // The later pictures' pyramid is shaped now, so that they allocate nothing.
        if (built == kOk) ShapePyramid(m_image.Width(), m_image.Height(), levels, &m_scratch);
        return Finished(built);
    }
    const int built = BuildPyramid(m_image, m_nMinSize, m_nMinSize, &m_scratch);
    if (built != kOk) return built;
    for (CPyramid *acc = m_pyramid.Get(), *add = m_scratch.Get(); acc && add;
         acc = acc->coarser.Get(), add = add->coarser.Get()) {
        if (acc->coarser)
            m_rule->SelectHighpass(acc->image, add->image);
        else
            m_rule->AddLowpass(acc->image, add->image);
    }
    return Finished(kOk);
}

int CFusionLaplace::CollapsePyramid(CFloatImage* result) {
    const float* kernel;
    int taps;
    if (!Kernel(&kernel, &taps)) return kFailed;
    CFloatImage out;
    out.MakeUnique(m_pyramid->image.Width(), m_pyramid->image.Height());
    CPyramid* level = Coarsest(m_pyramid.Get());
    const CFloatImage approximation = out.SubImage(0, 0, level->image.Width(), level->image.Height());
    approximation.CopyFrom(level->image);
    // The approximations were summed: the average is taken on the copy, so the accumulated
    // pyramid stays as it is for another result or more pictures.
    if (m_nCount > 1) m_rule->NormalizeLowpass(approximation, *this);
    // Each finer level: the coarser result's columns expanded in place, then its rows expanded
    // with the level's details added.
    for (CPyramid* coarser = level; (level = coarser->finer) != nullptr; coarser = level) {
        const int w = level->image.Width(), h = level->image.Height();
        const CFloatImage left = out.SubImage(0, 0, coarser->image.Width(), h);
        if (m_filter.ExpandColumns(out.SubImage(0, 0, left.Width(), coarser->image.Height()), left, kernel, taps) !=
                CFilter::kDone ||
            m_filter.ExpandRows(left, out.SubImage(0, 0, w, h), kernel, taps, nullptr, &level->image) !=
                CFilter::kDone)
            return kCancelled;
    }
    *result = out;
    return kOk;
}

int CFusionLaplace::Reconstruct(CFloatImage* out) {
    SetProgressCallback(2 * LevelCount(m_pyramid->image.Width(), m_pyramid->image.Height(), m_nMinSize, m_nMinSize));
    CFloatImage result;
    const int collapsed = CollapsePyramid(&result);
    if (collapsed != kOk) return collapsed;
    m_image = result;
    *out = result;
    return Finished(kOk);
}

CRef<CFusion> CFusionLaplace::CreateReduced(int n) {
    CPyramid* from = m_pyramid.Get();
    for (int k = 1; k < n && from; ++k) from = from->coarser.Get();
    if (n < 1 || !from) return {};
    CRef<CFusionLaplace> reduced(new CFusionLaplace(m_nKernel));
    if (!reduced->Initialize()) return {};
    CPyramid* copy = nullptr;
    for (; from; from = from->coarser.Get()) {
        CRef<CPyramid> level(new CPyramid);
        level->image = from->image.Clone();
        if (copy) {
            level->finer = copy;
            copy->coarser = level;
        } else {
            reduced->m_pyramid = level;
        }
        copy = level.Get();
    }
    const CFloatImage& finest = reduced->m_pyramid->image;
    reduced->AdoptSeries(finest.Width(), finest.Height(), m_nCount);
    return CRef<CFusion>(reduced);
}

}  // namespace FUSION
