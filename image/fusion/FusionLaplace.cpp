#include "image/fusion/FusionLaplace.h"

#include <emmintrin.h>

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

// dst op= src over dst's region, four samples at a time.
template <class Op>
void ForSamples(const CFloatImage& dst, const CFloatImage& src, Op op) {
    for (int y = 0; y < dst.Height(); ++y) {
        float* d = dst.Row(y);
        const float* s = src.Row(y);
        int x = 0;
        for (; x + 4 <= dst.Width(); x += 4) _mm_storeu_ps(d + x, op(_mm_loadu_ps(d + x), _mm_loadu_ps(s + x)));
        for (; x < dst.Width(); ++x) _mm_store_ss(d + x, op(_mm_load_ss(d + x), _mm_load_ss(s + x)));
    }
}

void Subtract(const CFloatImage& dst, const CFloatImage& src) {
    ForSamples(dst, src, [](__m128 a, __m128 b) { return _mm_sub_ps(a, b); });
}

void Add(const CFloatImage& dst, const CFloatImage& src) {
    ForSamples(dst, src, [](__m128 a, __m128 b) { return _mm_add_ps(a, b); });
}

}  // namespace

bool CFusionLaplace::Kernel(const float** kernel, int* taps) const {
    if (m_nKernel == 1) return *kernel = kKernel5, *taps = 5, true;
    if (m_nKernel == 0) return *kernel = kKernel3, *taps = 3, true;
    return false;
}

void CFusionLaplace::SetProgressCallback(int passes) {
    if (!m_userProgress) {
        m_filter.SetProgressCallback({});
        m_progress.Reset();
        return;
    }
    m_progress = new CUserProgressCallback(m_userProgress, passes);
    m_filter.SetProgressCallback(m_progress);
}

int CFusionLaplace::BuildPyramid(const CFloatImage& work, int minWidth, int minHeight, CRef<CPyramid>* pyramid) {
    const float* kernel;
    int taps;
    if (!Kernel(&kernel, &taps)) return kFailed;
    const int levels = LevelCount(work.Width(), work.Height(), minWidth, minHeight);
    ShapePyramid(work.Width(), work.Height(), levels, pyramid);
    CPyramid* level = pyramid->Get();
    level->image.CopyFrom(work);
    for (int k = 0; k < levels; ++k, level = level->coarser.Get()) {
        // The work view is the current level's picture; its reduced quarter is the next level.
        const CFloatImage view = work.SubImage(0, 0, level->image.Width(), level->image.Height());
        const CFloatImage& next = level->coarser->image;
        const CFloatImage quarter = view.SubImage(0, 0, next.Width(), next.Height());
        if (m_filter.ReduceQuarter(view, kernel, kernel, taps) != CFilter::kDone) return kCancelled;
        next.CopyFrom(quarter);
        if (m_filter.ExpandQuarter(view, kernel, kernel, taps) != CFilter::kDone) return kCancelled;
        Subtract(level->image, view);
        quarter.CopyFrom(next);
    }
    return kOk;
}

int CFusionLaplace::FuseImage() {
    const int levels = LevelCount(m_image.Width(), m_image.Height(), m_nMinSize, m_nMinSize);
    SetProgressCallback(2 * levels);
    if (m_nCount == 0) {
        // The later pictures' pyramid is shaped now, so that they allocate nothing.
        ShapePyramid(m_image.Width(), m_image.Height(), levels, &m_scratch);
        return Finished(BuildPyramid(m_image, m_nMinSize, m_nMinSize, &m_pyramid));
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

int CFusionLaplace::Finished(int result) {
    if (result == kOk && m_progress) m_progress->Finish();
    return result;
}

int CFusionLaplace::Collapse(CFloatImage* result) {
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
    for (level = level->finer; level; level = level->finer) {
        const CFloatImage view = out.SubImage(0, 0, level->image.Width(), level->image.Height());
        if (m_filter.ExpandQuarter(view, kernel, kernel, taps) != CFilter::kDone) return kCancelled;
        Add(view, level->image);
    }
    *result = out;
    return kOk;
}

int CFusionLaplace::Reconstruct(CFloatImage* out) {
    SetProgressCallback(LevelCount(m_pyramid->image.Width(), m_pyramid->image.Height(), m_nMinSize, m_nMinSize));
    CFloatImage result;
    const int collapsed = Collapse(&result);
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
