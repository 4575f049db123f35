// The IMX252 and IMX265 heads: window rules per binning, a frame length that a long exposure
// stretches under the register hold, the exposure in 0.1 ms through a line time per trigger mode
// and bit depth, and a hardware trigger mode timed by the FPGA's trigger timer. The IMX265 differs
// only in its timing constants and takes a frame rate through its user data.
#pragma once
#include <array>
#include <cstdint>

#include "camera/t2/heads/SensorImx25x.h"

// The timing constants of one of the two heads.
struct Imx252Timing {
    const char* headClass;
    int binnedFrameLength, binnedLineLength;
    int frameBlanking;              // frame length = window height + this, without binning
    int lineLength8, lineLength16;  // without binning
    bool writesLineLength;
    int exposureMargin;             // lines between the shutter start and the frame end
    double lineTimeTrigger[2];      // 0.1 ms per line in trigger mode 1, 8 and 16 bits per pixel
    double lineTime[2];             // otherwise
    int timerLineClocks;            // FPGA trigger timer: line length in FPGA clocks
    int timerExtraLines;            // lines per triggered frame beyond exposure and height
    bool restartsTiming;            // Init restarts the sensor timing on early firmware
};

class CSensorIMX252 : public CSensorImx25x {
public:
    CSensorIMX252(CControllerBase* controller, uint8_t i2cAddress);

    int Init() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int SetTriggerMode(int mode) override;
    int SetExposureTime(int lines) override;
    int SetShutterTime(int tenthsOfMs) override;
    int UserDataAccess(int mode, void* data) override;

    // The FPGA's trigger timer for the current exposure and window; the result of arming it.
    int ProgramTriggerTimer();

protected:
    CSensorIMX252(CControllerBase* controller, uint8_t i2cAddress, const Imx252Timing& timing);

private:
    void WriteLongFrameLength(uint32_t length);
    void WriteFrameLength(uint32_t length);
    int WriteTimerPair(uint8_t lowRegister, uint32_t value, bool pauseAfterEach);

    const Imx252Timing& m_timing;
};

class CSensorIMX265 : public CSensorIMX252 {
public:
    CSensorIMX265(CControllerBase* controller, uint8_t i2cAddress);

    int UserDataAccess(int mode, void* data) override;
    int SetFrameRate(int rate) override;
};
