// The IMX273 head: window rules per bit depth and binning, timing constants per window, the frame
// length and line length it last wrote (rewritten only as needed), the exposure in lines, 0.1 ms
// and seconds through a line time that follows binning and cropping, a black level, and flips
// whose vertical one moves the FPGA's vertical start offset.
#pragma once
#include <cstdint>

#include "camera/t2/heads/ImxRegisterPairs.h"
#include "camera/t2/heads/SensorImx.h"

class CSensorIMX273 : public CSensorImx {
public:
    CSensorIMX273(CControllerBase* controller, uint8_t i2cAddress);

    int Init() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int SetBitMode16(int on) override;
    int SetExposureTime(int lines) override;
    int SetShutterTime(int tenthsOfMs) override;
    int SetExposureEx(double seconds) override;
    int SetGain(int gain) override;
    int SetBlackLevel(int value) override;
    int GetBlackLevel(int* value) override;
    int SetMirrorH(int on) override;
    int SetMirrorV(int on) override;
    int UserDataAccess(int mode, void* data) override;
    int IsMono16Supported() override { return 0; }

    // Exposure from a count of microseconds: (t - 14.26) / line time lines, at least 1.
    int SetExposureMicroseconds(uint64_t microseconds);
    int StandardFrameLength() const { return m_nHeadWords[2]; }
    int FrameLengthInForce() const { return m_nHeadWords[3]; }
    int LineLengthInForce() const { return m_nHeadWords[7]; }

private:
    int WriteFrameLength(int lines);
    int WriteLineLength(int clocks);
    int WriteShutterStart(int start);
    int UpdateFlipBit(uint32_t bit, bool set);
    int VerticalOffset(int flipped) const;
    bool IsCropped() const;

};
