// Rules of the image filter dialog (template 116) that need no window: which controls the camera
// and its modes leave disabled, the values of Default, and when a typed exposure is sent again.
#pragma once
#include <bitset>

class CCameraUnit;

// Control ids 4000..4051 of the dialog, one bit each (bit = id - 4000).
constexpr int kFilterFirstControl = 4000;
constexpr int kFilterLastControl = 4051;
using FilterControlSet = std::bitset<kFilterLastControl - kFilterFirstControl + 1>;

// The controls the dialog disables, by its seven rules in order: automatic gain, automatic
// exposure, no 24-bit colour, no Bayer conversion, no camera-side gain and exposure, no colour
// gains, no horizontal mirror.
FilterControlSet FilterDisabledControls(CCameraUnit& camera);

// What Default puts into the record besides the fixed values (Bayer gains 100, picture controls 0,
// gamma 100).
struct FilterDefaults {
    int mirrorV = 0, mirrorH = 0;
    int bayerMode = 0;
    int globalGain = 0;
    int colorGains[4] = {};  // G1, R, B, G2: the low 8 bits of each channel's default
    int exposure = 0;
};
FilterDefaults DefaultFilterValues(CCameraUnit& camera);

// The number of times a typed exposure is sent again at most, once a second, before the dialog
// gives up on a camera that keeps another value.
constexpr int kMaxExposureResends = 10;

// Whether a typed exposure is to be sent again: the camera reports another value than the typed
// one limited to the camera's range, and the re-sends are not used up.
bool ExposureNeedsResend(int reported, int typed, int minimum, int maximum, int resends);
