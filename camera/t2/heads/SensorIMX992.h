// The IMX992 and IMX993 short-wave infrared heads: window rules per binning with the sensor put in
// standby when the bit depth or the binning changes, a standard frame length per window, an even
// exposure in lines with a margin of 52, microseconds through the line length in force, the
// FPGA-timed trigger mode and the alternative mode in 0x710.
#pragma once
#include <cstdint>

#include "camera/t2/heads/SensorImxSwir.h"

// The constants of one of the two heads.
struct Imx992Kind {
    const char* headClass;
    int maxWidth, maxHeight;
    int fullFrameLength, binnedFrameLength;
    uint8_t timerFrame[2];         // FPGA 80 and 81
    bool keeps430Field;            // writes the field of value 10 in bits 2 to 9 of 0x430/0x431
    bool minimumWithOffset;        // the shortest exposure includes the 14.802 us offset
    bool altModeWhenReady;         // 0x710 through the ready reads and writes
    bool triggerPulses89;          // trigger mode 1 pulses FPGA 89 around a shortest exposure
    uint8_t freeStandby2;          // 0x20C when leaving trigger mode
    int freeStandby2PauseMs;
    ImxSwirForm form;
};

class CSensorIMX992 : public CSensorImxSwir {
public:
    CSensorIMX992(CControllerBase* controller, uint8_t i2cAddress);

    int Init() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int SetTriggerMode(int mode) override;
    int SetBitMode16(int on) override;
    int SetExposureTime(int lines) override;
    int SetShutterTime(int tenthsOfMs) override;
    int SetExposureEx(double seconds) override;
    int HasAltMode() override { return 1; }
    int GetAltMode() override;
    int SetAltMode(int mode) override;

    int SetExposureMicroseconds(uint64_t microseconds);
    int ProgramTriggerTimer();
    int StandardFrameLength() const { return m_nHeadWords[2]; }
    int FrameLengthInForce() const { return m_nHeadWords[3]; }
    int LineLengthInForce() const { return m_nHeadWords[7]; }
    // The bit depth this head last programmed (-1: none yet). Kept per head, so two cameras of one
    // class do not decide each other's standby.
    int LastProgrammedDepth() const { return m_nLastDepth; }

protected:
    CSensorIMX992(CControllerBase* controller, uint8_t i2cAddress, const Imx992Kind& kind);
    int HorizontalOffset(int mirrored) override;

private:
    double LineTimeMicroseconds() const;
    void StopSensor();
    void RestartSensor();
    int WriteLineLengthInStandby(int clocks);
    void WriteTimerWords();
    void PulseFpgaReg89();

    const Imx992Kind& m_kind;
    int m_nLastDepth = -1;
};

class CSensorIMX993 : public CSensorIMX992 {
public:
    CSensorIMX993(CControllerBase* controller, uint8_t i2cAddress);
};
