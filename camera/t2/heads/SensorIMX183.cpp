/*
 * Drives the IMX183 together with the FPGA timing generator. Creating the head turns FPGA output
 * off and takes the sensor out of standby; deleting it puts the sensor back into standby 3.
 * SelectReadoutMode is the one path for a mode change. It runs the preamble, writes the full- or
 * half-size register list and the FPGA timing, turns output on, copies the mode's limits into the
 * params and then reapplies the stored shutter time under them. Exposure is a 16-bit shutter line
 * plus a count of whole frames, and gain is an analogue part with a digital part above it.
 */
#include "camera/t2/heads/SensorIMX183.h"

#include <algorithm>

#include "Clock.h"

namespace {

constexpr uint8_t kOutputEnable = 48;
// FPGA registers; each 16-bit value uses this byte and the next, low byte first.
constexpr uint8_t kLineLength = 50, kFrameLength = 52, kOutputHeight = 64, kOutputWidth = 68;
constexpr uint8_t kVerticalStart = 72, kVerticalStartHigh = 73;
constexpr uint8_t kHorizontalStart = 76, kHorizontalStartHigh = 77;
constexpr uint8_t kHalfSizeFlag = 80;
constexpr int kStandby = 0x000;
constexpr int kGainHigh = 0x00A, kGainLow = 0x009, kDigitalGain = 0x011;
constexpr int kShutterLow = 0x00B, kShutterHigh = 0x00C, kFrames = 0x00D;
constexpr int kFlipV = 0x01A;
constexpr int kFullWidth = 5520, kFullHeight = 3680, kHalfWidth = 2760, kHalfHeight = 1840;
constexpr int kAnalogueGainMax = 1957;
// A line of nLineLength clocks lasts nLineLength / 7200 tenths of a millisecond, so 1080 clocks
// are 0.15.
constexpr double kClocksPerTenthMs = 7200.0;

// Sensor registers of the preamble every mode change runs, in order.
constexpr ImxRegisterValue kPreamble[] = {
    {0x001, 17}, {0x058, 55}, {0x05A, 43}, {0x312, 17}, {0x355, 0}, {0x381, 0}, {0x52E, 2},
    {0x530, 11}, {0x531, 11}, {0x532, 11}, {0x533, 11}, {0x534, 11}, {0x535, 11}, {0x53F, 29},
    {0x541, 29}, {0x545, 0}, {0x548, 2}, {0x54B, 0}, {0x555, 2}, {0x563, 5}, {0x5A4, 0},
    {0x5A5, 7}, {0x5AA, 0}, {0x5D1, 22}, {0x5D2, 21}, {0x5D3, 20}, {0x65C, 1}, {0x65E, 1},
};
constexpr ImxRegisterValue kFullSize[] = {
    {0x002, 0}, {0x003, 0}, {0x004, 0}, {0x005, 1}, {0x006, 0}, {0x007, 0}, {0x008, 0}, {0x009, 0},
    {0x00A, 0}, {0x00B, 7}, {0x00C, 0}, {0x011, 0}, {0x01A, 0}, {0x045, 50}, {0x06F, 0}, {0x070, 0},
    {0x071, 0},
};
constexpr ImxRegisterValue kHalfSize[] = {
    {0x002, 0}, {0x003, 34}, {0x004, 25}, {0x005, 17}, {0x006, 80}, {0x007, 0}, {0x008, 0},
    {0x00B, 7}, {0x00C, 0}, {0x011, 0}, {0x01A, 0}, {0x045, 50}, {0x06F, 0}, {0x070, 0},
    {0x071, 0}, {0x00A, 0},
};
// Rewritten after the half-size mode's output-enable pulse.
constexpr ImxRegisterValue kHalfSizeRepeat[] = {{0x003, 34}, {0x004, 25}, {0x005, 17}, {0x006, 80}};

void Pause(int ms) { dv::CurrentClock().Sleep(ms); }

}  // namespace

// The FPGA timing of a mode and the record words it sets.
struct CSensorIMX183::ModeTiming {
    int lineLength, frameLength, outputHeight, outputWidth;
    uint8_t verticalStart, horizontalStart, halfSize;
    int shutterMax, exposureMin, exposureMax;
    int shutterPerFrame;  // 0.1 ms in one whole frame
};
// shutterPerFrame is a whole frame in tenths of a millisecond, rounded up. 4444 x 1080 / 7200 =
// 666.6 gives 667, and 3773 x 636 / 7200 = 333.3 gives 334, one above each shutterMax.
constexpr CSensorIMX183::ModeTiming kFullTiming{1080, 4444, 3679, 5520, 24, 108, 0, 666, 10, 4444, 667};
constexpr CSensorIMX183::ModeTiming kHalfTiming{636, 3773, 1840, 2760, 6, 53, 1, 333, 8, 3773, 334};

CSensorIMX183::CSensorIMX183(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorImx(controller, i2cAddress, *FindImxHead("CSensorIMX183")) {
    // Without a controller, neither the FPGA nor the standby register is touched.
    if (!m_pController) return;
    m_pController->WriteFpgaRegister(kOutputEnable, 0);
    Pause(10);
    WriteRegister(kStandby, 2);
    Pause(1);
    WriteRegister(kStandby, 0);
    Pause(16);
}

CSensorIMX183::~CSensorIMX183() {
    if (!m_pController) return;
    m_pController->WriteFpgaRegister(kOutputEnable, 0);
    Pause(10);
    WriteRegister(kStandby, 3);
    Pause(100);
}

int CSensorIMX183::Init() {
    if (!m_pController) return 0;
    // The mode is set first, so the later calls use the full-size line length and exposure limits.
    SelectReadoutMode(0);
    SetTriggerMode(0);
    SetGain(m_Params.nGainDefault);
    SetExposureTime(m_Params.nExposureDefault);
    SetMirrorH(m_Params.nMirrorHDefault);
    SetMirrorV(m_Params.nMirrorVDefault);
    SetWindow(0, kFullWidth, 0, kFullHeight, 0);
    return 1;
}

// The size picks the mode. This head has no binned mode: full size with binning is refused
// before the head is touched, so that the mode in force keeps streaming. The window is stored
// only once its mode is set.
int CSensorIMX183::SetWindow(int x, int width, int y, int height, int binning) {
    int mode = -1;
    if (width == kFullWidth && height == kFullHeight && !binning) mode = 0;
    // Half size is accepted with or without binning; x and y are only stored.
    if (width == kHalfWidth && height == kHalfHeight) mode = 1;
    if (mode < 0) return 0;
    if (!SelectReadoutMode(mode)) return 0;
    m_Params.nWindowX = x;
    m_Params.nWindowY = y;
    m_Params.nWindowWidth = width;
    m_Params.nWindowHeight = height;
    return 1;
}

int CSensorIMX183::SetTriggerMode(int mode) {
    m_nTriggerMode = mode;
    return 1;
}

int CSensorIMX183::SetExposureTime(int lines) {
    lines = std::clamp(lines, m_Params.nExposureMin, m_Params.nExposureMax);
    if (!WriteRegister(kShutterLow, lines & 0xFF)) return 0;
    if (!WriteRegister(kShutterHigh, (lines >> 8) & 0xFF)) return 0;
    m_Params.nExposure = lines;
    return 1;
}

int CSensorIMX183::SetGain(int gain) {
    gain = std::clamp(gain, m_Params.nGainMin, m_Params.nGainMax);
    // The low 11 bits are analogue, capped at 1957, and bits 11 and 12 are digital. 4100 = 2 x
    // 2048 + 4 gives digital 2 and analogue 4. 2000 gives analogue 1957, and the stored gain keeps
    // the capped value.
    const int analogue = std::min(gain & 0x7FF, kAnalogueGainMax);
    const int digital = (gain >> 11) & 0x3;
    if (!WriteRegister(kGainHigh, (analogue >> 8) & 0x7)) return 0;
    WriteRegister(kGainLow, analogue & 0xFF);
    WriteRegister(kDigitalGain, digital);
    m_Params.nGain = (digital << 11) + analogue;
    return 1;
}

int CSensorIMX183::SetShutterTime(int tenthsOfMs) {
    const int t = std::clamp(tenthsOfMs, m_Params.nShutterMin, m_Params.nShutterMax);
    const int perFrame = CurrentReadoutMode() == 1 ? kHalfTiming.shutterPerFrame : kFullTiming.shutterPerFrame;
    // At full size, 1000 tenths make one whole frame of 667 and leave 333, which is 333 / 0.15 =
    // 2220 lines, so the shutter line is 4444 - 2220 = 2224. 100 tenths make no frame and give
    // 4444 - 666 = 3778.
    const int frames = t / perFrame;
    const int remainder = t - frames * perFrame;
    const double lineTime = m_Params.nLineLength / kClocksPerTenthMs;
    // A zero line length leaves no line time to divide by.
    if (lineTime == 0.0) return 0;
    int lines = m_Params.nFrameLength - static_cast<int>(remainder / lineTime);
    lines = std::max(lines, m_Params.nExposureMin);
    if (frames == 0) lines = std::min(lines, m_Params.nExposureMax);
    if (!SetExposureTime(lines)) return 0;
    // The whole-frame count is written after the shutter line, and its result is not checked.
    WriteRegister(kFrames, frames);
    m_Params.nShutter = t;
    return 1;
}

int CSensorIMX183::SetMirrorV(int on) {
    // Any nonzero value is stored as 1.
    const int flag = on ? 1 : 0;
    if (!WriteRegister(kFlipV, flag)) return 0;
    m_Params.nMirrorV = flag;
    return 1;
}

int CSensorIMX183::SetMirrorH(int on) {
    // Only recorded; no register is written for a horizontal flip.
    m_Params.nMirrorH = on;
    return 1;
}

int CSensorIMX183::UserDataAccess(int, void*) { return 1; }

void CSensorIMX183::WriteFpga16(uint8_t lowRegister, int value) {
    m_pController->WriteFpgaRegister(lowRegister, static_cast<uint8_t>(value));
    m_pController->WriteFpgaRegister(static_cast<uint8_t>(lowRegister + 1), static_cast<uint8_t>(value >> 8));
}

void CSensorIMX183::WriteModeTiming(const ModeTiming& m) {
    WriteFpga16(kLineLength, m.lineLength);
    WriteFpga16(kFrameLength, m.frameLength);
    WriteFpga16(kOutputHeight, m.outputHeight);
    WriteFpga16(kOutputWidth, m.outputWidth);
    m_pController->WriteFpgaRegister(kVerticalStart, m.verticalStart);
    // The start values are single bytes, so their high bytes are always 0.
    m_pController->WriteFpgaRegister(kVerticalStartHigh, 0);
    m_pController->WriteFpgaRegister(kHorizontalStart, m.horizontalStart);
    m_pController->WriteFpgaRegister(kHorizontalStartHigh, 0);
    m_pController->WriteFpgaRegister(kHalfSizeFlag, m.halfSize);
}

void CSensorIMX183::RunPreamble() {
    // Output is off before the sensor leaves standby and the list is written; callers check for a
    // controller first.
    m_pController->WriteFpgaRegister(kOutputEnable, 0);
    Pause(10);
    Pause(100);
    m_pController->WriteFpgaRegister(kOutputEnable, 0);
    Pause(10);
    Pause(1);
    WriteRegister(kStandby, 0);
    Pause(16);
    for (const ImxRegisterValue& r : kPreamble) WriteRegister(r.address, r.value);
}

namespace {

void ApplyTiming(const CSensorIMX183::ModeTiming& m, SensorParams& p) {
    // Only the line and frame lengths, the shutter maximum and the exposure limits are copied;
    // shutterPerFrame is read from the tables.
    p.nLineLength = m.lineLength;
    p.nFrameLength = m.frameLength;
    p.nShutterMax = m.shutterMax;
    p.nExposureMin = m.exposureMin;
    p.nExposureMax = m.exposureMax;
}

}  // namespace

void CSensorIMX183::ProgramFullSize() {
    for (const ImxRegisterValue& r : kFullSize) WriteRegister(r.address, r.value);
    const ModeTiming& m = kFullTiming;
    WriteModeTiming(m);
    m_pController->WriteFpgaRegister(kOutputEnable, 1);
    ApplyTiming(m, m_Params);
}

void CSensorIMX183::ProgramHalfSize() {
    for (const ImxRegisterValue& r : kHalfSize) WriteRegister(r.address, r.value);
    const ModeTiming& m = kHalfTiming;
    WriteModeTiming(m);
    // Half size pulses output on for 100 ms, turns it off, rewrites four of its registers and only
    // then turns output on for good.
    Pause(10);
    m_pController->WriteFpgaRegister(kOutputEnable, 1);
    Pause(100);
    m_pController->WriteFpgaRegister(kOutputEnable, 0);
    for (const ImxRegisterValue& r : kHalfSizeRepeat) WriteRegister(r.address, r.value);
    m_pController->WriteFpgaRegister(kOutputEnable, 1);
    ApplyTiming(m, m_Params);
}

int CSensorIMX183::SelectReadoutMode(int mode) {
    if (mode == CurrentReadoutMode()) return 1;
    // A mode this head does not have leaves it as it is (the preamble turns the output off).
    if (!m_pController || (mode != 0 && mode != 1)) return 0;
    RunPreamble();
    if (mode == 0)
        ProgramFullSize();
    else
        ProgramHalfSize();
    // The mode is recorded before the shutter is reapplied, because SetShutterTime picks the frame
    // length from the mode in force. The shutter is then clamped to the new maximum, so 1000
    // tenths become 333 at half size.
    m_Params.nShutterMin = 1;
    m_nReadoutModes[0] = mode;
    SetShutterTime(m_Params.nShutter);
    return 1;
}
