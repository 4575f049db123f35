// Separable filtering of float planes, in place: the pyramid's smoothing reduce and expand, and
// the filter banks of the wavelet transforms. Every image pass filters its lines in groups of four
// (SSE2 lanes: four adjacent columns, or four rows read across), each line copied into the work
// line with its borders, so each pass reads and writes the plane once.
#pragma once
#include <cstddef>
#include <vector>

#include "image/fusion/FloatImage.h"
#include "image/fusion/ProgressCallback.h"
#include "image/fusion/RefTarget.h"

namespace FUSION {

class CFilter : public CRefTarget {
public:
    // Results of the image passes.
    static constexpr int kDone = 0;
    static constexpr int kCancelled = 1;

    void SetProgressCallback(const CRef<CProgressCallback>& callback) { m_callback = callback; }
    const CRef<CProgressCallback>& ProgressCallback() const { return m_callback; }

    // A line of n samples, `stride` floats apart.
    // out[i] = sum_k kernel[k] * in[(2i - taps/2 + k) mod n] for i < n/2 (periodic); samples n/2 on
    // keep their values.
    void ReduceLine(float* line, int n, ptrdiff_t stride, const float* kernel, int taps);
    // From the first n/2 samples: out[i] = sum_j kernel[j] * in[idx(i/2 + j - taps/2)] for all n,
    // where idx(a) is a inside 0..n/2-1 and 2 outside (n >= 6; shorter lines read their last
    // input sample there).
    void ExpandLine(float* line, int n, ptrdiff_t stride, const float* kernel, int taps);
    // Periodic analysis: lowpass half then highpass half.
    void AnalysisLine(float* line, int n, ptrdiff_t stride, const float* h0, const float* h1, int length);
    // Undoes AnalysisLine with the matching synthesis filters (up to float rounding).
    void SynthesisLine(float* line, int n, ptrdiff_t stride, const float* g0, const float* g1, int length);

    // Rows (left half receives the result), then columns of the full width (top half): the
    // reduced image is the top-left quarter.
    int Reduce(const CFloatImage& image, const float* columnKernel, const float* rowKernel, int taps);
    // Columns of the full width from their top half, then rows from their left half.
    int Expand(const CFloatImage& image, const float* columnKernel, const float* rowKernel, int taps);
    // The halves of Reduce and Expand, from one view into another (src may be a part of dst, as
    // Reduce and Expand run them): rows of src (w x h) into dst (w/2 x h); columns of src (w x h)
    // into dst (w x h/2); columns of src (w x h/2) into dst (w x h); rows of src (w/2 x h) into dst
    // (w x h), written as minuend - expanded or expanded + addend when one is given.
    int ReduceRows(const CFloatImage& src, const CFloatImage& dst, const float* kernel, int taps);
    int ReduceColumns(const CFloatImage& src, const CFloatImage& dst, const float* kernel, int taps);
    int ExpandColumns(const CFloatImage& src, const CFloatImage& dst, const float* kernel, int taps);
    int ExpandRows(const CFloatImage& src, const CFloatImage& dst, const float* kernel, int taps,
                   const CFloatImage* minuend = nullptr, const CFloatImage* addend = nullptr);
    // Every row, then every column.
    int Analysis(const CFloatImage& image, const float* columnH0, const float* columnH1, const float* rowH0,
                 const float* rowH1, int length);
    // Every column, then every row.
    int Synthesis(const CFloatImage& image, const float* columnG0, const float* columnG1, const float* rowG0,
                  const float* rowG1, int length);

private:
    float* Work(int lineLength, int reach);
    void BeginSteps(const CFloatImage& image);
    bool LineDone();  // false: the callback asked to cancel
    template <class Body>
    int ForEachLine(int lines, Body&& body);

    CRef<CProgressCallback> m_callback;
    std::vector<float> m_work;  // grows to the longest line filtered, kept until destruction
    long long m_nStepEvery = 1;
    long long m_nLines = 0;
};

}  // namespace FUSION
