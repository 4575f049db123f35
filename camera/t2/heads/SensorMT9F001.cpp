/*
 * Drives both generations of the 4608 x 3288 head through the shared Aptina base. The first
 * generation starts from two fixed register lists with the sequencer upload between them, and
 * applies a window as one bracketed batch. The second generation also drives a bridge, the
 * controller's second I2C device, which is written around every window change, waited on,
 * resynchronised and restarted. Both ApplyWindow versions compute the binned output size and write
 * the sensor window. They then store the window and re-apply the horizontal mirror and the
 * shutter, so that both follow the new geometry.
 */
#include "camera/t2/heads/SensorMT9F001.h"

#include <algorithm>
#include <array>

namespace {

// Each window change is bracketed by this register: 1 is written before the window's writes and 0
// after them.
constexpr uint16_t kHold = 0x0104;
constexpr uint16_t kReset = 0x301A;
constexpr uint16_t kXStart = 0x0344, kXEnd = 0x0348, kYStart = 0x0346, kYEnd = 0x034A;
constexpr uint16_t kOutputWidth = 0x034C, kOutputHeight = 0x034E;
constexpr uint16_t kLineLength = 0x0342, kFrameLength = 0x0340;
constexpr uint16_t kIntegration = 0x3012;
// Only the first generation ORs this into the read mode (before the binning bits are applied); the
// second generation leaves it out.
constexpr uint32_t kSkipBit = 0x200;

// Indexed by binning, like kLineLengthsMT9F002, so callers must pass a binning of 0, 1 or 2.
constexpr AptinaReadModeBits kReadModeBits[3] = {{0xDBE, 0x41}, {0xD3C, 0xC3}, {0xC38, 0x1C7}};

// The second generation's line-length register and stored line length per binning.
struct LineLengths {
    int reg, stored;
};
// reg goes to the line-length register, while stored is what StoreWindow keeps. For binning 1 that
// means 1312 is written but 2624 is stored.
constexpr LineLengths kLineLengthsMT9F002[3] = {{1640, 4920}, {1312, 2624}, {1036, 2072}};

// Bridge registers.
constexpr uint8_t kBridgeControl = 9, kBridgeStatus = 10, kBridgeMode = 10;
constexpr uint8_t kBridgeWidthHigh = 11, kBridgeHeightHigh = 13, kBridgeLines = 15;
constexpr uint8_t kBridgeStream = 16, kBridgeSync = 40;
// WaitForBridge treats a status with this bit set as busy. A status read that fails is also
// treated as busy.
constexpr uint8_t kBridgeBusy = 0x80;
// Written 1 only at the end of the second generation's Init, after the bridge handshake and the
// defaults.
constexpr uint8_t kFpgaBridgeEnable = 144;

// PLACEHOLDER VALUES: the sequencer words are timing data of the sensor. The first six and the
// last four words are the sensor's; the run between holds its usual word with the two variants
// it is known to hold now and then, at places of our own.
constexpr std::array<uint16_t, CSensorMT9F001::kSequencerWords> MakeSequencer() {
    std::array<uint16_t, CSensorMT9F001::kSequencerWords> words{};
    constexpr uint16_t kLead[] = {0x0439, 0x47FF, 0x9CD5, 0xFFFF, 0x8173, 0x770A};
    constexpr int kTail = 4;  // zero words at the end
    // Each index takes the first case that fits: 0 to 5 from kLead, 226 to 229 zero, then
    // multiples of 37 before multiples of 16. So index 37 takes 0x8479, 48 takes 0x8379 and 50
    // takes 0x8179.
    for (int i = 0; i < CSensorMT9F001::kSequencerWords; ++i) {
        if (i < 6)
            words[i] = kLead[i];
        else if (i >= CSensorMT9F001::kSequencerWords - kTail)
            words[i] = 0;
        else
            words[i] = i % 37 == 0 ? 0x8479 : i % 16 == 0 ? 0x8379 : 0x8179;
    }
    return words;
}
// Built at compile time; Init writes it word by word.
constexpr auto kSequencer = MakeSequencer();

}  // namespace

CSensorMT9F001::CSensorMT9F001(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorAptina(controller, i2cAddress, AptinaHead::kMT9F001) {}

// Unbinned example: width 1000 gives max(1312, 2760) = 2760, and width 4608 gives 4920. Binned
// with a factor of 2: width 4000 gives output 2000, hence 2312; width 2000 gives output 1000,
// hence 1848.
int CSensorMT9F001::LineLengthFor(int width, int binning) {
    constexpr int kBlanking = 312;
    if (binning == 0) return std::max(width + kBlanking, 2760);
    const int f = BinningFactor(binning);
    // Rounds up, so a partly covered block still counts as one output column.
    const int output = (width + f - 1) / f;
    return output > 1535 ? output + kBlanking : 1848;
}

uint32_t CSensorMT9F001::ReadModeFor(uint32_t readMode, int binning) {
    return kReadModeBits[binning].Apply(readMode);
}

int CSensorMT9F001::Init() {
    if (!m_pController) return 0;
    // The reset write and its 100 ms pause come before both lists. The lists are written in order,
    // and kReset recurs in them between the clock and mode writes.
    WriteRegister(kReset, 0x0001);
    Pause(100);
    static constexpr AptinaWrite kClockAndMode[] = {
        {kReset, 0x10D0}, {0x0008, 0x0150}, {kReset, 0x10D8}, {0x316C, 0xB468}, {0x3044, 0x0594},
        {0x0300, 4},      {0x0302, 1},      {0x0304, 4},      {0x0306, 0x80},   {0x0308, 8},
        {0x030A, 1},      {0x3064, 0x0805}, {0x0112, 0x0C0C}, {kReset, 0x10DC}, {0x0103, 1},
        {kReset, 0x0010}, {0x31AE, 0x0301}, {0x3154, 0x2C00}, {0x3156, 0x4A80}, {0x30D4, 0xB400},
        {0x3ED2, 0xAF60}, {0x3EE4, 0x630D}, {0x3EE8, 0x0046}};
    WriteAll(kClockAndMode);
    // 230 words at consecutive even addresses, from 0x3D00 to 0x3ECA, written between the two
    // lists.
    for (int i = 0; i < kSequencerWords; ++i) WriteRegister(kSequencerFirst + 2 * i, kSequencer[i]);
    static constexpr AptinaWrite kAnalogAndLevels[] = {
        {0x3EDC, 0x52CF}, {0x3EDE, 0x2352}, {0x3EE0, 0xCC88}, {0x3EE2, 0xD163}, {0x301E, 0x00A8},
        {0x0100, 0},      {0x306E, 0x9080}, {0x3176, 0},      {0x3178, 0},      {0x3178, 0},
        {0x3016, 0x0101}, {kIntegration, 0x0D66}, {0x0100, 0}, {0x0206, 0x0010}, {0x0208, 0x0010},
        {0x020A, 0x0010}, {0x020C, 0x0010}, {0x020E, 0x0100}, {0x0210, 0x0100}, {0x0212, 0x0100},
        {0x0214, 0x0100}, {0x3026, 0xFC7F}, {kReset, 0x11DC}, {0x3070, 0}};
    WriteAll(kAnalogAndLevels);
    ApplyDefaults(true);
    // The results of the writes are not checked, so only a missing controller gives 0.
    return 1;
}

int CSensorMT9F001::ApplyWindow(int x, int width, int y, int height, int binning) {
    const uint32_t readMode = ReadModeFor(ReadOr(kReadModeRegister, m_nReadMode) | kSkipBit, binning);
    const int f = BinningFactor(binning);
    // Rounds up: with a factor of 2, widths 4608 and 4607 both give 2304.
    const int w = (width + f - 1) / f, h = (height + f - 1) / f;
    const int lineLength = LineLengthFor(width, binning);
    // Sensor columns are shifted by kColumnOffset: x 0 with width 4608 addresses 24 to 4631. The
    // frame length is the output height plus 146.
    const AptinaWrite window[] = {
        {kHold, 1},
        {kXStart, static_cast<uint16_t>(x + kColumnOffset)},
        {kXEnd, static_cast<uint16_t>(x + width + kColumnOffset - 1)},
        {kYStart, static_cast<uint16_t>(y)},
        {kYEnd, static_cast<uint16_t>(y + height - 1)},
        {0x0400, 2},
        {0x0404, 16},
        {kOutputWidth, static_cast<uint16_t>(w)},
        {kOutputHeight, static_cast<uint16_t>(h)},
        {kLineLength, static_cast<uint16_t>(lineLength)},
        {kFrameLength, static_cast<uint16_t>(h + kFrameBlanking)},
        {0x3010, 0x100},
        {0x3014, 0x56A},
        {kReset, 0x10DE},
        {kHold, 0}};
    WriteAll(window);
    m_nReadMode = static_cast<int32_t>(readMode);
    WriteRegister(kReadModeRegister, readMode);
    SetMirrorH(m_Params.nMirrorH);
    // The stored X includes the column offset. SetShutterTime comes after StoreWindow, so it runs
    // with the window just stored.
    StoreWindow({x + kColumnOffset, y, w, h, binning, lineLength, h + kFrameBlanking});
    SetShutterTime(m_Params.nShutter);
    return 1;
}

// The second generation.

CSensorMT9F002::CSensorMT9F002(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorMT9F001(controller, i2cAddress) {}

int CSensorMT9F002::ReadRegister(int address, uint32_t* value) {
    // Bit 15 selects the bridge: 0x800A reads bridge register 10 as one byte, zero-extended. Every
    // other address goes to the first generation's read.
    if (!(address & 0x8000)) return CSensorMT9F001::ReadRegister(address, value);
    if (!m_pController) return 0;
    uint8_t byte = 0;
    if (!m_pController->ReadI2cDevice2(static_cast<uint8_t>(address & 0xFF), &byte)) return 0;
    if (value) *value = byte;
    return 1;
}

void CSensorMT9F002::WriteIfChanged(int address, uint32_t value) {
    uint32_t now = 0;
    // Compares only the low 16 bits of value, and a failed read leads to the write.
    if (ReadRegister(address, &now) && now == (value & 0xFFFF)) return;
    WriteRegister(address, value);
}

void CSensorMT9F002::WriteBridgeIfChanged(uint8_t reg, uint8_t value) {
    uint8_t now = 0;
    // A failed bridge read also leads to the write.
    if (m_pController->ReadI2cDevice2(reg, &now) && now == value) return;
    m_pController->WriteI2cDevice2(reg, value);
}

// Line length from the columns the sensor reads: (odd increment + end - start) / 2 / ((odd
// increment + 1) / 2) plus the minimum line blanking.
void CSensorMT9F002::WriteLineLengthFromColumns() {
    const uint32_t end = ReadOr(kXEnd, 0), start = ReadOr(kXStart, 0);
    const uint32_t increment = ReadOr(0x0382, 0), blanking = ReadOr(0x1148, 0);
    // An increment register that reads 0 would divide by zero: the sensor's least step is 1.
    const uint32_t steps = std::max<uint32_t>((increment + 1) / 2, 1);
    const double length = (increment + end - start) * 0.5 / steps + blanking;
    WriteRegister(0x300C, static_cast<uint32_t>(length));
}

void CSensorMT9F002::WaitForBridge() {
    // Polls at most 30 times, 4 ms apart. The first not-busy status is followed by sync 3 with 10
    // ms on each side. If every poll reads busy, the method returns without syncing and reports
    // nothing.
    for (int attempt = 0; attempt < kHandshakeAttempts; ++attempt) {
        uint8_t status = 0;
        if (m_pController->ReadI2cDevice2(kBridgeStatus, &status) && !(status & kBridgeBusy)) {
            Pause(10);
            m_pController->WriteI2cDevice2(kBridgeSync, 3);
            Pause(10);
            return;
        }
        Pause(4);
    }
}

int CSensorMT9F002::Init() {
    if (!m_pController) return 0;
    // Control 0x80 goes out before the sensor reset. Control 0x24 and mode 0x21 follow only after
    // the 400 ms settle.
    m_pController->WriteI2cDevice2(kBridgeControl, 0x80);
    WriteRegister(kReset, 1);
    Pause(kBridgeSettleMs);
    m_pController->WriteI2cDevice2(kBridgeControl, 0x24);
    m_pController->WriteI2cDevice2(kBridgeMode, 0x21);
    static constexpr AptinaWrite kClock[] = {{0x0304, 6}, {0x0306, 0x48}, {0x0302, 1},
                                             {0x0300, 6}, {0x030A, 1},    {0x0308, 12}};
    WriteAll(kClock);
    Pause(10);
    static constexpr AptinaWrite kAnalog[] = {{0x3064, 0x0845}, {0x30C0, 0x0020}, {0x3174, 0x8000},
                                              {0x3ED8, 0x65A5}, {0x3EDA, 0x2525}, {0x3EFA, 0x7444}};
    // Unlike WriteAll in the first generation, each of these writes is followed by 10 ms.
    for (const AptinaWrite& w : kAnalog) {
        WriteRegister(w.reg, w.value);
        Pause(10);
    }
    WriteRegister(0x31C6, 0x040C);
    WriteRegister(0x31AE, 0x0304);
    Pause(100);
    WriteRegister(kReset, 0x8040);
    static constexpr AptinaWrite kFrame[] = {{0x3004, 0x20}, {0x3008, 0x121F}, {0x3002, 0x20},
                                             {0x3006, 0x0CF7}, {0x300A, 0x0D6A}};
    for (const AptinaWrite& w : kFrame) {
        WriteRegister(w.reg, w.value);
        Pause(10);
    }
    // The line length is computed from the registers as they read back here, after the frame list.
    WriteLineLengthFromColumns();
    static constexpr AptinaWrite kOutput[] = {{0x0400, 0}, {0x0404, 16}, {kOutputWidth, 4608},
                                              {kOutputHeight, 3288}, {kIntegration, 200}};
    for (const AptinaWrite& w : kOutput) {
        WriteRegister(w.reg, w.value);
        Pause(10);
    }
    WriteRegister(kReset, 0x0044);
    Pause(150);
    // The bridge is told a width of 18 * 256 + 0 = 4608 and a height of 12 * 256 + 216 = 3288, the
    // same as the output size written above.
    static constexpr uint8_t kBridgeStart[][2] = {
        {kBridgeWidthHigh, 18}, {kBridgeWidthHigh + 1, 0}, {kBridgeHeightHigh, 12},
        {kBridgeHeightHigh + 1, 216}, {kBridgeLines, 96}, {kBridgeSync, 3}};
    for (const auto& w : kBridgeStart) m_pController->WriteI2cDevice2(w[0], w[1]);
    Pause(100);
    WaitForBridge();
    ApplyDefaults(true);
    m_pController->WriteFpgaRegister(kFpgaBridgeEnable, 1);
    return 1;
}

int CSensorMT9F002::ApplyWindow(int x, int width, int y, int height, int binning) {
    const uint32_t readMode = ReadModeFor(ReadOr(kReadModeRegister, m_nReadMode), binning);
    const int f = BinningFactor(binning);
    const int w = (width + f - 1) / f, h = (height + f - 1) / f;
    const LineLengths lengths = kLineLengthsMT9F002[binning];
    WriteRegister(kHold, 1);
    m_nReadMode = static_cast<int32_t>(readMode);
    WriteRegister(kReadModeRegister, readMode);
    // Below 1024 output columns the sensor still sends 1024; the bridge cuts them.
    const bool narrow = w < kMinOutputWidth;
    WriteIfChanged(kXStart, x + kColumnOffset);
    WriteIfChanged(kXEnd, narrow ? x + kColumnOffset - 1 + kMinOutputWidth * f : x + width + kColumnOffset - 1);
    WriteIfChanged(kYStart, y);
    WriteIfChanged(kYEnd, y + height - 1);
    WriteIfChanged(kOutputWidth, narrow ? kMinOutputWidth : w);
    WriteIfChanged(kOutputHeight, h);
    WriteIfChanged(kLineLength, lengths.reg);
    WriteIfChanged(kFrameLength, h + kFrameBlanking);
    WriteRegister(kHold, 0);
    // The bridge takes the true width minus 12, not the 1024 sent. w 4608 gives 4596, split into
    // 17 and 244. A height of 3288 splits into 12 and 216.
    const int bridgeWidth = std::max(w - 12, 0);
    WriteBridgeIfChanged(kBridgeWidthHigh, static_cast<uint8_t>(bridgeWidth >> 8));
    WriteBridgeIfChanged(kBridgeWidthHigh + 1, static_cast<uint8_t>(bridgeWidth & 0xFF));
    WriteBridgeIfChanged(kBridgeHeightHigh, static_cast<uint8_t>(h >> 8));
    WriteBridgeIfChanged(kBridgeHeightHigh + 1, static_cast<uint8_t>(h & 0xFF));
    SetMirrorH(m_Params.nMirrorH);
    StoreWindow({x + kColumnOffset, y, w, h, binning, lengths.stored, h + kFrameBlanking});
    // After the window is stored, the stream is restarted in this order: reset 0x44, settle,
    // resync, settle, then stream 128. The shutter is set last.
    WriteRegister(kReset, 0x44);
    Pause(kBridgeSettleMs);
    Resync();
    Pause(kBridgeSettleMs);
    m_pController->WriteI2cDevice2(kBridgeStream, 128);
    SetShutterTime(m_Params.nShutter);
    return 1;
}

int CSensorMT9F002::Resync() {
    if (!m_pController) return 0;
    // Gives 1 only when the sync write succeeds.
    return m_pController->WriteI2cDevice2(kBridgeSync, 3) ? 1 : 0;
}

void CSensorMT9F002::ResyncStreaming() { Resync(); }

// Restarts the sensor's streaming, then waits one exposure and one frame (and a margin).
void CSensorMT9F002::RestartStreaming() {
    if (!m_pController) return;
    constexpr uint32_t kIntegrationMask = 0x3FFFF;
    constexpr uint64_t kClockPerMs = 48000;
    const uint32_t reset = ReadOr(kReset, 0x44);
    const uint64_t exposureMs =
        uint64_t{ReadOr(kLineLength, 170)} * 3 * (ReadOr(kIntegration, 256) & kIntegrationMask) / kClockPerMs;
    const uint64_t frameMs = uint64_t{ReadOr(kLineLength, 170)} * 3 * ReadOr(kFrameLength, 256) / kClockPerMs;
    // Sets bit 1 and keeps the rest of the reset word. Waits 100 ms before the bridge sync.
    WriteRegister(kReset, reset | 2);
    Pause(100);
    m_pController->WriteI2cDevice2(kBridgeSync, 3);
    Pause(static_cast<int>(exposureMs + frameMs + 500));
}
