// Heap CDibImage helpers for the pixel-callback tests: a buffer filled with one byte and pixel
// access by picture row (from the top) or memory row.
#pragma once
#include <cstring>

#include "image/DibImage.h"

inline CDibImage FilledBuffer(int w, int h, int bpp, uint8_t fill) {
    CDibImage img;
    if (img.CreateBuffer(w, h, bpp) == 1) std::memset(img.m_pBits, fill, img.BufferSize());
    return img;
}

inline uint8_t* MemPixel(const CDibImage& img, int x, int memoryRow) {
    return img.Row(memoryRow) + static_cast<size_t>(x) * (img.m_nBpp / 8);
}

// Pixel x of picture row y counted from the top (a DIB is stored bottom-up).
inline uint8_t* TopPixel(const CDibImage& img, int x, int y) { return MemPixel(img, x, img.m_nHeight - 1 - y); }
