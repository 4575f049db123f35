// ConvertToDisplay: a 16-bit grey image (up to 16 significant bits a sample) to 8-bit grey or
// 24-bit grey-on-BGR for display, optionally flipped vertically on the way.
#pragma once
#include "image/FlipParams.h"
#include "image/ImageDesc.h"

int ConvertToDisplay(const ImageDesc* dst, const ImageDesc* src, void* params, int a, int b);
