// Hue rotation, saturation and lightness of colour pixels: the ADJUST_HUE_SATURATION operation of
// AdjustImage. 24/32-bit pixels go through 8-bit tables (no division or floating point per pixel);
// 48/64-bit pixels are converted to integer hue, saturation and lightness and back.
#pragma once
#include <cstdint>
#include "image/AdjustParams.h"

// Tables every caller shares: built once for the life of the process, safely when several
// workers ask at the same time, and never changed afterwards.
struct HslTables {
    uint32_t grey[256];   // v in the three low bytes
    uint32_t recip[256];  // 0xFF0000 / v, entry 0 = 0
    // The position step (n x recip[c] + 32768) >> 16 at c x 256 + n for n <= c (0 elsewhere),
    // for the vector path, which has no per-lane table reads of its own.
    uint8_t position[65536];
};
const HslTables& GetHslTables();

// Tables that depend on the (saturation, lightness) pair. Each caller has its own set (in its
// AdjustCache, or on the stack of the call), so callers with different pairs never see each
// other's tables.
struct HslSumEntry {
    int32_t newSum;
    int32_t limit;  // largest chroma that keeps every channel within 0..255
};
struct HslPairTables {
    HslSumEntry sum[512];
    int32_t chroma[256];
    int32_t keySat = 0;    // scaled saturation of the last build
    int32_t keyLight = 0;  // scaled lightness of the last build
    bool built = false;
    // The same maps as formulas, for the vector path: new sum = (((s ^ flip) x weight + 128) >> 8)
    // ^ flip, chroma scale = (k x satMul + 128) >> 8. False when the pair lies outside the ranges
    // the vector arithmetic covers; the table path then converts every pixel.
    bool formulas = false;
    int32_t weight = 0, flip = 0, satMul = 0;
};

// Rebuilds the sum map and the chroma scale for the scaled pair (value x 256).
void BuildHslTables(HslPairTables& t, int32_t scaledSaturation, int32_t scaledLightness);

// Splits a hue in degrees into the two parts of the rotation (d, e), and joins them into the
// rotation D in 1/255 of a 60-degree sector, 0..1529.
void SplitHslHue(int32_t hueDegrees, int32_t* d, int32_t* e);
int32_t HslRotation(int32_t d, int32_t e);

// The forms of the 24/32-bit conversion, each writing the same bytes: the tables alone, eight
// pixels at a time (SSE2), sixteen at a time (AVX2), thirty-two at a time (AVX-512 BW and VBMI).
enum class HslForm : uint8_t { kTables, kSse2, kAvx2, kAvx512 };
// The form for a capability word, as the demosaic's kernels are chosen: the widest of AVX-512
// (`avx512`: BW with VBMI) and AVX2 where the word reports SSE4.2 and the processor and system run it.
HslForm HslFormFor(uint32_t simdWord, bool avx2, bool avx512);
HslForm ProcessorHslForm();

// Converts the pixels of the rectangle in place. pixelBytes is 3 or 4 (the fourth byte is kept).
// The vector forms run only where pair.formulas is set; the processor's form unless one is given.
void RotateHslPixels(uint8_t* pixels, int stride, int left, int top, int width, int height, int pixelBytes,
                     int32_t d, int32_t e, const HslPairTables& pair);
void RotateHslPixels(uint8_t* pixels, int stride, int left, int top, int width, int height, int pixelBytes,
                     int32_t d, int32_t e, const HslPairTables& pair, HslForm form);

// The vector form of RotateHslPixels over `count` pixels of one row from px (pair.formulas must
// be set). It reads four bytes per pixel and writes the fourth back as read: a 24-bit row needs
// one more pixel of the row after the last one converted, which is read but never written. Returns the pixels converted,
// a multiple of 8; the caller converts the rest by the table path.
int RotateHslRowSse2(uint8_t* px, int count, int pixelBytes, int32_t wholeSectors, int32_t partSector,
                     const HslPairTables& pair);

// The same sixteen pixels at a time (run only where ProcessorHasAvx2()): reads and writes only the
// pixels it converts. Returns the pixels converted, a multiple of 16.
int RotateHslRowAvx2(uint8_t* px, int count, int pixelBytes, int32_t wholeSectors, int32_t partSector,
                     const HslPairTables& pair);

// The same thirty-two pixels at a time (run only where ProcessorHasAvx512Vbmi()): reads and writes
// only the pixels it converts. Returns the pixels converted, a multiple of 32.
int RotateHslRowAvx512(uint8_t* px, int count, int pixelBytes, int32_t wholeSectors, int32_t partSector,
                       const HslPairTables& pair);

// The position step of the 16- and 32-pixel forms alone, for their check over every pair:
// pos[i] = (n[i] x (0xFF0000 / chroma[i]) + 32768) >> 16 (0 for chroma 0), n[i] <= chroma[i] <= 255,
// count a multiple of 16 or 32. Run only where the processor runs the form.
void HslPositionsAvx2(const uint16_t* n, const uint16_t* chroma, uint16_t* pos, int count);
void HslPositionsAvx512(const uint16_t* n, const uint16_t* chroma, uint16_t* pos, int count);

// One row of the 48/64-bit conversion (samples 3 or 4 per pixel), four pixels at a time: a block
// of pixels is read before any of it is written, so out may equal in, but not overlap it
// otherwise. hue, sat and light are as AdjustHsl48 holds them.
void Hsl48RowSse2(uint16_t* out, const uint16_t* in, int width, int samples, int shift, int32_t hue, int32_t sat,
                  int32_t light);

// The 24/32-bit path: in place on the destination's region; the source is not read. `pair` is
// the caller's cached pair tables, or null to build them for this call. Returns 0.
int AdjustHsl(const ImageDesc* dst, const ImageDesc* src, const AdjustParams* p, HslPairTables* pair);

// The 48/64-bit path, from the source's work area to the destination's. Returns 0.
int AdjustHsl48(const ImageDesc* dst, const ImageDesc* src, const AdjustParams* p);
