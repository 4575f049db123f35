// AdjustImage: applies one picture setting to a frame, chosen by AdjustParams::nType: gamma, tone
// tables, contrast, sharpness, brightness, hue and saturation (HueSaturation.h). AdjustFramePass
// also runs the frame processing's passes of several settings at once. Re-entrant:
// everything it needs is in the descriptors, the block and the caller's optional AdjustCache.
#pragma once
#include "image/AdjustParams.h"
#include "image/ImageDesc.h"

// Returns 1 after an operation of types 2 to 6; 0 after hue and saturation, and for a format on
// which the operation does nothing; otherwise a status code (IMG_ERR_...): IMG_ERR_MODE for a type
// outside 1 to 6 (the passes below among them). a and b are ignored. A missing tone table, or a
// sharpness source that shares memory with the destination's work area, gives
// IMG_ERR_NOT_SUPPORTED and changes nothing.
int AdjustImage(const ImageDesc* dst, const ImageDesc* src, void* params, int a, int b);

// The frame processing's passes of several settings at once (AdjustParams::nType), for
// AdjustFramePass only.
// Gamma (none at nGamma 100), the tone tables (none where missing) and contrast (none at cut 0), in
// that order, as one pass of one table per channel: the same samples as the three operations one
// after another.
constexpr int32_t ADJUST_GAMMA_TONE_CONTRAST = 7;
// Sharpness (from the source), then brightness on the samples the sharpness writes (rows and
// columns r .. size - r - 2 of the work area; the rest are left): the same samples as the two
// operations one after another on those samples.
constexpr int32_t ADJUST_SHARPNESS_BRIGHTNESS = 8;

// AdjustImage with the two passes besides its operations (nType 1 to 6 as AdjustImage, 7 and 8
// the passes above, which return 1 as the operations do): the frame processing's entry.
int AdjustFramePass(const ImageDesc* dst, const ImageDesc* src, void* params, int a, int b);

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
