/*
 * Builds the shared Aptina head from one row of the per-head table. The constructor copies the
 * row's sizes, timings, gain ranges and defaults into the parameter record, and the gain and
 * exposure setters write the row's registers with 16-bit I2C transfers. SetShutterTime turns 0.1
 * ms units into lines from the record's line length and pixel clock, so on a row whose line length
 * is 0 it needs a window stored first. SetWindow checks the window rules, then takes the head lock
 * and hands the window to the head's own ApplyWindow.
 */
#include "camera/t2/heads/SensorAptina.h"

#include <algorithm>

#include "Clock.h"

namespace {

// Step tables indexed by binning mode 0 to 2: origin, width and height must be multiples of the
// entry for the mode; at binning 1, x and y are multiples of 4, width of 32 and height of 4, or of
// 8 with tall steps.
constexpr int kBinningModes = 3;
constexpr int kOriginStep[kBinningModes] = {2, 4, 8};
constexpr int kWidthStep[kBinningModes] = {16, 32, 64};
constexpr int kHeightStep[kBinningModes] = {2, 4, 8};
constexpr int kTallHeightStep[kBinningModes] = {2, 8, 16};
// For a head with encodedGain, the written word keeps the low 7 bits of the gain and ORs in
// 0x1100, so gain 64 (0x40) goes out as 0x1140; other heads write the value unchanged.
constexpr uint32_t kGainBits = 0x7F;
constexpr uint32_t kGainEncoding = 0x1100;

}  // namespace

// By AptinaHead: MT9F001 (and MT9F002), MT9P001, MT9J001.
const AptinaHeadRow kAptinaHeadRows[3] = {
    {4608, 3288, 0, 0, 4608, 3288, 4920, 3431, 1, 127, 64, 3288, 3288, 1754, 0, 96000, 0x41,
     0x3012, 0x305E, {0x305A, 0x3056, 0x305C, 0x3058}, /*encodedGain=*/true, /*tallHeightSteps=*/false},
    {2592, 1944, 0, 0, 2592, 1944, 0, 0, 0, 63, 16, 1920, 1920, 666, 1, 96000, 0,
     0x0009, 0x0035, {0x002D, 0x002B, 0x002E, 0x002C}, /*encodedGain=*/false, /*tallHeightSteps=*/true},
    {3856, 2764, 8, 8, 3840, 2752, 4436, 2988, 0, 127, 64, 2764, 1300, 1300, 0, 80000, 0x241,
     0x0202, 0x305E, {0x305A, 0x3056, 0x305C, 0x3058}, /*encodedGain=*/true, /*tallHeightSteps=*/true},
};

// The AptinaHead value indexes the table, so the enum order must match the row order; m_Row refers
// into the static table and is never copied.
CSensorAptina::CSensorAptina(CControllerBase* controller, uint8_t i2cAddress, AptinaHead head)
    : CSensorCommon(controller, i2cAddress), m_Row(kAptinaHeadRows[static_cast<int>(head)]) {
    SensorParams& p = m_Params;
    p.nSensorWidth = m_Row.sensorWidth;
    p.nSensorHeight = m_Row.sensorHeight;
    p.nOriginX = m_Row.originX;
    p.nOriginY = m_Row.originY;
    // The window starts at the default size, while its x and y are left as the record holds them.
    p.nDefaultWidth = p.nWindowWidth = m_Row.defaultWidth;
    p.nDefaultHeight = p.nWindowHeight = m_Row.defaultHeight;
    p.nAttribute6 = p.nAttribute7 = 1;
    p.nLineLength = m_Row.lineLength;
    p.nFrameLength = m_Row.frameLength;
    p.nAttribute16 = m_Row.attribute16;
    p.nGainMax = m_Row.gainMax;
    p.nGain = p.nGainDefault = m_Row.gainDefault;
    p.bGainSupported = 1;
    p.nExposureMin = 1;
    // Exposure is kept within 1 to 0x7FFF lines, and this maximum also caps SetShutterTime.
    p.nExposureMax = 0x7FFF;
    p.nExposure = m_Row.exposure;
    p.nExposureDefault = m_Row.exposureDefault;
    p.bExposureSupported = 1;
    // One group per colour channel (R, G1, G2, B), each with the same range and default.
    p.nColorGainMin = p.nWord35 = p.nWord40 = p.nWord45 = 0;
    p.nColorGainMax = p.nWord36 = p.nWord41 = p.nWord46 = m_Row.gainMax;
    p.nColorGainR = p.nColorGainG1 = p.nColorGainG2 = p.nColorGainB = m_Row.gainDefault;
    p.nColorGainDefault = p.nWord38 = p.nWord43 = p.nWord48 = m_Row.gainDefault;
    p.bColorGainSupported = p.nWord39 = p.nWord44 = p.nWord49 = 1;
    p.nShutterMin = 1;
    p.nShutterMax = 20000;
    p.nShutter = p.nShutterDefault = m_Row.shutterDefault;
    p.bShutterSupported = 1;
    p.bMirrorVSupported = p.bMirrorHSupported = m_Row.mirrorSupported;
    p.nBitsPerPixel = 12;
    p.nPixelClock = m_Row.pixelClock;
    // The read mode starts from the row value, which is 0 for the MT9P001 row.
    m_nReadMode = m_Row.readMode;
}

void CSensorAptina::Pause(int milliseconds) { dv::CurrentClock().Sleep(milliseconds); }

// A failed read or a chip id of 0 both count as not ready.
int CSensorAptina::IsReady() {
    uint32_t id = 0;
    return ReadRegister(kChipIdRegister, &id) && id != 0 ? 1 : 0;
}

// Only these three heads answer the trigger mode as absent.
int CSensorAptina::GetTriggerMode(int* mode) { return CSensorBase::GetTriggerMode(mode); }

// Register access: one write of address and value, or the address then a two-byte read.

int CSensorAptina::WriteRegister(int address, uint32_t value) {
    if (!m_pController) return 0;
    // Four bytes, register address high then low, then value high then low, so register 0x3012
    // with value 0x0100 goes out as 30 12 01 00; value bits above 16 are dropped.
    const uint8_t bytes[4] = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                              static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return m_pController->WriteI2c(m_nI2cAddress, bytes, 4, kRegisterTimeoutMs) ? 1 : 0;
}

int CSensorAptina::ReadRegister(int address, uint32_t* value) {
    if (!m_pController) return 0;
    const uint8_t at[2] = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
    uint8_t bytes[2] = {};
    // The address write selects the register and a separate two-byte read returns it high byte
    // first; if either fails, 0 is returned and *value is left untouched.
    if (!m_pController->WriteI2c(m_nI2cAddress, at, 2, kRegisterTimeoutMs) ||
        !m_pController->ReadI2c(m_nI2cAddress, bytes, 2, kRegisterTimeoutMs))
        return 0;
    // A null value pointer still lets the call act as a readability probe.
    if (value) *value = bytes[0] * 256u + bytes[1];
    return 1;
}

uint32_t CSensorAptina::ReadOr(int address, uint32_t fallback) {
    uint32_t value = 0;
    return ReadRegister(address, &value) ? value : fallback;
}

// Gains and exposure.

int CSensorAptina::WriteGain(int32_t SensorParams::*word, uint16_t reg, int value) {
    // The record takes the value before the write, so it holds the requested gain even when the
    // I2C write fails.
    m_Params.*word = value;
    const uint32_t encoded =
        m_Row.encodedGain ? (static_cast<uint32_t>(value) & kGainBits) | kGainEncoding : static_cast<uint32_t>(value);
    return WriteRegister(reg, encoded);
}

int CSensorAptina::SetGain(int value) { return WriteGain(&SensorParams::nGain, m_Row.gainRegister, value); }
int CSensorAptina::SetColorGainR(int value) {
    return WriteGain(&SensorParams::nColorGainR, m_Row.colourRegisters[0], value);
}
int CSensorAptina::SetColorGainG1(int value) {
    return WriteGain(&SensorParams::nColorGainG1, m_Row.colourRegisters[1], value);
}
int CSensorAptina::SetColorGainG2(int value) {
    return WriteGain(&SensorParams::nColorGainG2, m_Row.colourRegisters[2], value);
}
int CSensorAptina::SetColorGainB(int value) {
    return WriteGain(&SensorParams::nColorGainB, m_Row.colourRegisters[3], value);
}

int CSensorAptina::SetExposureTime(int lines) {
    // No range check is made here; the record changes even if the write fails.
    m_Params.nExposure = lines;
    return WriteRegister(m_Row.exposureRegister, static_cast<uint32_t>(lines));
}

// Lines = t / line period, at least 1 and at most the exposure maximum; a request beyond the
// maximum reports the time the maximum gives.
int CSensorAptina::SetShutterTime(int tenthsOfMs) {
    // SetWindow takes the same lock, so the line length read below cannot change in the middle of
    // the conversion.
    std::lock_guard<std::recursive_mutex> hold(m_headLock);
    const uint32_t t = static_cast<uint32_t>(tenthsOfMs);
    if (t == 0) return 0;
    // Line period in the unit of t: for the MT9F001 row, 4920 * 10 / 96000 = 0.5125, so t = 100
    // gives 195.12, truncated to 195 lines.
    const double period = m_Params.nLineLength * 10.0 / m_Params.nPixelClock;
    // No line length before the first window (MT9P001): nothing to convert with.
    if (!(period > 0)) return 0;
    // The line count is truncated toward zero, then raised to at least 1 line.
    const double lines = std::max(1.0, static_cast<double>(static_cast<uint64_t>(t / period)));
    const int maximum = m_Params.nExposureMax;
    // With period 0.5125, t = 20000 gives 39024 lines, which is more than 32767; 32767 lines are
    // written and the reported shutter is int(32767 * 0.5125) = 16793.
    const bool limited = lines > maximum;
    if (!SetExposureTime(limited ? maximum : static_cast<int>(lines))) return 0;
    // The record's shutter changes only after a successful exposure write.
    m_Params.nShutter = limited ? static_cast<int>(maximum * period) : static_cast<int>(t);
    return 1;
}

// Only the record changes; this class writes no flip register.
int CSensorAptina::SetMirrorV(int on) {
    m_Params.nMirrorV = on;
    return 1;
}

int CSensorAptina::SetMirrorH(int on) {
    m_Params.nMirrorH = on;
    return 1;
}

// Window.

bool CSensorAptina::IsWindowAccepted(int x, int width, int y, int height, int binning) const {
    // A binning mode outside 0 to 2 is rejected before it can index the step tables.
    if (binning < 0 || binning >= kBinningModes) return false;
    if (x < 0 || y < 0 || width < kMinWidth || height < kMinHeight) return false;
    // The comparison is written as a subtraction and requires x + width and y + height to stay
    // within the sensor.
    if (x > m_Params.nSensorWidth - width || y > m_Params.nSensorHeight - height) return false;
    // The MT9P001 and MT9J001 rows use tall steps, so at binning 2 their height must be a multiple
    // of 16.
    const int heightStep = m_Row.tallHeightSteps ? kTallHeightStep[binning] : kHeightStep[binning];
    return x % kOriginStep[binning] == 0 && y % kOriginStep[binning] == 0 &&
           width % kWidthStep[binning] == 0 && height % heightStep == 0;
}

int CSensorAptina::SetWindow(int x, int width, int y, int height, int binning) {
    // The rule check runs before the lock; a rejected window returns 0 and touches neither the
    // record nor the sensor.
    if (!m_pController || !IsWindowAccepted(x, width, y, height, binning)) return 0;
    std::lock_guard<std::recursive_mutex> hold(m_headLock);
    return ApplyWindow(x, width, y, height, binning);
}

// The line length stored here is what SetShutterTime converts with afterwards.
void CSensorAptina::StoreWindow(const AptinaWindow& window) {
    SensorParams& p = m_Params;
    p.nWindowX = window.x;
    p.nWindowY = window.y;
    p.nWindowWidth = window.width;
    p.nWindowHeight = window.height;
    p.nBinning = window.binning;
    p.nLineLength = window.lineLength;
    p.nFrameLength = window.frameLength;
}

// With settings false, only the default window is requested. The shutter restores the current
// nShutter, not its default, and it converts with the line length from before the default window
// is applied.
void CSensorAptina::ApplyDefaults(bool settings) {
    const SensorParams& p = m_Params;
    if (settings) {
        SetGain(p.nGainDefault);
        SetShutterTime(p.nShutter);
        SetMirrorV(p.nMirrorVDefault);
        SetMirrorH(p.nMirrorHDefault);
    }
    // The SetWindow result is ignored, so a rejected default window leaves the record unchanged.
    SetWindow(p.nOriginX, p.nDefaultWidth, p.nOriginY, p.nDefaultHeight, p.nDefaultBinning);
}
