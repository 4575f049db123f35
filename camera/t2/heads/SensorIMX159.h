// The IMX159 head: a window is one of six fixed sizes, each selecting a readout mode (any other
// size selects mode 2) that programs the FPGA timing and the sensor; the FPGA's interface width
// (register 22) must match the mode. Exposure is a shutter-start line, gain a register pair, and
// the head's own EEPROM (I2C 0xA0/0xA1) is reached through UserDataAccess.
#pragma once
#include "camera/t2/heads/SensorImx.h"

class CSensorIMX159 : public CSensorImx {
public:
    static constexpr uint8_t kHeadEeprom = 0xA0;

    CSensorIMX159(CControllerBase* controller, uint8_t i2cAddress);

    int Init() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int SetTriggerMode(int mode) override;
    int SetExposureTime(int lines) override;
    int SetShutterTime(int lines) override;
    int SetGain(int gain) override;
    int SetMirrorH(int on) override;
    // data: [EEPROM address, value]; mode 1 reads the value, mode 0 writes it.
    int UserDataAccess(int mode, void* data) override;

    // Programs readout mode 0 or 2 to 6; 1 at once when it is in force.
    int SelectReadoutMode(int mode);
    int CurrentReadoutMode() const { return m_nReadoutModes[1]; }

    int ReadHeadEepromByte(uint8_t address, uint8_t* value);
    int WriteHeadEepromByte(uint8_t address, uint8_t value);
};
