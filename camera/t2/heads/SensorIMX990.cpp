/*
 * Drives the IMX990 and IMX991 short-wave infrared heads, whose differences come from an
 * Imx990Kind record. SetWindow stores a frame length in m_Params.nFrameLength. SetExposureTime
 * then places the shutter start inside that frame length or stretches the frame past it, and
 * records a frame time in milliseconds. The trigger paths reuse that frame time to pause after a
 * resync. When trigger mode 1 is active, every exposure change also reprograms the FPGA trigger
 * timer from the stored exposure and window height. SetShutterTime and SetExposureEx turn their
 * units into nanoseconds, then into lines through a line time picked from the firmware and the
 * window.
 */
#include "camera/t2/heads/SensorIMX990.h"

#include <algorithm>
#include <cmath>

#include "Clock.h"
#include "camera/t2/heads/ImxRegisterPairs.h"

using namespace imxswir;

namespace {

// Fields in order: head class, unbinned and binned lines, shutter start middle and high byte
// masks, exposure default in lines, same line time for all heights, short-line horizontal offsets.
constexpr Imx990Kind kImx990{"CSensorIMX990", 1068, 552, 0xFF, 0xFF, false, false, false};
constexpr Imx990Kind kImx991{"CSensorIMX991", 556, 296, 0x0F, 0x00, true, true, true};
constexpr ImxSwirForm kForm{false, false, 32803, true};

constexpr int kStartupRegister = 0x702;
constexpr int kBlackShortLine = 15, kBlackLongLine = 60;
constexpr double kSecondsMinShortLine = 0.000014252, kSecondsMin = 0.000020333;
constexpr int kLineLengthShort = 516, kLineLength = 972;
constexpr int kCroppedExtraLines = 36;
constexpr double kClockRatio = 1.30925e-5 / 1.29599e-5;
constexpr int kCroppedStartExtra = 4;
constexpr uint8_t kBinningOn = 17, kHeightCropped = 2;
constexpr int kFrameLength = 0x2D4, kLineLengthRegister = 0x2D8;
constexpr uint32_t kStartMask = 0x07;
constexpr int kLongShutterStart = 15;
constexpr double kFrameMsPerLine = 0.012961774681455677;
constexpr double kLineNsShort = 6880.557337977816, kLineNsFull = 12959.94133284444, kLineNs = 12961.774681455678;
constexpr double kNanosecondOffset = 7372;
constexpr uint32_t kTimerClocks = 195 | 2 << 8;
constexpr int kTimerExtraLines = 9;
constexpr uint8_t kReadoutTrigger = 19, kReadoutFree = 17;
constexpr int kOldTriggerBelow = 273, kOldTriggerUpTo = 272;
constexpr int kFlag23VersionAbove = 293;
constexpr uint8_t kFpgaFlag23 = 23, kFpgaFlag24 = 24;
constexpr int kResyncPauseExtraMs = 10;

}  // namespace

// The public constructor builds an IMX990. m_kind refers to one of the namespace-level kind
// records, so it stays valid for the head's whole life.
CSensorIMX990::CSensorIMX990(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorIMX990(controller, i2cAddress, kImx990) {}

CSensorIMX990::CSensorIMX990(CControllerBase* controller, uint8_t i2cAddress, const Imx990Kind& kind)
    : CSensorImxSwir(controller, i2cAddress, kind.headClass, kForm), m_kind(kind) {}

int CSensorIMX990::Init() {
    WriteRegisterWhenReady(kStartupRegister, 0);
    const bool shortLine = HasShortLineTime();
    // The default black level depends on the firmware's line time: 15 with the short line, 60
    // otherwise.
    m_Params.nBlackDefault = shortLine ? kBlackShortLine : kBlackLongLine;
    SetBlackLevel(m_Params.nBlackDefault);
    ReadAutoBlackLevel();
    SetGain(m_Params.nGainDefault);
    SetMirrorH(m_Params.nMirrorHDefault);
    SetMirrorV(m_Params.nMirrorVDefault);
    // The window is set before the exposure because SetExposureTime reads the frame length that
    // SetWindow stores.
    SetWindow(m_Params.nOriginX, m_Params.nDefaultWidth, m_Params.nOriginY, m_Params.nDefaultHeight, 0);
    if (m_kind.exposureDefaultInLines)
        SetExposureTime(m_Params.nExposureDefault);
    else
        SetExposureEx(m_Params.dExposureExDefault.Get());
    // The minimum exposure is set last, after the default exposure has already been applied.
    m_Params.dExposureExMin.Set(shortLine ? kSecondsMinShortLine : kSecondsMin);
    return 1;
}

int CSensorIMX990::SetWindow(int x, int width, int y, int height, int binning) {
    SensorParams& p = m_Params;
    // Only binning 0 and 1 are accepted; any other value fails before any register is written.
    if (binning != 0 && binning != 1) return 0;  // the sensor bins 2 x 2 only
    const int lineLength = HasShortLineTime() ? kLineLengthShort : kLineLength;
    const bool binned = binning == 1;
    // A crop is detected only for unbinned windows whose height differs from the default. A crop
    // uses height + 36 lines and moves the vertical start down by 4.
    const bool cropped = !binned && height != p.nDefaultHeight;
    int lines = binned ? m_kind.binnedLines : m_kind.fullLines;
    if (cropped) lines = height + kCroppedExtraLines;
    // The frame length is the line count times kClockRatio (about 1.0102), truncated. For example,
    // 1068 full lines give 1078, and a cropped height of 512 gives 548 lines and 553.
    const int frameLength = static_cast<int>(std::trunc(lines * kClockRatio));

    const int factor = binned ? 2 : 1;
    const int width2 = ImxRoundDown(width / factor, 4), height2 = ImxRoundDown(height / factor, 8);
    const int x2 = ImxRoundUp(x, 8), y2 = ImxRoundUp(y, 8);
    // The origin is tested as requested, but the size is tested after rounding, so a width that
    // rounds to 0 is rejected.
    if (x < 0 || y < 0 || width2 <= 0 || height2 <= 0) return 0;
    if (x2 + width2 > p.nSensorWidth || y2 + height2 > p.nSensorHeight) return 0;
    // Orientations 3 and 4 count the start from the bottom. For example, with a sensor height of
    // 600, a height of 200 and y2 of 16, the start is 384.
    int start = p.nOrientation == 3 || p.nOrientation == 4 ? p.nSensorHeight - height2 - y2 : y2;
    if (cropped) start += kCroppedStartExtra;

    constexpr ImxWriteForm kReady = ImxWriteForm::kWhenReady;
    WriteRegisterWhenReady(kBinningSwitch, binned ? kBinningOn : 0);
    WriteRegisterWhenReady(kWindowMode, cropped ? kHeightCropped : 0);
    WriteImxPair(*this, kReady, kStartH, x2, kStartMask);
    WriteImxPair(*this, kReady, kStartV, start, kStartMask);
    WriteImxPair(*this, kReady, kWidth, width2, kStartMask);
    WriteImxPair(*this, kReady, kHeight, height2, kStartMask);
    WriteImxPair(*this, kReady, kFrameLength, frameLength, 0xFF);
    WriteImxPair(*this, kReady, kLineLengthRegister, lineLength, 0xFF);

    p.nLineLength = lineLength;
    p.nFrameLength = frameLength;
    // The change flag compares the vertical start, not nWindowY, so flipping the orientation alone
    // also marks the window as changed.
    if (x2 != p.nWindowX || start != m_verticalStart || width2 != p.nWindowWidth || height2 != p.nWindowHeight ||
        binning != p.nBinning)
        m_bWindowChanged = 1;
    RememberWindow(x, width, y, height, binning);
    m_verticalStart = start;
    p.nWindowX = x2;
    p.nWindowY = y2;
    p.nWindowWidth = width2;
    p.nWindowHeight = height2;
    p.nBinning = binning;
    return 1;
}

int CSensorIMX990::SetBitMode16(int on) {
    m_Params.nBitsPerPixel = on ? 16 : 8;
    // The stored exposure is re-applied so the registers and the frame time follow the window
    // again after the depth change.
    AskForWindowAgain();
    SetExposureTime(m_Params.nExposure);
    return 1;
}

int CSensorIMX990::SetExposureTime(int lines) {
    SensorParams& p = m_Params;
    // Not clamped to the exposure range, only to what the 24-bit frame length holds.
    lines = std::min(lines, kFrameLengthMax - kLongShutterStart);
    const int pauseMs = PauseOfExposure();
    int result = 0;
    uint32_t frame = 0;
    {
        dv::ScopedTimerPeriod period;
        // The exposure stretches the frame when the shutter start would fall below 15. For
        // example, with a frame length of 1078, 100 lines give start 978 and frame 1078, while
        // 2000 lines give frame 2015 and start 15.
        const bool stretched = lines > p.nFrameLength - kLongShutterStart;
        frame = static_cast<uint32_t>(stretched ? lines + kLongShutterStart : p.nFrameLength);
        const uint32_t start = static_cast<uint32_t>(stretched ? kLongShutterStart : p.nFrameLength - lines);
        // When stretched, ImxFrameLengthByteOrder picks the byte order from the new and old frame
        // lengths; otherwise the bytes are written high byte first.
        const std::array<int, 3> order = stretched ? ImxFrameLengthByteOrder(frame, static_cast<uint32_t>(p.nFrameLength))
                                                   : std::array<int, 3>{2, 1, 0};
        const bool ok = WriteBytesWithPause(kFrameLength, frame, order, {0xFF, 0xFF, 0xFF}, pauseMs) &&
                        WriteBytesWithPause(kShutterStart, start, {0, 1, 2},
                                            {0xFF, m_kind.shutterMiddleMask, m_kind.shutterHighMask}, pauseMs);
        // nExposure changes only when both the frame length and the shutter start writes succeed.
        if (ok) {
            p.nExposure = lines;
            result = 1;
        }
    }
    // In trigger mode the FPGA timer holds the exposure, so it is rewritten to follow the new
    // value.
    if (m_nTriggerMode == 1) ProgramTriggerTimer();
    // The frame time comes from the chosen frame length even if the writes failed. For example,
    // 1078 lines × 0.01296 give 13 ms.
    m_nFrameTimeMs = static_cast<int32_t>(std::trunc(frame * kFrameMsPerLine));
    return result;
}

int CSensorIMX990::SetExposureNanoseconds(uint64_t nanoseconds) {
    double lineTime = kLineNs;
    // IMX990 uses kLineNsFull for full-height windows; IMX991 uses one line time for all heights
    // unless the firmware has the short line.
    if (HasShortLineTime())
        lineTime = kLineNsShort;
    else if (!m_kind.sameLineTimeForAllHeights && m_Params.nWindowHeight == m_Params.nDefaultHeight)
        lineTime = kLineNsFull;
    // The fixed offset is removed before dividing. For example, 1,000,000 ns gives (1,000,000 −
    // 7372) / 12961.77 = 76.58, which truncates to 76 lines. Anything at or below the offset plus
    // one line time becomes 1 line.
    const double lines = std::trunc((static_cast<double>(nanoseconds) - kNanosecondOffset) / lineTime);
    return SetExposureTime(lines < 1.0 ? 1 : static_cast<int>(std::min(lines, 2147483647.0)));
}

int CSensorIMX990::SetShutterTime(int tenthsOfMs) {
    // One tenth of a millisecond is 100,000 ns.
    return SetShutterThroughCount(tenthsOfMs, 100000, [this](uint64_t ns) { return SetExposureNanoseconds(ns); });
}

int CSensorIMX990::SetExposureEx(double seconds) {
    return SetSecondsThroughCount(seconds, 1e9, [this](uint64_t ns) { return SetExposureNanoseconds(ns); });
}

int CSensorIMX990::HorizontalOffset(int mirrored) {
    const bool shortLine = m_kind.shortLineOffsets && HasShortLineTime();
    // The offset depends on binning and on whether the head is mirrored. The short-line values
    // apply only to heads whose kind sets shortLineOffsets.
    if (m_Params.nBinning == 1) return mirrored ? (shortLine ? 48 : 52) : (shortLine ? 0 : 4);
    return mirrored ? (shortLine ? 100 : 104) : (shortLine ? 4 : 8);
}

int CSensorIMX990::SetTriggerOption(int option) {
    m_nTriggerOption = option;
    return 1;
}

int CSensorIMX990::IsFirmwareAbove4() { return m_pController && FirmwareWord() > 4 ? 1 : 0; }

uint8_t CSensorIMX990::FpgaRegister23() {
    // A value of 0 is never cached, so a zero or unreadable register 23 is read again on every
    // call.
    if (m_nFpgaReg23 == 0 && m_pController) {
        uint8_t value = 0;
        if (m_pController->ReadFpgaRegister(kFpgaFlag23, &value)) m_nFpgaReg23 = value;
    }
    return m_nFpgaReg23;
}

int CSensorIMX990::IsFpgaFlag23Clear() {
    if (IsDefectCorrectionSupported()) return 0;
    // When defect correction is supported, this always returns 0. Otherwise it returns 1 only when
    // bit 0 of register 23 is clear and the firmware version is above 293.
    return !(FpgaRegister23() & 1) && FirmwareVersion() > kFlag23VersionAbove ? 1 : 0;
}

int CSensorIMX990::SetFpgaFlag24() {
    if (!m_pController || !IsFpgaFlag23Clear()) return 0;
    uint8_t value = 0;
    if (!m_pController->ReadFpgaRegister(kFpgaFlag24, &value)) return 0;
    // This is a read-modify-write of bit 0. The result of the write is not checked, so 1 is
    // returned once the read succeeds.
    m_pController->WriteFpgaRegister(kFpgaFlag24, static_cast<uint8_t>(value | 1));
    return 1;
}

int CSensorIMX990::WriteTimer(uint8_t reg, uint32_t value, bool timed) {
    // Only the low byte of value is written; callers shift the higher bytes down themselves.
    return timed ? WriteFpgaRegisterVerifiedTimed(reg, value & 0xFF) : WriteFpgaRegisterVerified(reg, value & 0xFF);
}

// Exposure, line clocks and lines per triggered frame.
int CSensorIMX990::WriteTimerWords(bool timed) {
    const uint32_t exposure = static_cast<uint32_t>(m_Params.nExposure);
    // The exposure goes out least significant byte first into the three timer exposure registers.
    for (int i = 0; i < 3; ++i) WriteTimer(kTimerExposure[i], exposure >> (8 * i), timed);
    // kTimerClocks packs 195 in the low byte and 2 in the high byte, which is 707 line clocks.
    WriteTimer(kTimerLineClocks, kTimerClocks, timed);
    WriteTimer(kTimerLineClocks + 1, kTimerClocks >> 8, timed);
    // Frame lines are exposure + window height + 9. For example, 100 + 552 + 9 = 661.
    const uint32_t frame = exposure + static_cast<uint32_t>(m_Params.nWindowHeight + kTimerExtraLines);
    int result = 1;
    // result keeps only the outcome of the last frame byte.
    for (int i = 0; i < 3; ++i) result = WriteTimer(static_cast<uint8_t>(kTimerFrame + i), frame >> (8 * i), timed);
    return result;
}

int CSensorIMX990::ProgramTriggerTimer() {
    // The timer is disarmed before its words change and re-armed afterwards.
    WriteFpgaRegisterVerified(kTimerControl, 0);
    WriteTimerWords(false);
    return WriteFpgaRegisterVerified(kTimerControl, kTimerArmed);
}

// The trigger readout switch under standby: 0x430 and the trigger enable.
void CSensorIMX990::ChangeStandbyReadout(int readout, int enable) {
    // The readout and enable registers are changed only while the sensor is in standby, with a
    // pause after each step, and standby is left last.
    Standby(1, kTriggerPauseMs);
    WriteRegisterWhenReady(kTriggerReadout, static_cast<uint32_t>(readout));
    Pause(kTriggerPauseMs);
    WriteRegisterWhenReady(kTriggerEnable, static_cast<uint32_t>(enable));
    Pause(kTriggerPauseMs);
    WriteRegisterWhenReady(kStandby, 0);
}

int CSensorIMX990::SetTriggerMode(int mode) {
    int result = 0;
    // ContinueTriggerChange decides whether to stop early, and if so the value it stores in result
    // is returned.
    if (!ContinueTriggerChange(mode, &result)) return result;
    const int version = FirmwareVersion();
    if (mode == 1) {
        ProgramTriggerTimer();
        ChangeStandbyReadout(kReadoutTrigger, 1);
        // Firmware below 273 stops here after recording the mode, with no trigger option write and
        // no resync.
        if (version < kOldTriggerBelow) {
            m_nTriggerMode = 1;
            return 1;
        }
        // Trigger option 1 maps to the value 4 in the FPGA trigger option register; every other
        // option maps to 0.
        m_pController->WriteFpgaRegister(kTriggerOption, m_nTriggerOption == 1 ? 4 : 0);
    } else {
        WriteFpgaRegisterVerified(kTimerControl, 0);
        if (version > kOldTriggerUpTo) m_pController->WriteFpgaRegister(kTriggerOption, 0);
        ChangeStandbyReadout(kReadoutFree, 0);
    }
    PulseResync();
    // The pause lasts one frame time, as stored by the last SetExposureTime, plus 10 ms.
    Pause(m_nFrameTimeMs + kResyncPauseExtraMs);
    m_nTriggerMode = mode;
    return 1;
}

CSensorIMX991::CSensorIMX991(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorIMX990(controller, i2cAddress, kImx991) {}

// Unlike IMX990, this does not re-apply the exposure after the depth change.
int CSensorIMX991::SetBitMode16(int on) {
    m_Params.nBitsPerPixel = on ? 16 : 8;
    AskForWindowAgain();
    return 1;
}

int CSensorIMX991::ProgramTriggerTimer() {
    // While in trigger mode, with FPGA flag 23 bit 0 set or the short line, the timer stays armed
    // and only its words are rewritten. Otherwise it is disarmed and re-armed around them, all
    // through timed writes.
    const bool armed = m_nTriggerMode != 0 && ((FpgaRegister23() & 1) || HasShortLineTime());
    if (!armed) WriteFpgaRegisterVerifiedTimed(kTimerControl, 0);
    const int result = WriteTimerWords(true);
    if (armed) return result;
    return WriteFpgaRegisterVerifiedTimed(kTimerControl, kTimerArmed);
}

int CSensorIMX991::SetTriggerMode(int mode) {
    int result = 0;
    if (!ContinueTriggerChange(mode, &result)) return result;
    const bool newer = FirmwareVersion() > kOldTriggerUpTo;
    if (mode == 1) {
        ProgramTriggerTimer();
        ChangeStandbyReadout(kReadoutTrigger, 1);
        // The trigger option is always written as 0 here, and the resync with its pause happens
        // only in trigger mode 1 on firmware above 272.
        if (newer) {
            m_pController->WriteFpgaRegister(kTriggerOption, 0);
            PulseResync();
            Pause(m_nFrameTimeMs + kResyncPauseExtraMs);
        }
    } else {
        WriteFpgaRegisterVerifiedTimed(kTimerControl, 0);
        if (newer) m_pController->WriteFpgaRegister(kTriggerOption, 0);
        ChangeStandbyReadout(kReadoutFree, 0);
    }
    m_nTriggerMode = mode;
    return 1;
}
