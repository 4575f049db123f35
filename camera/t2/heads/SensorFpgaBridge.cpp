/*
 * Holds the shared parts of heads driven through the camera FPGA: byte register writes and reads,
 * little-endian values spread over consecutive registers, and a bridge that sends a register and
 * data by filling eight address registers, setting a count and pulsing bit 0 of a control
 * register. Window checks, frame-slot sizing and the conversion from time to lines through the
 * head's MicrosecondsPerLine sit on top. Bridge transfers hold m_bridgeLock so that two writers
 * cannot interleave their register fills and pulses. A 16-bit user-data word is split over two
 * registers.
 */
#include "camera/t2/heads/SensorFpgaBridge.h"

#include <algorithm>
#include <cmath>

#include "Clock.h"

namespace {

constexpr SensorCommonForm kForm{true, false};  // no binning: GetWindow reports 0
constexpr int kMinWindow = 8;
// Slots share 2^30 bytes: the slot count is that space divided by the slot size, rounded down to
// an even number and capped at 0xFFFE.
constexpr uint64_t kSlotSpace = uint64_t{1} << 30;
constexpr uint64_t kMaxSlotCount = 0xFFFE;
constexpr uint8_t kOffsetRegisters[] = {72, 73, 76, 77};
constexpr int kUserDataWrite = 0, kUserDataRead = 1;
constexpr int kBridgeBytes56 = 7;
constexpr int kBridgePauseMs56 = 10;

}  // namespace

CSensorFpgaBridge::CSensorFpgaBridge(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorCommon(controller, i2cAddress, kForm) {}

void CSensorFpgaBridge::Pause(int milliseconds) { dv::CurrentClock().Sleep(static_cast<DWORD>(milliseconds)); }

void CSensorFpgaBridge::SetFpga(uint8_t reg, uint32_t value) {
    // Without a controller the write is dropped; write failures are not reported.
    if (m_pController) m_pController->WriteFpgaRegister(reg, static_cast<uint8_t>(value & 0xFF));
}

uint8_t CSensorFpgaBridge::FpgaByte(uint8_t reg) {
    uint8_t value = 0;
    if (!m_pController || !m_pController->ReadFpgaRegister(reg, &value)) return 0;
    return value;
}

void CSensorFpgaBridge::SetFpgaLe(uint8_t reg, uint64_t value, int bytes) {
    // Byte i goes to reg + i, low byte first: 0x012345 over 3 bytes writes 0x45, 0x23, 0x01.
    for (int i = 0; i < bytes; ++i) SetFpga(static_cast<uint8_t>(reg + i), static_cast<uint32_t>(value >> (8 * i)));
}

// Bridge.

void CSensorFpgaBridge::WriteBridgeBytes(const uint8_t (&bytes)[8], uint8_t count, int beforeMs, int afterMs) {
    // All eight address registers are written even when count is lower.
    for (int i = 0; i < 8; ++i) SetFpga(static_cast<uint8_t>(kBridgeAddress + i), bytes[i]);
    SetFpga(kBridgeCount, count);
    // The control register is read once so that its other bits survive the pulse; a failed read
    // yields 0 and clears them.
    const uint8_t control = FpgaByte(kBridgeControl);
    Pause(beforeMs);
    // Bit 0 is set and then cleared at once, leaving the control register as it was read.
    SetFpga(kBridgeControl, control | 1u);
    SetFpga(kBridgeControl, control & ~1u);
    Pause(afterMs);
}

int CSensorFpgaBridge::BridgeWrite56(uint8_t reg, uint64_t value) {
    uint8_t bytes[8] = {reg};
    // The data goes out most significant byte first: value 0x01020304050607 gives reg, 01, 02, 03,
    // 04, 05, 06, 07.
    for (int i = 0; i < kBridgeBytes56; ++i) bytes[1 + i] = static_cast<uint8_t>(value >> (8 * (kBridgeBytes56 - 1 - i)));
    std::lock_guard<std::mutex> hold(m_bridgeLock);
    WriteBridgeBytes(bytes, kBridgeBytes56, kBridgePauseMs56, kBridgePauseMs56);
    // Returns 1 in every case, since the FPGA writes are not checked.
    return 1;
}

int CSensorFpgaBridge::BridgeWriteWords(int word1, uint32_t word2) {
    const auto high = static_cast<uint32_t>(word1);
    // The top byte of word1 becomes the register, its low 24 bits become the upper three data
    // bytes, and word2 supplies the lower four; the sum cannot carry because word2 is below 2^32.
    return BridgeWrite56(static_cast<uint8_t>(high >> 24), (uint64_t{high & 0xFFFFFF} << 32) + word2);
}

// Window.

bool CSensorFpgaBridge::WindowFits(int x, int width, int y, int height, int xStep, int yStep) const {
    if (x < 0 || y < 0 || width < kMinWindow || height < kMinWindow) return false;
    // The 64-bit sum keeps a large x + width from overflowing.
    if (static_cast<int64_t>(x) + width > m_Params.nSensorWidth) return false;
    if (static_cast<int64_t>(y) + height > m_Params.nSensorHeight) return false;
    return x % xStep == 0 && width % xStep == 0 && y % yStep == 0 && height % yStep == 0;
}

uint64_t CSensorFpgaBridge::RoundToGranule(uint64_t bytes) {
    // Rounds up to the next multiple of kFrameGranule; 0 stays 0.
    return (bytes + kFrameGranule - 1) / kFrameGranule * kFrameGranule;
}

uint64_t CSensorFpgaBridge::SlotCountOf(uint64_t slotBytes) {
    if (slotBytes == 0) return 0;
    // A slot of 3,000,000 bytes gives 1073741824 / 3000000 = 357, rounded down to even as 356; a
    // size of 0 returns 0 before any division.
    return std::min(kSlotSpace / slotBytes / 2 * 2, kMaxSlotCount);
}

void CSensorFpgaBridge::StoreWindowAndFrame(int x, int width, int y, int height, int binning, int frameExtra) {
    KeepWindow(x, width, y, height, binning);
    // The frame length is the window height plus a head-specific extra line count.
    m_Params.nFrameLength = height + frameExtra;
}

void CSensorFpgaBridge::ClearOffsetRegisters() {
    for (uint8_t reg : kOffsetRegisters) SetFpga(reg, 0);
}

// Exposure from time.

int64_t CSensorFpgaBridge::LinesOfMicroseconds(uint64_t microseconds, double perLine) const {
    const auto lines = static_cast<int64_t>(static_cast<double>(microseconds) / perLine);
    // The line count is truncated and raised to the exposure minimum; there is no upper bound here
    // beyond the INT32_MAX cap in ExposeMicroseconds.
    return std::max<int64_t>(lines, m_Params.nExposureMin);
}

int CSensorFpgaBridge::ExposeMicroseconds(uint64_t microseconds) {
    const double perLine = MicrosecondsPerLine();
    // This test also rejects NaN, not only zero and negative values.
    if (!(perLine > 0)) return 0;
    const int64_t lines = std::min<int64_t>(LinesOfMicroseconds(microseconds, perLine), INT32_MAX);
    return SetExposureTime(static_cast<int>(lines)) ? 1 : 0;
}

int CSensorFpgaBridge::SetShutterTime(int tenthsOfMs) {
    // std::clamp requires nShutterMin to be no greater than nShutterMax.
    const int t = std::clamp(tenthsOfMs, m_Params.nShutterMin, m_Params.nShutterMax);
    // t = 50 becomes 5000 microseconds before the line conversion.
    if (!ExposeMicroseconds(uint64_t{100} * static_cast<uint32_t>(t))) return 0;
    m_Params.nShutter = t;
    m_Params.dExposureEx.Set(t / 10000.0);
    return 1;
}

int CSensorFpgaBridge::SetExposureEx(double seconds) {
    const double x = std::clamp(seconds, m_Params.dExposureExMin.Get(), m_Params.dExposureExMax.Get());
    if (!ExposeMicroseconds(static_cast<uint64_t>(x * 1000000))) return 0;
    m_Params.dExposureEx.Set(x);
    // The shutter value is truncated from the clamped seconds.
    m_Params.nShutter = static_cast<int>(x * 10000);
    return 1;
}

// User data word in FPGA registers 80 (low) and 81 (high).

int CSensorFpgaBridge::UserDataAccess(int mode, void* data) {
    // A null data pointer or a missing controller returns 0 for either mode.
    if (!data || !m_pController) return 0;
    auto* word = static_cast<int*>(data);
    if (mode == kUserDataWrite) {
        // Only the low byte's write is checked; the high byte goes through SetFpga unchecked.
        if (!m_pController->WriteFpgaRegister(kUserDataRegister, static_cast<uint8_t>(*word & 0xFF))) return 0;
        // SetFpga keeps the low 8 bits of *word >> 8, so only bits 8 to 15 are stored.
        SetFpga(kUserDataRegister + 1, static_cast<uint32_t>(*word >> 8));
        return 1;
    }
    if (mode == kUserDataRead) {
        uint8_t low = 0;
        // A failed low-byte read returns 0, while a failed high-byte read counts as 0.
        if (!m_pController->ReadFpgaRegister(kUserDataRegister, &low)) return 0;
        *word = FpgaByte(kUserDataRegister + 1) * 256 + low;
        return 1;
    }
    // Any mode other than write or read returns 0.
    return 0;
}
