/*
 * Reference-counted float buffers and the windows over them: a CFloatBuffer owns stride x rows
 * floats, and a CFloatImage names a window by origin, width and height, with the stride taken from
 * its buffer. Copying a view shares the buffer, while Clone, Create and MakeUnique give a view
 * storage of its own.
 */
#include "image/fusion/FloatImage.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace FUSION {

// The product is taken in 64 bits so that a large stride times rows cannot wrap before the limit
// check. A zero count leaves Data() null, so a 0 x n image is empty.
CFloatBuffer::CFloatBuffer(int stride, int rows) : m_nStride(stride), m_nRows(rows) {
    if (stride < 0 || rows < 0) throw std::bad_alloc();
    const int64_t count = int64_t{stride} * rows;
    if (count >= kMaxFloats) throw std::bad_alloc();
    if (count > 0) m_pData.reset(new float[static_cast<size_t>(count)]);
}

bool CFloatImage::CoversBuffer() const {
    return m_buffer && m_pOrigin == m_buffer->Data() && m_nWidth == m_buffer->Stride() &&
           m_nHeight == m_buffer->Rows();
}

void CFloatImage::Create(int width, int height) {
    MakeUnique(width, height);
    Clear();
}

void CFloatImage::MakeUnique(int width, int height) {
    // Reuse needs sole ownership and the exact shape, so a buffer that other views still share is
    // never overwritten: they keep it, and this view gets a new one.
    const bool reusable = m_buffer && m_buffer->RefCount() == 1 && m_buffer->Stride() == width &&
                          m_buffer->Rows() == height;
    if (!reusable) m_buffer = new CFloatBuffer(width, height);
    m_nWidth = width;
    m_nHeight = height;
    m_pOrigin = m_buffer->Data();
}

CFloatImage CFloatImage::Clone() const {
    CFloatImage copy;
    copy.MakeUnique(m_nWidth, m_nHeight);
    copy.CopyFrom(*this);
    return copy;
}

void CFloatImage::CopyFrom(const CFloatImage& src) const {
    // The same origin and stride name the same samples, so there is nothing to copy.
    if (m_pOrigin == src.m_pOrigin && Stride() == src.Stride()) return;
    const size_t rowBytes = sizeof(float) * static_cast<size_t>(std::max(m_nWidth, 0));
    // When both views are contiguous, one block of rowBytes x height is copied, for example 1,024
    // bytes per row for a width of 256.
    if (CoversBuffer() && src.CoversBuffer()) {
        if (rowBytes) std::memcpy(m_pOrigin, src.m_pOrigin, rowBytes * m_nHeight);
        return;
    }
    for (int y = 0; y < m_nHeight; ++y) std::memcpy(Row(y), src.Row(y), rowBytes);
}

CFloatImage CFloatImage::SubImage(int x, int y, int width, int height) const {
    CFloatImage view = *this;
    view.m_nWidth = width;
    view.m_nHeight = height;
    // A null origin stays null, so a window on an empty image is still empty.
    view.m_pOrigin = m_pOrigin ? m_pOrigin + static_cast<ptrdiff_t>(y) * Stride() + x : nullptr;
    return view;
}

void CFloatImage::Clear() const {
    for (int y = 0; y < m_nHeight; ++y) std::fill_n(Row(y), m_nWidth, 0.0f);
}

void CFloatImage::Scale(float factor) const {
    for (int y = 0; y < m_nHeight; ++y) {
        float* row = Row(y);
        for (int x = 0; x < m_nWidth; ++x) row[x] *= factor;
    }
}

void CFloatImage::Release() {
    m_buffer.Reset();
    m_pOrigin = nullptr;
    m_nWidth = m_nHeight = 0;
}

}  // namespace FUSION
