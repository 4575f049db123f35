// Means of 2 x 2 boxes along a pair of source rows, sixteen box starts at a time (SSE2): the area
// average's usual box when a frame is fitted to a window between a third of its size and larger.
#pragma once
#include <cstdint>

// out[m - begin] = (a[m] + a[m + pixelBytes] + b[m] + b[m + pixelBytes]) >> 2 for m in
// [begin, end): the truncated mean of each channel's box starting at byte m. Reads a and b over
// [begin, end + pixelBytes) only.
void MeanPairBoxes(const uint8_t* a, const uint8_t* b, int pixelBytes, int begin, int end, uint8_t* out);
