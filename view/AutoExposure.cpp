/*
 * Automatic exposure: each step measures the mean level over the camera's chosen window of the
 * frame and compares it with the target level. Once the wait tied to the display rate has passed,
 * and only if every recent sample was off by at least 20 percent, it scales the gain or the
 * exposure toward the target through an IExposureControl. Camera type 81 and the fixed-step types
 * step the exposure by their own rules. AutoExposureState carries the clamp flags, the damping,
 * the ring of off samples and the timers from one call to the next, and SharedAutoExposure hands
 * out one shared instance.
 */
#include "view/AutoExposure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "camera/CameraTypes.h"
#include "camera/CameraUnit.h"
#include "image/Analysis.h"

// Each of these passes its call straight to the wrapped camera unit, so AutoExposureStep only ever
// talks to the interface.
int CameraUnitExposureControl::GetGain() { return m_unit.GetGain(); }
int CameraUnitExposureControl::GetGainMin() { return m_unit.GetGainMin(); }
int CameraUnitExposureControl::GetGainMax() { return m_unit.GetGainMax(); }
int CameraUnitExposureControl::SetGain(int gain) { return m_unit.SetGain(gain); }
int CameraUnitExposureControl::GetExposureMin() { return m_unit.GetExposureMin(); }
int CameraUnitExposureControl::GetExposureMax() { return m_unit.GetExposureMax(); }
int CameraUnitExposureControl::SetExposure(int exposure) { return m_unit.SetExposure(exposure); }

namespace {

// Gain values of camera type 81's exposure steps: 17 pairs, read as 34 values in order.
constexpr int kType81GainTable[34] = {
    0,   192, 303, 384, 445, 483, 512, 551, 592, 625, 659, 690,  720,  755,  775,  802,  823,
    840, 860, 870, 887, 904, 920, 931, 948, 962, 976, 993, 1000, 1010, 1013, 1020, 1023, 2000,
};
// A gain matches every entry within 299 of it, and later matches overwrite earlier ones, so the
// highest matching index wins: gain 500 matches entries 303 through 775, giving index 14, since
// 802 is 302 away.
constexpr int kType81GainTolerance = 299;

// Camera types that move their exposure by fixed steps.
constexpr int kFixedStepTypes[] = {57, 79, 80, 86, 87, 89, 113};

bool IsFixedStepType(int type) { return std::find(std::begin(kFixedStepTypes), std::end(kFixedStepTypes), type) != std::end(kFixedStepTypes); }

// Clamp that tolerates a range whose ends are swapped or equal (cameras without the feature answer 0).
int ClampTo(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

// The DWORD subtraction is unsigned, so it stays correct when the tick count wraps; once the
// window has run out, the flag is cleared and a new window starts at now.
void RestartExpiredWindow(int& flag, DWORD& start, DWORD now) {
    if (now - start > kClampFlagWindowMs) {
        flag = 0;
        start = now;
    }
}

// Exposure of camera type 81: a step whose size follows the gain's place in the table.
int Type81Exposure(int e, int level, int u, int d, int gain, int exposureMax) {
    const int index = Type81GainIndex(gain);
    // A gain outside the table (index 0) or a camera without an exposure range gives no finite
    // step: the exposure stays.
    if (index == 0 || exposureMax <= 0) return e;
    // The divisor is -30 when the level is more than 15 above the target with exposure over 1000,
    // -20 when more than 30 above with exposure over 800, else -5. For example, d = -60, index 14,
    // exposureMax 7000 gives a scale of 0.01, and -60 / 0.01 / -30 adds 200.
    const float divisor = level + 15 < u && e > 1000 ? -30.0f : level + 30 < u && e > 800 ? -20.0f : -5.0f;
    const float scale = static_cast<float>(index * 5) / static_cast<float>(exposureMax);
    return e + static_cast<int>(static_cast<float>(d) / scale / divisor);
}

int FixedStepExposure(int e, int level, int u, int d) {
    // The step is 2, 10 or 40 by the same thresholds as type 81; d of zero, a level at the target,
    // counts with the positive side.
    const int s = level + 15 < u && e > 1000 ? 2 : level + 30 < u && e > 800 ? 10 : 40;
    return d >= 0 ? e - s : e + s;
}

// The product is truncated; without the floor, a raise of a small value such as 1 times 1.2 would
// truncate back to 1 and never grow.
int Scaled(int value, double a) {
    int v = static_cast<int>(value * a);
    if (a > 1.0 && v < kMinRaisedValue) v = kMinRaisedValue;
    return v;
}

}  // namespace

// The wait is 50000 divided by the square of the frame rate, capped: 10 fps gives 500 ms and 30
// fps gives 55 ms, while zero, negative or NaN rates take the cap because the negated comparison
// is true for them.
DWORD AutoExposureWaitMs(double displayFps) {
    if (!(displayFps > 0.0)) return kMaxAdjustWaitMs;
    const double q = 50000.0 / (displayFps * displayFps);
    if (q >= kMaxAdjustWaitMs) return kMaxAdjustWaitMs;
    return static_cast<DWORD>(q);
}

int Type81GainIndex(int gain) {
    int index = 0;
    for (int i = 0; i < static_cast<int>(std::size(kType81GainTable)); ++i)
        if (std::abs(kType81GainTable[i] - gain) <= kType81GainTolerance) index = i;
    return index;
}

// The result is -1 for an empty frame or a window without pixels, 0 when the measurement fails,
// otherwise the mean level.
int MeanLevelOverArea(const CDibImage& frame, const double area[4], int bitDepth, int lsbAligned) {
    if (frame.IsEmpty()) return -1;
    const int w = frame.m_nWidth, h = frame.m_nHeight;
    // The window is chosen on the picture from its top; DIB rows run from the bottom.
    const int left = std::clamp(static_cast<int>(area[0] * w), 0, w);
    const int top = std::clamp(static_cast<int>(area[1] * h), 0, h);
    const int right = std::clamp(static_cast<int>(area[2] * w), 0, w);
    const int bottom = std::clamp(static_cast<int>(area[3] * h), 0, h);
    if (right <= left || bottom <= top) return -1;
    // Example: with h = 480 and area fractions 0.1 to 0.5 from the top, the rows run from 240 to
    // 432 counted from the bottom.
    const RECT rows{left, h - bottom, right, h - top};
    AnalysisParams p;
    p.nBits = bitDepth;
    p.bLsbAligned = lsbAligned;
    ImageDesc d;
    frame.Describe(&d, &rows);
    if (MeasureMeanLevel(&d, nullptr, &p, 0, 0) != IMG_OK) return 0;
    // Colour frames return the plain average of the three channel means.
    if (frame.m_nBpp >= 24) {
        const LevelStats& s = p.meanStats;
        return (s.nChannelMean[0] + s.nChannelMean[1] + s.nChannelMean[2]) / 3;
    }
    return p.meanStats.nMean;
}

// The result is 0 when nothing was measured or the wait has not passed, and 1 after a measurement
// past the wait, whether or not anything was changed.
int AutoExposureStep(AutoExposureState& st, CCameraUnit& camera, const CDibImage& frame, double displayFps, DWORD now,
                     IExposureControl& control, AutoExposureChange* change) {
    const int mode = camera.m_AutoIris;
    if ((mode != kAutoIrisExposure && mode != kAutoIrisGain) || frame.IsEmpty()) return 0;

    RestartExpiredWindow(st.tooHigh, st.tooHighStart, now);
    RestartExpiredWindow(st.tooLow, st.tooLowStart, now);
    // Both limits hit within their windows means the level swings back and forth, so the damping
    // is halved and both windows restart.
    if (st.tooHigh && st.tooLow) {
        st.tooHigh = st.tooLow = 0;
        st.tooHighStart = st.tooLowStart = now;
        st.lastReduction = now;
        st.damping /= 2;
    }
    // A full kDampingRestoreMs without halving brings the damping back to its default.
    if (now - st.lastReduction > kDampingRestoreMs) st.damping = kAutoExposureDamping;

    const int type = camera.m_Type;
    int u = MeanLevelOverArea(frame, camera.m_AIArea, camera.GetBitDepth(), IsT2TypeCode(type) ? 0 : 1);
    if (u < 0) return 0;  // a window without pixels measures nothing and must not drive the camera
    // A black reading is raised to 1 so the ratio below never divides by zero.
    if (u == 0) u = 1;

    const int level = camera.m_AILevel;
    const double w = st.damping;
    // The ratio is clamped to the damping band: level 128, u 64 and w 0.5 give 2, cut to 1.5, and
    // raise the too-high flag.
    double a = static_cast<double>(level) / u;
    const int d = level - u;
    if (a < 1 - w) {
        a = 1 - w;
        st.tooLow = 1;
    }
    if (a > 1 + w) {
        a = 1 + w;
        st.tooHigh = 1;
    }
    // The ring is fed on every measured frame, before the wait check, so a change only happens
    // after a whole ring of samples at least 20 percent off.
    st.offRing[st.offIndex] = a <= 0.8 || a >= 1.2 ? 1 : 0;
    st.offIndex = (st.offIndex + 1) % static_cast<int>(std::size(st.offRing));
    bool off = true;
    for (int v : st.offRing) off = off && v == 1;

    if (now - st.lastAdjust < AutoExposureWaitMs(displayFps)) return 0;
    st.lastAdjust = now;
    // A level close enough on any recent sample still uses up this turn of the wait.
    if (!off) return 1;

    if (mode == kAutoIrisGain) {
        const int g = ClampTo(Scaled(control.GetGain(), a), control.GetGainMin(), control.GetGainMax());
        control.SetGain(g);
        camera.m_GlobalGain = g;
        if (change) *change = {kIdcGlobalGain, g};
        return 1;
    }
    int e = camera.m_Exposure;
    if (type == 81)
        e = Type81Exposure(e, level, u, d, control.GetGain(), control.GetExposureMax());
    else if (IsFixedStepType(type))
        e = FixedStepExposure(e, level, u, d);
    else
        e = Scaled(e, a);
    // ClampTo copes with cameras that answer 0 for both limits.
    e = ClampTo(e, control.GetExposureMin(), control.GetExposureMax());
    control.SetExposure(e);
    camera.m_Exposure = e;
    if (change) *change = {kIdcExposure, e};
    return 1;
}

namespace dv::view {

// The function-local static is built once on first use, and the language makes that first
// construction thread-safe.
AutoExposureState& SharedAutoExposure() {
    static AutoExposureState state;
    return state;
}

}  // namespace dv::view
