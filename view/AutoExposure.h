// Automatic exposure (auto-iris): keeps the mean level of a chosen part of the captured picture at
// the target by changing the camera's exposure or its global gain. One step runs per captured
// frame. A change is made only when the last five frames were all more than 20 % off the target
// and no sooner than the display rate allows; a damping factor shrinks while the corrections
// overshoot both ways.
//
// The step works on explicit inputs: the camera record's settings, the frame, the time and the
// camera's exposure and gain calls behind a seam, so it can be driven by a fake camera and clock.
#pragma once
#include <windows.h>

#include "image/DibImage.h"

class CCameraUnit;

// State kept once for the whole program (both image windows share it, without a lock).
struct AutoExposureState {
    DWORD lastAdjust = 0;
    int tooHigh = 0;
    DWORD tooHighStart = 0;
    int tooLow = 0;
    DWORD tooLowStart = 0;
    DWORD lastReduction = 0;
    double damping = 0.2;  // w
    int offRing[5] = {};   // 1 for a frame more than 20 % off the target
    int offIndex = 0;
};

constexpr double kAutoExposureDamping = 0.2;
constexpr DWORD kClampFlagWindowMs = 1500;
constexpr DWORD kDampingRestoreMs = 3000;
constexpr DWORD kMaxAdjustWaitMs = 2000;
constexpr int kMinRaisedValue = 5;  // an increase never ends below this

// The automatic-exposure settings of the camera record.
enum AutoIrisMode { kAutoIrisOff = 0, kAutoIrisExposure = 1, kAutoIrisGain = 2 };

// The camera calls of the step.
class IExposureControl {
public:
    virtual ~IExposureControl() = default;
    virtual int GetGain() = 0;
    virtual int GetGainMin() = 0;
    virtual int GetGainMax() = 0;
    virtual int SetGain(int gain) = 0;
    virtual int GetExposureMin() = 0;
    virtual int GetExposureMax() = 0;
    virtual int SetExposure(int exposure) = 0;
};

// The calls of a camera record.
class CameraUnitExposureControl : public IExposureControl {
public:
    explicit CameraUnitExposureControl(CCameraUnit& unit) : m_unit(unit) {}
    int GetGain() override;
    int GetGainMin() override;
    int GetGainMax() override;
    int SetGain(int gain) override;
    int GetExposureMin() override;
    int GetExposureMax() override;
    int SetExposure(int exposure) override;

private:
    CCameraUnit& m_unit;
};

// Image-settings dialog controls that show the changed value (the dialog reads it from the
// record; the capture thread sends nothing to it).
constexpr int kIdcGlobalGain = 4032;
constexpr int kIdcExposure = 4047;

// What one step changed: the control whose value changed (0: none) and the new value.
struct AutoExposureChange {
    int control = 0;
    int value = 0;
};

// Least time between two adjustments at a display rate: min(50000 / rate², 2000) ms (integer
// quotient). A rate of 0 or below (nothing drawn yet) waits the longest.
DWORD AutoExposureWaitMs(double displayFps);

// The index of the last value of camera type 81's gain table within 299 of `gain`; 0 when none.
int Type81GainIndex(int gain);

// One step on the captured frame. Reads m_AutoIris, m_AILevel, m_AIArea, m_Type, m_Exposure of the
// record and writes m_GlobalGain or m_Exposure. Returns 1 when it ran, 0 when it was off, had
// nothing to measure or waited.
int AutoExposureStep(AutoExposureState& state, CCameraUnit& camera, const CDibImage& frame, double displayFps,
                     DWORD now, IExposureControl& control, AutoExposureChange* change = nullptr);

// The mean level of the frame over the window given as fractions of the width and height (left,
// top, right, bottom from the top-left); -1 when the window holds no pixel.
int MeanLevelOverArea(const CDibImage& frame, const double area[4], int bitDepth, int lsbAligned);

namespace dv::view {
// The program's one automatic-exposure state, shared by both image windows.
AutoExposureState& SharedAutoExposure();
}  // namespace dv::view
