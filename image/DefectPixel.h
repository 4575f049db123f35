// Hot and dead pixel repair on raw single-sample frames (8 and 16 bits), before demosaicing:
// a pixel that stands out from the mean of its four neighbours by the threshold or more takes
// that mean. The block can learn the positions it corrected and later repair exactly those.
#pragma once
#include "image/CameraRawParams.h"
#include "image/ImageDesc.h"

// In place on dst. The source descriptor is only size-checked; a and b are not read.
int CorrectDefectPixels(const ImageDesc* dst, const ImageDesc* src, void* params, int a, int b);
