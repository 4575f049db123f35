/*
 * Drives a fuser. Initialize sets the rule and the minimum size and runs the subclass's Validate
 * and Prepare. AddImage copies each plane into m_image and hands it to FuseImage, and GetResult
 * calls Reconstruct. The series size and count change only after a fusion succeeds, and state
 * kHolding is what lets GetResult reconstruct.
 */
#include "image/fusion/Fusion.h"

#include <new>

namespace FUSION {

bool CFusion::Initialize() {
    try {
        m_rule = new CMaxSelectRule;
    } catch (const std::bad_alloc&) {
        m_nState = kPrepareFailed;
        return false;
    }
    m_nMinSize = kMinimumSize;
    m_userProgress.Reset();
    // A failed Validate returns with the state unchanged, not kPrepareFailed.
    if (!Validate()) return false;
    m_nState = kInitialising;
    m_nCount = 0;
    if (!Prepare()) {
        m_nState = kPrepareFailed;
        return false;
    }
    m_nState = kReady;
    return true;
}

int CFusion::AddImage(const CFloatImage& plane) {
    if (!m_rule) return kFailed;
    const bool sameSeries = m_nCount == 0 || (plane.Width() == m_nSeriesWidth && plane.Height() == m_nSeriesHeight);
    if (!sameSeries) return kFailed;
    try {
        // While GetResult's caller still shares m_image, MakeUnique allocates a new buffer rather
        // than overwriting that result.
        m_image.MakeUnique(plane.Width(), plane.Height());
        m_image.CopyFrom(plane);
        if (FuseImage() != kOk) return kFailed;
    } catch (const std::bad_alloc&) {
        return kFailed;
    }
    m_nSeriesWidth = plane.Width();
    m_nSeriesHeight = plane.Height();
    ++m_nCount;
    m_nState = kHolding;
    return kOk;
}

int CFusion::GetResult(CFloatImage* out) {
    if (m_nState != kHolding || !out) return kOk;
    try {
        return Reconstruct(out);
    } catch (const std::bad_alloc&) {
        return kFailed;
    }
}

void CFusion::AdoptSeries(int width, int height, int count) {
    m_nSeriesWidth = width;
    m_nSeriesHeight = height;
    m_nCount = count;
    // A count of 0 leaves the state as Initialize set it.
    if (count > 0) m_nState = kHolding;
}

CRef<CProgressCallback> CFusion::ProgressAdapter(int passes) {
    if (!m_userProgress) {
        m_progress.Reset();
        return {};
    }
    m_progress = new CUserProgressCallback(m_userProgress, passes);
    return CRef<CProgressCallback>(m_progress);
}

int CFusion::Finished(int result) {
    if (result == kOk && m_progress) m_progress->Finish();
    return result;
}

int CFusion::LevelCount(int width, int height, int minWidth, int minHeight) {
    int levels = 0;
    // With a minimum of 16, 48 x 32 counts and becomes 24 x 16, which counts again and becomes 12
    // x 8 and stops, giving 2 levels. An odd side stops at once.
    while (width > 0 && height > 0 && width >= minWidth && height >= minHeight && width % 2 == 0 &&
           height % 2 == 0) {
        ++levels;
        width /= 2;
        height /= 2;
    }
    return levels;
}

}  // namespace FUSION
