// The wavelet transforms of the wavelet fusers, in place on float planes. After a transform with L
// levels, level k (0 the finest) occupies the top-left (W >> k) x (H >> k) block: its top-left
// quarter holds the next level (the approximation for the last), the other quarters the details.
#pragma once
#include "image/fusion/Filter.h"
#include "image/fusion/FloatImage.h"
#include "image/fusion/RefTarget.h"
#include "image/fusion/Wavelet.h"

namespace FUSION {

// A single-tree decomposition: the plane and its level count.
struct CDwtImage {
    CFloatImage image;
    int levels = 0;
};

// One element of a dual-tree decomposition: rows filtered with tree e (0 A, 1 B), image t's
// columns with tree t; image 0 is the real part, image 1 the imaginary part.
struct CDwtPair {
    CFloatImage image[2];
    int levels = 0;
};

// The lowpass side of the wavelet fusers: the side halved at least once and until it is at most
// the minimum.
int LowpassSide(int side, int minimum);

class CDwt : public CRefTarget {
public:
    void SetProgressCallback(const CRef<CProgressCallback>& callback) { m_filter.SetProgressCallback(callback); }

    // Results: 0, or 1 when the progress callback cancels.
    // `plane` itself becomes the decomposition.
    int Forward(CDwtImage* out, const CFloatImage& plane, const CWavelet& firstLevel, const CWavelet& laterLevels,
                int minWidth, int minHeight);
    // The decomposition's own plane becomes the result.
    int Inverse(CFloatImage* out, const CDwtImage& decomposition, const CWavelet& coarsestLevel,
                const CWavelet& finerLevels);
    // Element 0 image 0 is `plane` itself, the other three images copies (reusing out's buffers).
    int ForwardDualTree(CDwtPair out[2], const CFloatImage& plane, const CWavelet& firstLevel,
                        const CWavelet& laterLevels, int minWidth, int minHeight);
    // Inverts the four decompositions and averages them into element 0 image 0, the result.
    int InverseDualTree(CFloatImage* out, const CDwtPair pairs[2], const CWavelet& finestLevel,
                        const CWavelet& coarserLevels);

private:
    // Analysis (or synthesis, coarsest block first) of every level's block with `special` at level
    // `specialLevel` and `other` elsewhere; rowTree / columnTree: a tree flag, or 0 (single tree).
    int Transform(const CFloatImage& plane, int levels, bool inverse, const CWavelet& special, int specialLevel,
                  const CWavelet& other, int rowTree, int columnTree);

    CFilter m_filter;
};

}  // namespace FUSION
