// AdjustImage: applies one picture setting to a frame, chosen by AdjustParams::nType: gamma, tone
// tables, contrast, sharpness, brightness, hue and saturation (HueSaturation.h), or gamma, tone
// tables and contrast together in one pass. Re-entrant:
// everything it needs is in the descriptors, the block and the caller's optional AdjustCache.
#pragma once
#include "image/AdjustParams.h"
#include "image/ImageDesc.h"

// Returns 1 after an operation of types 2 to 7; 0 after hue and saturation, and for a format on
// which the operation does nothing; otherwise a status code (IMG_ERR_...). a and b are ignored.
// A missing tone table, or a sharpness source that shares memory with the destination's work
// area, gives IMG_ERR_NOT_SUPPORTED and changes nothing.
int AdjustImage(const ImageDesc* dst, const ImageDesc* src, void* params, int a, int b);

// Whether ADJUST_GAMMA_TONE_CONTRAST writes the destination's samples for these settings on
// pictures of `bitCount` bits (with nothing to apply, or on a format it leaves alone, it writes
// nothing, even to a separate destination).
bool AdjustChainWrites(const AdjustParams& p, int bitCount);

// Whether the table passes (gamma, tone tables, contrast, brightness and their one pass) take
// their 512-bit forms where the processor runs them; on from the start. Off, they run their
// 128-bit and plain forms, which write the same samples: tests compare the two.
void SetAdjustWideTables(bool on);
// Whether they take them now (the processor runs them and they are on).
bool AdjustWideTablesRun();
