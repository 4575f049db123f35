/*
 * Drives the IMX250 and IMX264 heads from one implementation, parameterised by an Imx250Kind table
 * that the constructor binds by reference to a namespace-scope constant. Init runs the shared
 * preamble, corrects the model variant from the chip id, then runs common init. SetWindow writes
 * the rounded window registers and stores the frame length (and, when tracked, the line length)
 * that LineTime and SetExposureTime read later. SetShutterTime turns tenths of a millisecond into
 * lines through LineTime and hands them to SetExposureTime. SetExposureTime keeps the standard
 * frame length, or stretches the frame length to the exposure for long exposures.
 */
#include "camera/t2/heads/SensorIMX250.h"

#include <algorithm>
#include <cmath>

using namespace imx25x;

namespace {

// IMX250 constants: two chip entries before the 0 terminator, unknown chips keep the variant,
// width crop judged against the sensor width, binned frame length 1066, line length tracked, no
// fixed line time, no extra pauses.
constexpr Imx250Kind kImx250{"CSensorIMX250", {{264, 57}, {265, 58}, {0, 0}}, 0, 0, 0x1F, 0x0F, 1066, true, 0, 0.0,
                             false};
// IMX264 constants: all three chip slots used (no terminator), any other chip id gives variant 58,
// narrow below 2033, 3-bit masks, binned frame length derived, fixed line length 228 | 768 = 996
// written every time, fixed line time, and pauses after each long-exposure write.
constexpr Imx250Kind kImx264{"CSensorIMX264", {{250, 59}, {252, 59}, {264, 57}}, 58, 2033, 0x07, 0x07, 0, false,
                             228 | 3 << 8, 0.13235880398671096, true};

constexpr uint8_t kStartup454 = 240;
constexpr uint16_t kRestartBelowVersion = 309;
constexpr int kPauseMs = 1;
constexpr int kFrameBlanking = 46;
constexpr int kLineLength8 = 582, kLineLength16 = 1164;
constexpr int kLongShutterStart = 10;
constexpr double kClockTime = 0.013289036544850499;  // 0.1 ms per clock x 100
constexpr double kBinnedLineTime264 = 0.29182724252491693;

}  // namespace

CSensorIMX250::CSensorIMX250(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorIMX250(controller, i2cAddress, kImx250) {}

CSensorIMX250::CSensorIMX250(CControllerBase* controller, uint8_t i2cAddress, const Imx250Kind& kind)
    : CSensorImx25x(controller, i2cAddress, kind.headClass, kPauseMs), m_kind(kind) {}

int CSensorIMX250::Init() {
    if (!RunInitPreamble(kStartup454, true)) return 0;
    int chipId = 0;
    if (ReadChipId(&chipId)) ApplyChipId(chipId);
    RunCommonInit();
    RestartTimingIfFirmwareBelow(kRestartBelowVersion, false);
    return 1;
}

// The scan stops at the first 0 entry or the first match. For example, on the IMX250, chip id 265
// sets variant 58, while an unlisted id leaves the variant as it was because otherChipVariant is
// 0.
void CSensorIMX250::ApplyChipId(int chipId) {
    for (const Imx250ChipVariant& c : m_kind.chipVariants) {
        if (c.chipId == 0) break;
        if (c.chipId != chipId) continue;
        m_nModelVariant = c.variant;
        return;
    }
    if (m_kind.otherChipVariant) m_nModelVariant = m_kind.otherChipVariant;
}

int CSensorIMX250::SetWindow(int x, int width, int y, int height, int binning) {
    SensorParams& p = m_Params;
    const bool binned = binning == 1;
    const int factor = binned ? 2 : 1;
    // Only binning 1 halves the size, and any other value is handled as unbinned. Example: x=5,
    // width=1000, binning 1 gives x2=8 and width2=RoundDown(500,16)=496, and the bounds check uses
    // these rounded values.
    const int x2 = ImxRoundUp(x, 4), y2 = ImxRoundUp(y, 4);
    const int width2 = ImxRoundDown(width / factor, 16), height2 = ImxRoundDown(height / factor, 4);
    if (x < 0 || y < 0 || width2 <= 0 || height2 <= 0) return 0;
    if (x2 + width2 > p.nSensorWidth || y2 + height2 > p.nSensorHeight) return 0;

    // Narrowness is judged on the requested, unhalved width. The mode adds 1 for a narrow window
    // and 2 for a height that differs from the sensor's, and binning forces 0.
    const bool narrow = m_kind.narrowBelow ? width < m_kind.narrowBelow : width != p.nSensorWidth;
    const int mode = binned ? 0 : (narrow ? 1 : 0) + (height != p.nSensorHeight ? 2 : 0);
    int frameLength = height + kFrameBlanking;
    int lineLength = p.nBitsPerPixel == 16 ? kLineLength16 : kLineLength8;
    if (binned) {
        frameLength = m_kind.binnedFrameLength ? m_kind.binnedFrameLength : (height + kFrameBlanking) / 2;
        // A tracked binned window always uses the 8-bit line length. Otherwise the stored line
        // length is kept as it is.
        lineLength = m_kind.tracksLineLength ? kLineLength8 : p.nLineLength;
    }

    constexpr ImxWriteForm kReady = ImxWriteForm::kWhenReady;
    WriteRegisterWhenReady(kWindowMode, mode);
    // The start registers count from the right and bottom edges, so they are the sensor size minus
    // the rounded size and offset.
    WriteImxPair(*this, kReady, kStartFromRight, p.nSensorWidth - width2 - x2, m_kind.horizontalMask);
    WriteImxPair(*this, kReady, kStartFromBottom, p.nSensorHeight - height2 - y2, m_kind.verticalMask);
    WriteImxPair(*this, kReady, kWidth, width2, m_kind.horizontalMask);
    WriteImxPair(*this, kReady, kHeight, height2, m_kind.verticalMask);
    WriteRegisterWhenReady(kBinning, binned ? kBinningOn : 0);
    const uint32_t written = m_kind.tracksLineLength ? static_cast<uint32_t>(lineLength) : m_kind.fixedLineLength;
    WriteImxPair(*this, kReady, kLineLength, written, 0xFF);

    // The raw request is remembered, while the window fields below hold the rounded, halved
    // values.
    RememberWindow(x, width, y, height, binning);
    p.nFrameLength = frameLength;
    if (m_kind.tracksLineLength) {
        p.nLineLength = lineLength;
        // The shutter minimum in 0.1 ms is nExposureMin lines times the line time. Example: 1 line
        // at 582 clocks gives trunc(0.0773) = 0, which is raised to 1.
        const double shutterMin = std::trunc(p.nExposureMin * lineLength * kClockTime / 100);
        p.nShutterMin = std::max(1, static_cast<int>(shutterMin));
    }
    p.nWindowX = x2;
    p.nWindowY = y2;
    p.nWindowWidth = width2;
    p.nWindowHeight = height2;
    p.nBinning = binned ? 1 : 0;
    return 1;
}

void CSensorIMX250::PauseIfEachWrite() {
    if (m_kind.pausesAfterEachWrite) TimingPause();
}

// The frame length of a long exposure: the high and middle bytes with a pause between, then the
// low byte. 0 when a write fails.
int CSensorIMX250::WriteLongFrameLength(uint32_t length) {
    // If any of bits 16–19 are set, the bytes go high, middle, low. Otherwise the helper picks the
    // order from the length in force.
    const std::array<int, 3> order = (length >> 16) & 0x0F
                                         ? std::array<int, 3>{2, 1, 0}
                                         : ImxFrameLengthByteOrder(length, static_cast<uint32_t>(FrameLengthInForce()));
    for (int i = 0; i < 3; ++i) {
        if (!WriteFrameLengthByte(length, order[i])) return 0;
        // A pause always follows the first byte, and follows the later bytes only when
        // pausesAfterEachWrite is set. A failed byte returns 0 before head word 3 is updated.
        if (i == 0 || m_kind.pausesAfterEachWrite) TimingPause();
    }
    m_nHeadWords[3] = static_cast<int32_t>(length);
    return 1;
}

int CSensorIMX250::SetExposureTime(int lines) {
    SensorParams& p = m_Params;
    // Only the upper limit is applied here.
    const int a = std::min(lines, p.nExposureMax);
    // Standard path, taken when the frame has at least 10 lines to spare. Example: frame length
    // 1070 with 500 lines writes a shutter start of 570. A failed frame-length byte only leaves
    // head word 3 unchanged.
    if (p.nFrameLength >= a + kLongShutterStart) {
        const uint32_t standard = static_cast<uint32_t>(p.nFrameLength);
        int ok = 1;
        for (int index : {2, 1, 0}) ok &= WriteFrameLengthByte(standard, index) ? 1 : 0;
        if (ok) m_nHeadWords[3] = p.nFrameLength;
        if (!WriteShutterStart(p.nFrameLength - a, 0)) return 0;
        p.nExposure = a;
        return 1;
    }
    // Long path: the frame length becomes the exposure itself. The shutter start of 10 is
    // rewritten only when the exposure grows by 10 or more lines over the previous one.
    if (!WriteLongFrameLength(static_cast<uint32_t>(a))) return 0;
    if (a >= p.nExposure + kLongShutterStart &&
        !WriteShutterStart(kLongShutterStart, m_kind.pausesAfterEachWrite ? 3 : 1))
        return 0;
    p.nExposure = a;
    return 1;
}

double CSensorIMX250::LineTime() const {
    // In 0.1 ms per line. Example: 582 clocks × 0.013289 / 100 gives 0.0773.
    return m_kind.fixedLineTime > 0 ? m_kind.fixedLineTime : m_Params.nLineLength * kClockTime / 100;
}

int CSensorIMX250::SetShutterTime(int tenthsOfMs) {
    SensorParams& p = m_Params;
    const double lineTime = LineTime();
    if (lineTime <= 0) return 0;
    const int t = std::clamp(tenthsOfMs, p.nShutterMin, p.nShutterMax);
    // Example: 100 tenths at 0.0773 per line gives 1292 lines, and never fewer than 1. Only the
    // upper limit can lower the request, and then the stored shutter is recomputed from
    // nExposureMax.
    const int lines = std::max(1, static_cast<int>(std::trunc(t / lineTime)));
    const bool lowered = lines > p.nExposureMax;
    if (!SetExposureTime(std::min(lines, p.nExposureMax))) return 0;
    p.nShutter = lowered ? static_cast<int>(std::trunc(p.nExposureMax * lineTime)) : t;
    return 1;
}

int CSensorIMX250::UserDataAccess(int, void*) { return 0; }

CSensorIMX264::CSensorIMX264(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorIMX250(controller, i2cAddress, kImx264) {}

int CSensorIMX264::UserDataAccess(int mode, void* data) { return FrameRateFromUserData(mode, data); }

int CSensorIMX264::SetFrameRate(int rate) {
    // With binning, the IMX264's own binned line time is used. Otherwise its fixed line time is
    // used, with this file's frame blanking.
    return ApplyFrameRate(rate, m_Params.nBinning == 1 ? kBinnedLineTime264 : LineTime(), kFrameBlanking);
}
