/*
 * Drives the IMX174 through register pairs written in the when-ready form. SetWindow rounds the
 * window, programs the sensor's start registers counted from the far corner, and records a
 * standard frame length in head word 2. WriteFrameLength records the length in force in head word
 * 3. Shutter time in tenths of a millisecond and exposure in seconds both become microseconds and
 * then lines, and each path ends in SetExposureTime, which stretches the frame when the exposure
 * no longer fits.
 */
#include "camera/t2/heads/SensorIMX174.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kWindowMode = 0x300;
constexpr int kStartFromRight = 0x301, kStartFromBottom = 0x303;
constexpr int kWidth = 0x305, kHeight = 0x307;
constexpr int kFrameLength = 0x217;
constexpr int kShutterStart = 0x29A;
constexpr int kGain = 0x404;
constexpr int kFlips = 0x216;
constexpr int kStartupRegister = 0x458;
constexpr uint8_t kStartupValue = 20;
constexpr uint32_t kWindowHighMask = 0x07, kTimingHighMask = 0x0F, kGainHighMask = 0x01;
constexpr int kFullFrameLength = 1254;
constexpr int kWindowFrameBlanking = 37;
constexpr int kShutterStartLong = 10;
constexpr int kRequestedLineLength = 720;
constexpr int kSpecialWidth = 1056, kSpecialHeight = 950;
constexpr double kMicrosecondOffset = 13.73;
constexpr double kMicrosecondsPerLine = 9.697;
constexpr ImxWriteForm kReady = ImxWriteForm::kWhenReady;

}  // namespace

CSensorIMX174::CSensorIMX174(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorImx(controller, i2cAddress, *FindImxHead("CSensorIMX174")) {}

int CSensorIMX174::Init() {
    WriteRegister(kStartupRegister, kStartupValue);
    SetGain(m_Params.nGainDefault);
    SetExposureTime(m_Params.nExposureDefault);
    SetMirrorH(m_Params.nMirrorHDefault);
    SetMirrorV(m_Params.nMirrorVDefault);
    SetWindow(m_Params.nOriginX, m_Params.nDefaultWidth, m_Params.nOriginY, m_Params.nDefaultHeight, 0);
    return 1;
}

// The window the sensor sends is stored (rounded, and divided with binning), so the adapter sizes
// its frames as they arrive.
int CSensorIMX174::SetWindow(int x, int width, int y, int height, int binning) {
    const SensorParams& p = m_Params;
    // Binning 1 halves the requested size and forces window mode 0. Otherwise 1 is added when the
    // width is not the full sensor width and 2 when the height is not, so a window cropped both
    // ways gives 3.
    const int factor = binning == 1 ? 2 : 1;
    const int mode = binning == 1 ? 0 : (width != p.nSensorWidth ? 1 : 0) + (height != p.nSensorHeight ? 2 : 0);
    const bool special = width == kSpecialWidth && height == kSpecialHeight;
    const int x2 = ImxRoundUp(x, 4);
    const int y2 = special ? ImxRoundUp(y, 2) : ImxRoundUp(y, 4);
    // The 1056 x 950 window is kept exactly, with y rounded to 2. Other sizes are rounded down:
    // width 1000 unbinned gives 992, and 1936 with binning gives 968, then 960.
    const int width2 = special ? kSpecialWidth : ImxRoundDown(width / factor, 16);
    const int height2 = special ? kSpecialHeight : ImxRoundDown(height / factor, 4);
    if (x2 < 0 || y2 < 0 || width2 <= 0 || height2 <= 0) return 0;
    if (x2 + width2 > p.nSensorWidth || y2 + height2 > p.nSensorHeight) return 0;

    WriteRegisterWhenReady(kWindowMode, mode);
    // Starts count in from the right and bottom edges, so x2 = 8 with width2 = 960 gives a right
    // start of nSensorWidth - 968.
    WriteImxPair(*this, kReady, kStartFromRight, p.nSensorWidth - width2 - x2, kWindowHighMask);
    WriteImxPair(*this, kReady, kStartFromBottom, p.nSensorHeight - height2 - y2, kWindowHighMask);
    WriteImxPair(*this, kReady, kWidth, width2, kWindowHighMask);
    WriteImxPair(*this, kReady, kHeight, height2, kWindowHighMask);

    const bool full = factor == 1 && width2 == p.nSensorWidth && height2 == p.nSensorHeight;
    // Only an unbinned full-sensor window uses 1254 lines; any other uses its height plus 37, so
    // 480 lines give 517.
    m_nHeadWords[2] = full ? kFullFrameLength : height2 + kWindowFrameBlanking;
    WriteFrameLength(m_nHeadWords[2]);

    RememberWindow(x, width, y, height, binning);
    m_Params.nWindowX = x2;
    m_Params.nWindowY = y2;
    m_Params.nWindowWidth = width2;
    m_Params.nWindowHeight = height2;
    m_Params.nBinning = binning;
    m_nHeadWords[6] = kRequestedLineLength;
    return 1;
}

int CSensorIMX174::WriteFrameLength(int lines) {
    if (!WriteImxPair(*this, kReady, kFrameLength, lines, kTimingHighMask)) return 0;
    // The length in force is updated only when the write succeeds, so SetExposureTime compares
    // against the value the sensor holds.
    m_nHeadWords[3] = lines;
    return 1;
}

bool CSensorIMX174::IsSpecialWindow() const {
    return m_Params.nWindowWidth == kSpecialWidth && m_Params.nWindowHeight == kSpecialHeight;
}

// This head takes no trigger setting or user data; both calls report success without touching it.
int CSensorIMX174::SetTriggerMode(int) { return 1; }

int CSensorIMX174::SetBitMode16(int on) {
    m_Params.nBitsPerPixel = on ? 16 : 8;
    AskForWindowAgain();
    return 1;
}

int CSensorIMX174::SetExposureTime(int lines) {
    const int e = std::clamp(lines, m_Params.nExposureMin, m_Params.nExposureMax);
    const int standard = StandardFrameLength();
    int start = 0;
    if (e > standard - kShutterStartLong) {
        WriteFrameLength(IsSpecialWindow() ? e : e + kShutterStartLong);
        start = kShutterStartLong;
    } else {
        // A stretched frame goes back to the standard length, and at 1254 lines an exposure of 500
        // starts at 754.
        if (FrameLengthInForce() != standard) WriteFrameLength(standard);
        start = standard - e;
    }
    if (!WriteImxPair(*this, kReady, kShutterStart, start, kTimingHighMask)) return 0;
    m_Params.nExposure = e;
    return 1;
}

int CSensorIMX174::SetExposureMicroseconds(uint64_t microseconds) {
    // 1000 µs give (1000 - 13.73) / 9.697 = 101.7, truncated to 101 lines. 20 µs give 0 and are
    // raised to 1, and huge counts stop at the int maximum.
    const double lines = std::trunc((static_cast<double>(microseconds) - kMicrosecondOffset) / kMicrosecondsPerLine);
    return SetExposureTime(lines < 1.0 ? 1 : static_cast<int>(std::min(lines, 2147483647.0))) ? 1 : 0;
}

int CSensorIMX174::SetGain(int gain) {
    // Gain is capped from above only.
    const int value = std::min(gain, m_Params.nGainMax);
    if (!WriteImxPair(*this, kReady, kGain, value, kGainHighMask)) return 0;
    m_Params.nGain = value;
    return 1;
}

int CSensorIMX174::SetShutterTime(int tenthsOfMs) {
    const int t = std::clamp(tenthsOfMs, m_Params.nShutterMin, m_Params.nShutterMax);
    // Tenths of a millisecond times 100 are microseconds, so 10 tenths become 1000 µs, about 101
    // lines. Both the shutter and the seconds field are updated, 10 tenths being 0.001 s.
    if (!SetExposureMicroseconds(static_cast<uint64_t>(t) * 100)) return 0;
    m_Params.nShutter = t;
    m_Params.dExposureEx.Set(t / 10000.0);
    return 1;
}

int CSensorIMX174::SetExposureEx(double seconds) {
    const double s = std::clamp(seconds, m_Params.dExposureExMin.Get(), m_Params.dExposureExMax.Get());
    if (!SetExposureMicroseconds(static_cast<uint64_t>(s * 1000000.0))) return 0;
    m_Params.dExposureEx.Set(s);
    m_Params.nShutter = static_cast<int>(s * 10000.0);
    return 1;
}

// The flip bits are inverted: bit 1 clear mirrors, bit 0 clear flips.
int CSensorIMX174::WriteFlips(int mirrorH, int mirrorV) {
    return WriteRegisterWhenReady(kFlips, (mirrorH ? 0 : 2) + (mirrorV ? 0 : 1));
}

int CSensorIMX174::SetMirrorH(int on) {
    // Both flip bits share one register, so the stored vertical flag is written again alongside
    // the new horizontal one.
    if (!WriteFlips(on, m_Params.nMirrorV)) return 0;
    m_Params.nMirrorH = on;
    return 1;
}

int CSensorIMX174::SetMirrorV(int on) {
    if (!WriteFlips(m_Params.nMirrorH, on)) return 0;
    m_Params.nMirrorV = on;
    return 1;
}

int CSensorIMX174::UserDataAccess(int, void*) { return 1; }
