/*
 * Drives the IMX992 and IMX993 short-wave infrared heads, whose differences come from an
 * Imx992Kind record. SetWindow checks the window against the binning rules and programs it. It
 * stores a standard frame length in m_nHeadWords[2] and the wanted line length in m_nHeadWords[6].
 * It then writes both, and the line length actually in force is kept in m_nHeadWords[7].
 * SetExposureTime builds an even frame length and shutter start from the standard frame length, a
 * margin of 52 and the clamped lines. It records the frame in force in m_nHeadWords[3] and
 * refreshes the FPGA timer words. Microsecond and second setters convert through the line time,
 * which is derived from the line length in force and the pixel clock.
 */
#include "camera/t2/heads/SensorIMX992.h"

#include <algorithm>
#include <cmath>

#include "Clock.h"
#include "camera/t2/heads/ImxRegisterPairs.h"

using namespace imxswir;

namespace {

// Fields in order: max width and height, full and binned frame lengths, timer frame bytes, keep
// the 0x430 field, minimum with offset, alternative mode through ready access, pulse FPGA 89,
// leaving-trigger 0x20C value and its pause, then the form.
constexpr Imx992Kind kImx992{"CSensorIMX992", 2688, 2056, 2140, 1116, {43, 8}, false, true, true, true, 1, 10,
                             {true, true, 260, true}};
constexpr Imx992Kind kImx993{"CSensorIMX993", 2176, 1544, 1628, 860, {51, 6}, true, false, false, false, 0, 50,
                             {true, true, 260, false}};

constexpr int kStartupRegister = 0x702;
constexpr int kReadoutSetting = 0x400;
constexpr uint8_t kReadoutNormal = 36, kReadoutBinnedWindow = 172;
constexpr uint8_t kBinningOn = 17;
constexpr int kAltMode = 0x710;
constexpr int kFrameLength = 0x2D4, kLineLength = 0x2D8;
constexpr int kLineLength8 = 489, kLineLength16 = 978;
constexpr int kFrameBlanking = 84;
constexpr int kBinnedStartV = 4;
constexpr int kMargin = 52;
constexpr double kLineClocks = 355.7;
constexpr double kMicrosecondOffset = 14.802;
constexpr int kStandbyPauseMs = 50, kTriggerFreePauseMs = 50;
constexpr uint32_t kTimerClocks8 = 356, kTimerClocks16 = 712;
constexpr uint8_t kReadoutTrigger = 43, kReadoutFree = 41;
constexpr uint32_t kField430 = 10 << 2;
constexpr uint8_t kPulse89[3] = {4, 0x84, 4};

}  // namespace

CSensorIMX992::CSensorIMX992(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorIMX992(controller, i2cAddress, kImx992) {}

CSensorIMX992::CSensorIMX992(CControllerBase* controller, uint8_t i2cAddress, const Imx992Kind& kind)
    : CSensorImxSwir(controller, i2cAddress, kind.headClass, kind.form), m_kind(kind) {}

int CSensorIMX992::Init() {
    WriteRegisterWhenReady(kStartupRegister, 0);
    SetBlackLevel(m_Params.nBlackDefault);
    ReadAutoBlackLevel();
    ApplyDefaultSettings(true);
    return 1;
}

// Enters both standby registers, pausing 50 ms after each. RestartSensor leaves them in the same
// order.
void CSensorIMX992::StopSensor() {
    Standby(1, kStandbyPauseMs);
    WriteRegisterWhenReady(kStandby2, 1);
    Pause(kStandbyPauseMs);
}

void CSensorIMX992::RestartSensor() {
    Standby(0, kStandbyPauseMs);
    WriteRegisterWhenReady(kStandby2, 0);
    Pause(kStandbyPauseMs);
}

int CSensorIMX992::SetWindow(int x, int width, int y, int height, int binning) {
    SensorParams& p = m_Params;
    if (binning == 0) {
        // Unbinned windows need x and width in steps of 8, y and height in steps of 4, and a size
        // within the kind's maximum. For example, a width of 100 fails.
        if (x % 8 || width % 8 || y % 4 || height % 4) return 0;
        if (width < 8 || width > m_kind.maxWidth || height < 4 || height > m_kind.maxHeight) return 0;
    } else if (binning == 1) {
        // Binning 1 needs the origin at 0,0. Binning 17 needs all four values to be multiples of
        // 32. Any other binning fails.
        if (x != 0 || y != 0) return 0;
    } else if (binning != 17 || !ImxAllMultiplesOf(32, {x, y, width, height})) {
        return 0;
    }
    if (x < 0 || y < 0 || width <= 0 || height <= 0) return 0;
    if (x + width > p.nSensorWidth || y + height > p.nSensorHeight) return 0;

    const bool binned = binning != 0;
    // Binned modes program the whole sensor from start 0 horizontally and 4 vertically. The record
    // keeps half the programmed size.
    const int w = binned ? p.nSensorWidth : width, h = binned ? p.nSensorHeight : height;
    const bool fromBottom = p.nOrientation == 3 || p.nOrientation == 4;
    const int startH = binned ? 0 : x;
    // Orientations 3 and 4 count from the bottom. For example, with a sensor height of 2048, y of
    // 100 and height of 400, the start is 1548.
    const int startV = binned ? kBinnedStartV : fromBottom ? p.nSensorHeight - y - height : y;
    int lineLength = kLineLength8, standard = m_kind.fullFrameLength, mode = 0;
    if (!binned) {
        lineLength = p.nBitsPerPixel == 8 ? kLineLength8 : kLineLength16;
        // A cropped height gets height + 84 lines, so 512 gives 596. Binning 17 keeps the full
        // frame length.
        standard = height == p.nSensorHeight ? m_kind.fullFrameLength : height + kFrameBlanking;
        // The window mode is 1 for a width crop, 2 for a height crop, or 3 for both.
        mode = (width != p.nSensorWidth ? 1 : 0) + (height != p.nSensorHeight ? 2 : 0);
    } else if (binning == 1) {
        standard = m_kind.binnedFrameLength;
    }

    bool stop = binning != p.nBinning;
    // m_nLastDepth starts at -1, so the first window always goes through standby.
    if (m_nLastDepth != p.nBitsPerPixel) {
        m_nLastDepth = p.nBitsPerPixel;
        stop = true;
    }
    if (stop) StopSensor();
    WriteRegisterWhenReady(kBinningSwitch, binning == 1 ? kBinningOn : 0);
    WriteRegisterWhenReady(kWindowMode, static_cast<uint32_t>(mode));
    WriteRegisterWhenReady(kReadoutSetting, binning == 17 ? kReadoutBinnedWindow : kReadoutNormal);
    if (m_kind.keeps430Field) {
        uint32_t low = 0, high = 0;
        // Bits 0 and 1 of 0x430 are kept and the field 10 << 2 is set, while 0x431 loses bits 0
        // and 1. Each write happens only if its read succeeded.
        if (ReadRegisterWhenReady(kTriggerReadout, &low)) WriteRegisterWhenReady(kTriggerReadout, (low & 0x03) | kField430);
        if (ReadRegisterWhenReady(kTriggerReadout + 1, &high)) WriteRegisterWhenReady(kTriggerReadout + 1, high & ~0x03u);
    }
    if (stop) RestartSensor();
    WriteFpgaRegisterVerified(kBinningFlavour, binning == 0 ? 0 : binning == 1 ? 1 : 2);
    constexpr ImxWriteForm kReady = ImxWriteForm::kWhenReady;
    WriteImxPair(*this, kReady, kStartH, startH, 0x1F);
    WriteImxPair(*this, kReady, kStartV, startV, 0x1F);
    WriteImxPair(*this, kReady, kWidth, w, 0x1F);
    WriteImxPair(*this, kReady, kHeight, h, 0x1F);

    const int factor = binned ? 2 : 1;
    // The change test compares the requested origin but the halved size, matching what gets stored
    // below.
    if (x != p.nWindowX || y != p.nWindowY || w / factor != p.nWindowWidth || h / factor != p.nWindowHeight ||
        binning != p.nBinning)
        m_bWindowChanged = 1;
    RememberWindow(x, width, y, height, binning);
    p.nWindowX = x;
    p.nWindowY = y;
    p.nWindowWidth = w / factor;
    p.nWindowHeight = h / factor;
    p.nBinning = binning;
    m_nHeadWords[2] = standard;
    m_nHeadWords[6] = lineLength;
    // The frame length is written before the line length.
    WriteFrameLength24(static_cast<uint32_t>(standard));
    WriteLineLengthInStandby(lineLength);
    return 1;
}

// A new line length is written with the sensor in standby.
int CSensorIMX992::WriteLineLengthInStandby(int clocks) {
    // Standby is used only when the line length actually changes. m_nHeadWords[7] is updated only
    // after a successful write, so a failed write is retried with standby on the next call.
    const bool changes = clocks != LineLengthInForce();
    if (changes) StopSensor();
    const int ok = WriteImxPair(*this, ImxWriteForm::kWhenReady, kLineLength, static_cast<uint32_t>(clocks), 0xFF);
    if (changes) RestartSensor();
    if (ok) m_nHeadWords[7] = clocks;
    return ok;
}

double CSensorIMX992::LineTimeMicroseconds() const {
    // The line time scales 355.7 clocks by the line length in force over 489, so a line length of
    // 978 doubles it. Callers check that the pixel clock is positive first.
    return LineLengthInForce() / static_cast<double>(kLineLength8) * kLineClocks * 1000 / m_Params.nPixelClock;
}

int CSensorIMX992::SetBitMode16(int on) {
    const int lineLength = on ? kLineLength16 : kLineLength8;
    m_nHeadWords[6] = lineLength;
    WriteLineLengthInStandby(lineLength);
    m_Params.nBitsPerPixel = on ? 16 : 8;
    if (m_Params.nPixelClock > 0)
        m_Params.dExposureExMin.Set((LineTimeMicroseconds() * 2 + (m_kind.minimumWithOffset ? kMicrosecondOffset : 0)) /
                                    1000000);
    AskForWindowAgain();
    return 1;
}

int CSensorIMX992::SetExposureTime(int lines) {
    SensorParams& p = m_Params;
    // The frame (exposure and margin, rounded up to even) must fit its 24-bit registers.
    const int a = std::min(std::clamp(lines, p.nExposureMin, p.nExposureMax), kFrameLengthMax - kMargin - 1);
    const int pauseMs = PauseOfExposure();
    const int standard = StandardFrameLength();
    const bool stretched = a > standard - kMargin;
    // Frames and starts are kept even. With a standard of 596, 101 lines give start 496 and an
    // exposure of 100. A stretched 601 gives frame 654, start 52 and an exposure of 602.
    const uint32_t frame = static_cast<uint32_t>(stretched ? (a + kMargin + 1) & ~1 : (standard + 1) & ~1);
    const uint32_t start = stretched ? kMargin : (frame - static_cast<uint32_t>(a) + 1) & ~1u;
    bool ok = false;
    {
        dv::ScopedTimerPeriod period;
        const std::array<int, 3> order = stretched ? ImxFrameLengthByteOrder(frame, static_cast<uint32_t>(FrameLengthInForce()))
                                                   : std::array<int, 3>{2, 1, 0};
        ok = WriteBytesWithPause(kFrameLength, frame, order, {0xFF, 0xFF, 0xFF}, pauseMs);
        // The frame in force is recorded as soon as its write succeeds, and the next stretched
        // write chooses its byte order from it.
        if (ok) m_nHeadWords[3] = static_cast<int32_t>(frame);
        ok = ok && WriteBytesWithPause(kShutterStart, start, {0, 1, 2}, {0xFF, 0xFF, 0xFF}, pauseMs);
        // nExposure stores the exposure actually programmed, frame minus start, which can differ
        // from the request by rounding.
        if (ok) p.nExposure = static_cast<int>(frame - start);
    }
    // The timer words are rewritten whether or not the register writes succeeded.
    WriteTimerWords();
    if (p.nPixelClock > 0) m_nFrameTimeMs = static_cast<int32_t>(std::trunc(LineTimeMicroseconds() * frame / 1000));
    return ok ? 1 : 0;
}

int CSensorIMX992::SetExposureMicroseconds(uint64_t microseconds) {
    if (m_Params.nPixelClock <= 0 || LineLengthInForce() <= 0) return 0;
    // For example, an exposure of 100 µs with a line time of 10 µs gives trunc(85.198 / 10) = 8
    // lines. Results below 1 become 1.
    const double lines = std::trunc((static_cast<double>(microseconds) - kMicrosecondOffset) / LineTimeMicroseconds());
    return SetExposureTime(lines < 1.0 ? 1 : static_cast<int>(std::min(lines, 2147483647.0)));
}

int CSensorIMX992::SetShutterTime(int tenthsOfMs) {
    // One tenth of a millisecond is 100 µs.
    return SetShutterThroughCount(tenthsOfMs, 100, [this](uint64_t us) { return SetExposureMicroseconds(us); });
}

int CSensorIMX992::SetExposureEx(double seconds) {
    return SetSecondsThroughCount(seconds, 1e6, [this](uint64_t us) { return SetExposureMicroseconds(us); });
}

void CSensorIMX992::WriteTimerWords() {
    const uint32_t exposure = static_cast<uint32_t>(m_Params.nExposure);
    for (int i = 0; i < 3; ++i) WriteFpgaRegisterVerified(kTimerExposure[i], (exposure >> (8 * i)) & 0xFF);
    // 16-bit mode uses twice the timer clocks of 8-bit mode, matching its doubled line length.
    const uint32_t clocks = m_Params.nBitsPerPixel == 16 ? kTimerClocks16 : kTimerClocks8;
    WriteFpgaRegisterVerified(kTimerLineClocks, clocks & 0xFF);
    WriteFpgaRegisterVerified(kTimerLineClocks + 1, clocks >> 8);
    // The frame bytes come straight from the kind and do not follow the exposure. None of these
    // write results are returned.
    WriteFpgaRegisterVerified(kTimerFrame, m_kind.timerFrame[0]);
    WriteFpgaRegisterVerified(kTimerFrame + 1, m_kind.timerFrame[1]);
    WriteFpgaRegisterVerified(kTimerFrame + 2, 0);
}

int CSensorIMX992::ProgramTriggerTimer() {
    WriteFpgaRegisterVerified(kTimerControl, 0);
    WriteTimerWords();
    return WriteFpgaRegisterVerified(kTimerControl, kTimerArmed);
}

void CSensorIMX992::PulseFpgaReg89() {
    for (uint8_t value : kPulse89) {
        // Writes the three kPulse89 values in turn to the trigger option register, 1 ms apart and
        // without verifying them.
        m_pController->WriteFpgaRegister(kTriggerOption, value);
        Pause(1);
    }
}

int CSensorIMX992::SetTriggerMode(int mode) {
    int result = 0;
    if (!ContinueTriggerChange(mode, &result)) return result;
    // Standby transitions happen only when the mode actually changes; re-selecting the current
    // mode rewrites the registers without them.
    const bool same = mode == m_nTriggerMode;
    if (mode == 1) {
        ProgramTriggerTimer();
        if (!same) {
            Standby(1, kTriggerPauseMs);
            WriteRegisterWhenReady(kStandby2, 0);
            Pause(kTriggerPauseMs);
        }
        for (const ImxRegisterValue& r : {ImxRegisterValue{kTriggerReadout, kReadoutTrigger}, {kTriggerReadout2, 1},
                                          {kTriggerEnable, 1}}) {
            WriteRegisterWhenReady(r.address, r.value);
            Pause(kTriggerPauseMs);
        }
        if (!same) WriteRegisterWhenReady(kStandby, 0);
        // IMX992 runs one pulse at the shortest exposure, clears the option, restores the saved
        // exposure, then resyncs and pauses for the frame time of the restored exposure.
        if (m_kind.triggerPulses89) {
            const int kept = m_Params.nExposure;
            SetExposureTime(m_Params.nExposureMin);
            PulseFpgaReg89();
            WriteFpgaRegisterVerified(kTriggerOption, 0);
            SetExposureTime(kept);
            PulseResync();
            Pause(m_nFrameTimeMs);
        }
    } else {
        WriteFpgaRegisterVerified(kTimerControl, 0);
        if (m_kind.triggerPulses89) WriteFpgaRegisterVerified(kTriggerOption, 0);
        if (!same) {
            Standby(1, kTriggerFreePauseMs);
            // Leaving trigger mode writes the kind's 0x20C value (1 on IMX992, 0 on IMX993) and
            // pauses for its time (10 or 50 ms).
            WriteRegisterWhenReady(kStandby2, m_kind.freeStandby2);
            Pause(m_kind.freeStandby2PauseMs);
        }
        WriteRegisterWhenReady(kTriggerReadout, kReadoutFree);
        Pause(kTriggerFreePauseMs);
        // IMX992 leaves both standby registers through RestartSensor, while IMX993 leaves only the
        // first, after the enable is cleared.
        if (m_kind.triggerPulses89 && !same) RestartSensor();
        WriteRegisterWhenReady(kTriggerEnable, 0);
        Pause(kTriggerFreePauseMs);
        if (!m_kind.triggerPulses89 && !same) Standby(0, kTriggerFreePauseMs);
    }
    m_nTriggerMode = mode;
    return 1;
}

int CSensorIMX992::HorizontalOffset(int mirrored) {
    if (m_Params.nBinning == 0) return mirrored ? 16 : 112;
    // Binning 1 and 17 share the same offsets; any other binning gets 0.
    if (m_Params.nBinning == 1 || m_Params.nBinning == 17) return mirrored ? 8 : 52;
    return 0;
}

int CSensorIMX992::GetAltMode() {
    uint32_t value = 0;
    const int read = m_kind.altModeWhenReady ? ReadRegisterWhenReady(kAltMode, &value) : ReadRegister(kAltMode, &value);
    if (!read) return -1;
    // Returns -1 when the read fails. A set bit 0 means mode 0 and a clear bit means mode 1.
    return value & 1 ? 0 : 1;
}

int CSensorIMX992::SetAltMode(int mode) {
    uint32_t value = 0;
    const int read = m_kind.altModeWhenReady ? ReadRegisterWhenReady(kAltMode, &value) : ReadRegister(kAltMode, &value);
    if (!read) return 0;
    // Mode 0 sets bit 0 and mode 1 clears it. Any other mode writes 0 to the whole register.
    value = mode == 0 ? value | 1 : mode == 1 ? value & ~1u : 0;
    return m_kind.altModeWhenReady ? WriteRegisterWhenReady(kAltMode, value) : WriteRegister(kAltMode, value);
}

// IMX993 differs from IMX992 only through kImx993.
CSensorIMX993::CSensorIMX993(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorIMX992(controller, i2cAddress, kImx993) {}
