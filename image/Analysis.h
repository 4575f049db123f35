// Per-frame measurements: mean level (automatic exposure), histogram, and the edge focus value.
// Results go into the caller's AnalysisParams block; nothing is allocated per call.
#pragma once
#include "image/AnalysisParams.h"
#include "image/ImageDesc.h"

// Mean level inside the level window (8 and 16 bpp) or the channel means (24 bpp) of dst's region,
// added to meanStats. IMG_ERR_MODE while nothing has been counted.
int MeasureMeanLevel(const ImageDesc* dst, const ImageDesc* src, void* params, int a, int b);

// Adds dst's region to the caller's histogram array (pHistogram): 256 counts for 8 bpp, 768 for
// 24 bpp, 65,536 for LSB-aligned and 2^nBits for MSB-aligned 16 bpp. A block without an array
// is refused with IMG_ERR_NULL_ARG.
int ComputeHistogram(const ImageDesc* dst, const ImageDesc* src, void* params, int a, int b);

// Gradient magnitudes of the kernel pair over the region's interior (8 bpp); their sum, count,
// mean and the focus value. With a source, the source is measured and the edge image written
// into dst (8 or 24 bpp).
int MeasureEdgeFocus(const ImageDesc* dst, const ImageDesc* src, void* params, int a, int b);
