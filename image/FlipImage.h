// FlipImage: flips the region of interest of an image of any depth in place: vertically,
// horizontally, or both (a turn by 180 degrees).
#pragma once
#include "image/FlipParams.h"
#include "image/ImageDesc.h"

int FlipImage(const ImageDesc* img, const ImageDesc* src, void* params, int a, int b);
