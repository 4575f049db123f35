// The fuser the program uses for every plane: each picture becomes a Laplacian pyramid (details
// per level and a coarse approximation, smoothed with a 5-tap kernel); per position the detail of
// largest magnitude is kept, the approximations are averaged, and the merged pyramid collapses
// into the result.
#pragma once
#include "image/fusion/Filter.h"
#include "image/fusion/Fusion.h"

namespace FUSION {

class CFusionLaplace : public CFusion {
public:
    // One level: level k of a W x H plane is (W >> k) x (H >> k); the last level holds the
    // approximation, the others details. A level owns the coarser ones.
    class CPyramid : public CRefTarget {
    public:
        CFloatImage image;
        CRef<CPyramid> coarser;
        CPyramid* finer = nullptr;
    };

    static constexpr float kKernel5[5] = {0.0413f, 0.2414f, 0.4346f, 0.2414f, 0.0413f};
    static constexpr float kKernel3[3] = {0.2631f, 0.4738f, 0.2631f};

    // Kernel choice: 1 the 5-tap kernel (what the program uses), 0 the 3-tap one; any other value
    // makes every build and collapse fail with 4.
    explicit CFusionLaplace(int kernelChoice = 1) : m_nKernel(kernelChoice) {}

    CRef<CFusion> CreateReduced(int n) override;

    // Decomposes `work` (changed in place) into `pyramid`, reusing its buffers when their sizes
    // fit. Levels are counted with the given minimum sides. 0, 1 cancelled, 4 bad kernel choice.
    int BuildPyramid(const CFloatImage& work, int minWidth, int minHeight, CRef<CPyramid>* pyramid);
    // The accumulated pyramid's finest level (null before the first picture).
    const CPyramid* Pyramid() const { return m_pyramid.Get(); }

protected:
    bool Validate() override { return true; }
    bool Prepare() override { return true; }
    int FuseImage() override;
    int Reconstruct(CFloatImage* out) override;

private:
    void SetProgressCallback(int passes) { m_filter.SetProgressCallback(ProgressAdapter(passes)); }
    bool Kernel(const float** kernel, int* taps) const;
    int CollapsePyramid(CFloatImage* result);

    CFilter m_filter;
    CRef<CPyramid> m_pyramid;  // accumulated
    CRef<CPyramid> m_scratch;  // the pyramid of each later picture, kept for the next
    int m_nKernel;
};

}  // namespace FUSION
