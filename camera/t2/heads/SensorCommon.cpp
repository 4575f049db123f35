/*
 * Routes every getter through Answer, which reads one record word through a member pointer, so
 * adding a getter needs only the pointer to the word. Null out-pointers are skipped rather than
 * failing. The form fixed at construction decides two answers: whether GetTriggerMode reports
 * success, and whether GetWindow returns the stored binning or kNoBinning. KeepWindow writes the
 * same five window words that GetWindow reads back.
 */
#include "camera/t2/heads/SensorCommon.h"

namespace {
// The binning mode reported by heads whose form has no binning.
constexpr int kNoBinning = 0;
}

CSensorCommon::CSensorCommon(CControllerBase* controller, uint8_t i2cAddress, SensorCommonForm form)
    : CSensorBase(controller, i2cAddress), m_Form(form) {}

// A null out-pointer is skipped and the call still returns 1, so callers may ask for only some of
// the values.
int CSensorCommon::Answer(int32_t SensorParams::*word, int* out) const {
    if (out) *out = m_Params.*word;
    return 1;
}

// Only the five window words change; the line and frame lengths are left to the caller.
void CSensorCommon::KeepWindow(int x, int width, int y, int height, int binning) {
    m_Params.nWindowX = x;
    m_Params.nWindowWidth = width;
    m_Params.nWindowY = y;
    m_Params.nWindowHeight = height;
    m_Params.nBinning = binning;
}

// Each null pointer is skipped, and the result is 1 whatever the form.
int CSensorCommon::GetWindow(int* x, int* width, int* y, int* height, int* binning) {
    Answer(&SensorParams::nWindowX, x);
    Answer(&SensorParams::nWindowWidth, width);
    Answer(&SensorParams::nWindowY, y);
    Answer(&SensorParams::nWindowHeight, height);
    // Without binning, the stored nBinning is never read, so whatever a head kept there stays
    // hidden.
    if (!m_Form.windowHasBinning) {
        if (binning) *binning = kNoBinning;
        return 1;
    }
    return Answer(&SensorParams::nBinning, binning);
}

int CSensorCommon::GetTriggerMode(int* mode) {
    // The mode is written even when the form makes the call return 0.
    if (mode) *mode = m_nTriggerMode;
    return m_Form.triggerModeReported ? 1 : 0;
}

int CSensorCommon::GetExposureTime(int* lines) { return Answer(&SensorParams::nExposure, lines); }
int CSensorCommon::GetGain(int* gain) { return Answer(&SensorParams::nGain, gain); }
int CSensorCommon::GetColorGainR(int* value) { return Answer(&SensorParams::nColorGainR, value); }
int CSensorCommon::GetColorGainG1(int* value) { return Answer(&SensorParams::nColorGainG1, value); }
int CSensorCommon::GetColorGainG2(int* value) { return Answer(&SensorParams::nColorGainG2, value); }
int CSensorCommon::GetColorGainB(int* value) { return Answer(&SensorParams::nColorGainB, value); }
int CSensorCommon::GetExposureTimeMin(int* lines) { return Answer(&SensorParams::nExposureMin, lines); }
int CSensorCommon::GetExposureTimeMax(int* lines) { return Answer(&SensorParams::nExposureMax, lines); }
int CSensorCommon::GetExposureTimeDefault(int* lines) { return Answer(&SensorParams::nExposureDefault, lines); }
int CSensorCommon::GetGainMin(int* value) { return Answer(&SensorParams::nGainMin, value); }
int CSensorCommon::GetGainMax(int* value) { return Answer(&SensorParams::nGainMax, value); }
int CSensorCommon::GetGainDefault(int* value) { return Answer(&SensorParams::nGainDefault, value); }
int CSensorCommon::GetColorGainMin(int* value) { return Answer(&SensorParams::nColorGainMin, value); }
int CSensorCommon::GetColorGainMax(int* value) { return Answer(&SensorParams::nColorGainMax, value); }
int CSensorCommon::GetColorGainDefault(int* value) { return Answer(&SensorParams::nColorGainDefault, value); }
// Returns whatever the last successful SetShutterTime stored, which may be a limited or clamped
// value instead of the requested one.
int CSensorCommon::GetShutterTime(int* tenthsOfMs) { return Answer(&SensorParams::nShutter, tenthsOfMs); }
int CSensorCommon::GetShutterTimeMin(int* tenthsOfMs) { return Answer(&SensorParams::nShutterMin, tenthsOfMs); }
int CSensorCommon::GetShutterTimeMax(int* tenthsOfMs) { return Answer(&SensorParams::nShutterMax, tenthsOfMs); }
int CSensorCommon::GetShutterTimeDefault(int* tenthsOfMs) { return Answer(&SensorParams::nShutterDefault, tenthsOfMs); }
int CSensorCommon::GetMirrorV(int* state) { return Answer(&SensorParams::nMirrorV, state); }
int CSensorCommon::GetMirrorH(int* state) { return Answer(&SensorParams::nMirrorH, state); }
