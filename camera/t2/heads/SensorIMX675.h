// The IMX675 head: its register access and the window bookkeeping (rounding, no registers). The
// head programs no exposure, gain, flip or black level, so its record reports them unsupported and
// the setters fail rather than report a value that never reached the sensor.
#pragma once
#include <cstdint>

#include "camera/t2/heads/SensorImx.h"

class CSensorIMX675 : public CSensorImx {
public:
    CSensorIMX675(CControllerBase* controller, uint8_t i2cAddress);

    int Init() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int SetBitMode16(int on) override;
    int SetTriggerMode(int mode) override;
    int SetShutterTime(int tenthsOfMs) override;
    int SetExposureEx(double seconds) override;
    int SetGain(int) override { return 0; }

    // Lines of the time (1,125,000 / pixel clock µs each, at least 1) for SetExposureTime, which
    // this head does not have: always 0.
    int SetExposureMicroseconds(uint64_t microseconds);
};
