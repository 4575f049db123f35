// ResizeImage: resamples a rectangle of a source image into a rectangle of the destination and
// converts the pixel format on the way (grey, N-bit grey, colour, 32-bpp with alpha composited over
// the destination). Rectangles are given in picture rows (row 0 at the top of the picture).
#pragma once
#include "image/ImageDesc.h"
#include "image/ResizeParams.h"

int ResizeImage(const ImageDesc* dst, const ImageDesc* src, void* params, int a, int b);
