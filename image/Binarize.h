// Black-and-white and grey pictures from a threshold block: BinarizeImage (one colour channel,
// weighted brightness, or the pixel against the mean of four diagonal neighbours) and ToGrayImage.
// Weighted brightness of a pixel with bytes B, G, R: W = 30 R + 59 G + 11 B in hundredths.
#pragma once
#include <cstdint>

#include "image/ImageDesc.h"

struct ThresholdParams : ImgParams {
    int32_t nThreshold;  // t on the 8-bit scale
    int32_t nMethod;     // 0, 1, 2: that colour byte (blue, green, red); 3 brightness; 4 local mean
    int32_t nDistance;   // d of the diagonal neighbours (method 4)
};
static_assert(sizeof(ThresholdParams) == 24);
static_assert(kParamKindSize[PARAM_KIND_THRESHOLD] == sizeof(ThresholdParams));

enum ThresholdMethod : int32_t {
    THRESHOLD_BLUE = 0,
    THRESHOLD_GREEN = 1,
    THRESHOLD_RED = 2,
    THRESHOLD_BRIGHTNESS = 3,
    THRESHOLD_LOCAL_MEAN = 4,
};

inline constexpr ThresholdParams kThresholdDefaults{{sizeof(ThresholdParams), PARAM_KIND_THRESHOLD, 0}, 128,
                                                    THRESHOLD_BRIGHTNESS, 2};

// Weighted brightness in hundredths of a pixel's first three bytes (blue, green, red).
inline int WeightedBrightness(const uint8_t* px) { return 30 * px[2] + 59 * px[1] + 11 * px[0]; }

// Destination 8, 24 or 32 bpp; source 8, 16, 24 or 32 bpp, else IMG_ERR_FORMAT (white 255, black 0
// in the first three bytes; a 32-bit destination's fourth byte is not written). 16-bit samples:
// white when above 4 t whatever the method. A channel method on a grey source, or an unknown
// method: IMG_ERR_MODE. Local mean: black when the mean of the diagonal neighbours at distance d
// exceeds the pixel by more than t (100 t in brightness units); a pixel with no neighbour inside
// the grid stays white. Source and destination may be the same image except for the local mean.
int BinarizeImage(const ImageDesc* dst, const ImageDesc* src, void* params, int a, int b);

// A 24- or 32-bit source into 8-bit grey, or grey into the first three bytes of a 24/32-bit
// destination.
int ToGrayImage(const ImageDesc* dst, const ImageDesc* src, void* params, int a, int b);
