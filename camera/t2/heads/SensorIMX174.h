// The IMX174 head: the sensor's own window registers measured from the far corner of the array,
// a frame length stretched for long exposures (standard length per window, length in force), the
// exposure as a shutter-start line and also in microseconds and seconds, inverted flip bits.
#pragma once
#include <cstdint>

#include "camera/t2/heads/ImxRegisterPairs.h"
#include "camera/t2/heads/SensorImx.h"

class CSensorIMX174 : public CSensorImx {
public:
    CSensorIMX174(CControllerBase* controller, uint8_t i2cAddress);

    int Init() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int SetTriggerMode(int mode) override;
    int SetBitMode16(int on) override;
    int SetExposureTime(int lines) override;
    int SetGain(int gain) override;
    int SetShutterTime(int tenthsOfMs) override;
    int SetExposureEx(double seconds) override;
    int SetMirrorH(int on) override;
    int SetMirrorV(int on) override;
    int UserDataAccess(int mode, void* data) override;
    int IsMono16Supported() override { return 0; }

    // Exposure from a count of microseconds: (t - 13.73) / 9.697 lines, at least 1.
    int SetExposureMicroseconds(uint64_t microseconds);
    int StandardFrameLength() const { return m_nHeadWords[2]; }
    int FrameLengthInForce() const { return m_nHeadWords[3]; }

private:
    int WriteFrameLength(int lines);
    int WriteFlips(int mirrorH, int mirrorV);
    bool IsSpecialWindow() const;

};
