// The 2592 x 2056 head: 22-bit bridge words with 10-bit addresses (skipped when the bridge already
// holds them), slots of 2^24 bytes, a long-exposure mode counted in frames, and a trigger.
#include <algorithm>
#include <cmath>

#include "camera/t2/heads/SensorFpgaBridge.h"

namespace {

// Up to 999 ready checks 30 ms apart, with Recover run on every 200th miss (at most four times).
constexpr int kReadyAttempts = 999;
constexpr int kRecoveryEvery = 200;
constexpr int kReadyPauseMs = 30;
// Register 136 holds whole frames for long exposures, and bit 0x40 of the pause register enables
// that mode.
constexpr uint8_t kLongFramesRegister = 136;
constexpr uint8_t kRecoveryRegister = 108;
constexpr uint8_t kLongExposureBit = 0x40;
constexpr uint8_t kEightBit = 0x01;
constexpr int kFrameExtra = 116;
constexpr uint64_t kSlotUnit = uint64_t{1} << 24;
constexpr int kMaxShort = 0x3FFF;
constexpr int kMaxGain = 63;
constexpr int kTriggered = 3;
constexpr uint8_t kBridgeBytes22 = 3;
// SetTriggerMode adds the mode in bits 8-9, so mode 3 gives 0x1303.
constexpr uint32_t kTriggerWord = 0x1003;

}  // namespace

CSensorPid3320::CSensorPid3320(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorFpgaBridge(controller, i2cAddress) {
    SensorParams& p = m_Params;
    p.nSensorWidth = p.nDefaultWidth = 2592;
    p.nSensorHeight = p.nDefaultHeight = 2056;
    p.nAttribute6 = p.nAttribute7 = 1;
    p.nLineLength = 3312;
    p.nFrameLength = 2172;
    p.nGainMax = kMaxGain;
    p.nGain = p.nGainDefault = 32;
    p.bGainSupported = 1;
    p.nExposureMax = kMaxShort;
    p.bExposureSupported = 1;
    p.nShutterMin = 1;
    p.nShutterMax = 30000;
    p.nShutter = p.nShutterDefault = 166;
    p.dExposureExMin.Set(0.0001);
    p.dExposureExMax.Set(3.0);
    p.dExposureEx.Set(0.0166);
    p.dExposureExDefault.Set(0.0166);
    p.nPixelClock = 36000;
    p.bTriggerSupported = 1;
}

int CSensorPid3320::Init() {
    for (int attempt = 1; attempt <= kReadyAttempts; ++attempt) {
        uint8_t flag = 0;
        if (m_pController && m_pController->GetFpgaReadyFlag(&flag) && flag != 0) break;
        if (attempt % kRecoveryEvery == 0) Recover();
        Pause(kReadyPauseMs);
    }
    // Ready or not, the head goes on.
    SetWindow(m_Params.nOriginX, m_Params.nDefaultWidth, m_Params.nOriginY, m_Params.nDefaultHeight, 0);
    SetTriggerMode(m_Params.nTriggerDefault);
    SetFpga(kStartRegister, 1);
    return 1;
}

// The default window and a 1-line exposure are applied first, then the frame timing bytes (low,
// then high), a bridge write, and a 2 ms pulse of 0xC0 on the recovery register.
void CSensorPid3320::Recover() {
    SetWindow(m_Params.nOriginX, m_Params.nDefaultWidth, m_Params.nOriginY, m_Params.nDefaultHeight, 0);
    SetExposureTime(1);
    SetFpga(kFrameTimingRegister, 0xB0);
    SetFpga(kFrameTimingRegister + 1, 4);
    Pause(100);
    BridgeWrite22(768, 0x30002);
    Pause(100);
    SetFpga(kRecoveryRegister, 0xC0);
    Pause(2);
    SetFpga(kRecoveryRegister, 0);
}

int CSensorPid3320::BridgeWrite22(uint32_t reg, uint32_t value) {
    // Register bits 9-2 fill byte 0, bits 1-0 fill the top of byte 1 above value bits 21-16, and
    // then value bits 15-8 and 7-0 follow. Register 16 with value 0x1003 gives 04 00 10 03.
    const uint8_t bytes[8] = {static_cast<uint8_t>(reg >> 2 & 0xFF),
                              static_cast<uint8_t>((reg & 3) << 6 | (value >> 16 & 0x3F)),
                              static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value),
                              0, 0, 0, 0};
    std::lock_guard<std::mutex> hold(m_bridgeLock);
    // When the bridge already holds this count and all eight bytes, the write is skipped.
    bool same = FpgaByte(kBridgeCount) == kBridgeBytes22;
    for (int i = 0; same && i < 8; ++i) same = FpgaByte(static_cast<uint8_t>(kBridgeAddress + i)) == bytes[i];
    if (same) return 1;
    WriteBridgeBytes(bytes, kBridgeBytes22, 1, 2);
    return 1;
}

int CSensorPid3320::WriteRegister(int address, uint32_t value) {
    // The address is masked to 10 bits and the value to 22 bits, so address 0x410 writes register
    // 0x010.
    return BridgeWrite22(static_cast<uint32_t>(address) & 0x3FF, value & 0x3FFFFF);
}

// Window.

int CSensorPid3320::SetWindow(int x, int width, int y, int height, int binning) {
    if (!WindowFits(x, width, y, height, 6, 2)) return 0;
    // Here bit 0x01 of the depth register selects 1 byte per pixel, and 2 bytes otherwise.
    const uint64_t pixel = (FpgaByte(kDepthRegister8) & kEightBit) ? 1 : 2;
    const uint64_t bytes = RoundToGranule(uint64_t(width) * uint64_t(height) * pixel);
    const uint64_t slot = (bytes / kSlotUnit + 1) * kSlotUnit;
    SetFpga(kPauseRegister, 1);
    Pause(30);
    SetFpgaLe(kSlotCountRegister, SlotCountOf(slot), 2);
    // Lines are programmed in pairs and columns in 6-pixel units offset by 14. A full 2592 x 2056
    // frame at 1 byte fits one 2^24-byte slot.
    SetFpgaLe(kLinesRegister, static_cast<uint64_t>(height / 2), 2);
    SetFpgaLe(kStartColumnRegister, static_cast<uint64_t>(x / 6 + 14), 2);
    SetFpgaLe(kLineWidthRegister, static_cast<uint64_t>(width / 6), 2);
    SetFpgaLe(kSlotSizeRegister, slot / 256, 4);
    SetFpgaLe(kFrameKiBRegister, bytes / 1024, 3);
    // The end row pair goes above bit 11 and the start row pair in the low 11 bits. y=0 and height
    // 2056 give 1027<<11.
    BridgeWrite22(148, static_cast<uint32_t>(((height / 2 + y / 2 - 1) << 11) & 0x3FFFFF) |
                           static_cast<uint32_t>((y / 2) & 0x7FF));
    Pause(30);
    StoreWindowAndFrame(x, width, y, height, binning, kFrameExtra);
    SetShutterTime(m_Params.nShutter);
    SetFpga(kPauseRegister, 0);
    Pause(30);
    return 1;
}

// Trigger and exposure.

int CSensorPid3320::SetTriggerMode(int mode) {
    BridgeWrite22(16, kTriggerWord + 256 * static_cast<uint32_t>(mode & 3));
    m_Params.nTrigger = mode;
    // The exposure is applied again because SetExposureTime takes a different path for each
    // trigger mode.
    SetExposureEx(m_Params.dExposureEx.Get());
    // The pause register gets 5 for mode 1, 1 for triggered mode 3, and 0 otherwise.
    const uint8_t pause = mode == 1 ? 5 : mode == kTriggered ? 1 : 0;
    if (!m_pController) return 0;
    return m_pController->WriteFpgaRegister(kPauseRegister, pause) ? 1 : 0;
}

int CSensorPid3320::SetExposureTime(int lines) {
    // Trigger modes other than 0 and 3 program no exposure words.
    if (m_Params.nTrigger == 0)
        ExposeFreeRunning(lines);
    else if (m_Params.nTrigger == kTriggered)
        ExposeTriggered(lines);
    Pause(30);
    return 1;
}

void CSensorPid3320::ExposeFreeRunning(int lines) {
    const int64_t n = lines;
    int64_t frame = m_Params.nFrameLength;
    int64_t shortLines = frame - n;
    const uint8_t mode = FpgaByte(kPauseRegister);
    if (shortLines < 0 && n + 2 > kMaxShort) {
        // Longer than a frame can hold: the FPGA counts whole frames.
        SetFpgaLe(kLongFramesRegister, static_cast<uint64_t>(frame > 0 ? n / frame : 0), 2);
        SetFpga(kPauseRegister, mode | kLongExposureBit);
        shortLines = 0;
    } else {
        SetFpga(kPauseRegister, mode & ~kLongExposureBit);
        BridgeWrite22(16, kTriggerWord);
        if (shortLines < 0) {
            frame = n + 2;
            shortLines = 0;
        }
    }
    const auto word = [](int64_t v) { return static_cast<uint32_t>(v) & 0x3FFFFF; };
    const int64_t q = frame - 2;
    BridgeWrite22(18, word(frame));
    BridgeWrite22(22, word(q - 2));
    BridgeWrite22(25, word(shortLines));
    BridgeWrite22(26, 0);
    BridgeWrite22(27, word(q));
    for (uint32_t reg : {20u, 21u, 28u, 59u}) BridgeWrite22(reg, kMaxShort);
    BridgeWrite22(61, 2);
    const int lineBase = m_Params.nLineLength / 12;
    const double period = double(frame) * lineBase / 36;
    // With frame 2172 and line base 276, the period is 16652, so the rate word is 10000000/16652
    // truncated to 600, minus 1, giving 599.
    const uint64_t rate = period > 0 ? static_cast<uint64_t>(std::trunc(10000000 / period)) - 1 : 0;
    SetFpgaLe(kFrameTimingRegister, rate & 0xFFFF, 2);
}

void CSensorPid3320::ExposeTriggered(int lines) {
    const int b = std::min(lines, kMaxShort);
    const int c = (m_Params.nWindowHeight + kFrameExtra) / 2;
    // With window height 2056, c is 1086; 500 lines give d=498, while 2000 lines give d=1082.
    const int d = b > c ? c - 4 : b - 2;
    const auto word = [](int v) { return static_cast<uint32_t>(v) & 0x3FFFFF; };
    BridgeWrite22(18, word(c));
    BridgeWrite22(20, word(b));
    BridgeWrite22(21, 50);
    BridgeWrite22(22, word(d));
    BridgeWrite22(25, 0);
    BridgeWrite22(26, 1);
    BridgeWrite22(27, kMaxShort);
    BridgeWrite22(28, word(c - 2));
    BridgeWrite22(59, 0);
    BridgeWrite22(61, 2);
}

double CSensorPid3320::MicrosecondsPerLine() const {
    if (m_Params.nPixelClock <= 0) return 0;
    // 3312/12 is 276 clocks, which at 36000 gives about 7.67 µs per line.
    return double(m_Params.nLineLength / 12) * 1000 / m_Params.nPixelClock;
}

int CSensorPid3320::SetGain(int gain) {
    if (gain < 0 || gain > kMaxGain) return 0;
    // Gain bits 0-3 move to bits 4-7 and gain bits 4-5 to bits 0-1, so the default 32 gives 2 and
    // 37 gives 0x52.
    BridgeWrite22(66, static_cast<uint32_t>(((gain << 4) & 0xFF) | ((gain >> 4) & 3)));
    m_Params.nGain = gain;
    return 1;
}
