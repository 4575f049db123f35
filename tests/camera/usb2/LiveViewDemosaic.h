// The live view's demosaicing of a camera record's raw mosaic, kept out of the stream tests: the
// image library's parameter block shares its name with the adapter's Bayer helpers' block.
#pragma once
#include "image/DibImage.h"

class CCameraUnit;

namespace usb2test {

// The 24-bit picture the live view shows for an 8-bit mosaic (bottom-up rows, the mosaic's first
// line in row 0), with the record's phase and software flip as the frame pipeline chooses them.
// IMG_OK or the demosaicing's error.
int DemosaicAsLiveView(const CCameraUnit& unit, const CDibImage& mosaic, CDibImage* shown);

}  // namespace usb2test
