// Bringing camera frames that are not yet in the image layout into it: packed rows repitched in
// place, two-field (interlaced) sensor layouts and YUV 4:2:2 converted into an image.
#pragma once
#include "image/CameraRawParams.h"
#include "image/ImageDesc.h"

// Rows that arrived packed at the start of the buffer are spread out to the stride layout, in place.
// Raw format 6 takes packed rows of an even pixel count. The source is not read.
int RepitchRows(const ImageDesc* dst, const ImageDesc* src, void* params, int a, int b);

// Raw formats 1..5: two-field sensor layouts (8 or 16 bits, same depth both sides);
// 7 and 8: YUV 4:2:2 16-bit source into a 24-bit destination.
int ConvertRawFrame(const ImageDesc* dst, const ImageDesc* src, void* params, int a, int b);
