// The IMX226 head: the FPGA crops and places the picture (output geometry per binning), the sensor
// switches its readout mode for binning, the exposure is a shutter start within the last frame plus
// whole frames added, two sensor settings follow the gain with binning, and the line length
// follows the bit depth. Register access is serialised by the head's register lock.
#pragma once
#include <cstdint>

#include "camera/t2/heads/ImxRegisterPairs.h"
#include "camera/t2/heads/SensorImx.h"

class CSensorIMX226 : public CSensorImx {
public:
    CSensorIMX226(CControllerBase* controller, uint8_t i2cAddress);

    int Init() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int SetBitMode16(int on) override;
    int SetExposureTime(int lines) override;
    int SetShutterTime(int tenthsOfMs) override;
    int SetGain(int gain) override;
    int SetMirrorV(int on) override;
    int SetMirrorH(int on) override;

private:
    void WriteFpga16(uint8_t lowRegister, int value);

};

// The two gain-dependent settings (0x352/0x353 and 0x356/0x357) for a gain and binning.
struct Imx226GainSettings {
    int a, b;
};
Imx226GainSettings Imx226GainSettingsFor(int gain, bool binning);
