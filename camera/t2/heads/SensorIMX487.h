// The IMX487 and IMX536 heads of the later register map: a 24-bit frame length and shutter start,
// the window at 0x320 with readout timing fields per binning, the exposure in lines, 0.1 ms and
// seconds through a line time of the binning and bit depth, a gain whose range switches a sensor
// bit, a black level and flips that move the FPGA's horizontal start offset. The IMX536 differs
// in its constants, its binning rule and the ready writes of its flips.
#pragma once
#include <cstdint>

#include "camera/t2/heads/ImxRegisterPairs.h"
#include "camera/t2/heads/SensorImx.h"

// The sensor settings of one binning mode of a head.
struct Imx487Readout {
    uint8_t binningSwitch;            // 0x23C
    uint8_t timing[4];                // 0x2E2, 0x2E3, 0x2E5, 0x2E6
    uint8_t binningSwitch996;         // 0x996
    int standardFrameLength;          // 0: the window height plus the blanking
    int lineLength;                   // requested line length at 8 bits per pixel
};

// The constants of one of the two heads.
struct Imx487Kind {
    const char* headClass;
    Imx487Readout unbinned, binned, binnedWindow;  // binning 0, 1 and 17 (17: none when binningSwitch is 0)
    bool writes2E5;
    bool binnedNeedsFullSize;  // binning 1 only for the default window size
    int marginBinned, margin;  // exposure margin in lines
    bool initExposureInSeconds;
    bool restartsTiming;       // Init restarts the sensor timing on early firmware
    bool flipsWhenReady;       // the flip register is written with the ready write
    int colorSupported;
};

class CSensorIMX487 : public CSensorImx {
public:
    CSensorIMX487(CControllerBase* controller, uint8_t i2cAddress);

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
    int UserDataAccess(int, void*) override { return 0; }
    int IsColorSupported() override { return m_kind.colorSupported; }

    // Exposure from a count of microseconds: (t - 2.47) / line time lines, at least 1.
    int SetExposureMicroseconds(uint64_t microseconds);
    int StandardFrameLength() const { return m_nHeadWords[2]; }
    int FrameLengthInForce() const { return m_nHeadWords[3]; }
    int LineLengthInForce() const { return m_nHeadWords[7]; }

protected:
    CSensorIMX487(CControllerBase* controller, uint8_t i2cAddress, const Imx487Kind& kind);

private:
    double LineClocks(int bitsPerPixel) const;
    int WriteFlipBit(uint32_t bit, bool set);
    void WriteHorizontalOffset(int mirrored);

    const Imx487Kind& m_kind;
};

class CSensorIMX536 : public CSensorIMX487 {
public:
    CSensorIMX536(CControllerBase* controller, uint8_t i2cAddress);
};
