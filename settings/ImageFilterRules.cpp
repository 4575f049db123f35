/*
 * Window-free rules of the image filter dialog, all read from a CCameraUnit: a bitset of the
 * control ids its modes and capabilities leave disabled, the values Default puts into the record,
 * and whether a typed exposure is to be sent again.
 */
#include "settings/ImageFilterRules.h"

#include <algorithm>

#include "camera/CameraUnit.h"
#include "settings/CameraValues.h"

namespace {

constexpr int kAutoExposure = 1;
constexpr int kAutoGain = 2;
constexpr int kColor24 = 2;
constexpr int kLowByte = 0xFF;

void Disable(FilterControlSet& set, int first, int last) {
    // The id range is inclusive; an id outside 4000..4051 makes std::bitset::set throw
    // std::out_of_range.
    for (int id = first; id <= last; ++id) set.set(id - kFilterFirstControl);
}

}  // namespace

// Rules only set bits and never clear them, so the order of rules and the overlapping ranges
// (4034..4045 and 4000..4012 each come from two rules) do not change the result.
FilterControlSet FilterDisabledControls(CCameraUnit& camera) {
    FilterControlSet off;
    if (camera.m_AutoIris == kAutoGain) Disable(off, 4031, 4045);
    if (camera.m_AutoIris == kAutoExposure) Disable(off, 4046, 4048);
    if (camera.m_Color != kColor24) {
        Disable(off, 4000, 4012);
        Disable(off, 4019, 4024);
        Disable(off, 4034, 4045);
    }
    if (!camera.HasBayerConversion()) Disable(off, 4000, 4012);
    if (!camera.HasSensorControls()) {
        Disable(off, 4031, 4033);
        Disable(off, 4046, 4048);
    }
    if (!camera.HasColorGains()) Disable(off, 4034, 4045);
    if (!camera.CanMirrorH()) Disable(off, 4050, 4050);
    return off;
}

FilterDefaults DefaultFilterValues(CCameraUnit& camera) {
    FilterDefaults d;
    d.mirrorV = camera.GetDefaultMirrorV();
    d.mirrorH = DefaultMirrorH(camera);
    d.bayerMode = camera.GetDefaultBayerMode();
    d.globalGain = camera.GetDefaultGain();
    // Only the low 8 bits survive: a default of 0x1234 is stored as 0x34.
    d.colorGains[0] = camera.GetDefaultColorGainG1() & kLowByte;
    d.colorGains[1] = camera.GetDefaultColorGainR() & kLowByte;
    d.colorGains[2] = camera.GetDefaultColorGainB() & kLowByte;
    d.colorGains[3] = camera.GetDefaultColorGainG2() & kLowByte;
    d.exposure = camera.GetDefaultExposure();
    return d;
}

bool ExposureNeedsResend(int reported, int typed, int minimum, int maximum, int resends) {
    if (resends >= kMaxExposureResends) return false;
    // The typed value is limited only when the range is not inverted: with 10..1000, a typed 5000
    // against a reported 1000 needs no re-send.
    const int target = maximum >= minimum ? std::clamp(typed, minimum, maximum) : typed;
    return reported != target;
}
