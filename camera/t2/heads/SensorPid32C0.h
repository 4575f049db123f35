// The 1280 x 1024 CMOS head of product ids 0x32C0 and 0x33B0. Its exposure is counted in lines
// back from the end of the frame and its vertical window from the bottom of the sensor; it has a
// short exposure mode of a fixed 120 pixel clocks, an alternative mode, a 14-bit black level, a
// temperature sensor, and an external trigger that hands the exposure timing to the FPGA. It uses
// the IMX heads' register access (locked writes with a pause, ready writes read back).
#pragma once
#include <cstdint>

#include "camera/t2/heads/SensorImx.h"

class CSensorPid32C0 : public CSensorImx {
public:
    // Head words 0 to 3: the frame length range, the standard frame length of the window and the
    // frame length the sensor holds.
    static constexpr int kFrameMinWord = 0, kFrameMaxWord = 1, kStandardFrameWord = 2, kCurrentFrameWord = 3;
    static constexpr int kShortExposureClocks = 120;

    CSensorPid32C0(CControllerBase* controller, uint8_t i2cAddress);

    int IsReady() override;
    int Init() override;
    int ResetHead() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int SetTriggerMode(int mode) override;
    int SetBitMode16(int on) override;
    int SetExposureTime(int lines) override;
    int SetGain(int value) override;
    int SetBlackLevel(int value) override;
    int GetBlackLevel(int* value) override;
    int SetShutterTime(int tenthsOfMs) override;
    int SetMirrorV(int on) override;
    int SetMirrorH(int on) override;
    int HasTemperature() override { return 1; }
    int GetTemperature(double* celsius) override;
    int GetExposureEx(double* seconds) override;
    int SetExposureEx(double seconds) override;
    int HasShortExposureMode() override { return 1; }
    int GetShortExposureMode(int* mode) override;
    int SetShortExposureMode(int on) override;
    int HasAltMode() override { return 1; }
    int GetAltMode() override;
    int SetAltMode(int on) override;
    int IsColorSupported() override { return 0; }

    bool InShortExposureMode() const { return m_Params.nWord82 != 0; }
    double ShortExposureSeconds() const;

private:
    uint32_t Word(int index) const { return static_cast<uint32_t>(m_nHeadWords[index]); }
    bool ReadFpga(uint8_t reg, uint8_t* value);
    int SetFrameLength(uint32_t lines);
    int WriteFpgaFrameLength();
    int SetFrameLengthAndCopy(uint32_t lines);
    int WriteTriggerExposure();
    int WriteExposureStart(uint32_t start);
    int SetExposureNanoseconds(uint64_t nanoseconds);
    // Bit 6 of sensor register 2 holds the black level while it changes.
    void HoldBlackLevel(bool hold);
    // A value split over consecutive sensor registers, low byte first (0 for a failed read).
    uint32_t ReadSensorBytes(int lowAddress, int count);
    uint32_t ReadFpgaBytes(uint8_t lowRegister, int count);
    void SetShortExposureSeconds(double seconds);
};
