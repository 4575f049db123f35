// One-shot automatic white balance of a raw 8-bit Bayer mosaic: the grey-world gains that make
// the mosaic's average colour grey, written into the Bayer block the demosaicing then uses.
#pragma once
#include "image/BayerParams.h"
#include "image/ImageDesc.h"

// img: the mosaic (its region is the area measured); src, a and b are ignored. Writes nGainB,
// nGainG (100) and nGainR, clamped to nMinGain..nMaxGain. 16-bit mosaics: IMG_ERR_NOT_SUPPORTED.
int AutoWhiteBalance(const ImageDesc* img, const ImageDesc* src, void* params, int a, int b);
