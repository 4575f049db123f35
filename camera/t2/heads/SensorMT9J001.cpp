/*
 * Drives the 3856 x 2764 head. Every register access runs through two overrides: one calls the
 * Aptina base, the other the controller's 16-bit requests, chosen at each call by bit 16 of the
 * trigger word. Clock modes are rows of six clock registers with a pixel clock, and GetClockMode
 * recognises a mode by its divider value. Init sets mode 2 and writes the analogue list only on
 * the I2C path. ApplyWindow writes the binned window, sets the restart bit and re-applies read
 * mode, mirror and shutter.
 */
#include "camera/t2/heads/SensorMT9J001.h"

#include <algorithm>

namespace {

constexpr uint16_t kHold = 0x0104;
constexpr uint16_t kReset = 0x301A;
constexpr uint16_t kClockDivider = 0x0302;  // the system clock divider tells the clock mode
constexpr uint32_t kRestartBit = 0x0002;
constexpr uint32_t kResetFallback = 0x10DC;

constexpr AptinaReadModeBits kReadModeBits[3] = {{0xDBE, 0x41}, {0x93C, 0x4C3}, {0x838, 0x5C7}};

// The clock registers 0x0300 to 0x030A (even addresses) per mode and the pixel clock they give.
struct ClockRow {
    uint16_t values[6];
    int32_t pixelClock;
};
// values[1] lands at 0x0302, giving divider 2, 4 and 1 for modes 0, 1 and 2; GetClockMode maps
// these back.
constexpr ClockRow kClockRows[3] = {
    {{5, 2, 3, 40, 10, 2}, 32000},
    {{5, 4, 3, 40, 10, 4}, 16000},
    {{3, 1, 3, 40, 6, 1}, 80000},
};

// Output size per binning: rounded up to an even (binning 1) or a multiple-of-4 (binning 2) size.
int Output(int size, int binning) {
    // Example: size 3856 at binning 1 gives (1928 + 1) & ~1 = 1928. At binning 2, 3856 gives 964,
    // and 3860 gives (965 + 3) & ~3 = 968.
    if (binning == 1) return (size / 2 + 1) & ~1;
    if (binning == 2) return (size / 4 + 3) & ~3;
    return size;
}

}  // namespace

CSensorMT9J001::CSensorMT9J001(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorAptina(controller, i2cAddress, AptinaHead::kMT9J001) {}

int CSensorMT9J001::IsReady() {
    uint32_t id = 0;
    // Gives 1 only when the read succeeds and returns 0x2C01.
    return ReadRegister(kChipIdRegister, &id) && id == kChipId ? 1 : 0;
}

int CSensorMT9J001::WriteRegister(int address, uint32_t value) {
    // The trigger word is checked on every call, so setting bit 16 switches all later accesses to
    // the request path.
    if (!ThroughRequests()) return CSensorAptina::WriteRegister(address, value);
    if (!m_pController) return 0;
    return m_pController->WriteRequest3E(static_cast<uint16_t>(address), static_cast<uint16_t>(value),
                                         kRegisterTimeoutMs) ? 1 : 0;
}

int CSensorMT9J001::ReadRegister(int address, uint32_t* value) {
    if (!ThroughRequests()) return CSensorAptina::ReadRegister(address, value);
    if (!m_pController) return 0;
    uint32_t read = 0;
    if (!m_pController->ReadRequest3F(static_cast<uint16_t>(address), &read, kRegisterTimeoutMs)) return 0;
    if (value) *value = read;
    return 1;
}

int CSensorMT9J001::SetClockMode(int mode) {
    if (!m_pController) return 0;
    // Any mode other than 0 or 2 uses row 1, whose pixel clock is 16000.
    const ClockRow& row = kClockRows[mode == 0 || mode == 2 ? mode : 1];
    WriteRegister(kReset, 0);
    for (int i = 0; i < 6; ++i) WriteRegister(0x0300 + 2 * i, row.values[i]);
    WriteRegister(kReset, 0x10DC);
    m_Params.nPixelClock = row.pixelClock;
    // Re-writes the cached read mode after the clock change.
    WriteRegister(kReadModeRegister, static_cast<uint32_t>(m_nReadMode));
    return 1;
}

int CSensorMT9J001::GetClockMode(int* mode) {
    uint32_t divider = 0;
    if (!ReadRegister(kClockDivider, &divider)) return 0;
    int found = 0;
    switch (divider) {
    case 1: found = 2; break;
    case 2: found = 0; break;
    case 4: found = 1; break;
    // An unknown divider fails and leaves *mode unchanged.
    default: return 0;
    }
    if (mode) *mode = found;
    return 1;
}

int CSensorMT9J001::Init() {
    if (!m_pController) return 0;
    Pause(50);
    SetClockMode(2);
    Pause(100);
    // On the request path the analogue list is skipped.
    if (!ThroughRequests()) {
        static constexpr AptinaWrite kAnalog[] = {
            {0x316C, 0x0429}, {0x3174, 0x8000}, {0x3E40, 0xDC05}, {0x3E42, 0x6E22}, {0x3E44, 0xDC22},
            {0x3E46, 0xFF00}, {0x3ED4, 0xF998}, {0x3ED6, 0x9789}, {0x3EDE, 0xE438}, {0x3EE0, 0xA43F},
            {0x3EE2, 0xA4B7}, {0x3EEC, 0x1C2C}, {0x31AE, 0x0301}, {kReset, 0x10DC}, {0x3170, 0x0071},
            {0x3016, 0x0121}, {0x3070, 4}};
        WriteAll(kAnalog);
    }
    ApplyDefaults(true);
    return 1;
}

int CSensorMT9J001::ApplyWindow(int x, int width, int y, int height, int binning) {
    const uint32_t readMode = kReadModeBits[binning].Apply(ReadOr(kReadModeRegister, m_nReadMode));
    const int w = Output(width, binning), h = Output(height, binning);
    // Example: w 1928 gives 2524, and w 964 gives max(1560, 1816) = 1816.
    const int lineLength = std::max(w + 596, 1816);
    const AptinaWrite window[] = {
        {kHold, 1},
        {0x0344, static_cast<uint16_t>(x + kColumnOffset)},
        {0x0348, static_cast<uint16_t>(x + width + kColumnOffset - 1)},
        {0x0346, static_cast<uint16_t>(y + kRowOffset)},
        {0x034A, static_cast<uint16_t>(y + height + kRowOffset - 1)},
        {0x0400, 0},
        {0x0404, 16},
        {0x034C, static_cast<uint16_t>(w)},
        {0x034E, static_cast<uint16_t>(h)},
        {0x0400, 0},
        {0x0404, 16},
        {0x0342, static_cast<uint16_t>(lineLength)},
        {0x0340, static_cast<uint16_t>(h + kFrameBlanking)},
        {0x3010, 0x100},
        {0x3014, 0x56A},
        {0x3018, 0}};
    WriteAll(window);
    // If the reset register cannot be read, 0x10DC is used as the base for the restart bit.
    WriteRegister(kReset, ReadOr(kReset, kResetFallback) | kRestartBit);
    m_nReadMode = static_cast<int32_t>(readMode);
    WriteRegister(kReadModeRegister, readMode);
    SetMirrorH(m_Params.nMirrorH);
    // Unlike the sensor registers, the stored window keeps x and y without the column and row
    // offsets.
    StoreWindow({x, y, w, h, binning, lineLength, h + kFrameBlanking});
    WriteRegister(kHold, 0);
    SetShutterTime(m_Params.nShutter);
    return 1;
}
