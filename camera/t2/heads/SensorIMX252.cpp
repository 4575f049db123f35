/*
 * Drives the IMX252 and IMX265 heads from one implementation, parameterised by an Imx252Timing
 * table. Init applies the defaults in order and ends with the full window, whose SetWindow
 * re-applies the stored shutter for the new frame and line length. SetShutterTime converts tenths
 * of a millisecond to lines using a line time chosen by trigger mode and bit depth.
 * SetExposureTime then writes either the standard frame length with a shutter start inside it, or
 * a stretched frame length, bracketing writes with the hold register. In trigger mode 1, every
 * exposure change also reprograms the FPGA trigger timer through verified writes separated by 100
 * ms pauses.
 */
#include "camera/t2/heads/SensorIMX252.h"

#include <algorithm>
#include <cmath>

#include "Clock.h"

using namespace imx25x;

namespace {

// IMX252 fields: binned frame and line length 810 and 396, blanking 38, line lengths 444 and 888,
// line length written, margin 10, timer line clocks 288, 25 extra timer lines, and timing restart
// on early firmware.
constexpr Imx252Timing kImx252{"CSensorIMX252", 810, 396, 38, 444, 888, true, 10,
                               {0.052800440003666696, 0.10560088000733339},
                               {0.05921716014300119, 0.11843432028600238}, 288, 25, true};
// IMX265 fields: one line length of 2256 for both depths that is never written, margin 8, one line
// time per trigger mode for both depths, and no timing restart.
constexpr Imx252Timing kImx265{"CSensorIMX265", 804, 2212, 32, 2256, 2256, false, 8,
                               {0.10560088000733339, 0.10560088000733339},
                               {0.11280594004950041, 0.11280594004950041}, 576, 19, false};

constexpr uint8_t kStartup454 = 80;
constexpr uint16_t kRestartBelowVersion = 309;
constexpr int kWindowModeCropped = 3, kWindowModeBinned = 0;
constexpr int kWindowEdge = 8, kHeightExtra = 4;
constexpr uint8_t kTimerControl = 88, kTimerExposure = 133, kTimerExposureMiddle = 134, kTimerExposureHigh = 155;
constexpr uint8_t kTimerLineClocks = 84, kTimerFrameLines = 80;
constexpr uint8_t kTimerArmed = 1;
constexpr int kTriggerPauseMs = 100;
constexpr uint8_t kTriggerLevelValue = 240;

// The multiples a window must keep: x and y, width, height.
struct WindowMultiples {
    int xy, width, height;
};
// Any binning other than 0 or 1 gets the strictest multiples. Example: with binning 1, x=6 is
// rejected and x=8 passes.
WindowMultiples MultiplesFor(int binning) {
    if (binning == 0) return {2, 16, 4};
    if (binning == 1) return {4, 32, 4};
    return {8, 64, 8};
}

// Used only by the trigger code in this file. The timing writes use TimingPause instead.
void Pause(int ms) { dv::CurrentClock().Sleep(static_cast<DWORD>(ms)); }

}  // namespace

CSensorIMX252::CSensorIMX252(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorIMX252(controller, i2cAddress, kImx252) {}

CSensorIMX252::CSensorIMX252(CControllerBase* controller, uint8_t i2cAddress, const Imx252Timing& timing)
    : CSensorImx25x(controller, i2cAddress, timing.headClass, 0), m_timing(timing) {}

// A failed preamble returns 0 before any setting is applied. The setters' results are ignored, so
// Init otherwise reports 1.
int CSensorIMX252::Init() {
    if (!RunInitPreamble(kStartup454, false)) return 0;
    SetGain(m_Params.nGainDefault);
    SetExposureTime(m_Params.nExposureDefault);
    SetMirrorH(m_Params.nMirrorHDefault);
    SetMirrorV(m_Params.nMirrorVDefault);
    SetWindow(0, m_Params.nSensorWidth, 0, m_Params.nSensorHeight, 0);
    if (m_timing.restartsTiming) RestartTimingIfFirmwareBelow(kRestartBelowVersion, false);
    return 1;
}

int CSensorIMX252::SetWindow(int x, int width, int y, int height, int binning) {
    SensorParams& p = m_Params;
    const WindowMultiples m = MultiplesFor(binning);
    if (x < 0 || y < 0 || width <= 0 || height <= 0) return 0;
    // Validation uses the requested binning's multiples, but only binning 1 programs a binned
    // readout.
    if (x % m.xy || y % m.xy || width % m.width || height % m.height) return 0;
    if (x + width > p.nSensorWidth || y + height > p.nSensorHeight) return 0;

    const bool binned = binning == 1;
    int frameLength = 0, lineLength = 0;
    // Binned readout writes no window offsets or size. The fixed binned frame and line length
    // apply whatever window was asked for.
    if (binned) {
        WriteRegisterWhenReady(kBinning, kBinningOn);
        WriteRegisterWhenReady(kWindowMode, kWindowModeBinned);
        frameLength = m_timing.binnedFrameLength;
        lineLength = m_timing.binnedLineLength;
    } else {
        WriteRegisterWhenReady(kBinning, 0);
        constexpr ImxWriteForm kReady = ImxWriteForm::kWhenReady;
        // Offsets are measured from the far edges plus an 8-pixel edge. Example: a full-width
        // window at x=0 writes 8.
        WriteImxPair(*this, kReady, kStartFromRight, p.nSensorWidth - x - width + kWindowEdge, 0x1F);
        WriteImxPair(*this, kReady, kStartFromBottom, p.nSensorHeight - y - height + kWindowEdge, 0x0F);
        WriteImxPair(*this, kReady, kWidth, static_cast<uint32_t>(width) & ~3u, 0x1F);
        WriteImxPair(*this, kReady, kHeight, ImxRoundDown(height, 4) + kHeightExtra, 0x0F);
        WriteRegisterWhenReady(kWindowMode, kWindowModeCropped);
        frameLength = height + m_timing.frameBlanking;
        lineLength = p.nBitsPerPixel == 16 ? m_timing.lineLength16 : m_timing.lineLength8;
    }
    // The frame length is written on both paths and is recorded in head word 3 only if every byte
    // succeeds.
    WriteFrameLength(static_cast<uint32_t>(frameLength));
    if (m_timing.writesLineLength) WriteImxPair(*this, ImxWriteForm::kWhenReady, kLineLength, lineLength, 0xFF);

    const int factor = binned ? 2 : 1;
    RememberWindow(x, width, y, height, binning);
    p.nBinning = binned ? 1 : 0;
    p.nLineLength = lineLength;
    p.nFrameLength = frameLength;
    // Stored values are halved with binning, then rounded down to 4. Example: x=36 gives 18, which
    // becomes 16.
    p.nWindowX = ImxRoundDown(x / factor, 4);
    p.nWindowY = ImxRoundDown(y / factor, 4);
    p.nWindowWidth = ImxRoundDown(width / factor, 4);
    p.nWindowHeight = ImxRoundDown(height / factor, 4);
    // The exposure is recomputed for the new frame length and line time. Its result does not
    // change the 1 returned.
    SetShutterTime(p.nShutter);
    return 1;
}

// A frame length that is not a long exposure: the bytes in the order the length in force asks.
void CSensorIMX252::WriteFrameLength(uint32_t length) {
    // Failure is not reported; it only leaves head word 3 unchanged.
    int ok = 1;
    for (int index : ImxFrameLengthByteOrder(length, static_cast<uint32_t>(FrameLengthInForce())))
        ok &= WriteFrameLengthByte(length, index) ? 1 : 0;
    if (ok) m_nHeadWords[3] = static_cast<int32_t>(length);
}

// A long exposure's frame length, with a pause between its writes.
void CSensorIMX252::WriteLongFrameLength(uint32_t length) {
    int ok = 1;
    // Beyond 16 bits, the bytes go high, low, middle, with a timing pause after each. Otherwise
    // the helper's order is used, and a pause follows the first byte only when that byte is the
    // middle one.
    if (length >> 16) {
        for (int index : {2, 0, 1}) {
            ok &= WriteFrameLengthByte(length, index) ? 1 : 0;
            TimingPause();
        }
    } else {
        const std::array<int, 3> order = ImxFrameLengthByteOrder(length, static_cast<uint32_t>(FrameLengthInForce()));
        ok &= WriteFrameLengthByte(length, order[0]) ? 1 : 0;
        if (order[0] == 1) TimingPause();
        ok &= WriteFrameLengthByte(length, order[1]) ? 1 : 0;
        ok &= WriteFrameLengthByte(length, order[2]) ? 1 : 0;
    }
    if (ok) m_nHeadWords[3] = static_cast<int32_t>(length);
}

int CSensorIMX252::SetExposureTime(int lines) {
    SensorParams& p = m_Params;
    const int a = std::min(lines, p.nExposureMax);
    const int margin = m_timing.exposureMargin;
    int result = 0;
    // Long path: the frame grows to exposure plus margin, and the shutter starts at the margin,
    // each write inside its own hold. Example: an IMX252 frame of 1000 lines with 995 lines of
    // exposure (above 990) writes frame 1005 and start 10. This path always reports 1.
    if (a > p.nFrameLength - margin) {
        WriteRegisterWhenReady(kHold, 1);
        WriteLongFrameLength(static_cast<uint32_t>(a + margin));
        WriteRegisterWhenReady(kHold, 0);
        WriteRegisterWhenReady(kHold, 1);
        WriteShutterStart(margin, 0);
        WriteRegisterWhenReady(kHold, 0);
        p.nExposure = a;
        result = 1;
    } else {
        // Standard path: the stored frame length is rewritten, and the shutter start is the frame
        // length minus the exposure, so 1000 and 500 give 500.
        WriteFrameLength(static_cast<uint32_t>(p.nFrameLength));
        WriteRegisterWhenReady(kHold, 1);
        result = WriteShutterStart(p.nFrameLength - a, 0);
        if (result) p.nExposure = a;
        WriteRegisterWhenReady(kHold, 0);
    }
    // The FPGA timer counts exposure lines, so it follows every exposure change in trigger mode 1.
    // Its result is not returned.
    if (m_nTriggerMode == 1) ProgramTriggerTimer();
    return result;
}

int CSensorIMX252::SetShutterTime(int tenthsOfMs) {
    SensorParams& p = m_Params;
    // Depths other than 8 and 16 select no line time, so nothing is written.
    const int depth = p.nBitsPerPixel == 8 ? 0 : p.nBitsPerPixel == 16 ? 1 : -1;
    if (depth < 0) return 0;  // no bit depth chosen yet
    const double lineTime = m_nTriggerMode == 1 ? m_timing.lineTimeTrigger[depth] : m_timing.lineTime[depth];
    const int t = std::clamp(tenthsOfMs, p.nShutterMin, p.nShutterMax);
    // Example: on the IMX252, free-running at 8 bits, 100 tenths / 0.0592 gives 1688 lines.
    // Clamping either way recomputes the stored shutter, so it matches the lines actually set.
    const int wanted = static_cast<int>(std::trunc(t / lineTime));
    const bool raised = wanted < p.nExposureMin;
    const bool lowered = !raised && wanted > p.nExposureMax;
    const int lines = std::clamp(wanted, p.nExposureMin, p.nExposureMax);
    if (!SetExposureTime(lines)) return 0;
    if (lowered)
        p.nShutter = static_cast<int>(std::trunc(p.nExposureMax * lineTime));
    else if (raised)
        p.nShutter = static_cast<int>(std::trunc(p.nExposureMin * lineTime));
    else
        p.nShutter = t;
    return 1;
}

// Two timer bytes, low first, through the verified write.
int CSensorIMX252::WriteTimerPair(uint8_t lowRegister, uint32_t value, bool pauseAfterEach) {
    // The low byte goes first. Only the high byte's write decides the result.
    WriteFpgaRegisterVerified(lowRegister, value & 0xFF);
    if (pauseAfterEach) Pause(kTriggerPauseMs);
    const int high = WriteFpgaRegisterVerified(static_cast<uint8_t>(lowRegister + 1), (value >> 8) & 0xFF);
    if (pauseAfterEach) Pause(kTriggerPauseMs);
    return high;
}

int CSensorIMX252::ProgramTriggerTimer() {
    const uint32_t exposure = static_cast<uint32_t>(m_Params.nExposure);
    // The timer is disabled (control 0) while reprogrammed, then armed last. The three exposure
    // bytes and the two line-clock bytes are each followed by a 100 ms sleep.
    WriteFpgaRegisterVerified(kTimerControl, 0);
    for (const auto& [reg, shift] : {std::pair<uint8_t, int>{kTimerExposure, 0}, {kTimerExposureMiddle, 8},
                                     {kTimerExposureHigh, 16}}) {
        WriteFpgaRegisterVerified(reg, (exposure >> shift) & 0xFF);
        Pause(kTriggerPauseMs);
    }
    WriteTimerPair(kTimerLineClocks, static_cast<uint32_t>(m_timing.timerLineClocks), true);
    // Frame lines are exposure plus window height plus the head's extra lines. Example: on the
    // IMX252, 500 + 1024 + 25 = 1549.
    WriteTimerPair(kTimerFrameLines, exposure + m_Params.nWindowHeight + m_timing.timerExtraLines, false);
    return WriteFpgaRegisterVerified(kTimerControl, kTimerArmed);
}

int CSensorIMX252::SetTriggerMode(int mode) {
    // Without a controller the mode is not stored.
    if (!m_pController) return 0;
    m_nTriggerMode = mode;
    // The mode is stored before this call, so the shutter is recomputed with the new mode's line
    // time.
    SetShutterTime(m_Params.nShutter);
    int result = 0;
    // Mode 1 sets the trigger registers under hold with a 100 ms pause after each, and the last
    // setting's write decides the result. Any other mode disables the FPGA timer and clears both
    // trigger registers. The hold is released on both paths.
    if (mode == 1) {
        ProgramTriggerTimer();
        WriteRegisterWhenReady(kHold, 1);
        WriteRegisterWhenReady(kTriggerA, 1);
        Pause(kTriggerPauseMs);
        WriteRegisterWhenReady(kTriggerB, 1);
        Pause(kTriggerPauseMs);
        WriteRegisterWhenReady(kTriggerLevel, kTriggerLevelValue);
        Pause(kTriggerPauseMs);
        WriteRegisterWhenReady(kTriggerSettingB, 0);
        Pause(kTriggerPauseMs);
        result = WriteRegisterWhenReady(kTriggerSettingA, 1);
        Pause(kTriggerPauseMs);
    } else {
        WriteFpgaRegisterVerified(kTimerControl, 0);
        WriteRegisterWhenReady(kHold, 1);
        WriteRegisterWhenReady(kTriggerA, 0);
        Pause(kTriggerPauseMs);
        result = WriteRegisterWhenReady(kTriggerB, 0);
        Pause(kTriggerPauseMs);
    }
    WriteRegisterWhenReady(kHold, 0);
    return result;
}

// The IMX252 accepts no user data.
int CSensorIMX252::UserDataAccess(int, void*) { return 0; }

CSensorIMX265::CSensorIMX265(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorIMX252(controller, i2cAddress, kImx265) {}

int CSensorIMX265::UserDataAccess(int mode, void* data) { return FrameRateFromUserData(mode, data); }

int CSensorIMX265::SetFrameRate(int rate) {
    // A zero or negative pixel clock returns 0 before the division.
    if (m_Params.nPixelClock <= 0) return 0;
    const double lineTime = m_Params.nLineLength * 3 / 2.2 / m_Params.nPixelClock;
    return ApplyFrameRate(rate, lineTime, 40);
}
