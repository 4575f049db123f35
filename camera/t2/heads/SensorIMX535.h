// The IMX535 head: the later register map with readout fields and a readout factor per binning,
// an exposure in nanoseconds whose FPGA trigger timer follows every change, a hardware trigger
// mode with its own minimum exposure, automatic black level and a binning capability read from
// the chip by model variant.
#pragma once
#include <cstdint>

#include "camera/t2/heads/ImxRegisterPairs.h"
#include "camera/t2/heads/SensorImx.h"

class CSensorIMX535 : public CSensorImx {
public:
    CSensorIMX535(CControllerBase* controller, uint8_t i2cAddress);

    int Init() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int SetBitMode16(int on) override;
    int SetTriggerMode(int mode) override;
    int SetExposureTime(int lines) override;
    int SetShutterTime(int tenthsOfMs) override;
    int SetExposureEx(double seconds) override;
    int SetGain(int gain) override;
    int SetBlackLevel(int value) override;
    int SetAutoBlackLevel(int on) override;
    int SetMirrorH(int on) override;
    int SetMirrorV(int on) override;
    int GetBinningStepCount() override { return m_Params.nBinningCaps == 1 ? 2 : 0; }

    // Exposure from a count of nanoseconds through the line time in force.
    int SetExposureNanoseconds(uint64_t nanoseconds);
    // The shortest exposure in seconds for the line length in force and the trigger mode.
    double ComputeMinExposureEx() const;
    // The binning capability bit of the chip, by model variant: 1 when the register read.
    int ReadBinningCaps();
    int ProgramTriggerTimer();
    int StandardFrameLength() const { return m_nHeadWords[2]; }
    int FrameLengthInForce() const { return m_nHeadWords[3]; }

    // The readout factor of the current window (4 without binning, 8 with).
    uint32_t m_nReadoutFactor = 0;

private:
    double LineTimeMicroseconds() const;
    void WriteFrameLength(uint32_t length);
    void WriteTimerWords();
    int WriteFlips(int horizontal, int vertical);

};
