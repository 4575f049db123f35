#include "image/PixelWiden.h"

#include <cstring>

#include "image/CpuCaps.h"

void WidenBgrToBgrx(const uint8_t* bgr, uint8_t* bgrx, int pixels) {
    if (pixels <= 0) return;
    // One four-byte move per pixel, its fourth byte (the next pixel's blue) cleared; the last
    // pixel is moved byte by byte so that nothing past the row is read.
    const int last = pixels - 1;
    for (int k = 0; k < last; ++k, bgr += 3, bgrx += 4) {
        uint32_t v;
        std::memcpy(&v, bgr, 4);
        v &= 0x00FFFFFFu;
        std::memcpy(bgrx, &v, 4);
    }
    bgrx[0] = bgr[0];
    bgrx[1] = bgr[1];
    bgrx[2] = bgr[2];
    bgrx[3] = 0;
}

WidenBgrToBgrxFn WidenBgrToBgrxFor(uint32_t simdWord, bool avx2) {
    return (simdWord & SIMD_SSE42) && avx2 ? WidenBgrToBgrxAvx2 : WidenBgrToBgrx;
}

WidenBgrToBgrxFn ProcessorWidenBgrToBgrx() {
    static const WidenBgrToBgrxFn form = WidenBgrToBgrxFor(ProcessorSimdFlags(), ProcessorHasAvx2());
    return form;
}
