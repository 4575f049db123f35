// Float planes of the fusion engine: a counted buffer of rows and the views that share it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "image/fusion/RefTarget.h"

namespace FUSION {

// stride x rows floats. Asking for 2^30 floats or more fails like any other allocation
// (std::bad_alloc); the engine's entries turn that into status 4.
class CFloatBuffer : public CRefTarget {
public:
    static constexpr int64_t kMaxFloats = int64_t{1} << 30;

    CFloatBuffer(int stride, int rows);  // contents undefined
    int Stride() const { return m_nStride; }
    int Rows() const { return m_nRows; }
    float* Data() const { return m_pData.get(); }

private:
    int m_nStride;
    int m_nRows;
    std::unique_ptr<float[]> m_pData;
};

// A width x height window into a buffer; copies share the buffer. Sample (x, y) is
// Origin()[y * Stride() + x].
class CFloatImage {
public:
    CFloatImage() = default;

    // A new zero-filled buffer of width x height with stride = width, covered by this view.
    void Create(int width, int height);
    // A deep copy into a new buffer with stride = width.
    CFloatImage Clone() const;
    // Sample operations write through the view (a const view still names writable samples).
    // Copies the samples of `src` (same size) into this view.
    void CopyFrom(const CFloatImage& src) const;
    // A view of the rectangle sharing the buffer; the caller stays inside this view.
    CFloatImage SubImage(int x, int y, int width, int height) const;
    void Clear() const;
    void Scale(float factor) const;
    void Release();

    // Makes this view a width x height image with stride = width that no other view shares,
    // keeping its buffer when it already is one (contents then undefined).
    void MakeUnique(int width, int height);

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    int Stride() const { return m_buffer ? m_buffer->Stride() : 0; }
    float* Origin() const { return m_pOrigin; }
    float* Row(int y) const { return m_pOrigin + static_cast<ptrdiff_t>(y) * Stride(); }
    float& At(int x, int y) const { return Row(y)[x]; }
    bool IsEmpty() const { return m_pOrigin == nullptr; }
    bool SameSize(const CFloatImage& o) const { return m_nWidth == o.m_nWidth && m_nHeight == o.m_nHeight; }
    // True when the view covers its whole buffer (rows contiguous).
    bool CoversBuffer() const;
    const CRef<CFloatBuffer>& Buffer() const { return m_buffer; }

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    float* m_pOrigin = nullptr;
    CRef<CFloatBuffer> m_buffer;
};

}  // namespace FUSION
