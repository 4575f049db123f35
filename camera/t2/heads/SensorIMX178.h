// The IMX178 head: window registers and a fixed frame and line length, flips and the cropped-window
// bit in one mode register changed by read-modify-write, a trigger bit, and a 24-bit frame length
// and shutter start written as asked, without clamping.
#pragma once
#include <cstdint>

#include "camera/t2/heads/SensorImx.h"

class CSensorIMX178 : public CSensorImx {
public:
    CSensorIMX178(CControllerBase* controller, uint8_t i2cAddress);

    int Init() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int SetTriggerMode(int mode) override;
    int GetTriggerMode(int* mode) override;
    int SetExposureTime(int lines) override;
    int SetShutterTime(int tenthsOfMs) override;
    int SetGain(int gain) override;
    int SetMirrorH(int on) override;
    int SetMirrorV(int on) override;
    int UserDataAccess(int mode, void* data) override;
    int IsMono16Supported() override { return 0; }

private:
    // Reads a register, sets or clears the bits of mask and writes it back; 0 when either fails.
    int UpdateBits(int address, uint32_t mask, bool set);
    int WriteFrameLength(int lines);
};
