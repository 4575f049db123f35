/*
 * Drives a sensor whose 16-bit registers sit at 16-bit addresses, both sent high byte first over
 * I2C. Init clears register 0x3E, loads tables A, B and C in that order, then applies the defaults
 * through the setters. Window, exposure, gain and flips each write their registers and record the
 * setting in m_Params. SetShutterTime converts a time to lines using the current line length, so
 * its result depends on what SetBitMode16 last set.
 */
#include "camera/t2/heads/SensorPid3140.h"

#include <algorithm>

namespace {

constexpr int kBusTimeoutMs = 3000;
constexpr uint16_t kHoldRegister = 0x01, kFlipRegister = 0x02;
// Rows are sent 68 and columns 132 above the window origin, e.g. y = 4 goes out as 72.
constexpr uint16_t kWindowRegister = 0x04;  // y + 68, height, x + 132, width
constexpr uint16_t kExposureRegister = 0x0F;
constexpr uint16_t kGainRegister = 0x23;  // and 0x24
constexpr uint16_t kTableGuardRegister = 0x3E;
constexpr uint16_t kLineTimingRegister = 0x21A, kDepthRegister = 0x21C;
constexpr int kRowOffset = 68, kColumnOffset = 132;
constexpr uint32_t kFlipV = 0x01, kMirrorH = 0x02;
constexpr uint32_t kLineTiming16 = 924, kLineTiming8 = 720;
constexpr int kLineClocksPerTiming = 8;
// Indexed by gain step; any step above kGainSteps takes the last code, 0.
constexpr uint32_t kGainCodes[CSensorPid3140::kGainSteps + 1] = {2, 3, 20, 21, 22, 23, 56, 57, 58, 59, 60, 61, 0};

// For non-negative values, rounds up to a multiple of step: RoundUp(637, 4) = 640.
int RoundUp(int value, int step) { return (value + step - 1) / step * step; }

}  // namespace

CSensorPid3140::CSensorPid3140(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorCommon(controller, i2cAddress) {
    SensorParams& p = m_Params;
    p.nSensorWidth = p.nDefaultWidth = p.nWindowWidth = p.nLineLength = 1280;
    p.nSensorHeight = p.nDefaultHeight = p.nWindowHeight = p.nFrameLength = 1024;
    p.nGainMax = 11;
    p.bGainSupported = 1;
    p.nExposureMin = 1;
    p.nExposureMax = 1372;
    p.nExposure = p.nExposureDefault = 1240;
    p.bExposureSupported = 1;
    p.nShutterMin = 1;
    p.nShutterMax = 30000;
    p.nShutter = 100;
    p.nShutterDefault = 200;
    p.bMirrorVSupported = p.bMirrorHSupported = 1;
    p.nPixelClock = 37125;
}

int CSensorPid3140::WriteRegister(int address, uint32_t value) {
    if (!m_pController) return 0;
    // Only bits 0 to 15 of value are sent; e.g. 0x1ABCD goes out as 0xAB, 0xCD.
    const uint8_t bytes[4] = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                              static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return m_pController->WriteI2c(m_nI2cAddress, bytes, 4, kBusTimeoutMs) ? 1 : 0;
}

int CSensorPid3140::ReadRegister(int address, uint32_t* value) {
    if (!m_pController) return 0;
    const uint8_t where[2] = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
    uint8_t bytes[2] = {};
    // The address bytes are written first, then two bytes are read at the read address (bit 0
    // set).
    if (!m_pController->WriteI2c(m_nI2cAddress, where, 2, kBusTimeoutMs) ||
        !m_pController->ReadI2c(static_cast<uint8_t>(m_nI2cAddress | 1), bytes, 2, kBusTimeoutMs))
        return 0;
    if (value) *value = bytes[0] * 256u + bytes[1];
    return 1;
}

// Write results are not examined: the start-up reports success.
int CSensorPid3140::Init() {
    WriteRegister(kTableGuardRegister, 0);
    // Table B is read for table A's count, so it must hold at least that many entries.
    for (const auto* table : {kPid3140TableA.data(), kPid3140TableB.data()})
        for (int i = 0; i < kPid3140TableACount; ++i) WriteRegister(table[i].address, table[i].value);
    for (const SensorRegisterEntry& row : kPid3140TableC) WriteRegister(row.address, row.value);
    SetGain(m_Params.nGainDefault);
    SetExposureTime(m_Params.nExposureDefault);
    SetMirrorH(m_Params.nMirrorHDefault);
    SetMirrorV(m_Params.nMirrorVDefault);
    SetWindow(0, m_Params.nSensorWidth, 0, m_Params.nSensorHeight, 0);
    return 1;
}

int CSensorPid3140::SetWindow(int x, int width, int y, int height, int binning) {
    // E.g. x 5, width 637, y 3, height 479 become 8, 640, 4, 480 and write 72, 480, 140, 640 to
    // registers 0x04 to 0x07.
    x = RoundUp(x, 4);
    width = RoundUp(width, 4);
    y = RoundUp(y, 2);
    height = RoundUp(height, 2);
    if (x < 0 || y < 0 || width <= 0 || height <= 0) return 0;
    if (x + width > m_Params.nSensorWidth || y + height > m_Params.nSensorHeight) return 0;
    const int values[4] = {y + kRowOffset, height, x + kColumnOffset, width};
    // The window writes are not checked; m_Params changes once the bounds pass.
    for (int i = 0; i < 4; ++i) WriteRegister(kWindowRegister + i, static_cast<uint32_t>(values[i]));
    m_Params.nWindowX = x;
    m_Params.nWindowY = y;
    m_Params.nWindowWidth = width;
    m_Params.nWindowHeight = height;
    m_Params.nBinning = binning;
    return 1;
}

int CSensorPid3140::SetBitMode16(int on) {
    uint32_t depth = 0;
    // A failed read of register 0x21C aborts before any write.
    if (!ReadRegister(kDepthRegister, &depth)) return 0;
    const uint32_t timing = on == 1 ? kLineTiming16 : kLineTiming8;
    WriteRegister(kLineTimingRegister, timing & 0xFF);
    const int written = WriteRegister(kLineTimingRegister + 1, timing >> 8);
    // Line length becomes 924 x 8 = 7392 clocks in 16-bit mode or 720 x 8 = 5760 otherwise; only
    // the high-byte write decides the result.
    m_Params.nLineLength = static_cast<int>(timing) * kLineClocksPerTiming;
    return written;
}

int CSensorPid3140::SetExposureTime(int lines) {
    // The comparison is unsigned, so a negative count clamps to nExposureMax (1372), while 0
    // passes through.
    const uint32_t n = std::min(static_cast<uint32_t>(lines), static_cast<uint32_t>(m_Params.nExposureMax));
    if (!WriteRegister(kExposureRegister, n)) return 0;
    m_Params.nExposure = static_cast<int>(n);
    return 1;
}

int CSensorPid3140::SetGain(int step) {
    const uint32_t code = kGainCodes[std::min(static_cast<uint32_t>(step) & 0xFF, static_cast<uint32_t>(kGainSteps))];
    // Multiplying by 257 puts the code in both bytes: 20 x 257 = 0x1414, and the same value goes
    // to 0x23 and 0x24.
    WriteRegister(kGainRegister, code * 257);
    WriteRegister(kGainRegister + 1, code * 257);
    // nGain keeps the step as asked even when it was clamped, and 1 is returned whatever the
    // writes did.
    m_Params.nGain = step;
    return 1;
}

int CSensorPid3140::SetShutterTime(int tenthsOfMs) {
    if (tenthsOfMs == 0 || m_Params.nPixelClock <= 0) return 0;
    // At the starting line length, 1280 x 10 / 37125 = 0.345 per line, so 100 gives 290 lines.
    const double perLine = m_Params.nLineLength * 10.0 / m_Params.nPixelClock;  // 0.1 ms per line
    const int64_t lines = std::max<int64_t>(static_cast<int64_t>(tenthsOfMs / perLine), 1);
    const int64_t most = m_Params.nExposureMax;
    if (!SetExposureTime(static_cast<int>(std::min(most, lines)))) return 0;
    // A longer time clamps to 1372 lines and reports 1372 x 0.345 = 473 tenths; a negative time
    // becomes 1 line.
    m_Params.nShutter = lines > most ? static_cast<int>(most * perLine) : tenthsOfMs;
    return 1;
}

// The flips share register 0x02, changed while register 0x01 holds the sensor.
int CSensorPid3140::SetFlipBit(uint32_t bit, int on) {
    uint32_t value = 0;
    // An unreadable register is taken as 0 before the bit is applied.
    if (!ReadRegister(kFlipRegister, &value)) value = 0;
    value = on ? (value | bit) : (value & ~bit);
    const int held = WriteRegister(kHoldRegister, 1);
    const int flipped = WriteRegister(kFlipRegister, value);
    const int released = WriteRegister(kHoldRegister, 0);
    // All three writes are tried even after a failure, so the release of the hold is always
    // attempted; any failure reports 0.
    return held && flipped && released ? 1 : 0;
}

int CSensorPid3140::SetMirrorV(int on) {
    const int written = SetFlipBit(kFlipV, on);
    // nMirrorV is recorded even when the write failed.
    m_Params.nMirrorV = on;
    return written;
}

int CSensorPid3140::SetMirrorH(int on) {
    const int written = SetFlipBit(kMirrorH, on);
    m_Params.nMirrorH = on;
    return written;
}
