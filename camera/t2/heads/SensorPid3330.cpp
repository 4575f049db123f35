// The 2160 x 1280 head: short bridge commands for gain and exposure, a long-exposure control of
// its own, a calibration table loaded from the user EEPROM at start-up, and its own bit depth.
#include <algorithm>
#include <cmath>

#include "camera/t2/heads/SensorFpgaBridge.h"

namespace {

// Register 98 holds the long-exposure switch in bit kLongOnBit; LongExposure reads the register
// back and changes only that bit.
constexpr uint8_t kLongControlRegister = 98;
// Register 99 is always pulsed, set and then cleared: to a table selector while loading
// calibration, and to 2 when a long exposure is applied.
constexpr uint8_t kCalibrationStrobe = 99;
constexpr uint8_t kLongValueRegister = 100;
constexpr uint8_t kCalibrationIndex = 102;
constexpr uint8_t kCalibrationValue = 103;
constexpr uint8_t kCalibrationEnd = 105;
constexpr uint8_t kFirstTable = 0x20, kSecondTable = 0x80;
// Each entry takes two bytes, so entry i sits at base + 2 * i in both tables; entry 3 of the
// second table is at 0x10E6.
constexpr uint16_t kSecondTableEeprom = 0x10E0;
constexpr uint8_t kLongOnBit = 0x02;
constexpr int kFrameExtra = 332;
constexpr uint64_t kSlotCount = 10;
constexpr int kShortLimit = 557;
constexpr uint8_t kCommandGain = 0x21, kCommandExposure = 0x41;
constexpr int kLineClocks = 628;

}  // namespace

CSensorPid3330::CSensorPid3330(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorFpgaBridge(controller, i2cAddress) {
    SensorParams& p = m_Params;
    p.nSensorWidth = p.nDefaultWidth = 2160;
    p.nSensorHeight = p.nDefaultHeight = 1280;
    p.nLineLength = 2160;
    p.nFrameLength = 1280;
    p.nGainMax = 4;
    p.bGainSupported = 1;
    p.nExposureMin = 1;
    p.nExposureMax = 0xFFFF;
    p.nExposure = p.nExposureDefault = 1;
    p.bExposureSupported = 1;
    p.nShutterMin = 1;
    p.nShutterMax = 19598;
    p.nShutter = p.nShutterDefault = 166;
    p.dExposureExMin.Set(0.000029904);
    p.dExposureExMax.Set(1.959838);
    p.dExposureEx.Set(0.016656);
    p.dExposureExDefault.Set(0.016656);
    p.bExposureExSupported = 1;
    p.nPixelClock = 21000;
    p.nOrientation = 4;
}

int CSensorPid3330::Init() {
    // LoadCalibration dereferences m_pController, so with no controller nothing is written, yet 1
    // is still returned.
    if (!m_pController) return 1;
    SetFpga(kStartRegister, 1);
    LoadCalibration();
    return 1;
}

// Sixteen entries of two tables; an entry whose four bytes cannot all be read is left out.
void CSensorPid3330::LoadCalibration() {
    for (int i = 0; i < kCalibrationEntries; ++i) {
        const uint16_t first = static_cast<uint16_t>(kCalibrationEeprom + 2 * i);
        const uint16_t second = static_cast<uint16_t>(kSecondTableEeprom + 2 * i);
        uint8_t a[2] = {}, b[2] = {};
        // The || chain stops at the first failed read, and the entry is then dropped from both
        // tables, so the two tables always receive the same set of entries.
        if (!m_pController->ReadEepromByte(first, &a[0]) || !m_pController->ReadEepromByte(first + 1, &a[1]) ||
            !m_pController->ReadEepromByte(second, &b[0]) || !m_pController->ReadEepromByte(second + 1, &b[1]))
            continue;
        // Both tables get the same sequence: the index, the value's low and high bytes, a zero to
        // the end register, then a strobe pulse carrying the table selector.
        for (const auto& [table, bytes] : {std::pair<uint8_t, const uint8_t*>{kFirstTable, a}, {kSecondTable, b}}) {
            SetFpga(kCalibrationIndex, static_cast<uint32_t>(i));
            SetFpga(kCalibrationValue, bytes[0]);
            SetFpga(kCalibrationValue + 1, bytes[1]);
            SetFpga(kCalibrationEnd, 0);
            SetFpga(kCalibrationStrobe, table);
            SetFpga(kCalibrationStrobe, 0);
        }
    }
}

void CSensorPid3330::Command(uint8_t command, uint16_t value) {
    // The lock stops the five writes of one command from interleaving with a command from another
    // thread.
    std::lock_guard<std::mutex> hold(m_bridgeLock);
    SetFpga(kBridgeControl, 0);
    SetFpga(kBridgeCount, command);
    // The value is split over two registers: 0x01C9 sends 0x01 as the address byte and 0xC9 as
    // data. Control goes to 1 only after every field is set.
    SetFpga(kBridgeAddress, static_cast<uint32_t>(value >> 8));
    SetFpga(kBridgeData, value & 0xFFu);
    SetFpga(kBridgeControl, 1);
}

int CSensorPid3330::SetWindow(int x, int width, int y, int height, int binning) {
    if (!WindowFits(x, width, y, height, 4, 4)) return 0;
    // The product is 64-bit so it cannot overflow; the full 2160 x 1280 frame is 5529600 bytes
    // before rounding.
    const uint64_t bytes = RoundToGranule(uint64_t(width) * uint64_t(height) * 2);
    const uint64_t slot = bytes + kFrameGranule;
    SetFpga(kTransferModeRegister, 0);
    SetFpgaLe(kSlotCountRegister, kSlotCount, 2);
    // The slot is one frame plus one granule and is written in 16-byte units; the frame size goes
    // out in KiB.
    SetFpgaLe(kSlotSizeRegister, slot / 16, 4);
    SetFpgaLe(kFrameKiBRegister, bytes / 1024, 3);
    Pause(100);
    ClearOffsetRegisters();
    StoreWindowAndFrame(x, width, y, height, binning, kFrameExtra);
    SetFpga(kPauseRegister, 0);
    Pause(500);
    return 1;
}

int CSensorPid3330::SetBitMode16(int on) {
    // 16-bit mode writes 2 and 8-bit mode writes 0; if the write fails, nBitsPerPixel keeps its
    // old value.
    if (!m_pController || !m_pController->WriteFpgaRegister(kDepthRegister16, on ? 2 : 0)) return 0;
    m_Params.nBitsPerPixel = on ? 16 : 8;
    return 1;
}

void CSensorPid3330::LongExposure(uint32_t value) {
    const uint8_t control = FpgaByte(kLongControlRegister);
    SetFpga(kLongControlRegister, value ? (control | kLongOnBit) : (control & ~kLongOnBit));
    // After the clamp in SetExposureTime, n - 1 is at most 0xFFFE, so it fits the two bytes.
    SetFpgaLe(kLongValueRegister, value, 2);
    SetFpga(kCalibrationStrobe, 2);
    Pause(200);
    SetFpga(kCalibrationStrobe, 0);
}

int CSensorPid3330::SetExposureTime(int lines) {
    const int n = std::clamp(lines, m_Params.nExposureMin, m_Params.nExposureMax);
    if (n > kShortLimit) {
        // A 1000-line exposure writes 999 to the long register.
        LongExposure(static_cast<uint32_t>(n - 1));
    } else {
        // The long form is switched off before the short command goes out.
        LongExposure(0);
        // rest runs from 0 (n = 557) to 556, so it fits the ten bits kept. n = 100 gives 457 =
        // 0x1C9, and the command carries 0x01 and 0xC9.
        const int rest = kShortLimit - n;
        Command(kCommandExposure, static_cast<uint16_t>((rest >> 8 & 3) << 8 | (rest & 0xFF)));
    }
    m_Params.nExposure = n;
    Pause(100);
    return 1;
}

int CSensorPid3330::SetGain(int gain) {
    const int g = std::clamp(gain, m_Params.nGainMin, m_Params.nGainMax);
    // The low three bits of the clamped gain, with 0x20 set: a gain of 3 sends 0x23 as data and 0
    // as the address byte.
    Command(kCommandGain, static_cast<uint16_t>((g & 7) | 0x20));
    m_Params.nGain = g;
    return 1;
}

double CSensorPid3330::MicrosecondsPerLine() const {
    // A zero or negative clock yields 0 rather than dividing by it.
    if (m_Params.nPixelClock <= 0) return 0;
    return double(kLineClocks) * 1000 / m_Params.nPixelClock;
}

int64_t CSensorPid3330::LinesOfMicroseconds(uint64_t microseconds, double) const {
    // This inverts MicrosecondsPerLine, truncating and not clamping; the second argument is
    // unused. 16656 microseconds gives 21000 * 16656 / 628 / 1000 = 556.97, so 556 lines.
    return static_cast<int64_t>(double(m_Params.nPixelClock) * double(microseconds) / kLineClocks / 1000);
}
