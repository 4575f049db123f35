/*
 * Fills the parameter record of the 1600 x 1200 head at construction. Trigger, exposure and gain
 * go straight to three registers through the controller's 0xD0/0xD1 requests with a 3 s timeout.
 * Each of these setters stores its value only after the write succeeds, while window, start-up and
 * flips touch no register.
 */
#include "camera/t2/heads/SensorICX274.h"

namespace {

constexpr SensorCommonForm kForm{/*triggerModeReported=*/false, /*windowHasBinning=*/true};

void SetDefaults(SensorParams& p) {
    p.nSensorWidth = p.nDefaultWidth = p.nWindowWidth = 1600;
    p.nSensorHeight = p.nDefaultHeight = p.nWindowHeight = 1200;
    p.nLineLength = 1920;
    p.nFrameLength = 1252;
    p.nGainMin = 0;
    p.nGainMax = 1023;
    p.nGain = p.nGainDefault = 256;
    p.bGainSupported = 1;
    p.nExposureMin = 1;
    p.nExposureMax = 1252;
    p.nExposure = p.nExposureDefault = 1;
    p.bExposureSupported = 1;
    p.nShutterMin = 1;
    p.nShutterMax = 1252;
    p.nShutter = p.nShutterDefault = 1;
    p.bShutterSupported = 0;
    p.bMirrorVSupported = 1;
    p.bMirrorHSupported = 1;
    p.nPixelClock = 60000;
    p.nOrientation = 0;
}

}  // namespace

CSensorICX274::CSensorICX274(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorCommon(controller, i2cAddress, kForm) {
    SetDefaults(m_Params);
}

int CSensorICX274::IsReady() { return 1; }
int CSensorICX274::Init() { return 1; }
int CSensorICX274::SetWindow(int, int, int, int, int) { return 1; }

int CSensorICX274::SetTriggerMode(int mode) {
    // Any nonzero mode writes 1, but m_nTriggerMode keeps the mode as given, so 5 is stored as 5.
    if (!WriteRegister(kTriggerRegister, mode ? 1 : 0)) return 0;
    m_nTriggerMode = mode;
    return 1;
}

int CSensorICX274::SetExposureTime(int value) {
    // Not clamped: a value outside 1..1252 is written and stored unchanged.
    if (!WriteRegister(kExposureRegister, static_cast<uint32_t>(value))) return 0;
    m_Params.nExposure = value;
    return 1;
}

int CSensorICX274::SetGain(int value) {
    if (!WriteRegister(kGainRegister, static_cast<uint32_t>(value))) return 0;
    m_Params.nGain = value;
    return 1;
}

// The exposure register counts in 0.1 ms already; the reported shutter stays as constructed.
int CSensorICX274::SetShutterTime(int tenthsOfMs) { return SetExposureTime(tenthsOfMs); }

int CSensorICX274::SetMirrorV(int on) {
    m_Params.nMirrorV = on;
    return 1;
}

int CSensorICX274::SetMirrorH(int on) {
    m_Params.nMirrorH = on;
    return 1;
}

int CSensorICX274::UserDataAccess(int, void*) { return 1; }

int CSensorICX274::WriteRegister(int address, uint32_t value) {
    if (!m_pController) return 0;
    return m_pController->WriteRequestD0(static_cast<uint16_t>(address), value, kRegisterTimeoutMs);
}

int CSensorICX274::ReadRegister(int address, uint32_t* value) {
    if (!m_pController) return 0;
    return m_pController->ReadRequestD1(static_cast<uint16_t>(address), value, kRegisterTimeoutMs);
}

CSensorBase* MakeSensorICX274(CControllerBase* controller, uint8_t i2cAddress) {
    // The caller owns the returned object.
    return new CSensorICX274(controller, i2cAddress);
}
