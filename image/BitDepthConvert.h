// Moves pixels between the sample forms of cameras and picture files: N significant bits LSB- or
// MSB-aligned in 16-bit samples, 8-bit levels, and file channel order (R, G, B) or row order.
// Every conversion truncates; nothing is rounded or clamped. The conversions before a save read
// the alignment flag for grey and colour samples alike.
#pragma once
#include "image/BitDepthParams.h"
#include "image/ImageDesc.h"

// MSB-aligned samples to N significant bits (after a PNG load). Source optional: in place without.
int ShiftToSignificantBits(const ImageDesc* dst, const ImageDesc* src, void* params, int a, int b);
// The same with channels 0 and 2 exchanged (after a TIFF load). Source optional.
int ShiftToSignificantBitsSwapRB(const ImageDesc* dst, const ImageDesc* src, void* params, int a, int b);
// N-bit samples to 8-bit levels, and 32 bpp to 24 bpp (before a JPEG save).
int ReduceTo8Bit(const ImageDesc* dst, const ImageDesc* src, void* params, int a, int b);
// N-bit samples to MSB-aligned 16-bit samples (before a PNG save).
int ExpandTo16Bit(const ImageDesc* dst, const ImageDesc* src, void* params, int a, int b);
// The same with the rows in reverse order and channels 0 and 2 exchanged (before a TIFF save).
int ExpandTo16BitFlipped(const ImageDesc* dst, const ImageDesc* src, void* params, int a, int b);
