/*
 * Supplies the IMX25x heads' shared steps on top of CSensorImx: the Init preamble, chip id, gain,
 * flips, frame length bytes, shutter start and frame rate. Each of these goes through the row's
 * ready write. Both mirror flags live in one register, so each flip setter writes the other's
 * stored state along with its own and stores its own only on success.
 */
#include "camera/t2/heads/SensorImx25x.h"

#include <algorithm>
#include <cmath>

#include "Clock.h"

using namespace imx25x;

namespace {
constexpr int kStartupRegister = 0x412, kStartupValue = 8;
constexpr int kStartupPairLow = 0x454;
constexpr int kPauseDivisor = 1000000;
constexpr int kLongestFrame = 65535;
constexpr uint32_t kGainHighMask = 0x01, kShutterHighMask = 0x0F;
}  // namespace

CSensorImx25x::CSensorImx25x(CControllerBase* controller, uint8_t i2cAddress, const char* headClass,
                             int minPauseMs)
    : CSensorImx(controller, i2cAddress, *FindImxHead(headClass)), m_minPauseMs(minPauseMs) {}

int CSensorImx25x::RunInitPreamble(uint8_t value454, bool clear455) {
    if (!RunStartupHandshake()) return 0;
    WriteRegisterWhenReady(kStartupRegister, kStartupValue);
    WriteRegisterWhenReady(kStartupPairLow, value454);
    if (clear455) WriteRegisterWhenReady(kStartupPairLow + 1, 0);
    return 1;
}

// Example: low 0xC0 and high 0x05 give (0x05 << 2) + ((0xC0 >> 6) & 3) = 20 + 3 = 23.
int CSensorImx25x::ReadChipId(int* id) {
    uint32_t low = 0, high = 0;
    if (!ReadRegisterWhenReady(kChipIdLow, &low) || !ReadRegisterWhenReady(kChipIdHigh, &high)) return 0;
    if (id) *id = static_cast<int>(((high & 0x7F) << 2) + ((low >> 6) & 3));
    return 1;
}

void CSensorImx25x::TimingPause() {
    // Example: nShutter 5,000,000 gives a 5 ms pause; shorter shutters fall back to m_minPauseMs.
    dv::CurrentClock().Sleep(static_cast<DWORD>(std::max(m_Params.nShutter / kPauseDivisor, m_minPauseMs)));
}

int CSensorImx25x::WriteFrameLengthByte(uint32_t length, int index) {
    // The high byte is masked to 4 bits, so frame lengths keep 20 bits.
    const uint32_t mask = index == 2 ? 0x0F : 0xFF;
    return WriteRegisterWhenReady(kFrameLength + index, (length >> (8 * index)) & mask);
}

int CSensorImx25x::WriteShutterStart(int start, int pauses) {
    const uint32_t value = static_cast<uint32_t>(start);
    // Only the first write's result decides; the middle and high writes are not checked.
    if (!WriteRegisterWhenReady(kShutterStart, value & 0xFF)) return 0;
    if (pauses) TimingPause();
    WriteRegisterWhenReady(kShutterStart + 1, (value >> 8) & 0xFF);
    if (pauses == 3) TimingPause();
    WriteRegisterWhenReady(kShutterStart + 2, (value >> 16) & kShutterHighMask);
    if (pauses == 3) TimingPause();
    return 1;
}

int CSensorImx25x::SetBitMode16(int on) {
    m_Params.nBitsPerPixel = on ? 16 : 8;
    AskForWindowAgain();
    return 1;
}

int CSensorImx25x::SetGain(int gain) {
    const int value = std::clamp(gain, m_Params.nGainMin, m_Params.nGainMax);
    // Only the low write decides. The result of the high-bit write is ignored, and the clamped
    // gain is stored once the low write has succeeded.
    if (!WriteRegisterWhenReady(kGain, value & 0xFF)) return 0;
    WriteRegisterWhenReady(kGain + 1, (value >> 8) & kGainHighMask);
    m_Params.nGain = value;
    return 1;
}

int CSensorImx25x::WriteFlips(int horizontal, int vertical) {
    return WriteRegisterWhenReady(kFlips, (horizontal ? 2 : 0) + (vertical ? 1 : 0));
}

int CSensorImx25x::SetMirrorH(int on) {
    if (!WriteFlips(on, m_Params.nMirrorV)) return 0;
    m_Params.nMirrorH = on;
    return 1;
}

int CSensorImx25x::SetMirrorV(int on) {
    if (!WriteFlips(m_Params.nMirrorH, on)) return 0;
    m_Params.nMirrorV = on;
    return 1;
}

int CSensorImx25x::ApplyFrameRate(int rate, double lineTime, int heightMargin) {
    if (rate <= 0 || lineTime <= 0) return 0;
    // Example: rate 300 (30.0 frames per second) with lineTime 10 gives trunc(100000 / 300 / 10) =
    // 33 lines. That is raised to at least the window height plus heightMargin and capped at
    // 65535.
    const double lines = std::trunc(100000.0 / rate / lineTime);
    const double raised = std::max(lines, static_cast<double>(m_Params.nWindowHeight + heightMargin));
    m_Params.nFrameLength = static_cast<int>(std::min(raised, static_cast<double>(kLongestFrame)));
    // The stored exposure is applied again, and its result is returned.
    return SetExposureTime(m_Params.nExposure);
}

int CSensorImx25x::FrameRateFromUserData(int mode, void* data) {
    // Only mode 0 with non-null data is a frame rate, and data must point to at least one int.
    if (mode != 0 || !data) return 0;
    return SetFrameRate(*static_cast<const int*>(data));
}
