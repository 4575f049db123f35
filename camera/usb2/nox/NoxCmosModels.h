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
    // The window of types 50 and 51 without the epilogue: registers 1..4 (type 50 also the
    // blanking 5 and 6) and the address modes 0x22 and 0x23. 0, 1 (refused) or the buffers' code.
    int WriteAddressModeWindow(int x, int y, int width, int height, int mode, bool type51);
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

// Type 46: its own register packet [4, 3, address | 0x80, value high, value low] with a shadow
// of every value written, 5 ms after each write; the window in registers 18..21 counted from the
// bottom; 10 ring slots; no large-frame switch.
class CModel46Sdk : public CNoxCmosSdk {
public:
    static constexpr int kShadowEntries = 1024;
    static constexpr int kRingCount46 = 10;
    static constexpr DWORD kWriteWaitMs = 5;
    static constexpr DWORD kWindowChangeWaitMs = 800;

    CModel46Sdk();
    ~CModel46Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
    int SetCaptureWindow(int x, int y, int width, int height, int mode) override;
    int SetExposure(int value) override;
    int GetExposure() override { return m_nExposure; }
    int SetGain(int value) override;
    int GetGain() override { return m_nGain; }
    int SetMirrorH(int on) override;
    int SetMirrorV(int on) override;
    int SetTriggerMode(int on, int option) override;  // FPGA 11 = 37 or 0; no flag kept
    int SetClock(int selection) override;
    int GetClock(unsigned char* selection) override;
    int WriteRegister(int address, int value) override;
    // Sends the read-address packet; the sensor gives no value back, so the read fails (0).
    int ReadRegister(int address, int* value) override;
    int ShadowValue(int address) const;
    int GetClockSetting() const { return m_nClockSetting; }

protected:
    void ResetAfterSelect() override;

private:
    int ApplyReadMode();  // register 7 from the two mirror flags

    int m_nGain = 0;
    int m_nExposure = 0;
    int m_Shadow[kShadowEntries] = {};
    int m_nClockSetting = 0;
    int m_bWindowChanged = 0;
    int m_LastWindow[5] = {-1, -1, -1, -1, -1};  // x, y, width, height, mode of the last window
};

// Type 47: the window goes to the FPGA (registers 135..142) as well as the sensor, and frames
// carry one line more, which the raw copy leaves out; exposure and gain live in the FPGA.
class CModel47Sdk : public CNoxCmosSdk {
public:
    static constexpr int kExposureMax47 = 8512;

    CModel47Sdk();
    ~CModel47Sdk() override;
    int SetCaptureWindow(int x, int y, int width, int height, int mode) override;
    int SetExposure(int value) override;
    int GetExposure() override;
    int SetGain(int value) override;
    int GetGain() override;
    int SetTriggerMode(int on, int option) override;
    // The picture without the frame's extra last line: no line checks, no line tags.
    int CopyRawFrame(void* destination, const unsigned char* frame) override;
    int GetDeliveredLines() const override { return m_nPictureLines - 1; }

protected:
    int InitSensor() override;
    void ResetAfterSelect() override;

private:
    int WriteFpgaWord(int lowRegister, int value);  // low byte, then high byte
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
