/*
 * Drives the IMX273 head through its own register addresses. Each window kind (full, cropped,
 * binned) has a WindowTiming that SetWindow uses to set the exposure limits in seconds, head words
 * 2 and 6, and the frame and line length written. Requests in 0.1 ms or in seconds become
 * microseconds through base helpers. SetExposureMicroseconds then converts them to lines with the
 * current kind's line clocks and the pixel clock. SetExposureTime keeps the standard frame length
 * or stretches it. SetMirrorV derives an FPGA vertical start from the window fields that SetWindow
 * stores.
 */
#include "camera/t2/heads/SensorIMX273.h"

#include <algorithm>
#include <cmath>

#include "Clock.h"

namespace {

constexpr int kBinningRegister = 0x20D, kFlips = 0x20E;
constexpr int kFrameLength = 0x210, kLineLength = 0x214, kShutterStart = 0x28D;
constexpr int kGain = 0x404, kBlack = 0x454;
constexpr int kWindowMode = 0x500, kStartFromRight = 0x510, kStartFromBottom = 0x512;
constexpr int kWidth = 0x514, kHeight = 0x516;
constexpr uint8_t kFpgaVerticalStart = 72;
constexpr uint32_t kFlipVBit = 0x01, kFlipHBit = 0x02;
constexpr uint8_t kStartupGain = 8;
constexpr int kGainPauseMs = 50;
constexpr int kMinWidth8 = 516, kMinWidth16 = 260;
constexpr int kFrameBlanking = 42;
constexpr int kShutterStartLong = 14;
constexpr double kMicrosecondOffset = 14.26;
constexpr ImxWriteForm kReady = ImxWriteForm::kWhenReady;

// The timing of a window kind: exposure limits in seconds, standard frame length (0: the height
// plus blanking), requested line length and line clocks of the exposure.
struct WindowTiming {
    double secondsMin, secondsDefault;
    int frameLength, lineLength;
    double lineClocks;
};
// A frameLength of 0 (the cropped kind) means height plus 42 lines of blanking.
constexpr WindowTiming kFull{0.00001807, 0.00426622, 1130, 286, 208.0};
constexpr WindowTiming kCropped{0.00001743, 0.00355198, 0, 238, 173.1};
constexpr WindowTiming kBinned{0.000017165, 0.00325066, 586, 218, 158.5};

// Only 0, 1 and 17 are accepted. They are written to the binning register as 0, 17 and 34.
bool ValidBinning(int binning) { return binning == 0 || binning == 1 || binning == 17; }

}  // namespace

CSensorIMX273::CSensorIMX273(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorImx(controller, i2cAddress, *FindImxHead("CSensorIMX273")) {}

// The gain register gets its startup value before the defaults. SetMirrorV runs before SetWindow,
// so its FPGA offset uses the window fields already in place. The later setters' results are
// ignored.
int CSensorIMX273::Init() {
    if (!RunStartupHandshake()) return 0;
    WriteRegisterWhenReady(kGain, kStartupGain);
    SetBlackLevel(m_Params.nBlackDefault);
    SetGain(m_Params.nGainDefault);
    SetExposureEx(m_Params.dExposureExDefault.Get());
    SetMirrorH(m_Params.nMirrorHDefault);
    SetMirrorV(m_Params.nMirrorVDefault);
    SetWindow(m_Params.nOriginX, m_Params.nDefaultWidth, m_Params.nOriginY, m_Params.nDefaultHeight, 0);
    return 1;
}

int CSensorIMX273::SetWindow(int x, int width, int y, int height, int binning) {
    SensorParams& p = m_Params;
    if (!ValidBinning(binning)) return 0;
    if (binning == 0) {
        // Unbinned: x and width must be multiples of 8, y and height even, height at least 4. The
        // minimum width is 516 at 8 bits and 260 at 16 bits.
        if (x < 0 || y < 0 || x % 8 || width % 8 || y % 2 || height % 2 || height <= 3) return 0;
        if (p.nBitsPerPixel == 8 && width < kMinWidth8) return 0;
        if (p.nBitsPerPixel == 16 && width < kMinWidth16) return 0;
        if (width <= 0 || x + width > p.nSensorWidth || y + height > p.nSensorHeight) return 0;
    } else if (x != 0 || y != 0 || width % 8 || height % 4) {
        return 0;
    }

    const bool cropped = width != p.nSensorWidth || height != p.nSensorHeight;
    // Binning takes precedence. Otherwise any difference from the sensor size selects the cropped
    // timing.
    const WindowTiming& t = binning ? kBinned : cropped ? kCropped : kFull;
    const int standard = t.frameLength ? t.frameLength : height + kFrameBlanking;
    p.dExposureExMin.Set(t.secondsMin);
    p.dExposureExDefault.Set(t.secondsDefault);
    // The head words are set before any register write, whether or not the writes succeed.
    m_nHeadWords[2] = standard;
    m_nHeadWords[6] = t.lineLength;

    // Binned readout covers the whole sensor, with fixed start offsets of 4 and 2, whatever size
    // was requested.
    int mode = 0, right = 4, bottom = 2, sizeW = p.nSensorWidth, sizeH = p.nSensorHeight;
    if (binning == 0) {
        mode = (width != p.nSensorWidth ? 1 : 0) + (height != p.nSensorHeight ? 2 : 0);
        // Offsets count from the far edges, plus 8 horizontally and 4 vertically. For example, a
        // full-width window gives 8.
        right = p.nSensorWidth - x - width + 8;
        bottom = p.nSensorHeight - y - height + 4;
        sizeW = width;
        sizeH = height;
    }
    WriteRegisterWhenReady(kWindowMode, mode);
    WriteRegisterWhenReady(kBinningRegister, binning == 1 ? 17 : binning == 17 ? 34 : 0);
    WriteImxPair(*this, kReady, kStartFromRight, right, 0x1F);
    WriteImxPair(*this, kReady, kStartFromBottom, bottom, 0x0F);
    WriteImxPair(*this, kReady, kWidth, sizeW, 0x1F);
    WriteImxPair(*this, kReady, kHeight, sizeH, 0x0F);

    const int factor = binning ? 2 : 1;
    RememberWindow(x, width, y, height, binning);
    p.nWindowX = x / factor;
    p.nWindowY = y / factor;
    p.nWindowWidth = width / factor;
    p.nWindowHeight = height / factor;
    p.nBinning = binning;
    // Their failures do not change the 1 returned.
    WriteFrameLength(standard);
    WriteLineLength(t.lineLength);
    return 1;
}

// A 20-bit length: the high and middle bytes in the order of the length in force, the low last.
int CSensorIMX273::WriteFrameLength(int lines) {
    const uint32_t value = static_cast<uint32_t>(lines);
    // The top byte keeps 4 bits, giving a 20-bit length. Head word 3 changes only if all three
    // writes succeed.
    const uint32_t masks[3] = {0xFF, 0xFF, 0x0F};
    int ok = 1;
    for (int index : ImxFrameLengthByteOrder(value, static_cast<uint32_t>(FrameLengthInForce())))
        ok &= WriteRegisterWhenReady(kFrameLength + index, (value >> (8 * index)) & masks[index]) ? 1 : 0;
    if (!ok) return 0;
    m_nHeadWords[3] = lines;
    return 1;
}

int CSensorIMX273::WriteLineLength(int clocks) {
    if (!WriteImxPair(*this, kReady, kLineLength, clocks, 0xFF)) return 0;
    // Head word 7 holds the line length last written successfully. Head word 6 holds the requested
    // one.
    m_nHeadWords[7] = clocks;
    return 1;
}

int CSensorIMX273::WriteShutterStart(int start) {
    // Three bytes, with only 4 bits kept in the top one.
    return WriteImxTriple(*this, kReady, kShutterStart, static_cast<uint32_t>(start), 0x0F);
}

int CSensorIMX273::SetBitMode16(int on) {
    m_Params.nBitsPerPixel = on ? 16 : 8;
    // SetWindow's minimum width depends on the depth.
    AskForWindowAgain();
    return 1;
}

int CSensorIMX273::SetExposureTime(int lines) {
    const int e = std::clamp(lines, m_Params.nExposureMin, m_Params.nExposureMax);
    const int standard = StandardFrameLength();
    int start = 0;
    // Long path: the frame becomes exposure plus 14 lines, and the shutter starts at 14. Example:
    // with the full-window standard of 1130, 1120 lines (above 1116) give a frame of 1134.
    // Otherwise 500 lines start at 630.
    if (e > standard - kShutterStartLong) {
        WriteFrameLength(e + kShutterStartLong);
        start = kShutterStartLong;
    } else {
        // The standard length is rewritten only when another is in force. The frame-length result
        // is ignored, and only the shutter start decides.
        if (FrameLengthInForce() != standard) WriteFrameLength(standard);
        start = standard - e;
    }
    if (!WriteShutterStart(start)) return 0;
    m_Params.nExposure = e;
    return 1;
}

bool CSensorIMX273::IsCropped() const {
    return m_Params.nWindowWidth != m_Params.nSensorWidth || m_Params.nWindowHeight != m_Params.nSensorHeight;
}

int CSensorIMX273::SetExposureMicroseconds(uint64_t microseconds) {
    // Any binning value other than 0, 1 or 17 falls back to the full-window clocks.
    double clocks = kFull.lineClocks;
    if (m_Params.nBinning == 1 || m_Params.nBinning == 17)
        clocks = kBinned.lineClocks;
    else if (m_Params.nBinning == 0 && IsCropped())
        clocks = kCropped.lineClocks;
    if (m_Params.nPixelClock <= 0) return 0;
    // Example: 208 clocks at a pixel clock of 100000 give 2.08 per line. 1000 µs then gives
    // trunc((1000 − 14.26) / 2.08) = 473 lines. Results below 1 become 1, and the count is capped
    // at the int maximum.
    const double lineTime = clocks * 1000.0 / m_Params.nPixelClock;
    const double lines = std::trunc((static_cast<double>(microseconds) - kMicrosecondOffset) / lineTime);
    return SetExposureTime(lines < 1.0 ? 1 : static_cast<int>(std::min(lines, 2147483647.0))) ? 1 : 0;
}

int CSensorIMX273::SetShutterTime(int tenthsOfMs) {
    // Both this route and SetExposureEx end in SetExposureMicroseconds.
    return SetShutterThroughCount(tenthsOfMs, 100, [this](uint64_t us) { return SetExposureMicroseconds(us); });
}

int CSensorIMX273::SetExposureEx(double seconds) {
    return SetSecondsThroughCount(seconds, 1e6, [this](uint64_t us) { return SetExposureMicroseconds(us); });
}

int CSensorIMX273::SetGain(int gain) {
    // Only the upper limit applies. Bit 8 goes to the high register, then 50 ms pass before the
    // low byte. Example: 300 writes 1 then 44. The gain is stored only if both writes succeed.
    const int value = std::min(gain, m_Params.nGainMax);
    const int high = WriteRegisterWhenReady(kGain + 1, (value >> 8) & 0x01);
    dv::CurrentClock().Sleep(kGainPauseMs);
    const int low = WriteRegisterWhenReady(kGain, value & 0xFF);
    if (!high || !low) return 0;
    m_Params.nGain = value;
    return 1;
}

int CSensorIMX273::SetBlackLevel(int value) {
    // A value out of range returns 0 with nothing written.
    if (value < m_Params.nBlackMin || value > m_Params.nBlackMax) return 0;
    return WriteBlackLevelPair(kBlack, value, false);
}

int CSensorIMX273::GetBlackLevel(int* value) { return ReadBlackLevelPair(kBlack, value); }

int CSensorIMX273::UpdateFlipBit(uint32_t bit, bool set) {
    uint32_t flips = 0;
    // Read-modify-write keeps the other flip bit. The write's own result is not checked.
    if (!ReadRegisterWhenReady(kFlips, &flips)) return 0;
    WriteRegisterWhenReady(kFlips, set ? (flips | bit) : (flips & ~bit));
    return 1;
}

int CSensorIMX273::SetMirrorH(int on) {
    if (!UpdateFlipBit(kFlipHBit, on != 0)) return 0;
    m_Params.nMirrorH = on;
    return 1;
}

// The FPGA's vertical start follows the flip, the binning and a height crop.
int CSensorIMX273::VerticalOffset(int flipped) const {
    // Binned: 11 when flipped, else 15. With a cropped width: 11. At full width: 19 only when
    // unflipped with the full height, otherwise 11.
    if (m_Params.nBinning) return flipped ? 11 : 15;
    if (m_Params.nWindowWidth != m_Params.nSensorWidth) return 11;
    const bool heightCropped = m_Params.nWindowHeight != m_Params.nSensorHeight;
    return !flipped && !heightCropped ? 19 : 11;
}

int CSensorIMX273::SetMirrorV(int on) {
    if (!UpdateFlipBit(kFlipVBit, on != 0)) return 0;
    // Without a controller the flip is still set, but the FPGA start registers 72 and 73 are left
    // unchanged.
    if (m_pController) {
        const int offset = VerticalOffset(on);
        m_pController->WriteFpgaRegister(kFpgaVerticalStart, static_cast<uint8_t>(offset));
        m_pController->WriteFpgaRegister(kFpgaVerticalStart + 1, static_cast<uint8_t>(offset >> 8));
    }
    m_Params.nMirrorV = on;
    return 1;
}

// The IMX273 accepts no user data.
int CSensorIMX273::UserDataAccess(int, void*) { return 0; }
