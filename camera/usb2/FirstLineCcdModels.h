// First-line USB 2.0 CCD camera models of types 78..90 and 96..99. Each class is named after its
// camera type code; none changes how frames are transferred or converted. What they add is the
// frame layout of the full window and the way settings reach the camera:
//   - 79, 81, 86, 87, 90 (and raw access of 96, 97): the CCD timing generator through the timing
//     registers of the adapter base;
//   - 85, 88, 89 (and raw access and trigger of 98, 99): long registers, 16-bit address and up to
//     24-bit value (FirstLineCcdLongModels.cpp);
//   - 96..99: exposure and gain as the 8-bit-address registers 1 and 2, and FPGA registers;
//   - 78 and 82: serial control words with bit-reversed fields, commands 49 and 50, and 80, 83,
//     84: small register sets with 16-bit values sent low byte first
//     (FirstLineCcdWordModels.cpp).
// What the models share is driven by one row per type (full window, frame layout, Bayer start,
// image-read pair, exposure range, trigger byte). The constructor sets the driver base name,
// probes the device files and selects device 0; a selection opens the device number, sends
// command 6 as the type does, runs its start-up and sets the full window.
//
// Setters limit out-of-range values to the model's range; a stored copy of a value follows a
// successful write (types 96..99 store before the write).
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "camera/usb2/QVMSdkLib.h"
#include "camera/usb2/StartupProgram.h"

// How the window operation and the selection of a type behave.
enum class CcdSelect {
    FirstUse,       // 78, 82: command 6 once per device number
    StartupProgram, // 80, 83, 84: command 6 and the start-up programme every time
    FreeRun,        // 79, 81, 86, 87, 90, 96: command 6, window, trigger off
    Plain,          // 85, 88, 89, 97, 98, 99: command 6, window
};

// The trigger of a type (SetTriggerMode).
enum class CcdTrigger {
    None,            // 82, 97, 99: not offered
    KeepMode,        // 78: the byte is the mode, kept as the trigger mode
    TimingGenerator, // 79, 81, 86, 87, 90, 96: timing registers 32 and 33 follow
    LongRegisters,   // 88, 89, 98: long registers 1, 129, 32 and 33 follow
    Inverted,        // 80, 84: byte 1 for free run
    ByteOnly,        // 83
};

struct FirstLineCcdModel {
    int type;
    int fullWidth, fullHeight;
    // AllocFrameBuffers: line length, offset, picture width (0: the window's), frame lines (0:
    // the window's height + frameLinesExtra), start line, lines (0: the window's).
    int lineLength, lineOffset, pictureWidth, frameLines, frameLinesExtra, startLine, lines;
    int bayerStart;               // -1: from the window
    int bayerWidth, bayerHeight;  // the window size kept for the Bayer start (0: the window's)
    bool secondPair;
    CcdSelect select;
    CcdTrigger trigger;
    int triggerOnByte;     // the trigger byte for "on" (TimingGenerator, LongRegisters)
    int externalNibble;    // register 33's low nibble for an external trigger
    int exposureMin, exposureMax;
};

const FirstLineCcdModel* FindFirstLineCcdModel(int type);

class CFirstLineCcdSdk : public CQVMSdkLib, public startup::IProgramTarget {
public:
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
    // Only the selection sets the window: the full window with skip 0.
    int SetCaptureWindow(int x, int y, int width, int height, int skip) override;
    int SetTriggerMode(int mode, int option) override;
    // Command 35, then the device is selected again whatever the send did; 1 when it opened.
    int SetClock(int selection) override;
    // Command 36, byte 0 of the second reply.
    int GetClock(unsigned char* selection) override;
    int GetExposure() override { return m_nStoredExposure; }
    int GetGain() override { return m_nStoredGain; }

    // State for the record and tests.
    const FirstLineCcdModel& Model() const { return m_Model; }
    int GetStoredExposure() const { return m_nStoredExposure; }
    int GetStoredGain() const { return m_nStoredGain; }
    int GetBayerStart() const { return m_nBayerStart; }
    int GetTriggerMode() const { return m_nTriggerMode; }
    int GetLineLength() const { return m_nLineLength; }
    int GetLineOffset() const { return m_nLineOffset; }
    int GetFrameLines() const { return m_nFrameLines; }
    int GetFirstLine() const { return m_nFirstLine; }
    int GetTwoTap() const { return m_bTwoTap; }
    int GetSecondPair() const { return m_bSecondPair; }
    int IsDeviceInitialised(int deviceNumber) const;

protected:
    explicit CFirstLineCcdSdk(int type);

    // The type's start-up after command 6 (80, 83, 84): 1.
    virtual int InitSensor() { return 1; }
    // The first selection of a device number (78, 82): after command 6.
    virtual void FirstUseSteps() {}
    // The register changes that follow a trigger byte sent ("on": mode 1).
    void TriggerRegisters(int on);
    // Long register write, long form: [4, 0x30, 0xFE, address low, high, value 0-7, 8-15, 16-23].
    int SendLongRegister(int address, int value);
    // Command 10 of the 16-bit switch; the adapter's 16-bit flag follows.
    int SwitchSixteenBit(int on);
    // Exposure and gain of 96..99: stored before the 8-bit-address write of registers 1 and 2.
    int WriteMonitorExposure(int value);
    int WriteMonitorGain(int value);
    // FPGA registers of 96..99: [38, register] read (value low byte first), [37, register, low,
    // high] written for registers 16..255.
    int ReadFpgaWord(int reg, int* value);
    int WriteFpgaWord(int reg, int value);
    // Sends [command, bytes...] on a handle of its own.
    int SendBytes(int command, std::initializer_list<int> bytes);
    int SendTriggerByte(int byte) { return SendBytes(USB2_CMD_WRITE_CONTROL, {byte}); }
    int ExposureInRange(int value) const;
    // 8-bit-address register of the adapter base (exposure and gain of 96..99).
    int WriteRegister8(int address, int value) { return CQVMSdkLib::WriteRegister(address, value); }

    int ProgramWrite(int, int) override { return 0; }
    int ProgramRead(int, int*) override { return 0; }
    void ProgramFill(int, std::span<const startup::AccessDefault>) override {}
    void ProgramSet(startup::Member, int) override {}
    int ProgramOperation(startup::Op, int, int) override { return 0; }

    const FirstLineCcdModel& m_Model;
    int m_nStoredGain = 0;
    int m_nStoredExposure = 0;
    int m_FirstUse[kMaxDeviceCount + 1] = {};
};

// ---- timing generator: 79, 81, 86, 87, 90, and 96, 97 ------------------------------------------

class CModel79Sdk : public CFirstLineCcdSdk {
public:
    CModel79Sdk();
    ~CModel79Sdk() override;
    // Timing registers 158, 159 (and 161, 162 for 79 and 87): all sent, stored when all went out.
    int SetExposure(int value) override;
    // Timing registers 6 and 7; stored when both went out.
    int SetGain(int value) override;
    // Timing register 8 = mode (0..4).
    int SetModeRegister(int mode);

protected:
    explicit CModel79Sdk(int type);
    // Construction: gain 0, the minimum exposure, free-run mode.
    void StartFreeRunning();
    virtual bool FourExposureRegisters() const { return true; }
    virtual bool StopAtFirstFailure() const { return false; }
    virtual int ExposureMask() const { return 0xFFF; }
};

class CModel81Sdk : public CModel79Sdk {
public:
    CModel81Sdk();
    ~CModel81Sdk() override;

protected:
    explicit CModel81Sdk(int type);
    bool FourExposureRegisters() const override { return false; }
};

class CModel86Sdk : public CModel81Sdk {
public:
    CModel86Sdk();
    ~CModel86Sdk() override;
};

class CModel87Sdk : public CModel81Sdk {
public:
    CModel87Sdk();
    ~CModel87Sdk() override;

protected:
    bool FourExposureRegisters() const override { return true; }
};

// Stops an exposure or gain at its first failed register; 16-bit switch of its own.
class CModel90Sdk : public CModel81Sdk {
public:
    CModel90Sdk();
    ~CModel90Sdk() override;
    int SetBitMode16(int on) override;

protected:
    bool StopAtFirstFailure() const override { return true; }
    int ExposureMask() const override { return 0x7FF; }
};

// 96..99: exposure and gain as 8-bit-address registers 1 and 2 (stored before the write), FPGA
// registers 16..255.
class CMonitorCcdSdk : public CFirstLineCcdSdk {
public:
    int SetExposure(int value) override;
    int SetGain(int value) override;
    int ReadFpgaRegister(int reg, int* value) override;
    int WriteFpgaRegister(int reg, int value) override;

protected:
    explicit CMonitorCcdSdk(int type) : CFirstLineCcdSdk(type) {}
};

class CModel96Sdk : public CMonitorCcdSdk {
public:
    CModel96Sdk();
    ~CModel96Sdk() override;
    int SetModeRegister(int mode);  // timing register 8

protected:
    explicit CModel96Sdk(int type);
};

class CModel97Sdk : public CModel96Sdk {
public:
    CModel97Sdk();
    ~CModel97Sdk() override;
};

// ---- long registers: 85, 88, 89, 98, 99 (FirstLineCcdLongModels.cpp) ----------------------------

class CModel85Sdk : public CFirstLineCcdSdk {
public:
    CModel85Sdk();
    ~CModel85Sdk() override;
    // Short form below 256, long form from 256; the shadow keeps what went out.
    int WriteRegister(int address, int value) override;
    int ReadRegister(int address, int* value) override;  // the shadow, always 1
    int SetExposure(int value) override;                  // six timing words
    int SetGain(int value) override;                      // short registers 2 and 3

private:
    std::unique_ptr<std::array<int32_t, 65536>> m_pLongShadow;
};

// Writes through the long form. The values written also go to the timing shadow, which the raw
// read and the trigger read back.
class CModel88Sdk : public CFirstLineCcdSdk {
public:
    CModel88Sdk();
    ~CModel88Sdk() override;
    int WriteRegister(int address, int value) override;
    int ReadRegister(int address, int* value) override { return ReadTimingRegister(address, value); }
    int SetExposure(int value) override;  // long register 154
    int SetGain(int value) override;      // long register 4
    // Command 10; the adapter's 16-bit flag follows, so the transfer covers the 16-bit frame.
    int SetBitMode16(int on) override;

protected:
    explicit CModel88Sdk(int type);
};

class CModel89Sdk : public CModel88Sdk {
public:
    CModel89Sdk();
    ~CModel89Sdk() override;
    int SetGain(int value) override;
};

class CModel98Sdk : public CModel88Sdk {
public:
    CModel98Sdk();
    ~CModel98Sdk() override;
    int SetExposure(int value) override;
    int SetGain(int value) override;
    int ReadFpgaRegister(int reg, int* value) override;
    int WriteFpgaRegister(int reg, int value) override;

protected:
    explicit CModel98Sdk(int type);
};

class CModel99Sdk : public CModel98Sdk {
public:
    CModel99Sdk();
    ~CModel99Sdk() override;
};

// ---- control words: 78, 82; model registers: 80, 83, 84 (FirstLineCcdWordModels.cpp) -----------

class CModel78Sdk : public CFirstLineCcdSdk {
public:
    CModel78Sdk();
    ~CModel78Sdk() override;
    int SetExposure(int value) override;  // control word (0, value)
    int GetExposure() override { return m_nWordB; }
    int SetGain(int value) override;      // gain word with command 50
    // The 18-bit serial word of (a, b) with its bits reversed, in the nine control bytes.
    int WriteControlWord(int a, int b);
    int WriteControlBytes(const unsigned char (&bytes)[9]);
    int WriteGainWord(int word);
    int SetShutterStep(int step);
    int GetShutterStep() const { return m_nShutterStep; }
    const unsigned char* GetControlBytes() const { return m_ControlBytes; }

protected:
    explicit CModel78Sdk(int type);
    void FirstUseSteps() override;
    unsigned char m_ControlBytes[9] = {};
    int m_nWordA = 0, m_nWordB = 0;
    int m_nShutterStep = 0;
};

class CModel82Sdk : public CModel78Sdk {
public:
    CModel82Sdk();
    ~CModel82Sdk() override;
    int SetExposure(int value) override;  // exposure flags in the control word
    int GetExposure() override { return m_nExposureFlags; }
    int SetGain(int value) override;
    int WriteControlWord(uint32_t word);
    uint32_t GetControlWord() const { return m_nControlWord; }

protected:
    void FirstUseSteps() override {}  // command 6 alone: construction sends the start-up words

private:
    uint32_t m_nControlWord = 0x60300100;
    int m_nExposureFlags = 6;
};

// One entry of the 80/83/84 register access table.
struct CcdRegisterAccess {
    uint16_t defaultValue;
    uint8_t readable, writable;
};

class CModel80Sdk : public CFirstLineCcdSdk {
public:
    CModel80Sdk();
    ~CModel80Sdk() override;
    int SetExposureWithArg(int value, int arg) override;  // register 1
    int SetGainWithArg(int value, int arg) override;      // register 0
    int SetExposure(int value) override { return SetExposureWithArg(value, 0); }
    int SetGain(int value) override { return SetGainWithArg(value, 0); }
    int GetExposure() override;
    int GetGain() override;
    // [4, address, value low, value high] when the table lets the address be written.
    int WriteRegister(int address, int value) override;
    // The camera's gain and exposure in one four-byte reply.
    int ReadStatus();
    const CcdRegisterAccess& Access(int address) const { return m_Access[address & 0xFF]; }

protected:
    explicit CModel80Sdk(int type);
    int InitSensor() override;
    int SendModelRegister(int address, int value);
    void ProgramFill(int byte, std::span<const startup::AccessDefault> entries) override;
    void ProgramSet(startup::Member member, int value) override;
    std::array<CcdRegisterAccess, 256> m_Access{};
};

class CModel83Sdk : public CModel80Sdk {
public:
    CModel83Sdk();
    ~CModel83Sdk() override;
    int SetExposureWithArg(int index, int arg) override;  // preset 0..7
    int SetGainWithArg(int value, int arg) override;      // register 2
    int GetExposure() override { return -1; }
    int GetGain() override { return m_nStoredGain & 0xFF; }
    int WriteLimitedRegister(int reg, int value);  // registers 12..14
    int SetModeRegister(int mode);                 // register 0x0B
    int GetMode() const { return m_nMode; }
    int GetKept(int reg) const { return reg >= 12 && reg <= 14 ? m_nKept[reg - 12] : 0; }

protected:
    int InitSensor() override;
    void ProgramSet(startup::Member member, int value) override;
    int m_nMode = 1;
    int m_nKept[3] = {};
};

class CModel84Sdk : public CModel80Sdk {
public:
    CModel84Sdk();
    ~CModel84Sdk() override;
    int SetExposureWithArg(int value, int arg) override;  // register 1
    int SetGainWithArg(int value, int arg) override;      // register 0
    int GetExposure() override;                           // register 0x81
    int GetGain() override;                               // register 0x80
    int WriteRegister(int address, int value) override { return SendModelRegister(address, value); }
    int ReadRegister(int address, int* value) override;   // two bytes, low first

protected:
    int InitSensor() override;
};
