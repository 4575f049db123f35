// First-line USB 2.0 small CMOS camera models of types 74, 76 and 77, which do not fit the
// register pattern of the other first-line CMOS models (camera/usb2/FirstLineCmosModels.h):
//   - 74: 1600 x 1200, 8-bit registers and values guarded by a three-byte access table, an
//     11-bit exposure over registers 0x10 and 4, subsampling by 2 in register 0x12;
//   - 76: a system-on-chip sensor with paged 16-bit registers (the page in register 0xF0), its
//     own white balance, and YUV 4:2:2 frames that the class converts itself;
//   - 77: 248 x 248, one 16-bit control register holding exposure and gain.
// The constructor sets the driver base name, probes the device files and selects device 0; a
// selection sends command 6, runs the type's start-up programme (76: once per device number) and
// sets the full window.
#pragma once
#include <array>
#include <cstdint>

#include "camera/usb2/QVMSdkLib.h"
#include "camera/usb2/StartupProgram.h"

// Start-up programmes run against these classes; the shared answers live here.
class CSmallCmosSdk : public CQVMSdkLib, public startup::IProgramTarget {
public:
    int GetBayerStart() const { return m_nBayerStart; }
    int GetSkipMode() const { return m_nSkipMode; }
    int GetScanMode() const { return m_nScanMode; }
    int GetMirrorH() const { return m_bMirrorH; }
    int GetMirrorV() const { return m_bMirrorV; }
    int GetTriggerMode() const { return m_nTriggerMode; }
    int GetLineLength() const { return m_nLineLength; }
    int GetLineOffset() const { return m_nLineOffset; }
    int GetFrameLines() const { return m_nFrameLines; }
    int GetFirstLine() const { return m_nFirstLine; }
    int GetSecondPair() const { return m_bSecondPair; }

protected:
    CSmallCmosSdk() = default;
    // OpenDevice and a check that the device opens: 0, 10 or 22.
    int OpenForSelection(int deviceNumber);
    bool WindowFits(int x, int y, int width, int height, int skip, int maxWidth, int maxHeight,
                    int maxSkip) const;
    void StoreWindow(int x, int y, int width, int height, int skip);
    // Command 35, then the device selected again whatever the send did: 1 when it opened.
    int SendClockAndReselect(int selection);
    // Command 36: byte 0 of the second reply, as 0 or 1.
    int ReadClockByte(unsigned char* selection);

    void ProgramFill(int, std::span<const startup::AccessDefault>) override {}
    void ProgramSet(startup::Member, int) override {}
    int ProgramOperation(startup::Op, int, int) override { return 0; }
};

class CModel74Sdk : public CSmallCmosSdk {
public:
    CModel74Sdk();
    ~CModel74Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
    int SetCaptureWindow(int x, int y, int width, int height, int skip) override;
    // Guarded by the access table: [12, address], one reply byte; [4, address, value].
    int ReadRegister(int address, int* value) override;
    int WriteRegister(int address, int value) override;
    int GetRegisterDefault(int address) const { return m_Access[address & 0xFF].defaultValue; }
    int SetExposure(int value) override;
    int GetExposure() override;
    int GetDefaultExposure() override;
    int SetGain(int value) override;
    int GetGain() override;
    int GetDefaultGain() override { return GetRegisterDefault(0) & 63; }
    int SetTriggerMode(int, int) override { return 1; }
    int SetClock(int selection) override;  // register 0x11
    int GetClock(unsigned char* selection) override;
    // A 10-bit colour gain: which 0 in registers 2 and 3 bits 0-1, which 1 in 1 and 3 bits 2-3.
    int WriteColorGain(int which, int value);
    int InitSensor();

private:
    struct Access8 {
        uint8_t defaultValue, readable, writable;
    };
    static_assert(sizeof(Access8) == 3, "an access entry of type 74 is three bytes");
    int ProgramWrite(int address, int value) override { return WriteRegister(address, value); }
    int ProgramRead(int address, int* value) override { return ReadRegister(address, value); }
    void ProgramFill(int byte, std::span<const startup::AccessDefault> entries) override;
    int ProgramOperation(startup::Op op, int a, int v) override;
    int ReadOr0(int address);
    std::array<Access8, 256> m_Access{};
};

class CModel76Sdk : public CSmallCmosSdk {
public:
    static constexpr int kPagedRegisters = 768;

    CModel76Sdk();
    ~CModel76Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
    int IsDeviceAvailable(int deviceNumber) override;  // probes on first use
    // Refuses a subsampled window wider than its line: the camera and the buffers stay as they
    // were.
    int SetCaptureWindow(int x, int y, int width, int height, int skip) override;
    // Paged: [4, 0xF0, 0, page] then the register exchange, in one device open.
    int WriteRegister(int address, int value) override;
    int ReadRegister(int address, int* value) override;
    int GetRegisterDefault(int address) const;
    int SetExposure(int value) override;  // register 9
    int GetExposure() override;
    int SetGain(int value) override;      // register 0x2F
    int GetGain() override;
    int SetColorGain(int colourRegister, int value) override;
    int ReadColorGain(int colourRegister, int* value) override;
    int GetColorGainMin(int colourRegister, int* value) override;
    int GetColorGainMax(int colourRegister, int* value) override;
    int GetDefaultColorGain(int colourRegister, int* value) override;
    int SetAutoWhiteBalance(int on);
    int SetMirrorH(int on) override;  // register 0x20 bit 1
    int SetMirrorV(int on) override;  // register 0x20 bit 0
    int SetTriggerMode(int mode, int) override;
    int SetClock(int selection) override { return SendClockAndReselect(selection); }
    int GetClock(unsigned char* selection) override { return ReadClockByte(selection); }
    // Keeps the flag; the camera is not told.
    int SetBitMode16(int on) override;
    // The frame conversions: YUV 4:2:2 to BGR, and the raw window.
    int DeinterlaceFullToRgb(void* destination, const unsigned char* frame, int colour,
                             int measure) override;
    int DeinterlaceRaw(void* destination, const unsigned char* frame) override;
    int ConvertYuvToRgb(void* destination, const unsigned char* frame, int colour);
    int CopyRawWindow(void* destination, const unsigned char* frame);
    int InitSensor();
    int IsDeviceInitialised(int deviceNumber) const;

private:
    struct Access16 {
        uint16_t defaultValue;
        uint8_t readable, writable;
    };
    static_assert(sizeof(Access16) == 4, "an access entry of type 76 is four bytes");
    int ProgramWrite(int address, int value) override { return WriteRegister(address, value); }
    int ProgramRead(int address, int* value) override { return ReadRegister(address, value); }
    void ProgramFill(int byte, std::span<const startup::AccessDefault> entries) override;
    int ReadOr0(int address);
    int SetMirrorBit(int bit, int on);
    std::array<Access16, kPagedRegisters> m_Access{};
    int m_FirstUse[kMaxDeviceCount + 1] = {};
    int m_bProbeDone = 0;
};

class CModel77Sdk : public CSmallCmosSdk {
public:
    CModel77Sdk();
    ~CModel77Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
    int SetCaptureWindow(int x, int y, int width, int height, int skip) override;
    // [4, address, value high, value low]; the control word takes the value whatever happens.
    int WriteRegister(int address, int value) override;
    // The control word, whatever the address; the camera is not asked.
    int ReadRegister(int address, int* value) override;
    int SetExposure(int value) override;  // bits 0-7
    int GetExposure() override { return m_nControlWord & 0xFF; }
    int SetGain(int value) override;      // bits 8-9
    int GetGain() override { return (m_nControlWord >> 8) & 3; }
    int SetMirrorH(int on) override;
    int SetMirrorV(int on) override;
    int SetTriggerMode(int, int) override { return 1; }
    int SetClock(int selection) override { return SendClockAndReselect(selection); }
    int GetClock(unsigned char* selection) override { return ReadClockByte(selection); }
    int SetColorMode(int mode) override;  // 0 and 1 only, kept in user address 5
    int GetControlWord() const { return m_nControlWord; }
    int InitSensor();

private:
    int ProgramWrite(int, int) override { return 0; }
    int ProgramRead(int, int*) override { return 0; }
    int m_nControlWord = 0x401;
};
