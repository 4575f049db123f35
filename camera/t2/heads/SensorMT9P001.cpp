/*
 * Drives the 2592 x 1944 head over raw I2C with 8-bit register addresses. A write sends address,
 * high and low byte; a read writes the address and then reads two bytes, high byte first. The
 * trigger and both flips are read-modify-write updates through UpdateBits. GetClockMode derives
 * the mode from the stored pixel clock, not from a register. ApplyWindow sets start, size and
 * per-binning address modes and stores the line and frame lengths.
 */
#include "camera/t2/heads/SensorMT9P001.h"

namespace {

constexpr uint16_t kRowAddressMode = 0x0022, kColumnAddressMode = 0x0023;
constexpr uint32_t kAddressModeKeep = 0xFFC8;
// ORed into both address-mode registers after masking them with 0xFFC8.
constexpr uint32_t kAddressModeBits[3] = {0, 0x11, 0x33};
constexpr int kHorizontalBlanking[3] = {956, 1555, 2888};
constexpr int kRowOffset = 52, kFlippedRowOffset = 48, kColumnOffset = 16;
constexpr int kVerticalBlanking = 25;
constexpr uint32_t kFlipV = 0x8000, kFlipH = 0x4000;
constexpr uint16_t kVersionDetail = 0x00FD;
constexpr uint32_t kVersionDetailMask = 0x7E0, kVersionDetailNeedingFixes = 0x0E0;

// The corrections the chip version 0x1801 needs.
constexpr AptinaWrite kVersionFixes[] = {
    {0x27, 0x0B}, {0x3E, 0x40}, {0x3F, 4},      {0x40, 7},    {0x42, 5},    {0x43, 1},
    {0x44, 0x203}, {0x4C, 0x10}, {0x4E, 0x2020}, {0x4F, 0x14}, {0x51, 7},    {0x53, 7},
    {0x59, 7},    {0x5A, 4},    {0x5C, 0x750},  {0x7F, 0xFF00}};

// Row or column size register value: size + 1, rounded to the binning's step (odd for binning
// 1, a multiple of 4 plus 1 for binning 2).
int SizeRegister(int size, int binning) {
    // Example: 1944 at binning 1 gives 1945 | 1 = 1945. At binning 2, 1000 gives (1001 + 2) / 4 *
    // 4 + 1 = 1001, and 1002 gives 1005.
    int value = size + 1;
    if (binning == 1) value |= 1;
    if (binning == 2) value = (value + 2) / 4 * 4 + 1;
    return value;
}

}  // namespace

CSensorMT9P001::CSensorMT9P001(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorAptina(controller, i2cAddress, AptinaHead::kMT9P001) {}

int CSensorMT9P001::WriteRegister(int address, uint32_t value) {
    if (!m_pController) return 0;
    // Only the low 8 bits of the address are sent.
    const uint8_t bytes[3] = {static_cast<uint8_t>(address), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value)};
    return m_pController->WriteI2c(m_nI2cAddress, bytes, 3, kRegisterTimeoutMs) ? 1 : 0;
}

int CSensorMT9P001::ReadRegister(int address, uint32_t* value) {
    if (!m_pController) return 0;
    const uint8_t at = static_cast<uint8_t>(address);
    uint8_t bytes[2] = {};
    if (!m_pController->WriteI2c(m_nI2cAddress, &at, 1, kRegisterTimeoutMs) ||
        !m_pController->ReadI2c(m_nI2cAddress, bytes, 2, kRegisterTimeoutMs))
        return 0;
    if (value) *value = bytes[0] * 256u + bytes[1];
    return 1;
}

int CSensorMT9P001::UpdateBits(uint16_t reg, uint32_t bits, bool on) {
    uint32_t value = 0;
    if (!ReadRegister(reg, &value)) return 0;
    return WriteRegister(reg, WithBits(value, bits, on));
}

int CSensorMT9P001::GetTriggerMode(int* mode) { return CSensorCommon::GetTriggerMode(mode); }

int CSensorMT9P001::SetTriggerMode(int mode) {
    // Mode 1 sets the snapshot bits, and every other mode clears them. The mode is cached only
    // after the update succeeds.
    if (!UpdateBits(kTriggerRegister, kSnapshotBits, mode == 1)) return 0;
    m_nTriggerMode = mode;
    return 1;
}

int CSensorMT9P001::SetMirrorV(int on) {
    m_Params.nMirrorV = on;
    // Uses the stored window Y with 48 when flipped and 52 otherwise. This write's result is
    // ignored; only the flip update's result is returned.
    WriteRegister(kRowStart, static_cast<uint32_t>(m_Params.nWindowY + (on ? kFlippedRowOffset : kRowOffset)));
    return UpdateBits(kReadMode2, kFlipV, on != 0);
}

int CSensorMT9P001::SetMirrorH(int on) {
    m_Params.nMirrorH = on;
    return UpdateBits(kReadMode2, kFlipH, on != 0);
}

int CSensorMT9P001::GetClockMode(int* mode) {
    const int clock = m_Params.nPixelClock;
    // 16000 gives 1, 80000 gives 2 and any other clock gives 0; the result is always 1.
    if (mode) *mode = clock == 16000 ? 1 : clock == 80000 ? 2 : 0;
    return 1;
}

int CSensorMT9P001::Init() {
    if (!m_pController) return 0;
    WriteRegister(0x0D, 0);
    Pause(10);
    static constexpr AptinaWrite kClock[] = {{0x10, 0x51}, {0x11, 0x1001}, {0x12, 1}, {0x10, 0x53}};
    WriteAll(kClock);
    const uint32_t version = ReadOr(kChipIdRegister, 0);
    const uint32_t detail = ReadOr(kVersionDetail, 0);
    // Reads that fail give 0, so no fixes are written unless both the chip id and the detail bits
    // match.
    if (version == kVersionNeedingFixes && (detail & kVersionDetailMask) == kVersionDetailNeedingFixes)
        WriteAll(kVersionFixes);
    ApplyDefaults(false);
    return 1;
}

int CSensorMT9P001::ApplyWindow(int x, int width, int y, int height, int binning) {
    const uint32_t rowMode = (ReadOr(kRowAddressMode, 0) & kAddressModeKeep) | kAddressModeBits[binning];
    const uint32_t columnMode = (ReadOr(kColumnAddressMode, 0) & kAddressModeKeep) | kAddressModeBits[binning];
    const int f = BinningFactor(binning);
    // Truncates, unlike the rounding of the other heads: 2592 at factor 2 gives 1296.
    const int w = width / f, h = height / f;
    const AptinaWrite window[] = {
        {kRowStart, static_cast<uint16_t>(y + kRowOffset)},
        {0x0002, static_cast<uint16_t>(x + kColumnOffset)},
        {0x0003, static_cast<uint16_t>(SizeRegister(height, binning))},
        {0x0004, static_cast<uint16_t>(SizeRegister(width, binning))},
        {0x0005, 0},
        {0x0006, kVerticalBlanking},
        {kRowAddressMode, static_cast<uint16_t>(rowMode)},
        {kColumnAddressMode, static_cast<uint16_t>(columnMode)}};
    WriteAll(window);
    // Example at binning 1: w 1296 stores a line of 1296 + 1555 = 2851. y 0 with h 972 stores a
    // frame of 997.
    StoreWindow({x, y, w, h, binning, w + kHorizontalBlanking[binning], y + h + kVerticalBlanking});
    return 1;
}
