// Merging rules: how the coefficients of a new picture join the accumulated ones. Every operation
// works over the region of the second image; both images have that size.
#pragma once
#include "image/fusion/FloatImage.h"
#include "image/fusion/RefTarget.h"

namespace FUSION {

class CFusion;

class CFusionRule : public CRefTarget {
public:
    virtual void AddLowpass(const CFloatImage& acc, const CFloatImage& add) const = 0;
    virtual void SelectHighpass(const CFloatImage& acc, const CFloatImage& add) const = 0;
    virtual void AddLowpassComplex(const CFloatImage& accRe, const CFloatImage& accIm, const CFloatImage& addRe,
                                   const CFloatImage& addIm) const = 0;
    virtual void SelectHighpassComplex(const CFloatImage& accRe, const CFloatImage& accIm, const CFloatImage& addRe,
                                       const CFloatImage& addIm) const = 0;
    virtual void NormalizeLowpass(const CFloatImage& image, const CFusion& fuser) const = 0;
    virtual void NormalizeHighpass(const CFloatImage& image, const CFusion& fuser) const = 0;
    virtual void NormalizeLowpassComplex(const CFloatImage& re, const CFloatImage& im, const CFusion& fuser) const = 0;
    virtual void NormalizeHighpassComplex(const CFloatImage& re, const CFloatImage& im,
                                          const CFusion& fuser) const = 0;
    virtual CRef<CFusionRule> Clone() const = 0;
};

// Approximations are summed (and divided by the picture count at the end); details are taken from
// the picture where their magnitude is largest, the earlier picture keeping a tie.
class CMaxSelectRule : public CFusionRule {
public:
    void AddLowpass(const CFloatImage& acc, const CFloatImage& add) const override;
    void SelectHighpass(const CFloatImage& acc, const CFloatImage& add) const override;
    void AddLowpassComplex(const CFloatImage& accRe, const CFloatImage& accIm, const CFloatImage& addRe,
                           const CFloatImage& addIm) const override;
    void SelectHighpassComplex(const CFloatImage& accRe, const CFloatImage& accIm, const CFloatImage& addRe,
                               const CFloatImage& addIm) const override;
    void NormalizeLowpass(const CFloatImage& image, const CFusion& fuser) const override;
    void NormalizeHighpass(const CFloatImage& image, const CFusion& fuser) const override;
    void NormalizeLowpassComplex(const CFloatImage& re, const CFloatImage& im, const CFusion& fuser) const override;
    void NormalizeHighpassComplex(const CFloatImage& re, const CFloatImage& im, const CFusion& fuser) const override;
    CRef<CFusionRule> Clone() const override;
};

}  // namespace FUSION
