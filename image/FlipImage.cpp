#include "image/FlipImage.h"

#include <algorithm>
#include <cstring>

// In-place flips of any pixel size. Row exchanges go through a small stack buffer a piece at a time
// and pixel exchanges through one pixel, so nothing is allocated per call; the common pixel sizes
// get their own fixed-size loops.

namespace {

constexpr int kSwapChunk = 4096;

void SwapBytes(uint8_t* a, uint8_t* b, size_t n) {
    uint8_t tmp[kSwapChunk];
    while (n > 0) {
        const size_t k = std::min<size_t>(n, kSwapChunk);
        std::memcpy(tmp, a, k);
        std::memcpy(a, b, k);
        std::memcpy(b, tmp, k);
        a += k;
        b += k;
        n -= k;
    }
}

// Pixel exchanges with the size known at compile time (kBytes > 0) or at run time (kBytes == 0).
template <int kBytes>
struct Pixels {
    int bytes;
    void Swap(uint8_t* a, uint8_t* b) const {
        if constexpr (kBytes > 0) {
            uint8_t t[kBytes];
            std::memcpy(t, a, kBytes);
            std::memcpy(a, b, kBytes);
            std::memcpy(b, t, kBytes);
        } else {
            SwapBytes(a, b, bytes);
        }
    }
    int Size() const { return kBytes > 0 ? kBytes : bytes; }
};

// Row `a` reversed into row `b` and row `b` reversed into row `a` (w pixels each); a == b mirrors
// the one row in place.
template <int kBytes>
void SwapReversed(const Pixels<kBytes>& px, uint8_t* a, uint8_t* b, int w) {
    const int n = px.Size();
    if (a == b) {
        for (int j = 0; j < w / 2; ++j) px.Swap(a + j * n, a + (w - 1 - j) * n);
        return;
    }
    for (int j = 0; j < w; ++j) px.Swap(a + j * n, b + (w - 1 - j) * n);
}

template <int kBytes>
void Flip(const ImageDesc* img, const Pixels<kBytes>& px, bool flipV, bool mirrorH) {
    const RECT& r = img->rcRoi;
    const int w = r.right - r.left, h = r.bottom - r.top;
    auto row = [&](int y) { return PixelAt(img, r.left, y); };
    if (flipV && !mirrorH) {
        for (int i = 0; i < h / 2; ++i) SwapBytes(row(r.top + i), row(r.bottom - 1 - i), static_cast<size_t>(w) * px.Size());
        return;
    }
    if (!flipV) {
        for (int y = r.top; y < r.bottom; ++y) SwapReversed(px, row(y), row(y), w);
        return;
    }
    // Both: a turn by 180 degrees; an odd middle row is mirrored on its own.
    for (int i = 0; i < h / 2; ++i) SwapReversed(px, row(r.top + i), row(r.bottom - 1 - i), w);
    if (h % 2) SwapReversed(px, row(r.top + h / 2), row(r.top + h / 2), w);
}

}  // namespace

int FlipImage(const ImageDesc* img, const ImageDesc*, void* params, int, int) {
    bool useDefaults = false;
    if (int st = CheckEntry(img, nullptr, params, PARAM_KIND_FLIP, false, &useDefaults)) return st;
    const FlipParams& p = useDefaults ? kFlipDefaults : *static_cast<const FlipParams*>(params);
    if (!p.bFlipV && !p.bMirrorH) return IMG_ERR_MODE;
    const int bytes = img->nBitCount / 8;
    if (bytes <= 0) return IMG_ERR_FORMAT;
    const bool v = p.bFlipV != 0, hz = p.bMirrorH != 0;
    switch (bytes) {
        case 1: Flip(img, Pixels<1>{1}, v, hz); break;
        case 2: Flip(img, Pixels<2>{2}, v, hz); break;
        case 3: Flip(img, Pixels<3>{3}, v, hz); break;
        case 4: Flip(img, Pixels<4>{4}, v, hz); break;
        case 6: Flip(img, Pixels<6>{6}, v, hz); break;
        case 8: Flip(img, Pixels<8>{8}, v, hz); break;
        default: Flip(img, Pixels<0>{bytes}, v, hz); break;
    }
    return IMG_OK;
}
