/*
 * Drives the 640 x 512 head: each setter writes its FPGA registers through
 * WriteFpgaRegisterVerified and updates m_Params only when the write succeeds. Exposure arrives
 * either in tenths of a millisecond or in seconds; both become one 16-bit microsecond count and
 * keep nShutter and dExposureEx in step. The window, trigger mode and bit depth touch no register:
 * the window goes to KeepWindow, the mode is stored, and a depth change passes the current window
 * through SetWindow again.
 */
#include "camera/t2/heads/SensorPid33A0.h"

#include <algorithm>

CSensorPid33A0::CSensorPid33A0(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorCommon(controller, i2cAddress) {
    SensorParams& p = m_Params;
    p.nSensorWidth = p.nDefaultWidth = p.nWindowWidth = 640;
    p.nSensorHeight = p.nDefaultHeight = p.nWindowHeight = 512;
    p.nLineLength = 736;
    p.nFrameLength = 536;
    p.nGainMax = 1;
    p.bGainSupported = 1;
    p.nShutterMin = 1;
    p.nShutterMax = 200;
    p.nShutter = p.nShutterDefault = 1;
    p.dExposureExMin.Set(0.0001);
    p.dExposureExMax.Set(0.02);
    p.dExposureEx.Set(0.0001);
    p.dExposureExDefault.Set(0.0001);
    p.bExposureExSupported = 1;
    p.bMirrorVSupported = p.bMirrorHSupported = 1;
    p.nBitsPerPixel = 8;
    p.nOrientation = 4;
}

int CSensorPid33A0::Init() {
    // Defaults are applied in this order: gain, flips, then the full default window at the origin.
    SetGain(m_Params.nGainDefault);
    SetMirrorH(m_Params.nMirrorHDefault);
    SetMirrorV(m_Params.nMirrorVDefault);
    SetWindow(m_Params.nOriginX, m_Params.nDefaultWidth, m_Params.nOriginY, m_Params.nDefaultHeight, 0);
    return 1;
}

int CSensorPid33A0::SetWindow(int x, int width, int y, int height, int binning) {
    KeepWindow(x, width, y, height, binning);
    return 1;
}

int CSensorPid33A0::SetTriggerMode(int mode) {
    if (!m_pController) return 0;
    m_nTriggerMode = mode;
    return 1;
}

int CSensorPid33A0::SetBitMode16(int on) {
    m_Params.nBitsPerPixel = on ? 16 : 8;
    const SensorParams& p = m_Params;
    SetWindow(p.nWindowX, p.nWindowWidth, p.nWindowY, p.nWindowHeight, p.nBinning);
    return 1;
}

int CSensorPid33A0::SetGain(int gain) {
    // The unsigned cast turns a negative gain into a huge value, which min brings down to
    // nGainMax, 1 here.
    const uint32_t v = std::min(static_cast<uint32_t>(gain), static_cast<uint32_t>(m_Params.nGainMax));
    if (!WriteFpgaRegisterVerified(kGainRegister, v)) return 0;
    m_Params.nGain = static_cast<int>(v);
    return 1;
}

int CSensorPid33A0::WriteMicroseconds(uint32_t microseconds) {
    // The low byte goes to 241 first; if that write fails, the high byte is not written. 20000
    // microseconds, the largest setting, goes out as 0x20 then 0x4E.
    return WriteFpgaRegisterVerified(kExposureRegister, microseconds & 0xFF) &&
                   WriteFpgaRegisterVerified(kExposureRegister + 1, microseconds >> 8 & 0xFF)
               ? 1
               : 0;
}

int CSensorPid33A0::SetShutterTime(int tenthsOfMs) {
    // As in SetGain, a negative time clamps to nShutterMax. A value of 5 writes 500 microseconds
    // and sets dExposureEx to 0.0005 s.
    const uint32_t t = std::clamp(static_cast<uint32_t>(tenthsOfMs), static_cast<uint32_t>(m_Params.nShutterMin),
                                  static_cast<uint32_t>(m_Params.nShutterMax));
    if (!WriteMicroseconds(t * 100)) return 0;
    m_Params.nShutter = static_cast<int>(t);
    m_Params.dExposureEx.Set(t / 10000.0);
    return 1;
}

int CSensorPid33A0::SetExposureEx(double seconds) {
    const double x = std::clamp(seconds, m_Params.dExposureExMin.Get(), m_Params.dExposureExMax.Get());
    if (!WriteMicroseconds(static_cast<uint32_t>(x * 1000000))) return 0;
    m_Params.dExposureEx.Set(x);
    // Truncates: 0.00015 s writes 150 microseconds but records nShutter as 1.
    m_Params.nShutter = static_cast<int>(x * 10000);
    return 1;
}

int CSensorPid33A0::SetMirrorV(int on) {
    if (!WriteFpgaRegisterVerified(kMirrorVRegister, static_cast<uint32_t>(on))) return 0;
    m_Params.nMirrorV = on;
    return 1;
}

int CSensorPid33A0::SetMirrorH(int on) {
    if (!WriteFpgaRegisterVerified(kMirrorHRegister, static_cast<uint32_t>(on))) return 0;
    m_Params.nMirrorH = on;
    return 1;
}
