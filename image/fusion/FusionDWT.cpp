/*
 * Fuses planes in the wavelet domain. The first picture's decomposition is copied into the
 * accumulator, and each later one is merged into it by the rule, region by region. Reconstruction
 * inverts a normalised copy, so the accumulator survives, and CreateReduced builds a new fuser
 * from the accumulator's top-left block. The dual-tree fuser keeps two elements of two images
 * each, and it reuses m_scratch between pictures.
 */
#include "image/fusion/FusionDWT.h"

namespace FUSION {

namespace {

// A deep copy of the top-left w x h block, every sample scaled by `factor` unless it is 1.
CFloatImage CopyBlock(const CFloatImage& src, int w, int h, float factor) {
    CFloatImage copy = src.SubImage(0, 0, w, h).Clone();
    if (factor != 1.0f) copy.Scale(factor);
    return copy;
}

void CopyInto(CFloatImage* dst, const CFloatImage& src) {
    dst->MakeUnique(src.Width(), src.Height());
    dst->CopyFrom(src);
}

}  // namespace

void CWaveletFusion::LowpassRegion(const CFloatImage& plane, int* width, int* height) const {
    *width = LowpassSide(plane.Width(), m_nMinSize);
    *height = LowpassSide(plane.Height(), m_nMinSize);
}

int CFusionDWT::FuseImage() {
    const int levels = LevelCount(m_image.Width(), m_image.Height(), m_nMinSize, m_nMinSize);
    // A plane with a side below the minimum, or an odd side, has no level and is refused.
    if (levels == 0) return kFailed;
    SetProgressCallback(levels);
    CDwtImage dec;
    const int result = m_dwt.Forward(&dec, m_image, *m_wavelet, *m_wavelet, m_nMinSize, m_nMinSize);
    // A transform failure or cancel returns before Finished, so the user callback is not shown the
    // end of its range.
    if (result != kOk) return result;
    if (m_nCount == 0) {
        CopyInto(&m_acc.image, dec.image);
        m_acc.levels = dec.levels;
        return Finished(kOk);
    }
    const int w = dec.image.Width(), h = dec.image.Height();
    int bw, bh;
    LowpassRegion(dec.image, &bw, &bh);
    // The three regions tile the plane: the lowpass block bw x bh at the top left, the strip below
    // it bw wide, and everything right of bw at full height.
    m_rule->AddLowpass(m_acc.image.SubImage(0, 0, bw, bh), dec.image.SubImage(0, 0, bw, bh));
    m_rule->SelectHighpass(m_acc.image.SubImage(0, bh, bw, h - bh), dec.image.SubImage(0, bh, bw, h - bh));
    m_rule->SelectHighpass(m_acc.image.SubImage(bw, 0, w - bw, h), dec.image.SubImage(bw, 0, w - bw, h));
    return Finished(kOk);
}

// The inverse transform runs on a copy, so the accumulator stays for another result or more
// pictures.
int CFusionDWT::Reconstruct(CFloatImage* out) {
    SetProgressCallback(m_acc.levels);
    CDwtImage work{m_acc.image.Clone(), m_acc.levels};
    int bw, bh;
    LowpassRegion(work.image, &bw, &bh);
    // With a single picture, the lowpass is left as that picture's own and is not normalised.
    if (m_nCount > 1) m_rule->NormalizeLowpass(work.image.SubImage(0, 0, bw, bh), *this);
    CFloatImage result;
    const int inverted = m_dwt.Inverse(&result, work, *m_wavelet, *m_wavelet);
    if (inverted != kOk) return inverted;
    // m_image now shares the result with *out, so the caller's plane is not overwritten by the
    // next AddImage.
    m_image = result;
    *out = result;
    return Finished(kOk);
}

CRef<CFusion> CFusionDWT::CreateReduced(int n) {
    if (n < 1 || n > m_acc.levels) return {};
    CRef<CFusionDWT> reduced(new CFusionDWT);
    if (!reduced->Initialize()) return {};
    // Each level halves the sides. For example, a 256 x 128 accumulator with n = 3 gives a 64 x 32
    // block, scaled by 1/3, with levels - 2 levels left.
    const int w = m_acc.image.Width() >> (n - 1), h = m_acc.image.Height() >> (n - 1);
    reduced->m_acc.image = CopyBlock(m_acc.image, w, h, n > 1 ? 1.0f / n : 1.0f);
    reduced->m_acc.levels = m_acc.levels - n + 1;
    // With a count above 0 this sets kHolding, so the new fuser's GetResult reconstructs without
    // another AddImage.
    reduced->AdoptSeries(w, h, m_nCount);
    return CRef<CFusion>(reduced);
}

int CFusionCDWT::FuseImage() {
    const int levels = LevelCount(m_image.Width(), m_image.Height(), m_nMinSize, m_nMinSize);
    if (levels == 0) return kFailed;
    // The dual-tree transform makes four decompositions, so the progress range is four passes per
    // level.
    SetProgressCallback(4 * levels);
    const int result = m_dwt.ForwardDualTree(m_scratch, m_image, *m_finest, *m_coarser, m_nMinSize, m_nMinSize);
    // Element 0 image 0 is the fuser's own copy: let go of it, so the next picture's copy can reuse
    // that buffer.
    const CFloatImage plane = m_scratch[0].image[0];
    m_scratch[0].image[0].Release();
    // The release comes before the result check, so even a failed transform frees the copy's
    // buffer.
    if (result != kOk) return result;
    const CFloatImage add[2][2] = {{plane, m_scratch[0].image[1]}, {m_scratch[1].image[0], m_scratch[1].image[1]}};
    if (m_nCount == 0) {
        for (int e = 0; e < 2; ++e) {
            for (int t = 0; t < 2; ++t) CopyInto(&m_acc[e].image[t], add[e][t]);
            m_acc[e].levels = levels;
        }
        return Finished(kOk);
    }
    const int w = plane.Width(), h = plane.Height();
    int bw, bh;
    LowpassRegion(plane, &bw, &bh);
    for (int e = 0; e < 2; ++e) {
        const CFloatImage *acc = m_acc[e].image, *nw = add[e];
        auto region = [](const CFloatImage& img, int x, int y, int rw, int rh) { return img.SubImage(x, y, rw, rh); };
        // Each element's two images are merged as a pair by the complex rules, over the same three
        // regions as the single-tree fuser.
        m_rule->AddLowpassComplex(region(acc[0], 0, 0, bw, bh), region(acc[1], 0, 0, bw, bh),
                                  region(nw[0], 0, 0, bw, bh), region(nw[1], 0, 0, bw, bh));
        m_rule->SelectHighpassComplex(region(acc[0], 0, bh, bw, h - bh), region(acc[1], 0, bh, bw, h - bh),
                                      region(nw[0], 0, bh, bw, h - bh), region(nw[1], 0, bh, bw, h - bh));
        m_rule->SelectHighpassComplex(region(acc[0], bw, 0, w - bw, h), region(acc[1], bw, 0, w - bw, h),
                                      region(nw[0], bw, 0, w - bw, h), region(nw[1], bw, 0, w - bw, h));
    }
    return Finished(kOk);
}

int CFusionCDWT::Reconstruct(CFloatImage* out) {
    SetProgressCallback(4 * m_acc[0].levels);
    CDwtPair work[2];
    int bw, bh;
    // One region size, taken from element 0 image 0, is used for both elements.
    LowpassRegion(m_acc[0].image[0], &bw, &bh);
    for (int e = 0; e < 2; ++e) {
        work[e].levels = m_acc[e].levels;
        for (int t = 0; t < 2; ++t) work[e].image[t] = m_acc[e].image[t].Clone();
        if (m_nCount > 1)
            m_rule->NormalizeLowpassComplex(work[e].image[0].SubImage(0, 0, bw, bh),
                                            work[e].image[1].SubImage(0, 0, bw, bh), *this);
    }
    CFloatImage result;
    const int inverted = m_dwt.InverseDualTree(&result, work, *m_finest, *m_coarser);
    if (inverted != kOk) return inverted;
    m_image = result;
    *out = result;
    return Finished(kOk);
}

CRef<CFusion> CFusionCDWT::CreateReduced(int n) {
    if (n < 1 || n > m_acc[0].levels) return {};
    CRef<CFusionCDWT> reduced(new CFusionCDWT);
    if (!reduced->Initialize()) return {};
    const int w = m_acc[0].image[0].Width() >> (n - 1), h = m_acc[0].image[0].Height() >> (n - 1);
    for (int e = 0; e < 2; ++e) {
        for (int t = 0; t < 2; ++t)
            reduced->m_acc[e].image[t] = CopyBlock(m_acc[e].image[t], w, h, n > 1 ? 1.0f / n : 1.0f);
        reduced->m_acc[e].levels = m_acc[e].levels - n + 1;
    }
    reduced->AdoptSeries(w, h, m_nCount);
    return CRef<CFusion>(reduced);
}

}  // namespace FUSION
