// The 1936 x 1096 CMOS head of product id 0x32B0. The sensor runs at a fixed frame period of
// 1/60 s: exposures shorter than a frame come from its exposure register (below the exposure
// offset D they count back from D, above it they count back from the frame end), longer ones
// from the FPGA combining whole frame periods. Every exposure request is turned into one of those
// three regimes and the exposure actually achieved is reported back.
#pragma once
#include <cstdint>

#include "camera/t2/heads/SensorImx.h"

class CSensorPid32B0 : public CSensorImx {
public:
    static constexpr double kFramePeriodUs = 16666.666666666668;

    CSensorPid32B0(CControllerBase* controller, uint8_t i2cAddress);

    int Init() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int SetTriggerMode(int mode) override;
    int SetBitMode16(int on) override;
    int SetExposureTime(int value) override;
    int SetGain(int value) override;
    int SetShutterTime(int tenthsOfMs) override;
    int SetMirrorV(int on) override;
    int SetMirrorH(int on) override;
    int WriteRegisterWhenReady(int address, uint32_t value) override;
    int SetExposureEx(double seconds) override;

    // Sets an exposure of u microseconds in the regime that reaches it; dExposureEx takes the
    // exposure achieved. 0 when a register write fails.
    int SetExposureMicroseconds(uint64_t microseconds);
    // The line time in microseconds.
    double LineTimeUs() const;

    int32_t m_nLineClocksM1 = 562;
    int32_t m_nExposureOffset = 8;
    int32_t m_nFrameLines = 1420;
    int32_t m_nExposureValue = 0;

private:
    bool WaitStatusIdle();
    int WriteFrameCount(uint32_t frames);
    int ApplyExposureSeconds();
};
