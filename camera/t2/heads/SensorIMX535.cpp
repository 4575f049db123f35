/*
 * Drives the IMX535 head: window and readout registers per binning mode, exposure as a 24-bit
 * shutter start inside a frame length, an FPGA timer for hardware trigger mode, gain, manual and
 * automatic black level, and flips. SetWindow stores the standard frame length, the line length
 * and the readout factor. SetExposureTime and the nanosecond conversion read these, and the
 * conversion also reads the line length in force from m_nHeadWords[7]. Each exposure change ends
 * by rewriting the FPGA timer words from nExposure. m_nTriggerMode chooses between the
 * trigger-mode formulas and the free-running ones.
 */
#include "camera/t2/heads/SensorIMX535.h"

#include <algorithm>
#include <cmath>

#include "Clock.h"

namespace {

constexpr int kStartupRegister = 0x702;
constexpr uint8_t kStartupValue = 8;
constexpr int kReadoutFields = 0x2D0;  // two 13-bit fields
constexpr int kBinningSwitch = 0x23C, kWindowMode = 0x304, kReadoutSetting = 0x400;
constexpr uint8_t kReadoutSettingValue = 20;
constexpr int kTimingFields[4] = {0x2E2, 0x2E3, 0x2E5, 0x2E6};
constexpr int kStartH = 0x320, kStartV = 0x322, kWidth = 0x324, kHeight = 0x326;
constexpr int kFlips = 0x404;
constexpr int kShutterStart = 0x440;
constexpr int kGain = 0x714;
constexpr int kBlack = 0x7B4;
constexpr int kAutoBlackA = 0x720, kAutoBlackB = 0x740;
constexpr int kStandby = 0x200, kTriggerSwitchA = 0x210, kTriggerSwitchB = 0x43E, kTriggerSwitchC = 0x600;
constexpr int kCapsRegisterOld = 0x349, kCapsRegisterNew = 0xA17;
constexpr uint32_t kCapsBit = 0x80;
constexpr uint8_t kFpgaBinningFlavour = 90, kFpgaHorizontalStart = 76;
constexpr uint8_t kTimerControl = 88, kTimerArmed = 2;
constexpr uint8_t kTimerExposure[3] = {133, 134, 155};
constexpr uint8_t kTimerLineClocks = 84;
constexpr uint8_t kTimerFrame[3] = {80, 81, 82};
constexpr uint8_t kTimerFrameValues[3] = {237, 11, 0};
constexpr int kTimerClocks8 = 612, kTimerClocks16 = 1224;
constexpr int kTriggerPauseMs = 100, kTriggerEndPauseMs = 50;
constexpr int kFullFrameLength = 3144, kFrameBlanking = 136, kBinnedFrameLength = 1632;
constexpr int kLineLength8 = 842, kLineLength16 = 1684, kBinnedLineLength8 = 455, kBinnedLineLength16 = 910;
constexpr int kMarginBinned = 36, kMargin = 24;
constexpr double kLineClocks = 612.4;
constexpr double kTriggerOffsetNs = 2530, kOffsetNs = 2470;
constexpr double kTriggerOffsetUs = 2.53, kOffsetUs = 2.47;

// The sensor settings of a binning mode.
struct Readout {
    uint8_t binningSwitch;
    uint8_t fpgaFlavour;
    uint8_t timing[4];
    int fields[2];
    uint32_t factor;
};
// The two binned modes differ only in the sensor binning switch and the FPGA flavour. Unbinned
// reads out with factor 4, and both binned modes use 8.
constexpr Readout kUnbinned{0, 0, {4, 20, 4, 8}, {4128, 1200}, 4};
constexpr Readout kBinned{8, 1, {8, 32, 8, 16}, {2064, 2064}, 8};
constexpr Readout kBinnedWindow{16, 2, {8, 32, 8, 16}, {2064, 2064}, 8};

void Pause(int ms) { dv::CurrentClock().Sleep(static_cast<DWORD>(ms)); }

}  // namespace

CSensorIMX535::CSensorIMX535(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorImx(controller, i2cAddress, *FindImxHead("CSensorIMX535")) {}

// The binning capability is read before the defaults are applied.
int CSensorIMX535::Init() {
    WriteRegisterWhenReady(kStartupRegister, kStartupValue);
    SetBlackLevel(m_Params.nBlackDefault);
    ReadBinningCaps();
    ApplyDefaultSettings(true);
    return 1;
}

int CSensorIMX535::ReadBinningCaps() {
    int reg = 0;
    // Variants 56 to 59 read the old register, and 62 and 133 the new one. Any other variant
    // returns 0 and leaves nBinningCaps as it was.
    if (m_nModelVariant >= 56 && m_nModelVariant <= 59)
        reg = kCapsRegisterOld;
    else if (m_nModelVariant == 62 || m_nModelVariant == 133)
        reg = kCapsRegisterNew;
    uint32_t value = 0;
    if (!reg || !ReadRegister(reg, &value)) return 0;
    // Bit 0x80 set gives 1, which GetBinningStepCount turns into 2 steps; clear gives 2, which
    // reports none.
    m_Params.nBinningCaps = value & kCapsBit ? 1 : 2;
    return 1;
}

int CSensorIMX535::SetWindow(int x, int width, int y, int height, int binning) {
    const SensorParams& p = m_Params;
    const Readout* r = nullptr;
    if (binning == 0) {
        if (!ImxAllMultiplesOf(16, {x, y, width, height}) || height < 16 || height > p.nSensorHeight) return 0;
        r = &kUnbinned;
    } else if (binning == 1) {
        if (x != 0 || y != 0) return 0;
        r = &kBinned;
    } else if (binning == 17) {
        if (!ImxAllMultiplesOf(32, {x, y, width, height})) return 0;
        r = &kBinnedWindow;
    } else {
        return 0;
    }
    if (x < 0 || y < 0 || width <= 0 || height <= 0) return 0;
    if (x + width > p.nSensorWidth || y + height > p.nSensorHeight) return 0;

    const bool binned = binning != 0;
    const bool sixteen = p.nBitsPerPixel != 8;
    // The binned defaults are a 1632-line frame, a 455 or 910 line length, horizontal start 0,
    // vertical start 4 and mode 0. Binning 17 keeps these starts, so only its size follows the
    // request.
    int standard = kBinnedFrameLength, lineLength = sixteen ? kBinnedLineLength16 : kBinnedLineLength8;
    int startH = 0, startV = 4, mode = 0;
    if (!binned) {
        lineLength = sixteen ? kLineLength16 : kLineLength8;
        // Unbinned: the full height uses 3144 lines, and any other height uses height + 136, so
        // 1024 gives 1160. The vertical start counts from the bottom edge.
        standard = height == p.nSensorHeight ? kFullFrameLength : height + kFrameBlanking;
        mode = height != p.nSensorHeight ? 2 : 0;
        startH = x;
        startV = p.nSensorHeight - y - height;
    }
    const int factor = binned ? 2 : 1;
    // Binned sizes are halved, then widths are written rounded down to 4 and heights to 8. At
    // binning 1, which has no multiple rule, a width of 1002 becomes 501, then 500.
    const int w = width / factor, h = height / factor;

    WriteFpgaRegisterVerified(kFpgaBinningFlavour, r->fpgaFlavour);
    constexpr ImxWriteForm kReady = ImxWriteForm::kWhenReady;
    WriteImxPair(*this, kReady, kReadoutFields, static_cast<uint32_t>(r->fields[0]), 0x1F);
    WriteImxPair(*this, kReady, kReadoutFields + 2, static_cast<uint32_t>(r->fields[1]), 0x1F);
    WriteRegisterWhenReady(kBinningSwitch, r->binningSwitch);
    for (int i = 0; i < 4; ++i) WriteRegisterWhenReady(kTimingFields[i], r->timing[i]);
    WriteRegisterWhenReady(kWindowMode, mode);
    WriteRegisterWhenReady(kReadoutSetting, kReadoutSettingValue);
    WriteImxPair(*this, kReady, kStartH, startH, 0x1F);
    WriteImxPair(*this, kReady, kStartV, startV, 0x1F);
    WriteImxPair(*this, kReady, kWidth, static_cast<uint32_t>(w) & ~3u, 0x1F);
    WriteImxPair(*this, kReady, kHeight, static_cast<uint32_t>(h) & ~7u, 0x1F);

    RememberWindow(x, width, y, height, binning);
    // X and y are stored as requested and not halved; only width and height are in output pixels.
    m_Params.nWindowX = x;
    m_Params.nWindowY = y;
    m_Params.nWindowWidth = ImxRoundDown(w, 4);
    m_Params.nWindowHeight = ImxRoundDown(h, 8);
    m_Params.nBinning = binning;
    m_nReadoutFactor = r->factor;
    m_nHeadWords[2] = standard;
    m_nHeadWords[6] = lineLength;
    WriteFrameLength24(static_cast<uint32_t>(standard));
    // The 16-bit line-length constants already hold the doubled value, so nothing is scaled here.
    WriteLineLength2D8(lineLength);
    return 1;
}

int CSensorIMX535::SetBitMode16(int on) {
    // The unbinned line length is written whatever the binning. The minimum is computed from the
    // line length in force in m_nHeadWords[7], and only then is the new bit depth stored.
    const int lineLength = on ? kLineLength16 : kLineLength8;
    m_nHeadWords[6] = lineLength;
    WriteLineLength2D8(lineLength);
    m_Params.dExposureExMin.Set(ComputeMinExposureEx());
    m_Params.nBitsPerPixel = on ? 16 : 8;
    AskForWindowAgain();
    return 1;
}

// A frame length of the exposure: its high and middle bytes in the order the length in force asks
// (always high first for the standard length), the low byte last. It is the length in force then.
void CSensorIMX535::WriteFrameLength(uint32_t length) {
    constexpr int kFrameLength = 0x2D4;
    // The standard length always goes high byte first: 3144 is 0x000C48, so 0x00 goes to 0x2D6,
    // 0x0C to 0x2D5 and 0x48 to 0x2D4.
    const bool standard = static_cast<int>(length) == StandardFrameLength();
    const std::array<int, 3> order = standard ? std::array<int, 3>{2, 1, 0}
                                              : ImxFrameLengthByteOrder(length, static_cast<uint32_t>(FrameLengthInForce()));
    for (int index : order) WriteRegisterWhenReady(kFrameLength + index, (length >> (8 * index)) & 0xFF);
    m_nHeadWords[3] = static_cast<int32_t>(length);
}

void CSensorIMX535::WriteTimerWords() {
    // The exposure goes low byte first into FPGA registers 133, 134 and 155. The 612 or 1224
    // clocks per line go into 84 and 85, and 612 splits into 100 and 2. The frame words are fixed.
    const uint32_t exposure = static_cast<uint32_t>(m_Params.nExposure);
    for (int i = 0; i < 3; ++i) WriteFpgaRegisterVerified(kTimerExposure[i], (exposure >> (8 * i)) & 0xFF);
    const int clocks = m_Params.nBitsPerPixel == 8 ? kTimerClocks8 : kTimerClocks16;
    WriteFpgaRegisterVerified(kTimerLineClocks, clocks & 0xFF);
    WriteFpgaRegisterVerified(kTimerLineClocks + 1, (clocks >> 8) & 0xFF);
    for (int i = 0; i < 3; ++i) WriteFpgaRegisterVerified(kTimerFrame[i], kTimerFrameValues[i]);
}

int CSensorIMX535::ProgramTriggerTimer() {
    // The timer is disarmed before its words change, and the result is that of the arming write.
    WriteFpgaRegisterVerified(kTimerControl, 0);
    WriteTimerWords();
    return WriteFpgaRegisterVerified(kTimerControl, kTimerArmed);
}

int CSensorIMX535::SetExposureTime(int lines) {
    // In trigger mode the exposure is stored unclamped, and only the FPGA timer is rewritten; no
    // sensor register changes.
    if (m_nTriggerMode == 1) {
        m_Params.nExposure = lines;
        WriteTimerWords();
        return 1;
    }
    int result = 0;
    {
        dv::ScopedTimerPeriod period;
        const int margin = m_Params.nBinning ? kMarginBinned : kMargin;
        const int a = std::min(std::clamp(lines, m_Params.nExposureMin, m_Params.nExposureMax), kFrameLengthMax - margin);
        const int standard = StandardFrameLength();
        // With standard 1160 and margin 24, 500 lines keep 1160 and start at 660, while 2000 lines
        // stretch the frame to 2024 and start at 24.
        const bool stretched = a > standard - margin;
        WriteFrameLength(static_cast<uint32_t>(stretched ? a + margin : standard));
        const uint32_t start = static_cast<uint32_t>(stretched ? margin : standard - a);
        WriteRegisterWhenReady(kShutterStart, start & 0xFF);
        WriteRegisterWhenReady(kShutterStart + 1, (start >> 8) & 0xFF);
        // The result is that of the last of the three shutter bytes, written low byte first.
        result = WriteRegisterWhenReady(kShutterStart + 2, (start >> 16) & 0xFF) ? 1 : 0;
        if (result) m_Params.nExposure = a;
    }
    // The timer runs outside the timer-period scope and even after a failure, with the nExposure
    // that failure left unchanged.
    WriteTimerWords();
    return result;
}

double CSensorIMX535::LineTimeMicroseconds() const {
    // The line length in force over 842 scales 612.4 clocks: 1684 doubles the line time, and the
    // binned 455 takes about 0.54 of it.
    return (m_nHeadWords[7] / static_cast<double>(kLineLength8)) * kLineClocks * 1000 / m_Params.nPixelClock;
}

int CSensorIMX535::SetExposureNanoseconds(uint64_t nanoseconds) {
    if (m_Params.nPixelClock <= 0 || m_nHeadWords[7] <= 0) return 0;
    const double c = LineTimeMicroseconds() * 1000;
    const double t = static_cast<double>(nanoseconds);
    double lines = 0;
    // Example with a 5000 ns line and 1,000,000 ns: free-running gives (1,000,000 − 2470) / 5000 ≈
    // 199.5, so 199 lines. Trigger mode with factor 4 gives 199.49 − 5 = 194.49, so 194. The
    // floors are 0 and 1.
    if (m_nTriggerMode == 1)
        lines = std::max(0.0, (t - kTriggerOffsetNs) / c - m_nReadoutFactor - 1);
    else
        lines = std::max(1.0, (t - kOffsetNs) / c);
    return SetExposureTime(static_cast<int>(std::min(std::trunc(lines), 2147483647.0)));
}

double CSensorIMX535::ComputeMinExposureEx() const {
    // Without a pixel clock the previous minimum stays. Otherwise this is the time of one line
    // free-running, or of zero lines in trigger mode, where factor + 1 lines count.
    if (m_Params.nPixelClock <= 0) return m_Params.dExposureExMin.Get();
    const double x = LineTimeMicroseconds();
    if (m_nTriggerMode == 1) return (x * (m_nReadoutFactor + 1) + kTriggerOffsetUs) / 1000000;
    return (x + kOffsetUs) / 1000000;
}

int CSensorIMX535::SetShutterTime(int tenthsOfMs) {
    // 100000 is the number of nanoseconds in 0.1 ms.
    return SetShutterThroughCount(tenthsOfMs, 100000, [this](uint64_t ns) { return SetExposureNanoseconds(ns); });
}

int CSensorIMX535::SetExposureEx(double seconds) {
    return SetSecondsThroughCount(seconds, 1e9, [this](uint64_t ns) { return SetExposureNanoseconds(ns); });
}

int CSensorIMX535::SetTriggerMode(int mode) {
    if (!m_pController) return 0;
    if (mode == 1) {
        // Mode 1 arms the timer first, then writes standby and the three trigger switches, pausing
        // 100 ms after each write.
        ProgramTriggerTimer();
        for (const ImxRegisterValue& r : {ImxRegisterValue{kStandby, 1}, {kTriggerSwitchA, 0}, {kTriggerSwitchB, 3},
                                          {kTriggerSwitchC, 10}}) {
            WriteRegisterWhenReady(r.address, r.value);
            Pause(kTriggerPauseMs);
        }
    } else {
        // Any other mode disarms the timer, enters standby and resets two switches, with 100, 100
        // and 50 ms pauses.
        WriteFpgaRegisterVerified(kTimerControl, 0);
        WriteRegisterWhenReady(kStandby, 1);
        Pause(kTriggerPauseMs);
        WriteRegisterWhenReady(kTriggerSwitchA, 0);
        Pause(kTriggerPauseMs);
        WriteRegisterWhenReady(kTriggerSwitchC, 0);
        Pause(kTriggerEndPauseMs);
    }
    // Both paths end by leaving standby, then pause 100 ms, so mode 1 takes about 500 ms and any
    // other mode about 350 ms.
    WriteRegisterWhenReady(kStandby, 0);
    Pause(kTriggerPauseMs);
    const bool changed = mode != m_nTriggerMode;
    // The mode is stored before the minimum because ComputeMinExposureEx reads it.
    m_nTriggerMode = mode;
    const double minimum = ComputeMinExposureEx();
    m_Params.dExposureExMin.Set(minimum);
    // The exposure is reapplied in seconds when the mode changed or the new minimum exceeds it, so
    // the lines follow the new mode's formula.
    if (minimum > m_Params.dExposureEx.Get() || changed) SetExposureEx(m_Params.dExposureEx.Get());
    return 1;
}

int CSensorIMX535::SetGain(int gain) {
    const int value = std::clamp(gain, m_Params.nGainMin, m_Params.nGainMax);
    if (!WriteImxPair(*this, ImxWriteForm::kWhenReady, kGain, static_cast<uint32_t>(value), 0x01)) return 0;
    m_Params.nGain = value;
    return 1;
}

int CSensorIMX535::SetBlackLevel(int value) {
    // Values outside the limits are clamped rather than rejected.
    return WriteBlackLevelPair(kBlack, std::clamp(value, m_Params.nBlackMin, m_Params.nBlackMax), true);
}

int CSensorIMX535::SetAutoBlackLevel(int on) {
    // Both registers are written even when the first write fails. nAutoBlack changes only when
    // both succeed.
    const int a = WriteRegisterWhenReady(kAutoBlackA, on ? 16 : 31);
    const int b = WriteRegisterWhenReady(kAutoBlackB, on ? 1 : 0);
    if (!a || !b) return 0;
    m_Params.nAutoBlack = on;
    return 1;
}

int CSensorIMX535::WriteFlips(int horizontal, int vertical) {
    // Bit 2 is horizontal and bit 1 vertical. Each setter passes the other stored flag, because
    // both share one register.
    return WriteRegisterWhenReady(kFlips, (horizontal ? 2 : 0) + (vertical ? 1 : 0));
}

int CSensorIMX535::SetMirrorH(int on) {
    if (!WriteFlips(on, m_Params.nMirrorV)) return 0;
    m_Params.nMirrorH = on;
    if (m_pController) {
        // The FPGA start depends only on binning (8 binned, 16 unbinned), not on whether mirroring
        // is turned on or off.
        m_pController->WriteFpgaRegister(kFpgaHorizontalStart, m_Params.nBinning ? 8 : 16);
        m_pController->WriteFpgaRegister(kFpgaHorizontalStart + 1, 0);
    }
    return 1;
}

int CSensorIMX535::SetMirrorV(int on) {
    // A vertical flip touches no FPGA register.
    if (!WriteFlips(m_Params.nMirrorH, on)) return 0;
    m_Params.nMirrorV = on;
    return 1;
}
