// The 5688 x 3336 head: 56-bit bridge words, a long exposure form past 0x3FFF lines with a
// frame-rate value searched to fit the frame period, a gain table of five sensor words per gain,
// eighteen gain steps written straight into the FPGA, and a trigger.
#include <algorithm>
#include <cmath>

#include "camera/t2/heads/SensorFpgaBridge.h"

namespace {

constexpr uint8_t kTriggerRegister = 185;
// FPGA registers for one gain step: A goes to 32 and 36 and B to 40 and 44, two bytes each. E goes
// to 46, then 1 is written to the strobe at 48.
constexpr uint8_t kStepA = 32, kStepA2 = 36, kStepB = 40, kStepB2 = 44, kStepE = 46, kStepStrobe = 48;
constexpr int kFrameExtra = 96;
constexpr uint64_t kSlotCount = 16;
// A frame longer than 0x3FFF lines does not fit the 14-bit field of word 12, so SetExposureTime
// switches to the long form.
constexpr int64_t kMaxShort = 0x3FFF;
constexpr int kMaxGain = 3;
constexpr uint32_t kMinRate = 10;
constexpr int kRateSearchSteps = 100;
// Divided by nPixelClock 60000 this gives 10.05 microseconds per line, the same as the 603 / 60
// factor used in SetExposureTime.
constexpr double kLineMicroseconds = 603000;
// Puts a value in the upper bits of a 56-bit bridge word: Upper(0x100) + 0x25A3FFF is
// 0x100025A3FFF.
constexpr uint64_t Upper(uint64_t value) { return value << 32; }

// Five sensor words per gain, written to registers 4, 5, 16, 31 and 78 in that order.
constexpr uint8_t kGainWords[5] = {4, 5, 16, 31, 78};
// One row per gain from 0 to kMaxGain; column i goes to sensor word kGainWords[i].
constexpr uint64_t kGainTable[kMaxGain + 1][5] = {
    {Upper(0x100000) + 0x1000201, Upper(0x800) + 0x8001001, 0x103012, 0x230000, Upper(0xFF) + 0xFFF003FF},
    {Upper(0x100000) + 0x1000101, Upper(0x800) + 0x8001001, 0x103022, 0x220000, Upper(0xFF) + 0xFFF003FF},
    {Upper(0x100000) + 0x1000101, Upper(0x800) + 0x8001001, 0x2030E2, 0x230000, Upper(0xFF) + 0xFFF61D3B},
    {Upper(0x100000) + 0x1000101, Upper(0x800) + 0x8000001, 0x1050F2, 0x330000, Upper(0xFF) + 0xFFF61D3B},
};

// Gain steps: A doubles every few steps, B is A + 64, E runs 1, 2, 4, 8 within a group.
struct GainStep {
    uint16_t a, b;
    uint8_t e;
};
// Indexed by step number; SelectGainStep refuses any index outside 0..kGainSteps-1.
constexpr GainStep kGainStepTable[CSensorPid3340::kGainSteps] = {
    {1024, 1088, 1},   {1024, 1088, 2},   {1024, 1088, 4},   {1024, 1088, 8},   {2048, 2112, 1},
    {2048, 2112, 2},   {2048, 2112, 4},   {2048, 2112, 8},   {4096, 4160, 1},   {4096, 4160, 2},
    {4096, 4160, 4},   {4096, 4160, 8},   {8192, 8256, 1},   {8192, 8256, 2},   {8192, 8256, 4},
    {16384, 16448, 1}, {16384, 16448, 2}, {32768, 32832, 1},
};

}  // namespace

CSensorPid3340::CSensorPid3340(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorFpgaBridge(controller, i2cAddress) {
    SensorParams& p = m_Params;
    p.nSensorWidth = p.nDefaultWidth = 5688;
    p.nSensorHeight = p.nDefaultHeight = 3336;
    p.nAttribute6 = p.nAttribute7 = 1;
    p.nLineLength = 7236;
    p.nFrameLength = 3432;
    p.nGainMax = kMaxGain;
    p.nGain = p.nGainDefault = 1;
    p.bGainSupported = 1;
    p.nExposureMin = 1;
    p.nExposureMax = 100000;
    p.bExposureSupported = 1;
    p.nShutterMin = 1;
    p.nShutterMax = 10000;
    p.nShutter = p.nShutterDefault = 170;
    p.nPixelClock = 60000;
}

int CSensorPid3340::Init() {
    // The FPGA is started, then the lines register and transfer mode are set, then two sensor
    // words are sent; no write result is checked.
    SetFpga(kStartRegister, 1);
    SetFpga(kLinesRegister, 0x85);
    SetFpga(kTransferModeRegister, 0);
    BridgeWrite56(242, 0);
    BridgeWrite56(22, Upper(0x100) + 0x25A3FFF);
    return 1;
}

int CSensorPid3340::WriteRegister(int address, uint32_t value) { return BridgeWriteWords(address, value); }

int CSensorPid3340::SetWindow(int x, int width, int y, int height, int binning) {
    if (!WindowFits(x, width, y, height, 12, 2)) return 0;
    const uint64_t bytes = RoundToGranule(uint64_t(width) * uint64_t(height) * 2);
    const uint64_t slot = bytes + kFrameGranule;
    SetFpgaLe(kSlotCountRegister, kSlotCount, 2);
    // Rows are counted in pairs and columns in groups of 12: the full frame gives 1668 lines,
    // start column 10 and width 474.
    SetFpgaLe(kLinesRegister, static_cast<uint64_t>(height / 2), 2);
    SetFpgaLe(kStartColumnRegister, static_cast<uint64_t>(x / 12 + 10), 2);
    SetFpgaLe(kLineWidthRegister, static_cast<uint64_t>(width / 12), 2);
    // The slot size is in 256-byte units here.
    SetFpgaLe(kSlotSizeRegister, slot / 256, 4);
    SetFpgaLe(kFrameKiBRegister, bytes / 1024, 3);
    // start = y / 2 + 42 and end = start + height / 2 - 1, each kept to 11 bits; y = 0 with height
    // 3336 gives 42 and 1709. Shifted by 14, the pair fills bits 14 to 35, clear of 0x28C4 below
    // and of 0x9550's set bits above, so the additions act as ORs.
    const uint64_t start = static_cast<uint64_t>(y / 2 + 42) & 0x7FF;
    const uint64_t end = static_cast<uint64_t>(height / 2 + y / 2 + 41) & 0x7FF;
    BridgeWrite56(28, Upper(0x9550) + ((end << 11 | start) << 14) + 0x28C4);
    Pause(100);
    ClearOffsetRegisters();
    StoreWindowAndFrame(x, width, y, height, binning, kFrameExtra);
    // The current shutter is sent again once the window is stored.
    SetShutterTime(m_Params.nShutter);
    Pause(100);
    return 1;
}

int CSensorPid3340::SetTriggerMode(int mode) {
    if (!m_pController) return 0;
    // Any nonzero mode writes 1.
    return m_pController->WriteFpgaRegister(kTriggerRegister, mode ? 1 : 0) ? 1 : 0;
}

int CSensorPid3340::SetBitMode16(int on) {
    if (!m_pController) return 0;
    // The register is inverted, so 16-bit mode writes 0; nBitsPerPixel is left unchanged.
    return m_pController->WriteFpgaRegister(kDepthRegister8, on ? 0 : 1) ? 1 : 0;
}

int CSensorPid3340::SetExposureTime(int lines) {
    const int64_t n = lines;
    int64_t frame = m_Params.nFrameLength;
    // The gap is kept at least half the frame by lengthening the frame. With frame 3432: n = 1000
    // leaves gap 2430 and frame 3432; n = 3000 gives gap 1716 and frame 4718; n = 15000 gives
    // frame 16718, above 0x3FFF, so the long form is used.
    int64_t gap = frame - n - 2;
    if (gap < frame / 2) {
        gap = frame / 2;
        frame = n + frame / 2 + 2;
    }
    const bool longForm = frame > kMaxShort;
    const uint64_t shortWord = static_cast<uint64_t>(gap) << 4 | 0x100002;
    BridgeWrite56(15, Upper(0x10200) + (longForm ? 0x600082 : shortWord));
    // In the short form, words 12 and 13 carry frame - 2 and frame - 5 in their low 14 and 16
    // bits; the long form sends 4 and 1 instead.
    BridgeWrite56(12, Upper(0xFFFFFF) + (0xFFFFC000u | static_cast<uint32_t>(longForm ? 4 : frame - 2)));
    BridgeWrite56(13, Upper(0xFFFFFF) + (0xF0010000u | static_cast<uint32_t>(longForm ? 1 : frame - 5)));
    const int lineBase = m_Params.nLineLength / 12;
    // The frame period is computed at 10.05 microseconds per line (603 / 60); the long form counts
    // n + 4 lines. A 3432-line frame gives 34491.6.
    const double period = double(lineBase) * double(longForm ? n + 4 : frame) / 60;
    uint32_t rate = kMinRate;
    // The start value is 10000000 / period, truncated, cut to 16 bits and kept at least kMinRate.
    // 34491.6 gives 289, whose floor(10000000 / 289) = 34602 already covers the period, so the
    // loop leaves it as is.
    if (period > 0) rate = std::max(static_cast<uint32_t>(static_cast<uint64_t>(std::trunc(10000000 / period)) & 0xFFFF), kMinRate);
    // The slowest value whose period still holds the exposure.
    for (int step = 0; step < kRateSearchSteps && rate > 1 && std::floor(10000000.0 / rate) < period; ++step) --rate;
    SetFpgaLe(kFrameTimingRegister, rate, 2);
    Pause(100);
    return 1;
}

double CSensorPid3340::MicrosecondsPerLine() const {
    if (m_Params.nPixelClock <= 0) return 0;
    // 603000 / 60000 = 10.05 microseconds per line; a zero clock gives 0.
    return kLineMicroseconds / m_Params.nPixelClock;
}

int64_t CSensorPid3340::LinesOfMicroseconds(uint64_t microseconds, double perLine) const {
    // Truncated, then clamped to 1..100000 as constructed; 1005 microseconds at 10.05 per line
    // gives 100 lines.
    const auto lines = static_cast<int64_t>(double(microseconds) / perLine);
    return std::clamp<int64_t>(lines, m_Params.nExposureMin, m_Params.nExposureMax);
}

int CSensorPid3340::SetGain(int gain) {
    // A gain out of range is refused, not clamped. Once in range, the five write results are not
    // checked and 1 is returned.
    if (gain < 0 || gain > kMaxGain) return 0;
    for (int i = 0; i < 5; ++i) BridgeWrite56(kGainWords[i], kGainTable[gain][i]);
    m_Params.nGain = gain;
    return 1;
}

int CSensorPid3340::UserDataAccess(int mode, void* data) {
    // Only kGainStepMode is handled here, and data must point to an int step number.
    if (mode != kGainStepMode) return CSensorFpgaBridge::UserDataAccess(mode, data);
    if (!data) return 0;
    return SelectGainStep(*static_cast<int*>(data));
}

int CSensorPid3340::SelectGainStep(int step) {
    if (step < 0 || step >= kGainSteps) return 0;
    const GainStep& s = kGainStepTable[step];
    // Step 5 writes A 2048, B 2112 and E 2. The strobe is set to 1 and is not cleared here.
    for (uint8_t reg : {kStepA, kStepA2}) SetFpgaLe(reg, s.a, 2);
    for (uint8_t reg : {kStepB, kStepB2}) SetFpgaLe(reg, s.b, 2);
    SetFpga(kStepE, s.e);
    SetFpga(kStepStrobe, 1);
    return 1;
}
