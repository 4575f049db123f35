// The interpolating workers of ResizeImage (8-bpp grey and 24-bpp colour, unflipped only). They
// take descriptors whose regions are already in memory rows and lie inside both images; only
// ResizeImage calls them.
#pragma once
#include "image/ImageDesc.h"

int ResizeBilinearGray(const ImageDesc* dst, const ImageDesc* src, void* params, int a, int b);
int ResizeBilinearRgb(const ImageDesc* dst, const ImageDesc* src, void* params, int a, int b);
int ResizeBicubicGray(const ImageDesc* dst, const ImageDesc* src, void* params, int a, int b);
int ResizeBicubicRgb(const ImageDesc* dst, const ImageDesc* src, void* params, int a, int b);
