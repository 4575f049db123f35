/*
 * Drives the IMX178 with plain register writes. Each window change rewrites the fixed 2128-line
 * frame and 505 line length, and sets or clears the cropped bit in the mode register. That
 * register also holds the flip bits, so it is changed by reading it first. Exposure is a 24-bit
 * shutter start counted back from the frame length in the params, and shutter time becomes lines
 * through the line length and the pixel clock.
 */
#include "camera/t2/heads/SensorIMX178.h"

#include <algorithm>

#include "camera/t2/heads/ImxRegisterPairs.h"

namespace {

constexpr int kMode = 0x20F;
constexpr uint32_t kModeHighBits = 0xF0, kCroppedBit = 0x10, kNotMirroredBit = 0x02, kNotFlippedBit = 0x01;
constexpr int kTrigger = 0x208;
constexpr uint32_t kTriggerBit = 0x01;
constexpr int kFrameLength = 0x22C, kLineLength = 0x22F, kShutterStart = 0x234;
constexpr int kGain = 0x21F;
constexpr int kWindowX = 0x39C, kWindowWidth = 0x39E, kWindowY = 0x3A0, kWindowHeight = 0x3A2;
constexpr int kFixedFrameLength = 2128, kFixedLineLength = 505;
constexpr int kFullWidth = 3072, kFullHeight = 2048;
constexpr ImxWriteForm kPlain = ImxWriteForm::kPlain;

// Rounds a non-negative value up to the next multiple: 5 to a multiple of 4 gives 8, and 8 stays
// 8.
int RoundUp(int value, int multiple) { return (value + multiple - 1) / multiple * multiple; }

}  // namespace

CSensorIMX178::CSensorIMX178(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorImx(controller, i2cAddress, *FindImxHead("CSensorIMX178")) {}

int CSensorIMX178::Init() {
    SetGain(m_Params.nGainDefault);
    SetExposureTime(m_Params.nExposureDefault);
    SetMirrorH(m_Params.nMirrorHDefault);
    SetMirrorV(m_Params.nMirrorVDefault);
    SetWindow(0, kFullWidth, 0, kFullHeight, 0);
    return 1;
}

// The binning argument has no meaning on this head.
int CSensorIMX178::SetWindow(int x, int width, int y, int height, int) {
    // x and width are rounded up to 4, y and height to 2, and the rounded window must fit the
    // sensor.
    const int x2 = RoundUp(x, 4), width2 = RoundUp(width, 4);
    const int y2 = RoundUp(y, 2), height2 = RoundUp(height, 2);
    if (x2 < 0 || y2 < 0 || width2 <= 0 || height2 <= 0) return 0;
    if (x2 + width2 > m_Params.nSensorWidth || y2 + height2 > m_Params.nSensorHeight) return 0;

    uint32_t mode = 0;
    // The high four bits are cleared, and the cropped bit is set unless the window is exactly 3072
    // x 2048. The low flip bits are kept. If the read fails, the mode register is left as it is.
    if (ReadRegister(kMode, &mode)) {
        const bool full = width2 == kFullWidth && height2 == kFullHeight;
        WriteRegister(kMode, (mode & ~kModeHighBits) | (full ? 0 : kCroppedBit));
    }
    WriteImxTriple(*this, kPlain, kFrameLength, kFixedFrameLength, 0xFF);
    WriteImxPair(*this, kPlain, kLineLength, kFixedLineLength, 0xFF);
    // The params take the rounded window before any window register is written, and 1 is returned
    // whatever those writes return.
    m_Params.nWindowX = x2;
    m_Params.nWindowY = y2;
    m_Params.nWindowWidth = width2;
    m_Params.nWindowHeight = height2;
    WriteImxPair(*this, kPlain, kWindowX, x2, 0x07);
    WriteImxPair(*this, kPlain, kWindowWidth, width2, 0x0F);
    WriteImxPair(*this, kPlain, kWindowY, y2, 0x0F);
    WriteImxPair(*this, kPlain, kWindowHeight, height2, 0x1F);
    return 1;
}

int CSensorIMX178::UpdateBits(int address, uint32_t mask, bool set) {
    uint32_t value = 0;
    if (!ReadRegister(address, &value)) return 0;
    return WriteRegister(address, set ? (value | mask) : (value & ~mask));
}

int CSensorIMX178::SetTriggerMode(int mode) { return UpdateBits(kTrigger, kTriggerBit, mode != 0); }

int CSensorIMX178::GetTriggerMode(int* mode) {
    uint32_t value = 0;
    if (!ReadRegister(kTrigger, &value)) return 0;
    // A null mode pointer still yields 1 after a successful read.
    if (mode) *mode = static_cast<int>(value & kTriggerBit);
    return 1;
}

int CSensorIMX178::WriteFrameLength(int lines) { return WriteImxTriple(*this, kPlain, kFrameLength, lines, 0xFF); }

int CSensorIMX178::SetExposureTime(int lines) {
    int frame = m_Params.nFrameLength;
    // An exposure longer than the frame becomes the frame length, so the shutter starts at 0.
    // Otherwise a frame stretched by the last exposure goes back to nFrameLength; at 2128 lines,
    // an exposure of 100 starts at 2028.
    if (lines > frame) {
        WriteFrameLength(lines);
        frame = lines;
    } else if (m_Params.nExposure > frame) {
        WriteFrameLength(frame);
    }
    const int start = frame - lines;
    // Only the low byte's failure is reported; the other two bytes are written regardless.
    if (!WriteRegister(kShutterStart, start & 0xFF)) return 0;
    WriteRegister(kShutterStart + 1, (start >> 8) & 0xFF);
    WriteRegister(kShutterStart + 2, (start >> 16) & 0xFF);
    m_Params.nExposure = lines;
    return 1;
}

int CSensorIMX178::SetShutterTime(int tenthsOfMs) {
    if (tenthsOfMs == 0 || m_Params.nPixelClock == 0) return 0;
    // Zero tenths and a zero pixel clock are refused first, because the clock is a divisor. A line
    // time of 0.5 turns 100 tenths into 200 lines. Beyond nExposureMax the exposure is capped and
    // the shutter is stored as nExposureMax times the line time, so it matches what was set.
    const double lineTime = m_Params.nLineLength * 10.0 / m_Params.nPixelClock;
    const int lines = std::max(1, static_cast<int>(std::min(tenthsOfMs / lineTime, 2147483647.0)));
    const bool lowered = lines > m_Params.nExposureMax;
    if (!SetExposureTime(std::min(lines, m_Params.nExposureMax))) return 0;
    m_Params.nShutter = lowered ? static_cast<int>(m_Params.nExposureMax * lineTime) : tenthsOfMs;
    return 1;
}

int CSensorIMX178::SetGain(int gain) {
    // Written as a low and a high byte, without clamping.
    if (!WriteRegister(kGain, gain & 0xFF)) return 0;
    WriteRegister(kGain + 1, (gain >> 8) & 0xFF);
    m_Params.nGain = gain;
    return 1;
}

// The flip bits are inverted: a set bit means not mirrored, not flipped.
int CSensorIMX178::SetMirrorH(int on) {
    if (!UpdateBits(kMode, kNotMirroredBit, on == 0)) return 0;
    m_Params.nMirrorH = on;
    return 1;
}

int CSensorIMX178::SetMirrorV(int on) {
    if (!UpdateBits(kMode, kNotFlippedBit, on == 0)) return 0;
    m_Params.nMirrorV = on;
    return 1;
}

int CSensorIMX178::UserDataAccess(int, void*) { return 1; }
