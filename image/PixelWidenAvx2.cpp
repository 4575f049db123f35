// Colour rows widened to four bytes a pixel eight pixels at a time in 256-bit vectors: the bytes
// of the plain form (PixelWiden.cpp), which takes the tail. Run only where the processor and
// system run AVX2.
#include <immintrin.h>

#include "image/PixelWiden.h"

#pragma GCC push_options
#pragma GCC target("avx2")

void WidenBgrToBgrxAvx2(const uint8_t* bgr, uint8_t* bgrx, int pixels) {
    // Pixels 0-3 (bytes 0-11) to the low half, pixels 4-7 (bytes 12-23) to the high half, then
    // each pixel's three bytes to its four with a zero fourth.
    const __m256i halves = _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0);
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                            0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    int k = 0;
    // A load takes 32 bytes for the 24 of eight pixels: it stops while 8 more bytes lie in the row.
    for (; 3 * (k + 8) + 8 <= 3 * pixels; k += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bgr + 3 * k));
        const __m256i w = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(v, halves), spread);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bgrx + 4 * k), w);
    }
    WidenBgrToBgrx(bgr + 3 * k, bgrx + 4 * k, pixels - k);
}

#pragma GCC pop_options
