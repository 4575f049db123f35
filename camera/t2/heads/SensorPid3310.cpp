// The 19568 x 12588 head: 56-bit bridge words, slots of 2^28 bytes, a skip count for frames the
// transfer cannot keep up with, a horizontal mirror done by the frame copy, and the FPGA's die
// temperature.
#include <algorithm>
#include <cmath>

#include "Clock.h"
#include "camera/t2/heads/SensorFpgaBridge.h"

namespace {

// Init polls the FPGA ready flag up to 1000 times and pauses 30 ms after each miss, so it gives up
// after about 30 s.
constexpr int kReadyPolls = 1000;
constexpr int kReadyPauseMs = 30;
constexpr uint8_t kStartRegister141 = 141;
constexpr uint8_t kSkipRegister = 138;
constexpr uint8_t kTemperatureRegister = 142;
constexpr uint8_t kSixteenBit = 0x02;
constexpr int kFrameExtra = 332;
// SetWindow's slot is the next multiple of this unit strictly above the frame size, so a frame of
// exactly 2^28 bytes gets a 2^29-byte slot.
constexpr uint64_t kSlotUnit = uint64_t{1} << 28;
// Frames larger than this select transfer mode 3 in SetWindow; smaller frames select mode 0.
constexpr uint64_t kLargeTransfer = 0x400000;
constexpr int kTransferLarge = 3;
constexpr int kLineClocks = 2008;
constexpr uint32_t kMaxShort = 0x3FFF, kMaxFrameTiming = 0xFFFF;
constexpr int kMinLines = 3;
constexpr int kMaxGain = 3;
// The raw 16-bit reading times this scale gives kelvin. For example, a raw value of 40000 gives
// about 307.60 K, which is 34.45 °C.
constexpr double kTemperatureScale = 503.975 / 65536.0;
constexpr double kKelvinOffset = 273.15;
// The sensor's timing words (bridge registers), with the values the head hardware needs.
constexpr uint8_t kWordExposure = 11, kWordGain = 13, kWordFrame = 17, kWordRows = 23, kWordColumns = 25;
// Moves a value into bits 32 and up of a 56-bit bridge word; callers add the low 32 bits.
constexpr uint64_t Upper(uint64_t value) { return value << 32; }

}  // namespace

CSensorPid3310::CSensorPid3310(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorFpgaBridge(controller, i2cAddress) {
    SensorParams& p = m_Params;
    p.nSensorWidth = p.nDefaultWidth = 19568;
    p.nSensorHeight = p.nDefaultHeight = 12588;
    p.nAttribute6 = p.nAttribute7 = 1;
    p.nWindowWidth = p.nWindowHeight = 2048;
    p.nLineLength = 19680;
    p.nFrameLength = 12720;
    p.nGainMax = kMaxGain;
    p.nGain = p.nGainDefault = 1;
    p.bGainSupported = 1;
    p.nExposureMax = 0xFFFF;
    p.bExposureSupported = 1;
    p.nShutterMin = 1;
    p.nShutterMax = 26000;
    p.nShutter = p.nShutterDefault = 1000;
    p.dExposureExMin.Set(0.00012042);
    p.dExposureExMax.Set(2.0);
    p.dExposureEx.Set(0.1);
    p.dExposureExDefault.Set(0.1);
    p.bMirrorHSupported = 1;
    p.nPixelClock = 60000;
    p.nOrientation = 1;
}

// Init returns 0 when there is no controller or the flag never sets, and the two start registers
// are written only after the FPGA reports ready.
int CSensorPid3310::Init() {
    if (!m_pController) return 0;
    bool ready = false;
    for (int poll = 0; poll < kReadyPolls && !ready; ++poll) {
        uint8_t flag = 0;
        ready = m_pController->GetFpgaReadyFlag(&flag) && flag != 0;
        if (!ready) Pause(kReadyPauseMs);
    }
    if (!ready) return 0;
    SetFpga(kStartRegister, 1);
    SetFpga(kStartRegister141, 1);
    ReadBytesPerPixel();
    return 1;
}

// Bit 0x02 of the depth register selects 2 bytes per pixel. The register is read again in
// SetWindow so that the frame size follows the current depth.
void CSensorPid3310::ReadBytesPerPixel() { m_nBytesPerPixel = (FpgaByte(kDepthRegister16) & kSixteenBit) ? 2 : 1; }

// Window.

int CSensorPid3310::SetWindow(int x, int width, int y, int height, int binning) {
    if (!WindowFits(x, width, y, height, 16, 2)) return 0;
    ReadBytesPerPixel();
    // For a 2048 x 2048 window at 2 bytes per pixel, 8388608 bytes before rounding, the slot is
    // 2^28 bytes and the frame is 8192 KiB.
    const uint64_t bytes = RoundToGranule(uint64_t(width) * uint64_t(height) * m_nBytesPerPixel);
    const uint64_t slot = (bytes / kSlotUnit + 1) * kSlotUnit;
    // These are stored before anything below runs because WriteSkipCount reads both of them.
    m_nFrameBytes = bytes;
    m_nFrameSlots = SlotCountOf(slot);
    // Height plus 332 is capped at 0x3FFF so that it stays in the low 14 bits, which the constant
    // leaves clear. Height 2048 gives 2380.
    BridgeWrite56(kWordFrame, Upper(0x244A) + (0xC9F5C000u | std::min<uint32_t>(height + kFrameExtra, kMaxShort)));
    // The pause register is held at 1, with 100 ms settling on each side, while the slot and
    // window registers are reprogrammed.
    SetFpga(kPauseRegister, 1);
    Pause(100);
    SetFpgaLe(kSlotCountRegister, m_nFrameSlots, 2);
    SetFpgaLe(kLinesRegister, static_cast<uint64_t>(height), 2);
    SetFpgaLe(kLineWidthRegister, static_cast<uint64_t>(width / 16), 2);
    SetFpgaLe(kSlotSizeRegister, slot / 256, 4);
    SetFpgaLe(kFrameKiBRegister, bytes / 1024, 3);
    WriteRowWindow(y, height);
    WriteColumnWindow(x, width);
    ClearOffsetRegisters();
    StoreWindowAndFrame(x, width, y, height, binning, kFrameExtra);
    SetShutterTime(m_Params.nShutter);
    SetFpga(kTransferModeRegister, bytes > kLargeTransfer ? kTransferLarge : 0);
    SetFpga(kPauseRegister, 0);
    Pause(100);
    return 1;
}

void CSensorPid3310::WriteRowWindow(int y, int height) {
    // Rows are counted in pairs: start is y/2+28 and end is y/2+height/2+37, each masked to 13
    // bits. y=0 and height=2048 give start 28 and end 1061.
    const uint64_t end = static_cast<uint64_t>((y / 2 + height / 2 + 37) & 0x1FFF);
    const uint64_t start = static_cast<uint64_t>((y / 2 + 28) & 0x1FFF);
    const uint64_t rows = end << 16 | start;
    BridgeWrite56(kWordRows, Upper(0x18BC00) + (rows << 8) + 0x1B);
}

void CSensorPid3310::WriteColumnWindow(int x, int width) {
    // Columns are counted in 16-pixel units offset by 8, 154 to a bank of 2464 pixels. x=0 and
    // width=2048 give c1=8, c2=136 and both banks 0.
    const int c1 = (x / 16 + 8) % 154;
    int c2 = ((x + width + 16) / 16 + 8) % 154;
    const int b1 = (x + 128) / 2464;
    int b2 = (x + width + 144) / 2464;
    // When the end column wraps to 0, the window ends on column 153 of the previous bank.
    if (c2 == 0) {
        c2 = 153;
        --b2;
    } else {
        --c2;
    }
    const uint8_t bytes[7] = {0x00, 0xFF, static_cast<uint8_t>(b2 & 0xF), static_cast<uint8_t>(c2),
                              static_cast<uint8_t>(b1 & 0xF), static_cast<uint8_t>(c1), 0x05};
    uint64_t value = 0;
    // The first byte ends up highest, so the seven bytes fill the 56-bit word with 0x05 in the
    // lowest byte.
    for (uint8_t b : bytes) value = value << 8 | b;
    BridgeWrite56(kWordColumns, value);
}

// Exposure.

int CSensorPid3310::SetExposureTime(int lines) {
    const int64_t n = std::max(lines, kMinLines);
    const int64_t frame = m_Params.nFrameLength;
    uint64_t shortLines = 0, timing = 0;
    if (frame - n < 0) {
        timing = static_cast<uint64_t>(n + 16);
    } else {
        shortLines = static_cast<uint64_t>(std::min<int64_t>(frame - n, kMaxShort));
        timing = static_cast<uint64_t>(frame + 16);
    }
    timing = std::min<uint64_t>(timing, kMaxFrameTiming);
    BridgeWrite56(kWordExposure, Upper(0x10000) + (0x50000 | shortLines));
    SetFpgaLe(kFrameTimingRegister, timing, 2);
    WriteSkipCount(static_cast<uint32_t>(timing));
    Pause(10);
    return 1;
}

// Frames to skip so that the slots in use hold what the transfer has not taken yet.
void CSensorPid3310::WriteSkipCount(uint32_t frameLines) {
    // This is the frame's bit count in units of 1024 bits, at 2500 per second, divided by 1024.
    // 8388608 bytes take about 0.0256 s.
    const double transferSeconds = static_cast<double>((m_nFrameBytes * 8) >> 10) / 2500 / 1024;
    // The frame period is lines times 2008 clocks over the pixel clock. 12736 lines at 60000 take
    // about 0.426 s.
    const double periodSeconds =
        m_Params.nPixelClock > 0 ? double(frameLines) * kLineClocks / m_Params.nPixelClock / 1000 : 0;
    const double exposure = std::max(m_Params.dExposureEx.Get(), periodSeconds);
    const double kept = static_cast<double>(m_nFrameSlots > 0 ? m_nFrameSlots - 1 : 0) * exposure;
    uint32_t skip = 0;
    // A skip count is written only when the transfer outlasts the spare slots' time, capped at
    // 255. For example, 3 slots with a 0.1 s exposure keep 0.2 s, so a 0.5 s transfer gives skip
    // 2. With one slot, kept is 0 and skip stays 0.
    if (kept > 0 && transferSeconds > kept) skip = static_cast<uint32_t>(std::min(transferSeconds / kept, 255.0));
    SetFpga(kSkipRegister, skip);
}

double CSensorPid3310::MicrosecondsPerLine() const {
    if (m_Params.nPixelClock <= 0) return 0;
    return double(kLineClocks) * 1000 / m_Params.nPixelClock;
}

// Gain, mirror, registers, temperature.

int CSensorPid3310::SetGain(int gain) {
    if (gain < 0 || gain > kMaxGain) return 0;
    // The gain goes in bits 4-5 of the low word, so gain 2 gives 0x60010021.
    BridgeWrite56(kWordGain, Upper(6) + (0x60010001u | static_cast<uint32_t>(gain) << 4));
    Pause(100);
    m_Params.nGain = gain;
    return 1;
}

int CSensorPid3310::SetMirrorH(int on) {
    // Nothing is written to the head; only the stored flag and the orientation (2 mirrored, 1 not)
    // change.
    m_Params.nMirrorH = on;
    m_Params.nOrientation = on ? 2 : 1;
    return 1;
}

int CSensorPid3310::WriteRegister(int address, uint32_t value) { return BridgeWriteWords(address, value); }

int CSensorPid3310::GetTemperature(double* celsius) {
    // Both bytes are read even when celsius is null. The low byte is at 142 and the high byte at
    // 143.
    const unsigned low = FpgaByte(kTemperatureRegister);
    const unsigned high = FpgaByte(kTemperatureRegister + 1);
    if (!celsius) return 0;
    *celsius = static_cast<double>(high << 8 | low) * kTemperatureScale - kKelvinOffset;
    return 1;
}
