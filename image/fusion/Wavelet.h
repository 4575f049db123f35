// Wavelet filter sets: ten taps per filter. Flag bits as the transforms ask for a filter:
// analysis or synthesis, lowpass or highpass, and for the dual-tree sets tree A or tree B.
#pragma once
#include "image/fusion/RefTarget.h"

namespace FUSION {

class CWavelet : public CRefTarget {
public:
    enum Flags { kAnalysis = 1, kSynthesis = 2, kLowpass = 4, kHighpass = 8, kTreeA = 0x10, kTreeB = 0x20 };
    static constexpr int kLength = 10;

    // The sets read only bits kAnalysis, kHighpass and kTreeA: a clear bit selects synthesis,
    // lowpass, tree B.
    virtual const float* GetFilter(int flags) const = 0;
    virtual int GetLength() const { return kLength; }

protected:
    // filters[analysis][highpass]
    static const float* Pick(const float (*filters)[2][kLength], int flags);
};

// The Farras nearly symmetric orthonormal pair; synthesis filters are the analysis ones reversed.
class CWaveletFarras : public CWavelet {
public:
    static const float kAnalysisLow[kLength];
    static const float kAnalysisHigh[kLength];

    CWaveletFarras();
    const float* GetFilter(int flags) const override;

private:
    float m_filters[2][2][kLength];
};

// A set with two trees, for the dual-tree transform.
class CWaveletDualComplex : public CWavelet {};

// The Kingsbury Q-shift filters: tree A as published, its synthesis the analysis reversed; tree B
// analysis is tree A analysis reversed, so tree B synthesis equals tree A analysis.
class CWaveletKingsbury : public CWaveletDualComplex {
public:
    static const float kTreeAAnalysisLow[kLength];
    static const float kTreeAAnalysisHigh[kLength];

    CWaveletKingsbury();
    const float* GetFilter(int flags) const override;

private:
    float m_filters[2][2][2][kLength];  // [tree A][analysis][highpass]
};

}  // namespace FUSION
