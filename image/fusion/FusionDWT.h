// Wavelet fusers: the planes are decomposed with a separable 2-D wavelet transform (Farras
// filters), or with the dual-tree transform (Kingsbury Q-shift filters, four decompositions paired
// as real and imaginary parts). The lowpass region (each side halved at least once, to at most
// 16) is averaged, everything else taken by magnitude. Planes too small for one level (a side
// below 16) are refused with 4.
#pragma once
#include "image/fusion/Dwt.h"
#include "image/fusion/Fusion.h"

namespace FUSION {

// Shared by both wavelet fusers: the transform and the lowpass region.
class CWaveletFusion : public CFusion {
protected:
    bool Validate() override { return true; }
    bool Prepare() override { return true; }
    void SetProgressCallback(int passes) { m_dwt.SetProgressCallback(ProgressAdapter(passes)); }
    // The lowpass region's sides for a plane of this size.
    void LowpassRegion(const CFloatImage& plane, int* width, int* height) const;

    CDwt m_dwt;
};

class CFusionDWT : public CWaveletFusion {
public:
    CFusionDWT() : m_wavelet(new CWaveletFarras) {}
    CRef<CFusion> CreateReduced(int n) override;
    const CDwtImage& Accumulator() const { return m_acc; }

protected:
    int FuseImage() override;
    int Reconstruct(CFloatImage* out) override;

private:
    CRef<CWaveletFarras> m_wavelet;
    CDwtImage m_acc;
};

class CFusionCDWT : public CWaveletFusion {
public:
    CFusionCDWT() : m_finest(new CWaveletKingsbury), m_coarser(new CWaveletKingsbury) {}
    CRef<CFusion> CreateReduced(int n) override;
    const CDwtPair* Accumulator() const { return m_acc; }

protected:
    int FuseImage() override;
    int Reconstruct(CFloatImage* out) override;

private:
    CRef<CWaveletKingsbury> m_finest;
    CRef<CWaveletKingsbury> m_coarser;
    CDwtPair m_acc[2];
    CDwtPair m_scratch[2];  // each later picture's decomposition, kept for the next
};

}  // namespace FUSION
