// The IMX990 and IMX991 short-wave infrared heads: a window whose vertical start follows the
// orientation, a frame length from the window's lines at the sensor's clock ratio, an exposure in
// nanoseconds through a line time of the firmware and window, an FPGA-timed trigger mode gated by
// the firmware version, the trigger option and the FPGA flags 23 and 24.
#pragma once
#include <cstdint>

#include "camera/t2/heads/SensorImxSwir.h"

// The constants of one of the two heads.
struct Imx990Kind {
    const char* headClass;
    int fullLines, binnedLines;
    uint32_t shutterMiddleMask, shutterHighMask;  // 0x441 and 0x442 of the shutter start
    bool exposureDefaultInLines;                  // Init sets the exposure in lines after the window
    bool sameLineTimeForAllHeights;
    bool shortLineOffsets;                        // the firmware bit moves the horizontal offsets too
};

class CSensorIMX990 : public CSensorImxSwir {
public:
    CSensorIMX990(CControllerBase* controller, uint8_t i2cAddress);

    int Init() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int SetTriggerMode(int mode) override;
    int SetTriggerOption(int option) override;
    int IsTriggerOptionSupported() override { return 1; }
    int IsFirmwareAbove4() override;
    int SetBitMode16(int on) override;
    int SetExposureTime(int lines) override;
    int SetShutterTime(int tenthsOfMs) override;
    int SetExposureEx(double seconds) override;
    int IsMono16Supported() override { return HasShortLineTime() ? 0 : 1; }
    int IsFpgaFlag23Clear() override;
    int SetFpgaFlag24() override;

    int SetExposureNanoseconds(uint64_t nanoseconds);
    virtual int ProgramTriggerTimer();

protected:
    CSensorIMX990(CControllerBase* controller, uint8_t i2cAddress, const Imx990Kind& kind);
    int HorizontalOffset(int mirrored) override;
    // FPGA register 23, read once while the cached copy is 0 (0 when unreadable).
    uint8_t FpgaRegister23();
    int FirmwareVersion() { return FirmwareWord() & 0xFFF; }
    void ChangeStandbyReadout(int readout, int enable);
    int WriteTimer(uint8_t reg, uint32_t value, bool timed);
    int WriteTimerWords(bool timed);

    const Imx990Kind& m_kind;

private:
    int m_verticalStart = 0;
};

class CSensorIMX991 : public CSensorIMX990 {
public:
    CSensorIMX991(CControllerBase* controller, uint8_t i2cAddress);

    int SetTriggerMode(int mode) override;
    int SetBitMode16(int on) override;
    int ProgramTriggerTimer() override;
};
