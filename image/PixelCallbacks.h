// Small pixel callbacks for the two light calling frames: PixelBlockFn callbacks run through
// CDibImage::ProcessClipped (a clipped source rectangle in memory rows placed at destination column
// x, memory row y), ResizeBlockFn callbacks through CDibImage::ProcessResize. Empty-pixel counting,
// nearest-neighbour thumbnails and 10-bit frames shown as grey.
#pragma once
#include <cstdint>

#include "image/ImageDesc.h"

// Counts the pixels of the rectangle's size at (x, y) of the destination whose first byte is 0;
// the source is not read.
int CountZeroPixels(uint8_t* dst, uint8_t* src, const RECT* srcRect, int x, int y, int dstBpp, int srcBpp,
                    int dstStride, int srcStride, intptr_t a, intptr_t b);

// Nearest-neighbour resize of the first three bytes of each pixel from the source rectangle to the
// destination rectangle (rows in memory order): destination (j, i) takes source
// (truncate(j * sw / dw), truncate(i * sh / dh)) from the rectangles' corners, single-precision.
// Source positions stay inside the source image and destination pixels outside the destination
// image are skipped. Both images need 3 or more bytes per pixel, else 0 and nothing is written.
int ResizeNearestRgb(uint8_t* dst, uint8_t* src, const RECT* dstRect, const RECT* srcRect, int dstWidth,
                     int dstHeight, int srcWidth, int srcHeight, int dstBpp, int srcBpp, int dstStride,
                     int srcStride, intptr_t a, intptr_t b);
// The same from an 8-bit source, each grey byte written to the three destination bytes.
int ResizeNearestGrayToRgb(uint8_t* dst, uint8_t* src, const RECT* dstRect, const RECT* srcRect, int dstWidth,
                           int dstHeight, int srcWidth, int srcHeight, int dstBpp, int srcBpp, int dstStride,
                           int srcStride, intptr_t a, intptr_t b);

// 16-bit samples of 10 significant bits to grey: (s / 4) truncated to 8 bits into the first three
// destination bytes. Needs a 16-bit (or wider) source and a 24- or 32-bit destination, else 0.
int Convert10BitToRgb(uint8_t* dst, uint8_t* src, const RECT* srcRect, int x, int y, int dstBpp, int srcBpp,
                      int dstStride, int srcStride, intptr_t a, intptr_t b);
