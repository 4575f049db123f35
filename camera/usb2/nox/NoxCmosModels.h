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
// Types 46 and 47 are not built yet: STANDIN selections that fail as with no device attached.
// Types 48 and 49 are in NoxCmos4849Models.h.
#pragma once
#include "camera/usb2/nox/NoxCmos4849Models.h"
#include "camera/usb2/nox/NoxCmosSdk.h"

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

// STANDIN: types 46 and 47 select like an absent device until their sensors are built.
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
