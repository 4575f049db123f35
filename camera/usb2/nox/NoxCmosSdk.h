// The common part of the Nox CMOS camera models (types 44..51): selection (device, first-use
// programme at every selection, full window, the model's defaults), the depth switch with the
// model's FPGA register 14 values, the sensor clock in FPGA register 15 and flag-only mirrors.
#pragma once
#include "camera/usb2/nox/QVMSdkLibNox.h"

// What the Nox CMOS models 44..51 share: the sensor size, the depth values of FPGA register 14, the
// 8-bit-address register bus, the FPGA clock and the flag-only mirrors of some of them.
class CNoxCmosSdk : public CQVMSdkLibNox {
public:
    static constexpr int kRingCount = 4;

    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
    int SetBitMode16(int on) override;
    int SetClock(int selection) override;
    int GetClock(unsigned char* selection) override;
    // Flag only: the frame conversion reads it (types 45, 47, 48, 50).
    int SetMirrorH(int on) override;
    int SetMirrorV(int on) override;

    int SensorWidth() const { return m_nSensorWidth; }
    int SensorHeight() const { return m_nSensorHeight; }
    int GetTriggerMode() const { return m_nTriggerMode; }
    int GetSkipMode() const { return m_nSkipMode; }
    int GetMirrorH() const { return m_bMirrorH; }
    int GetMirrorV() const { return m_bMirrorV; }
    int GetWindowX() const { return m_nWindowX; }
    int GetWindowY() const { return m_nWindowY; }

protected:
    CNoxCmosSdk(int sensorWidth, int sensorHeight, int depth16, int depth8);
    // The model's first-use programme; 1.
    virtual int InitSensor() { return 1; }
    // The model's defaults after the full window (mirrors, trigger).
    virtual void ResetAfterSelect() = 0;
    // Window modes: 0 full resolution, 1..3 subsampling by 2, 4, 8, 17 and 18 binning by 2, 4.
    static bool ModeAllowed(int mode) { return (mode >= 0 && mode <= 3) || mode == 17 || mode == 18; }
    // A fixed wait of the camera's protocol (through the replaceable clock).
    static void Wait(DWORD ms);
    // Whether a window lies on the sensor with at least the given size.
    bool WindowFits(int x, int y, int width, int height, int minWidth, int minHeight) const;
    // A read-modify-write of a sensor register: (value & keep) | set. The write's result, 0 when
    // the read fails.
    int UpdateRegister(int address, int keep, int set);

    // The window the caller asked for, and its skip mode.
    void StoreWindow(int x, int y, int width, int height, int mode);
    // Sensor registers 1..4 (start row, start column, rows word, columns word), kept as the
    // sensor window words.
    void WriteSensorWindow(int startRow, int startColumn, int rows, int columns);
    // The trigger of types 45 and 47: FPGA 11 = on, register 0x1E bit 8 set when on is 1; each
    // step stops at a failure (0); the trigger flag follows; 1.
    int SetTriggerReadMode1(int on);

    int m_nSensorWidth, m_nSensorHeight;
    int m_nDepth16, m_nDepth8;
};
