/*
 * Keeps the current gain and exposure in atomics, so the two control interfaces and the chart
 * renderer can read and write them from different threads without a lock. A property is first
 * turned into its range table by ProcAmpRange or CameraRange. Get, Set and GetRange then take that
 * table and answer E_PROP_ID_UNSUPPORTED when it is null, and Brightness turns the pair into the
 * chart's level.
 */
#include "sim/dshow/SimPictureControls.h"

#include <algorithm>
#include <cmath>

namespace dv::sim {
namespace {
constexpr int kNominal = 256;
// The ceiling of Brightness is 64 × 256 = 16,384.
constexpr double kMaxBrightness = 64.0 * kNominal;
}  // namespace

const SimControlRange* SimPictureControls::ProcAmpRange(long property) {
    return property == kSimGainRange.property ? &kSimGainRange : nullptr;
}

const SimControlRange* SimPictureControls::CameraRange(long property) {
    return property == kSimExposureRange.property ? &kSimExposureRange : nullptr;
}

HRESULT SimPictureControls::Get(const SimControlRange* range, long* value, long* flags) const {
    if (!range) return E_PROP_ID_UNSUPPORTED;
    if (!value || !flags) return E_POINTER;
    *value = range == &kSimGainRange ? m_gain.load() : m_exposure.load();
    *flags = VideoProcAmp_Flags_Manual;  // the same value as CameraControl_Flags_Manual
    return S_OK;
}

HRESULT SimPictureControls::Set(const SimControlRange* range, long value) {
    if (!range) return E_PROP_ID_UNSUPPORTED;
    // The bounds are inclusive: gain 255 is kept, while 256 answers E_INVALIDARG and leaves the
    // old value.
    if (value < range->min || value > range->max) return E_INVALIDARG;
    (range == &kSimGainRange ? m_gain : m_exposure).store(value);
    return S_OK;
}

HRESULT SimPictureControls::GetRange(const SimControlRange* range, long* min, long* max, long* step, long* def,
                                     long* flags) {
    if (!range) return E_PROP_ID_UNSUPPORTED;
    if (!min || !max || !step || !def || !flags) return E_POINTER;
    *min = range->min, *max = range->max, *step = range->step, *def = range->def;
    *flags = VideoProcAmp_Flags_Manual;
    return S_OK;
}

int SimPictureControls::Brightness() const {
    // Gain is linear around its default of 64, and exposure doubles per step from its default of
    // -5. Gain 128 with exposure -4 gives 256 × 2 × 2 = 1024; gain 16 with exposure -13 gives 256
    // × 0.25 × 2^-8 = 0.25, truncated to 0.
    const double gain = static_cast<double>(m_gain.load()) / kSimGainRange.def;
    const double exposure = std::ldexp(1.0, static_cast<int>(m_exposure.load() - kSimExposureRange.def));
    return static_cast<int>(std::clamp(kNominal * gain * exposure, 0.0, kMaxBrightness));
}

}  // namespace dv::sim
