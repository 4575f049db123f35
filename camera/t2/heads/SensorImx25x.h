// What the IMX250, IMX252, IMX264 and IMX265 heads share: one register map (register hold, flips,
// a 20-bit frame length, a shutter start in lines, a 9-bit gain and a window counted from the far
// corner), the start of Init (handshake and start-up writes), the chip id, gain and flips, the
// pause between timing writes, a bit-depth change that asks again for the window last asked for,
// and the frame rate of the two heads that take one through their user data.
#pragma once
#include <cstdint>

#include "camera/t2/heads/ImxRegisterPairs.h"
#include "camera/t2/heads/SensorImx.h"

namespace imx25x {
constexpr int kHold = 0x208;
constexpr int kTriggerA = 0x20A, kTriggerB = 0x20B;
constexpr int kBinning = 0x20D;
constexpr int kFlips = 0x20E;
constexpr int kFrameLength = 0x210;  // low, middle, high bits
constexpr int kLineLength = 0x214;
constexpr int kTriggerLevel = 0x236;
constexpr int kShutterStart = 0x28D;  // 20 bits, low byte first
constexpr int kTriggerSettingA = 0x2AA, kTriggerSettingB = 0x2AE;
constexpr int kChipIdLow = 0x348, kChipIdHigh = 0x349;
constexpr int kGain = 0x404;
constexpr int kWindowMode = 0x500;
constexpr int kStartFromRight = 0x510, kStartFromBottom = 0x512, kWidth = 0x514, kHeight = 0x516;
constexpr uint8_t kBinningOn = 17;
}  // namespace imx25x

class CSensorImx25x : public CSensorImx {
public:
    int SetBitMode16(int on) override;
    int SetGain(int gain) override;
    int SetMirrorH(int on) override;
    int SetMirrorV(int on) override;

    // The frame rate in 0.1 frames per second, for the heads that take one (else 0).
    virtual int SetFrameRate(int) { return 0; }
    // The chip id from 0x348/0x349; 0 when a read fails.
    int ReadChipId(int* id);
    int FrameLengthInForce() const { return m_nHeadWords[3]; }

protected:
    // minPauseMs: the least pause between timing writes (the pause is nShutter / 1,000,000 ms).
    CSensorImx25x(CControllerBase* controller, uint8_t i2cAddress, const char* headClass, int minPauseMs);

    // Handshake, then 0x412 = 8 and the 0x454 value (0x455 = 0 with `clear455`). 0 when the
    // handshake fails.
    int RunInitPreamble(uint8_t value454, bool clear455);
    void TimingPause();
    // One byte of the frame length (index 0 low, 1 middle, 2 high bits) through the ready write.
    int WriteFrameLengthByte(uint32_t length, int index);
    // The 20-bit start, low byte first (its result decides); a pause after each write that
    // `pauses` marks (0: none, 1: after the first, 3: after each). All 20 bits go out: a frame
    // stretched by a low frame rate puts a short exposure's start past 4095 lines.
    int WriteShutterStart(int start, int pauses);
    // Frame length for a rate in 0.1 frames per second, raised to the window height plus
    // `heightMargin` and lowered to 65535; stored, then the exposure in lines is applied again.
    int ApplyFrameRate(int rate, double lineTime, int heightMargin);
    // User data mode 0 with data: the first word is a frame rate; else 0.
    int FrameRateFromUserData(int mode, void* data);

private:
    int WriteFlips(int horizontal, int vertical);

    int m_minPauseMs;
};
