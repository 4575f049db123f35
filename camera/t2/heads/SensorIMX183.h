// The IMX183 head: two readout modes (full and half size; full size with binning keeps the mode
// in force), each programming the FPGA timing generator and a list of sensor registers; exposure
// as a shutter-start line plus whole frames; gain split into an analogue and a digital part. Its
// register reads answer from the shadow of the writes. It leaves standby when made and goes back
// into it when deleted.
#pragma once
#include "camera/t2/heads/SensorImx.h"

class CSensorIMX183 : public CSensorImx {
public:
    CSensorIMX183(CControllerBase* controller, uint8_t i2cAddress);
    ~CSensorIMX183() override;

    int Init() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int SetTriggerMode(int mode) override;
    int SetExposureTime(int lines) override;
    int SetGain(int gain) override;
    int SetShutterTime(int tenthsOfMs) override;
    int SetMirrorV(int on) override;
    int SetMirrorH(int on) override;
    int UserDataAccess(int mode, void* data) override;

    // Programs readout mode 0 (full size) or 1 (half size); 1 at once when it is in force.
    int SelectReadoutMode(int mode);
    int CurrentReadoutMode() const { return m_nReadoutModes[0]; }

    struct ModeTiming;  // the FPGA timing of a mode and the record words it sets

private:
    void WriteFpga16(uint8_t lowRegister, int value);
    void WriteModeTiming(const ModeTiming& m);
    void RunPreamble();
    void ProgramFullSize();
    void ProgramHalfSize();
};
