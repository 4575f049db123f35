/*
 * Pixel callbacks that work on raw byte rows, each pixel addressed as bits + row * stride + x *
 * bpp through At. The two resizes share one nearest-neighbour walk and pass it only a per-pixel
 * copy. The zero count and the 10-bit conversion loop over their rectangle directly. Each returns
 * 0 on a null pointer or too few bytes per pixel, else 1 or the count, and the trailing intptr_t
 * arguments are not read.
 */
#include "image/PixelCallbacks.h"

#include <algorithm>

namespace {

uint8_t* At(uint8_t* bits, int stride, int bpp, int x, int row) {
    // Both products are widened to intptr_t, so large images do not overflow int arithmetic.
    return bits + static_cast<intptr_t>(row) * stride + static_cast<intptr_t>(x) * bpp;
}

// Source coordinate of destination offset k along one axis: truncate(k * (source span /
// destination span)) in single precision, never below 0, kept inside the source image.
int NearestSource(int k, float ratio, int origin, int extent) {
    // Example: k = 3 and ratio = 2.5 give 7.5, truncated to 7; a negative ratio makes the product
    // negative, which max lifts to 0.
    const int s = std::max(0, static_cast<int>(static_cast<float>(k) * ratio));
    // The clamp also covers source corners outside the image: origin -2, s = 0 and extent 100 read
    // column 0.
    return std::clamp(origin + s, 0, extent - 1);
}

// The nearest-neighbour walk shared by both resizes; `copy` writes one destination pixel.
template <typename Copy>
int ResizeNearest(uint8_t* dst, uint8_t* src, const RECT* dr, const RECT* sr, int dstWidth, int dstHeight,
                  int srcWidth, int srcHeight, int dstBpp, int srcBpp, int dstStride, int srcStride, Copy copy) {
    if (!dst || !src || !dr || !sr || srcWidth <= 0 || srcHeight <= 0) return 0;
    const int dw = dr->right - dr->left, dh = dr->bottom - dr->top;
    // The ratio is source span over destination span: a 640-wide source rectangle into 160 columns
    // gives rx = 4, so column j reads source column 4j.
    const float rx = static_cast<float>(sr->right - sr->left) / static_cast<float>(dw);
    const float ry = static_cast<float>(sr->bottom - sr->top) / static_cast<float>(dh);
    for (int i = 0; i < dh; ++i) {
        const int dy = dr->top + i;
        // Rows outside the destination image are skipped, but i still counts from the rectangle's
        // top, so the mapping of the rows that remain does not change.
        if (dy < 0 || dy >= dstHeight) continue;
        // sy depends only on i, so it is worked out once per row.
        const int sy = NearestSource(i, ry, sr->top, srcHeight);
        for (int j = 0; j < dw; ++j) {
            const int dx = dr->left + j;
            if (dx < 0 || dx >= dstWidth) continue;
            const int sx = NearestSource(j, rx, sr->left, srcWidth);
            copy(At(dst, dstStride, dstBpp, dx, dy), At(src, srcStride, srcBpp, sx, sy));
        }
    }
    return 1;
}

}  // namespace

int CountZeroPixels(uint8_t* dst, uint8_t*, const RECT* r, int x, int y, int dstBpp, int, int dstStride, int,
                    intptr_t, intptr_t) {
    if (!dst || !r) return 0;
    int count = 0;
    for (int i = 0; i < r->bottom - r->top; ++i) {
        const uint8_t* p = At(dst, dstStride, dstBpp, x, y + i);
        // Only the first byte of each pixel is tested, and p moves dstBpp bytes per step.
        for (int j = 0; j < r->right - r->left; ++j, p += dstBpp) count += *p == 0;
    }
    return count;
}

int ResizeNearestRgb(uint8_t* dst, uint8_t* src, const RECT* dstRect, const RECT* srcRect, int dstWidth,
                     int dstHeight, int srcWidth, int srcHeight, int dstBpp, int srcBpp, int dstStride,
                     int srcStride, intptr_t, intptr_t) {
    // The copy writes and reads three bytes, so both sides need at least three bytes per pixel.
    if (dstBpp < 3 || srcBpp < 3) return 0;
    return ResizeNearest(dst, src, dstRect, srcRect, dstWidth, dstHeight, srcWidth, srcHeight, dstBpp, srcBpp,
                         dstStride, srcStride, [](uint8_t* d, const uint8_t* s) {
                             d[0] = s[0];
                             d[1] = s[1];
                             d[2] = s[2];
                         });
}

int ResizeNearestGrayToRgb(uint8_t* dst, uint8_t* src, const RECT* dstRect, const RECT* srcRect, int dstWidth,
                           int dstHeight, int srcWidth, int srcHeight, int dstBpp, int srcBpp, int dstStride,
                           int srcStride, intptr_t, intptr_t) {
    // Only one source byte is read per pixel, so any source depth of 1 or more is accepted.
    if (dstBpp < 3 || srcBpp < 1) return 0;
    return ResizeNearest(dst, src, dstRect, srcRect, dstWidth, dstHeight, srcWidth, srcHeight, dstBpp, srcBpp,
                         dstStride, srcStride, [](uint8_t* d, const uint8_t* s) { d[0] = d[1] = d[2] = s[0]; });
}

int Convert10BitToRgb(uint8_t* dst, uint8_t* src, const RECT* r, int x, int y, int dstBpp, int srcBpp,
                      int dstStride, int srcStride, intptr_t, intptr_t) {
    if (!dst || !src || !r || dstBpp < 3 || srcBpp < 2) return 0;
    for (int i = 0; i < r->bottom - r->top; ++i) {
        uint8_t* d = At(dst, dstStride, dstBpp, x, y + i);
        // The source starts at the rectangle's own corner, while the destination starts at (x, y).
        const uint8_t* s = At(src, srcStride, srcBpp, r->left, r->top + i);
        for (int j = 0; j < r->right - r->left; ++j, d += dstBpp, s += srcBpp) {
            // Little-endian 16-bit sample divided by 4: 1023 gives 255 and 512 gives 128.
            const auto g = static_cast<uint8_t>((s[0] | (s[1] << 8)) / 4);
            d[0] = d[1] = d[2] = g;
        }
    }
    return 1;
}
