/*
 * Drives the IMX675 head. The constructor clears the support flags for gain, exposure, flips and
 * black level. The window, bit depth and trigger calls only check and store values in m_Params,
 * and the window and bit depth calls then reapply the stored shutter time. Exposure in 0.1 ms or
 * seconds becomes microseconds, then lines of 1125000 / pixel clock µs each, then SetExposureTime.
 */
#include "camera/t2/heads/SensorIMX675.h"

#include <algorithm>
#include <cmath>

#include "camera/t2/heads/ImxRegisterPairs.h"

namespace {
constexpr double kLineClocks = 1125000.0;
}  // namespace

CSensorIMX675::CSensorIMX675(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorImx(controller, i2cAddress, *FindImxHead("CSensorIMX675")) {
    // No register of the sensor carries these settings.
    m_Params.bGainSupported = 0;
    m_Params.bExposureSupported = 0;
    m_Params.bExposureExSupported = 0;
    m_Params.bMirrorVSupported = 0;
    m_Params.bMirrorHSupported = 0;
    m_Params.bBlackSupported = 0;
}

int CSensorIMX675::Init() {
    SetGain(m_Params.nGainDefault);
    SetExposureTime(m_Params.nExposureDefault);
    SetWindow(0, m_Params.nSensorWidth, 0, m_Params.nSensorHeight, 0);
    return 1;
}

int CSensorIMX675::SetWindow(int x, int width, int y, int height, int binning) {
    const SensorParams& p = m_Params;
    if (binning != 0) return 0;  // the sensor has no binning here
    if (x < 0 || y < 0 || width <= 0 || height <= 0) return 0;
    // X and y must be even, width a multiple of 16 and height of 4. After these checks only x can
    // move when rounded up: x 6 becomes 8.
    if (x % 2 || y % 2 || width % 16 || height % 4) return 0;
    const int x2 = ImxRoundUp(x, 4), width2 = ImxRoundUp(width, 4);
    const int y2 = ImxRoundUp(y, 2), height2 = ImxRoundUp(height, 4);
    if (x2 + width2 > p.nSensorWidth || y2 + height2 > p.nSensorHeight) return 0;
    m_Params.nWindowX = x2;
    m_Params.nWindowY = y2;
    m_Params.nWindowWidth = width2;
    m_Params.nWindowHeight = height2;
    m_Params.nBinning = 0;
    // The stored shutter is reapplied for the new window.
    SetShutterTime(m_Params.nShutter);
    return 1;
}

int CSensorIMX675::SetBitMode16(int on) {
    m_Params.nBitsPerPixel = on ? 16 : 8;
    // The stored window is re-run so the shutter is applied again after the depth change.
    SetWindow(m_Params.nWindowX, m_Params.nWindowWidth, m_Params.nWindowY, m_Params.nWindowHeight, 0);
    return 1;
}

int CSensorIMX675::SetTriggerMode(int mode) {
    // The mode is stored only with a controller, and the call always returns 0.
    if (m_pController) m_nTriggerMode = mode;
    return 0;
}

int CSensorIMX675::SetExposureMicroseconds(uint64_t microseconds) {
    if (m_Params.nPixelClock <= 0) return 0;
    const double lineTime = kLineClocks / m_Params.nPixelClock;
    // With a pixel clock of 74250 a line lasts about 15.15 µs, so 1000 µs gives 66 lines. Times
    // under one line become 1.
    const double lines = std::trunc(static_cast<double>(microseconds) / lineTime);
    return SetExposureTime(lines < 1.0 ? 1 : static_cast<int>(std::min(lines, 2147483647.0)));
}

int CSensorIMX675::SetShutterTime(int tenthsOfMs) {
    return SetShutterThroughCount(tenthsOfMs, 100, [this](uint64_t us) { return SetExposureMicroseconds(us); });
}

int CSensorIMX675::SetExposureEx(double seconds) {
    return SetSecondsThroughCount(seconds, 1e6, [this](uint64_t us) { return SetExposureMicroseconds(us); });
}
