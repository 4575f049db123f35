// Marking candidate particle pixels into a mark map for the automatic particle counter. The mark
// map is a 32-bit image of the picture's size (memory rows as the picture's) whose cells hold
// MARK_SET or MARK_CLEAR; LabelParticles then groups the set cells. The marking callbacks are
// PixelBlockFn callbacks run by CDibImage::ProcessClipped with the mark map as destination and the
// picture as source; `a` holds the address of a pointer to their parameter record.
#pragma once
#include <cstdint>

#include "image/ImageDesc.h"

inline constexpr uint32_t MARK_SET = 0x77777777;    // the pixel belongs to a candidate particle
inline constexpr uint32_t MARK_CLEAR = 0x88888888;  // background

struct MarkLevelParams {
    int32_t nDistance;  // d of the diagonal neighbours
    int32_t nLevel;
};
struct MarkColorParams {
    int32_t nRed, nGreen, nBlue;
    int32_t nTolerance;
};
struct MarkGrayParams {
    int32_t nGrey;
    int32_t nTolerance;
};
static_assert(sizeof(MarkLevelParams) == 8 && sizeof(MarkColorParams) == 16 && sizeof(MarkGrayParams) == 8);

// The pass-through value that hands a marking callback its record: the address of a pointer to it.
template <typename Record>
intptr_t MarkParamsArg(const Record* const* record) {
    return reinterpret_cast<intptr_t>(record);
}

// Cells are addressed by the mark map's own row pitch (the destination stride) at the destination
// position the frame gives, so a rectangle away from the map's origin marks its own cells. Each
// returns 1, or 0 without touching the map when the map is not 32-bit, the record is missing or
// the picture lacks the bytes the rule reads.

// MARK_SET when the mean of the pixel's diagonal neighbours at distance d (inside the rectangle)
// exceeds its first byte by more than the level; MARK_CLEAR otherwise, and for a pixel with no
// qualifying neighbour. The image window uses the Rect variant for 8-bit pictures and the other for
// 24-bit ones; both step by the picture's own bytes per pixel.
int MarkByNeighbourMean(uint8_t* dst, uint8_t* src, const RECT* srcRect, int x, int y, int dstBpp, int srcBpp,
                        int dstStride, int srcStride, intptr_t a, intptr_t b);
int MarkByNeighbourMeanRect(uint8_t* dst, uint8_t* src, const RECT* srcRect, int x, int y, int dstBpp, int srcBpp,
                            int dstStride, int srcStride, intptr_t a, intptr_t b);
// MARK_SET when tolerance > ColorDistance(bytes 2, 1, 0 of the pixel; the reference); needs 3 or
// more bytes per pixel.
int MarkByColorDistance(uint8_t* dst, uint8_t* src, const RECT* srcRect, int x, int y, int dstBpp, int srcBpp,
                        int dstStride, int srcStride, intptr_t a, intptr_t b);
// MARK_SET when |first byte - reference| < tolerance.
int MarkByGrayDistance(uint8_t* dst, uint8_t* src, const RECT* srcRect, int x, int y, int dstBpp, int srcBpp,
                       int dstStride, int srcStride, intptr_t a, intptr_t b);

// Colour difference of a pixel to a reference (components 0..255): with dR, dG, dB = reference
// minus pixel, P = 0.819152 dR - 0.906307 dG + 0.087139 dB, Q = 0.573576 dR + 0.422618 dG -
// 0.996126 dB, L = 0.5 (0.3 dR + 0.11 dG + 0.59 dB); the result is sqrt(P² + Q² + L²).
double ColorDistance(int red, int green, int blue, int refRed, int refGreen, int refBlue);
