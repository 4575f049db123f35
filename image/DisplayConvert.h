// ConvertToDisplay: a 16-bit grey image (up to 16 significant bits a sample) to 8-bit grey or
// 24-bit grey-on-BGR for display, optionally flipped vertically on the way.
#pragma once
#include <cstdint>

#include "image/FlipParams.h"
#include "image/ImageDesc.h"

int ConvertToDisplay(const ImageDesc* dst, const ImageDesc* src, void* params, int a, int b);

// One row of the 24-bit conversion: `width` samples at s to grey-on-BGR pixels at d, each level
// v >> shift (low 8 bits). The plain form, and the form sixteen samples at a time with SSSE3's
// byte shuffles, which writes the same bytes; ConvertToDisplay runs the processor's form.
void GreyRowTo24Plain(uint8_t* d, const uint8_t* s, int width, int shift);
void GreyRowTo24Ssse3(uint8_t* d, const uint8_t* s, int width, int shift);
// Whether the shuffle form runs for a capability word: where it reports SSE4.2, as the demosaic's
// SSSE3 kernels.
bool DisplayShufflesFor(uint32_t simdWord);
