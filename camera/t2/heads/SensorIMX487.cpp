/*
 * Drives the IMX487 and, through a second table of constants, the IMX536: window and readout
 * registers per binning mode, exposure as a shutter start inside a frame length, gain with a range
 * bit, black level and flips. Both classes run the same methods and read every difference from the
 * Imx487Kind in m_kind. SetWindow stores the standard frame length in m_nHeadWords[2] and the
 * 8-bit line length in m_nHeadWords[6], and SetExposureTime measures exposures against that
 * standard length. Exposure in 0.1 ms or seconds becomes microseconds, then lines through
 * LineClocks, then a shutter start.
 */
#include "camera/t2/heads/SensorIMX487.h"

#include <algorithm>
#include <cmath>

#include "camera/t2/heads/ImxRegisterPairs.h"

namespace {

constexpr int kStartupRegister = 0x702;
constexpr uint8_t kStartupValue = 8;
constexpr int kBinningSwitch = 0x23C, kWindowMode = 0x304, kBinningSwitch996 = 0x996;
constexpr int kTimingFields[4] = {0x2E2, 0x2E3, 0x2E5, 0x2E6};
constexpr int kStartH = 0x320, kStartV = 0x322, kWidth = 0x324, kHeight = 0x326;
constexpr int kFlips = 0x404;
constexpr int kShutterStart = 0x440;
constexpr int kGain = 0x714;
constexpr int kGainRange = 0x997;
constexpr uint32_t kLowGainBit = 0x08;
constexpr int kLowGainUpTo = 120;
constexpr int kBlack = 0x7B4;
constexpr uint32_t kFlipVBit = 0x01, kFlipHBit = 0x02;
constexpr uint8_t kFpgaHorizontalStart = 76;
constexpr int kOffsetFullWidth = 8, kOffsetBinned = 4;
constexpr uint16_t kRestartBelowVersion = 4;
constexpr int kFrameBlanking = 144;
constexpr int kMultiple = 16, kBinnedMultiple = 32;
constexpr int kMinWidth = 608, kMaxWidth = 2856, kMinHeight = 16, kMaxHeight = 2848;
constexpr double kLineClocks = 443.0, kBinnedLineClocks = 248.8;
constexpr double kMicrosecondOffset = 2.47;

// IMX487 constants: binning 17 is allowed because binnedWindow has a nonzero switch, and the
// unbinned frame length of 0 means height plus 144 blanking lines. The binned modes use a fixed
// 1576 lines. Margins are 56 lines binned and 28 unbinned. Init restarts timing on early firmware,
// and flips use the plain write.
constexpr Imx487Kind kImx487{"CSensorIMX487",
                             {1, {4, 24, 4, 12}, 0, 0, 609},
                             {10, {8, 48, 8, 24}, 0, 1576, 342},
                             {18, {8, 48, 8, 24}, 4, 1576, 342},
                             true, false, 56, 28, false, true, false, 0};
// IMX536 constants: the all-zero binnedWindow makes SetWindow reject binning 17. Register 0x2E5 is
// never written, binning 1 needs the default window size, margins are 48 binned and 80 unbinned,
// flips use the ready write, and colour is reported as supported.
constexpr Imx487Kind kImx536{"CSensorIMX536",
                             {1, {4, 24, 0, 12}, 0, 0, 609},
                             {10, {8, 44, 0, 20}, 4, 1556, 342},
                             {0, {}, 0, 0, 0},
                             false, true, 48, 80, true, false, true, 1};

}  // namespace

CSensorIMX487::CSensorIMX487(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorIMX487(controller, i2cAddress, kImx487) {}

// m_kind is a reference, so the table passed here must outlive the object; the namespace constants
// do.
CSensorIMX487::CSensorIMX487(CControllerBase* controller, uint8_t i2cAddress, const Imx487Kind& kind)
    : CSensorImx(controller, i2cAddress, *FindImxHead(kind.headClass)), m_kind(kind) {}

// The startup register goes first, then black level, defaults and, for the IMX487 only, the timing
// restart. Failures of these steps do not change the result of 1.
int CSensorIMX487::Init() {
    WriteRegisterWhenReady(kStartupRegister, kStartupValue);
    SetBlackLevel(m_Params.nBlackDefault);
    ApplyDefaultSettings(m_kind.initExposureInSeconds);
    if (m_kind.restartsTiming) RestartTimingIfFirmwareBelow(kRestartBelowVersion, true);
    return 1;
}

int CSensorIMX487::SetWindow(int x, int width, int y, int height, int binning) {
    const SensorParams& p = m_Params;
    const Imx487Readout* r = nullptr;
    if (binning == 0) {
        if (!ImxAllMultiplesOf(kMultiple, {x, y, width, height})) return 0;
        if (width < kMinWidth || width > kMaxWidth || height < kMinHeight || height > kMaxHeight) return 0;
        r = &m_kind.unbinned;
    } else if (binning == 1) {
        if (x != 0 || y != 0) return 0;
        if (m_kind.binnedNeedsFullSize && (width != p.nDefaultWidth || height != p.nDefaultHeight)) return 0;
        r = &m_kind.binned;
    } else if (binning == 17 && m_kind.binnedWindow.binningSwitch) {
        if (!ImxAllMultiplesOf(kBinnedMultiple, {x, y, width, height})) return 0;
        r = &m_kind.binnedWindow;
    } else {
        return 0;
    }
    // Binning 1 always reads the whole sensor, whatever width and height were passed; the other
    // modes use the requested rectangle.
    const bool whole = binning == 1;
    const int w = whole ? p.nSensorWidth : width, h = whole ? p.nSensorHeight : height;
    const int left = whole ? 0 : x, top = whole ? 0 : y;
    if (left < 0 || top < 0 || w <= 0 || h <= 0 || left + w > p.nSensorWidth || top + h > p.nSensorHeight) return 0;

    // Bit 1 marks a cropped width and bit 2 a cropped height, so a full-width window of reduced
    // height writes 2.
    const int mode = (w != p.nSensorWidth ? 1 : 0) + (h != p.nSensorHeight ? 2 : 0);
    WriteRegisterWhenReady(kWindowMode, mode);
    WriteRegisterWhenReady(kBinningSwitch, r->binningSwitch);
    // Index 2 (0x2E5) is skipped for heads whose kind clears writes2E5.
    for (int i = 0; i < 4; ++i)
        if (i != 2 || m_kind.writes2E5) WriteRegisterWhenReady(kTimingFields[i], r->timing[i]);
    WriteRegisterWhenReady(kBinningSwitch996, r->binningSwitch996);
    constexpr ImxWriteForm kReady = ImxWriteForm::kWhenReady;
    // Start offsets count from the far edges: on a 2856-wide sensor, left 16 with width 1024
    // writes a horizontal start of 1816.
    WriteImxPair(*this, kReady, kStartH, p.nSensorWidth - left - w, 0x1F);
    WriteImxPair(*this, kReady, kStartV, p.nSensorHeight - top - h, 0x1F);
    WriteImxPair(*this, kReady, kWidth, w, 0x1F);
    WriteImxPair(*this, kReady, kHeight, h, 0x1F);

    // The stored window is in output pixels, so both binned modes halve it; a 2856 x 2848 sensor
    // at binning 1 is stored as 1428 x 1424.
    const int factor = binning ? 2 : 1;
    RememberWindow(x, width, y, height, binning);
    m_Params.nWindowX = left / factor;
    m_Params.nWindowY = top / factor;
    m_Params.nWindowWidth = w / factor;
    m_Params.nWindowHeight = h / factor;
    m_Params.nBinning = binning;
    // A zero table entry means the requested height plus 144: height 768 gives a standard length
    // of 912 lines.
    m_nHeadWords[2] = r->standardFrameLength ? r->standardFrameLength : height + kFrameBlanking;
    m_nHeadWords[6] = r->lineLength;
    WriteFrameLength24(static_cast<uint32_t>(StandardFrameLength()));
    // At 16 bits per pixel the line length doubles, so 609 becomes 1218.
    WriteLineLength2D8(r->lineLength * (p.nBitsPerPixel == 16 ? 2 : 1));
    return 1;
}

// Clocks per line: 443 unbinned or 248.8 binned, doubled at 16 bits per pixel.
double CSensorIMX487::LineClocks(int bitsPerPixel) const {
    return (m_Params.nBinning ? kBinnedLineClocks : kLineClocks) * (bitsPerPixel == 16 ? 2 : 1);
}

int CSensorIMX487::SetBitMode16(int on) {
    SensorParams& p = m_Params;
    // The line length and minimum exposure are computed from nBitsPerPixel as it stands, before
    // the assignment further down changes it. A pixel clock of 74250 gives 443000 / 74250 ≈ 5.966
    // plus 2.47, so the minimum is about 8.44e-6 seconds.
    const int lineLength = m_kind.unbinned.lineLength;
    m_nHeadWords[6] = lineLength;
    WriteLineLength2D8(lineLength * (p.nBitsPerPixel == 16 ? 2 : 1));
    if (p.nPixelClock > 0)
        p.dExposureExMin.Set((LineClocks(p.nBitsPerPixel) * 1000 / p.nPixelClock + kMicrosecondOffset) / 1000000);
    p.nBitsPerPixel = on ? 16 : 8;
    AskForWindowAgain();
    return 1;
}

// When the exposure fits in the standard frame less the margin, the frame length stays standard
// and the shutter starts at standard − e. Longer exposures stretch the frame to e + margin and
// start at the margin. With standard 912 and margin 28, 500 lines start at 412, while 1000 lines
// stretch the frame to 1028 and start at 28.
int CSensorIMX487::SetExposureTime(int lines) {
    const int margin = m_Params.nBinning ? m_kind.marginBinned : m_kind.margin;
    const int e = std::min(std::clamp(lines, m_Params.nExposureMin, m_Params.nExposureMax), kFrameLengthMax - margin);
    const int standard = StandardFrameLength();
    int start = margin;
    if (e > standard - margin) {
        WriteFrameLength24(static_cast<uint32_t>(e + margin));
    } else {
        // The standard length is rewritten only when a stretched length is in force.
        if (FrameLengthInForce() != standard) WriteFrameLength24(static_cast<uint32_t>(standard));
        start = standard - e;
    }
    if (!WriteImxTriple(*this, ImxWriteForm::kWhenReady, kShutterStart, static_cast<uint32_t>(start), 0xFF)) return 0;
    // nExposure changes only when the shutter-start write succeeds.
    m_Params.nExposure = e;
    return 1;
}

int CSensorIMX487::SetExposureMicroseconds(uint64_t microseconds) {
    if (m_Params.nPixelClock <= 0) return 0;
    const double lineTime = LineClocks(m_Params.nBitsPerPixel) * 1000 / m_Params.nPixelClock;
    // Example: a 5.966 µs line and 1000 µs give (1000 − 2.47) / 5.966 ≈ 167.2, truncated to 167
    // lines. Times under one line, negative ones included, become 1, and huge ones are capped at
    // INT_MAX before the cast.
    const double lines = std::trunc((static_cast<double>(microseconds) - kMicrosecondOffset) / lineTime);
    return SetExposureTime(lines < 1.0 ? 1 : static_cast<int>(std::min(lines, 2147483647.0)));
}

int CSensorIMX487::SetShutterTime(int tenthsOfMs) {
    // 100 is the number of microseconds in 0.1 ms.
    return SetShutterThroughCount(tenthsOfMs, 100, [this](uint64_t us) { return SetExposureMicroseconds(us); });
}

int CSensorIMX487::SetExposureEx(double seconds) {
    return SetSecondsThroughCount(seconds, 1e6, [this](uint64_t us) { return SetExposureMicroseconds(us); });
}

int CSensorIMX487::SetGain(int gain) {
    const int value = std::clamp(gain, m_Params.nGainMin, m_Params.nGainMax);
    if (!WriteImxPair(*this, ImxWriteForm::kWhenReady, kGain, static_cast<uint32_t>(value), 0x01)) return 0;
    uint32_t range = 0;
    if (ReadRegisterWhenReady(kGainRange, &range)) {
        // Gains up to 120 set bit 0x08 of register 0x997 and higher gains clear it, so 120 counts
        // as low and 121 as high. The register is rewritten only when its bit disagrees. A failed
        // read skips the switch, but the gain still counts as set.
        const bool low = value <= kLowGainUpTo;
        if (low != ((range & kLowGainBit) != 0))
            WriteRegisterWhenReady(kGainRange, low ? range | kLowGainBit : range & ~kLowGainBit);
    }
    m_Params.nGain = value;
    return 1;
}

int CSensorIMX487::SetBlackLevel(int value) {
    // Values outside the limits are rejected rather than clamped.
    if (value < m_Params.nBlackMin || value > m_Params.nBlackMax) return 0;
    return WriteBlackLevelPair(kBlack, value, false);
}

int CSensorIMX487::GetBlackLevel(int* value) { return ReadBlackLevelPair(kBlack, value); }

// Reads the flip register, changes one bit and writes it back; the write's result.
int CSensorIMX487::WriteFlipBit(uint32_t bit, bool set) {
    uint32_t flips = 0;
    if (!ReadRegister(kFlips, &flips)) return 0;
    const uint32_t value = set ? flips | bit : flips & ~bit;
    return m_kind.flipsWhenReady ? WriteRegisterWhenReady(kFlips, value) : WriteRegister(kFlips, value);
}

// The FPGA's horizontal start follows a mirror of the whole width or of a binned picture.
void CSensorIMX487::WriteHorizontalOffset(int mirrored) {
    if (!m_pController) return;
    int offset = 0;
    // Mirroring a binned picture gives offset 4, and mirroring an unbinned full-width window gives
    // 8. Every other case, including any unmirrored one, writes 0.
    if (mirrored && m_Params.nBinning != 0)
        offset = kOffsetBinned;
    else if (mirrored && m_Params.nWindowWidth == m_Params.nSensorWidth)
        offset = kOffsetFullWidth;
    m_pController->WriteFpgaRegister(kFpgaHorizontalStart, static_cast<uint8_t>(offset));
}

int CSensorIMX487::SetMirrorH(int on) {
    // The FPGA offset and nMirrorH change only after the flip bit is written.
    if (!WriteFlipBit(kFlipHBit, on != 0)) return 0;
    WriteHorizontalOffset(on);
    m_Params.nMirrorH = on;
    return 1;
}

int CSensorIMX487::SetMirrorV(int on) {
    // A vertical flip moves no FPGA offset.
    if (!WriteFlipBit(kFlipVBit, on != 0)) return 0;
    m_Params.nMirrorV = on;
    return 1;
}

// The IMX536 is the same class run with the kImx536 constants.
CSensorIMX536::CSensorIMX536(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorIMX487(controller, i2cAddress, kImx536) {}
