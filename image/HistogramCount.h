// The counting behind ComputeHistogram: each pixel of the region adds one to its level's count in
// the caller's array (8 bpp: the byte; 16 bpp: the sample shifted right by `shift`; 24 bpp: byte k
// into plane k of 256). Counts wrap as 32-bit unsigned numbers; the array is never cleared.
//
// CountHistogramPlain is the reference, one pixel at a time; CountHistogram gives the same counts
// faster (partial tables; for large 8 and 24 bpp regions, pairs of bytes counted together) and is
// what the per-frame path calls.
#pragma once
#include <cstdint>

#include "image/ImageDesc.h"

// `img` is a checked descriptor of 8, 16 or 24 bpp; `shift` is read for 16 bpp only (0..31).
void CountHistogramPlain(const ImageDesc* img, int shift, int32_t* count);
void CountHistogram(const ImageDesc* img, int shift, int32_t* count);
