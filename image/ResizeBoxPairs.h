// Means of 2 x 2 boxes along a pair of source rows, sixteen box starts at a time (SSE2), or
// thirty-two (AVX2): the area average's usual box when a frame is fitted to a window between a
// third of its size and larger.
#pragma once
#include <cstdint>

// out[m - begin] = (a[m] + a[m + pixelBytes] + b[m] + b[m + pixelBytes]) >> 2 for m in
// [begin, end): the truncated mean of each channel's box starting at byte m. Reads a and b over
// [begin, end + pixelBytes) only.
void MeanPairBoxes(const uint8_t* a, const uint8_t* b, int pixelBytes, int begin, int end, uint8_t* out);

// The same means thirty-two box starts at a time; only where the processor runs AVX2.
void MeanPairBoxesAvx2(const uint8_t* a, const uint8_t* b, int pixelBytes, int begin, int end, uint8_t* out);

using MeanPairBoxesFn = void (*)(const uint8_t* a, const uint8_t* b, int pixelBytes, int begin, int end, uint8_t* out);

// The form for a capability word and whether the processor and system run AVX2 (the wide form
// also asks the word for SSE4.2, as every wide form does); the processor's own, chosen once.
MeanPairBoxesFn MeanPairBoxesFor(uint32_t simdWord, bool avx2);
MeanPairBoxesFn ProcessorMeanPairBoxes();
