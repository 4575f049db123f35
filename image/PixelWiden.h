// Colour rows widened from three bytes a pixel (B, G, R) to four (B, G, R, 0): the layout of the
// screen's surface, which a 24-bit picture would be converted to pixel by pixel inside every draw.
#pragma once
#include <cstdint>

// bgrx[4k .. 4k + 3] = bgr[3k], bgr[3k + 1], bgr[3k + 2], 0 for k in [0, pixels). Reads bgr over
// [0, 3 * pixels) only.
void WidenBgrToBgrx(const uint8_t* bgr, uint8_t* bgrx, int pixels);

// The same bytes eight pixels at a time; only where the processor runs AVX2.
void WidenBgrToBgrxAvx2(const uint8_t* bgr, uint8_t* bgrx, int pixels);

using WidenBgrToBgrxFn = void (*)(const uint8_t* bgr, uint8_t* bgrx, int pixels);

// The form for a capability word and whether the processor and system run AVX2 (the wide form
// also asks the word for SSE4.2, as every wide form does); the processor's own, chosen once.
WidenBgrToBgrxFn WidenBgrToBgrxFor(uint32_t simdWord, bool avx2);
WidenBgrToBgrxFn ProcessorWidenBgrToBgrx();
