// The fuser base: a series of float planes of one size is merged into one plane in which every
// detail comes from the picture that has it strongest. A fuser is initialised once, fed pictures
// with AddImage and asked for the merged plane with GetResult.
//
// Results: 0 success, 1 cancelled by the progress callback (passed on as 4 by AddImage), 4 failed.
// No exception leaves AddImage or GetResult: an allocation failure is status 4 and leaves the
// fuser as it was before the call.
#pragma once
#include "image/fusion/FloatImage.h"
#include "image/fusion/FusionRule.h"
#include "image/fusion/ProgressCallback.h"
#include "image/fusion/RefTarget.h"

namespace FUSION {

class CFusion : public CRefTarget {
public:
    enum State { kNew = 0, kInitialising = 1, kReady = 2, kHolding = 3, kPrepareFailed = 5 };
    static constexpr int kOk = 0;
    static constexpr int kCancelled = 1;
    static constexpr int kFailed = 4;
    static constexpr int kMinimumSize = 16;

    // A new rule, minimum size 16, no progress callback; then Validate and Prepare (state 2, or
    // 5 and false when preparing fails).
    bool Initialize();
    // Fuses a deep copy of the plane. A failure (4) leaves the count and the state as they were;
    // so does a plane whose size differs from the series' first.
    int AddImage(const CFloatImage& plane);
    // With pictures held: the merged plane (a view sharing the fuser's result). Without: 0 and
    // nothing written. It may be asked again, and more pictures added after it: it changes no
    // accumulated data.
    int GetResult(CFloatImage* out);
    // Installs a user object that receives progress and may cancel (none after Initialize).
    void SetUserProgressCallback(const CRef<CProgressCallback>& user) { m_userProgress = user; }
    // A new fuser of the same kind holding the accumulated decomposition from level n - 1 on;
    // null when there is no such level.
    virtual CRef<CFusion> CreateReduced(int n) = 0;

    int State() const { return m_nState; }
    int PictureCount() const { return m_nCount; }
    int MinimumSize() const { return m_nMinSize; }

    // Decomposition levels of a width x height plane: counted while both sides reach the minimum
    // and are even, halving both each time.
    static int LevelCount(int width, int height, int minWidth, int minHeight);

protected:
    virtual bool Validate() = 0;
    virtual bool Prepare() = 0;
    virtual int FuseImage() = 0;                    // fuses m_image
    virtual int Reconstruct(CFloatImage* out) = 0;  // the merged plane into *out, only on success

    // For CreateReduced: the new fuser takes over a series of this size and count.
    void AdoptSeries(int width, int height, int count);
    // At the start of a fusion or reconstruction of `passes` filter passes: with a user callback,
    // a new adapter for the fuser's filter to step; without one none (the adapter is released), so
    // nothing is reported and nothing cancels.
    CRef<CProgressCallback> ProgressAdapter(int passes);
    // A success shows the user callback the end of its range; the result is passed on.
    int Finished(int result);

    CRef<CFusionRule> m_rule;
    CRef<CProgressCallback> m_userProgress;
    CRef<CUserProgressCallback> m_progress;  // the adapter around m_userProgress
    int m_nState = kNew;
    int m_nMinSize = 0;
    int m_nCount = 0;
    CFloatImage m_image;  // private copy of the picture being fused; after GetResult the result

private:
    int m_nSeriesWidth = 0;
    int m_nSeriesHeight = 0;
};

}  // namespace FUSION
