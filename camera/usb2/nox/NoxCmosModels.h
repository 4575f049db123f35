// Nox-line CMOS camera models of types 44..51. Each class is named after its camera type code and
// adds one image sensor to the Nox base: its first-use programme, window and subsampling
// registers, exposure, global and colour gains, mirrors, trigger and clock. The constructor sets
// the driver base name, probes the device files and (but for types 48 and 49) selects device 0;
// SelectDevice opens a device, programs the sensor at every selection, sets the full window and
// the mirror and trigger defaults.
//
// Setters limit out-of-range values to the model's range. A device that does not open cannot be
// selected (10, as in the first line). Windows outside the sensor or with a refused mode answer 1
// and change nothing.
//
// Types 46 to 49 are not built yet: STANDIN selections that fail as with no device attached.
#pragma once
#include "camera/usb2/nox/QVMSdkLibNox.h"

// What types 44, 45, 50 and 51 share: the sensor size, the depth values of FPGA register 14, the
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
    CNoxCmosSdk(int type, int sensorWidth, int sensorHeight, int depth16, int depth8);
    // The model's first-use programme; 1.
    virtual int InitSensor() { return 1; }
    // The model's defaults after the full window (mirrors, trigger).
    virtual void ResetAfterSelect() = 0;
    // Whether a window lies on the sensor with at least the given size.
    bool WindowFits(int x, int y, int width, int height, int minWidth, int minHeight) const;
    // A read-modify-write of a sensor register: (value & keep) | set. The write's result, 0 when
    // the read fails.
    int UpdateRegister(int address, int keep, int set);

    int m_nSensorWidth, m_nSensorHeight;
    int m_nDepth16, m_nDepth8;
};

// Registers 9 (exposure, 14-bit), 0x35 (gain, 7-bit), 0x2B..0x2E (colour gains) of types 45, 50
// and 51.
class CNoxCmos45FamilySdk : public CNoxCmosSdk {
public:
    int SetExposure(int value) override;
    int GetExposure() override;
    int SetGain(int value) override;
    int GetGain() override;
    int SetColorGain(int colourRegister, int value) override;
    int ReadColorGain(int colourRegister, int* value) override;

protected:
    using CNoxCmosSdk::CNoxCmosSdk;
    // Registers 0x2B, 0x2C, 0x2D, 0x2E = 14 and the global gain 0x35 = 14.
    void WriteDefaultGains();
};

class CModel44Sdk : public CNoxCmosSdk {
public:
    static constexpr int kReadBackAttempts = 100;
    static constexpr DWORD kReadBackWaitMs = 10;

    CModel44Sdk();
    ~CModel44Sdk() override;
    int SetCaptureWindow(int x, int y, int width, int height, int mode) override;
    int SetExposure(int value) override;
    int GetExposure() override;
    int SetGain(int value) override;
    int GetGain() override;
    int SetMirrorH(int on) override;
    int SetMirrorV(int on) override;
    int SetTriggerMode(int on, int option) override;
    int SetClock(int selection) override;
    int GetClock(unsigned char* selection) override;
    int SetAutoGain(int on) override;  // bit 1 of sensor register 0xAF
    // Write, read back and compare, up to 100 attempts 10 ms apart; 1 when a read matched.
    int WriteRegisterChecked(int address, int value);

protected:
    int InitSensor() override;
    void ResetAfterSelect() override;

private:
    int ApplyMirrors(int mirrorH, int mirrorV);
};

class CModel45Sdk : public CNoxCmos45FamilySdk {
public:
    CModel45Sdk();
    ~CModel45Sdk() override;
    int SetCaptureWindow(int x, int y, int width, int height, int mode) override;
    int SetTriggerMode(int on, int option) override;

protected:
    int InitSensor() override;
    void ResetAfterSelect() override;
};

// STANDIN: types 46..49 select like an absent device until their sensors are built.
class CModel46Sdk : public CQVMSdkLibNox {
public:
    CModel46Sdk();
    ~CModel46Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel47Sdk : public CQVMSdkLibNox {
public:
    CModel47Sdk();
    ~CModel47Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel48Sdk : public CQVMSdkLibNox {
public:
    CModel48Sdk();
    ~CModel48Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel49Sdk : public CQVMSdkLibNox {
public:
    CModel49Sdk();
    ~CModel49Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel50Sdk : public CNoxCmos45FamilySdk {
public:
    CModel50Sdk();
    ~CModel50Sdk() override;
    int SetCaptureWindow(int x, int y, int width, int height, int mode) override;
    int SetTriggerMode(int on, int option) override;
    int GetTriggerOption() const { return m_nTriggerOption; }

protected:
    int InitSensor() override;
    void ResetAfterSelect() override;

private:
    int m_nTriggerOption = 0;
};

class CModel51Sdk : public CNoxCmos45FamilySdk {
public:
    static constexpr DWORD kMirrorWaitMs = 300;

    CModel51Sdk();
    ~CModel51Sdk() override;
    int SetBitMode16(int on) override;  // then 2 ms and the start command
    int SetCaptureWindow(int x, int y, int width, int height, int mode) override;
    int SetMirrorH(int on) override;
    int SetMirrorV(int on) override;
    int SetTriggerMode(int on, int option) override;
    int GetTriggerOption() const { return m_nTriggerOption; }
    int ReadMirrorH();  // bit 14 of register 0x20
    int ReadMirrorV();  // bit 15

protected:
    void ResetAfterSelect() override;

private:
    int SetReadoutBit(int bit, int on);
    int m_nTriggerOption = 0;
};
