// The 640 x 512 head of product id 0x33A0: gain, flips and the exposure in microseconds are FPGA
// registers, each written and read back (WriteFpgaRegisterVerified); the window is only stored.
#pragma once
#include "camera/t2/heads/SensorCommon.h"

class CSensorPid33A0 : public CSensorCommon {
public:
    static constexpr uint8_t kMirrorHRegister = 177;
    static constexpr uint8_t kMirrorVRegister = 178;
    static constexpr uint8_t kGainRegister = 225;
    static constexpr uint8_t kExposureRegister = 241;  // microseconds, low byte; 242 the high byte

    explicit CSensorPid33A0(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0x48);

    int IsReady() override { return 1; }
    int Init() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int SetTriggerMode(int mode) override;
    int SetBitMode16(int on) override;
    int SetGain(int gain) override;
    int SetShutterTime(int tenthsOfMs) override;
    int SetMirrorV(int on) override;
    int SetMirrorH(int on) override;
    int SetExposureEx(double seconds) override;
    int IsColorSupported() override { return 0; }

private:
    int WriteMicroseconds(uint32_t microseconds);
};
