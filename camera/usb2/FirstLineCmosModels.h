// First-line USB 2.0 CMOS camera models of types 67..73, 75 and 91..95 (91..95 with a monitor
// output). Each class is named after its camera type code and adds one image sensor to the
// adapter base: its size, the frame layout the camera sends for a capture window, the registers
// of window, subsampling, trigger, mirror, exposure, gain and colour gains, its first-use
// initialisation and the sample layout of its 16-bit frames.
//
// What the models share lives in CFirstLineCmosSdk, driven by one row per type (sensor size,
// default window, sample layout, ring, when the sensor is initialised, which register accesses
// go through the access table, whether there are FPGA registers). The constructor sets the
// driver base name, probes the device files and selects device 0. SelectDevice opens the device
// number, initialises the sensor (on every selection or on the first selection of that number),
// sets the default window and resets mirror and trigger as the type does.
//
// Setters limit out-of-range values to the model's range; a stored copy of a value follows a
// successful write. A window whose buffers cannot be allocated is refused with the allocation's
// code and leaves the camera and the buffers as they were.
#pragma once
#include <array>
#include <cstdint>

#include "camera/usb2/QVMSdkLib.h"
#include "camera/usb2/StartupProgram.h"

// One entry of a sensor's register access table (256 entries, by 8-bit address).
struct RegisterAccess {
    uint16_t defaultValue;
    uint8_t readable;
    uint8_t writable;
};
static_assert(sizeof(RegisterAccess) == 4, "an access table entry is 4 bytes");

// Which register accesses of a type go through its access table.
enum class RegisterGuard {
    None,           // every address
    Table,          // addresses the table allows
    TableNotLow,    // addresses the table allows, never 0..4 (the window registers)
};

struct FirstLineCmosModel {
    int type;
    int sensorWidth, sensorHeight;
    int defaultWidth, defaultHeight;
    Usb2SampleLayout layout;
    int ringCount;
    bool initEverySelection;  // else once per device number (first-use flags)
    bool secondPair;          // image reads with the second IOCTL pair
    RegisterGuard readGuard;
    RegisterGuard writeGuard;
    bool monitorOutput;       // has FPGA registers (commands 38 and 37)
};

// The row of a type code (null for other codes).
const FirstLineCmosModel* FindFirstLineCmosModel(int type);

class CFirstLineCmosSdk : public CQVMSdkLib, public startup::IProgramTarget {
public:
    // One entry of an access table list.
    struct AccessEntry {
        uint8_t address;
        uint16_t defaultValue;
        uint8_t readable, writable;
    };

    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
    Usb2SampleLayout GetSampleLayout() const override { return m_Model.layout; }

    // The type's raw register access (guarded by the access table where the type has one).
    int ReadRegister(int address, int* value) override;
    int WriteRegister(int address, int value) override;

    // Sensor clock through command 35, then the device is selected again (the window returns
    // to the default); the clock byte back through command 36.
    int SetClock(int selection) override;
    int GetClock(unsigned char* selection) override;

    // FPGA registers of the models with a monitor output; the others answer as the adapter
    // base does.
    int ReadFpgaRegister(int reg, int* value) override;
    int WriteFpgaRegister(int reg, int value) override;

    // State for the record and tests.
    const FirstLineCmosModel& Model() const { return m_Model; }
    const RegisterAccess& Access(int address) const { return m_Access[address & 0xFF]; }
    int IsDeviceInitialised(int deviceNumber) const;
    int GetSkipMode() const { return m_nSkipMode; }
    int GetBayerStart() const { return m_nBayerStart; }
    int GetTriggerMode() const { return m_nTriggerMode; }
    int GetMirrorH() const { return m_bMirrorH; }
    int GetMirrorV() const { return m_bMirrorV; }
    int GetLineLength() const { return m_nLineLength; }
    int GetLineOffset() const { return m_nLineOffset; }
    int GetFrameLines() const { return m_nFrameLines; }
    int GetFirstLine() const { return m_nFirstLine; }
    const int* GetSensorWindow() const { return m_nSensorWindow; }

protected:
    explicit CFirstLineCmosSdk(int type);

    // The sensor's first-use initialisation: 1.
    virtual int InitSensor() { return 1; }
    // The type's resets after the default window of a selection.
    virtual void ResetAfterSelect() {}
    // Clears the first-use flags, so the next selection of every number initialises again.
    void ClearFirstUse();

    // Register helpers: raw (the base exchange, no table), through the type's guard, and the
    // read-modify-write of a few bits. Reads answer the value, 0 when the read failed.
    int RawRead(int address);
    int RawRead16(int address);
    int Read(int address);  // through ReadRegister
    int Write(int address, int value) { return WriteRegister(address, value); }
    int SetBits(int address, int mask, int on);  // raw read, guarded write

    // Access table: cleared, then entries from a list.
    void FillAccess(const AccessEntry* entries, int count, bool everyRegister);
    void FillAccessFromSets(const uint8_t (*ranges)[2], int rangeCount, const AccessEntry* defaults,
                            int defaultCount);

    // Window checks against the sensor: x, y >= 0, width >= 4, height >= 3, inside the sensor.
    bool WindowInsideSensor(int x, int y, int width, int height) const;
    void StoreWindow(int x, int y, int width, int height, int skip);
    // Allocation of the frame layout; the window is stored only when it succeeds.
    int Layout(int lineLength, int offset, int width, int frameLines, int start, int lines);

    // Start-up programmes run against the class: its register write and read and its access
    // table; members and operations as each type has them.
    int ProgramWrite(int address, int value) override { return Write(address, value); }
    int ProgramRead(int address, int* value) override { return ReadRegister(address, value); }
    void ProgramFill(int byte, std::span<const startup::AccessDefault> entries) override;
    void ProgramSet(startup::Member, int) override {}
    int ProgramOperation(startup::Op, int, int) override { return 0; }

    const FirstLineCmosModel& m_Model;
    std::array<RegisterAccess, 256> m_Access{};
    int m_FirstUse[kMaxDeviceCount + 1] = {};
};

// Types 67, 68, 91, 92: registers 30 and 32 carry the subsampling, window registers 1..4.
class CModel67Sdk : public CFirstLineCmosSdk {
public:
    CModel67Sdk();
    ~CModel67Sdk() override;
    int SetCaptureWindow(int x, int y, int width, int height, int skip) override;
    int SetTriggerMode(int on, int option) override;
    int SetMirrorV(int on) override;
    int SetExposure(int value) override;
    int GetExposure() override;
    int SetGain(int value) override;
    int GetGain() override;
    int GetDefaultExposure() override { return 1049; }
    int GetDefaultGain() override { return 14; }
    int SetColorGain(int colourRegister, int value) override;
    int ReadColorGain(int colourRegister, int* value) override;
    int GetColorGainMin(int colourRegister, int* value) override;
    int GetColorGainMax(int colourRegister, int* value) override;
    int GetDefaultColorGain(int colourRegister, int* value) override;

protected:
    explicit CModel67Sdk(int type);
    int InitSensor() override;
    void ResetAfterSelect() override;
    // First use with table A (types 67, 91 and 92, each with its own defaults): the reset pulse,
    // the table and the set-up writes.
    int InitWithTableA(const AccessEntry* defaults, int defaultCount);
    // The set-up writes after the table fill (types 67, 69 and 91..93), 30 ms each.
    void WriteSetupRegisters();
};

class CModel68Sdk : public CModel67Sdk {
public:
    CModel68Sdk();
    ~CModel68Sdk() override;
    int SetMirrorV(int on) override;

protected:
    explicit CModel68Sdk(int type);
    int InitSensor() override { return WriteInitSequence(); }
    int WriteInitSequence();
    void ResetAfterSelect() override;
    // Register 32 for a vertical mirror (the row bits depend on the window height's parity).
    int WriteMirrorV(int on);
    // First use with the 39-register table (types 69 and 93; 93 opens every other register
    // too): the reset, the table, the chip version's writes and the set-up writes.
    int InitWithTable69(bool everyRegister);
};

class CModel69Sdk : public CModel68Sdk {
public:
    CModel69Sdk();
    ~CModel69Sdk() override;
    int SetCaptureWindow(int x, int y, int width, int height, int skip) override;
    int SetTriggerMode(int on, int kind) override;
    int SetMirrorV(int on) override { (void)on; return 0; }
    int GetDefaultExposure() override { return m_Access[0x09].defaultValue; }
    int GetTriggerKind() const { return m_nTriggerKind; }

protected:
    int InitSensor() override { return WriteInitSequence(); }
    int WriteInitSequence();
    void ResetAfterSelect() override;
    int m_nTriggerKind = 0;
};

// Types 70 and 94: registers 34 and 35 subsample, the mirrors in register 32.
class CModel70Sdk : public CFirstLineCmosSdk {
public:
    CModel70Sdk();
    ~CModel70Sdk() override;
    int SetCaptureWindow(int x, int y, int width, int height, int skip) override;
    int SetTriggerMode(int on, int option) override;
    int SetMirrorH(int on) override;
    int SetMirrorV(int on) override;
    int SetExposure(int value) override;
    int GetExposure() override;
    int SetGain(int value) override;
    int GetGain() override;
    int GetDefaultExposure() override { return 1970; }
    int GetDefaultGain() override { return 14; }
    int SetColorGain(int colourRegister, int value) override;
    int ReadColorGain(int colourRegister, int* value) override;
    int GetColorGainMin(int colourRegister, int* value) override;
    int GetColorGainMax(int colourRegister, int* value) override;
    int GetDefaultColorGain(int colourRegister, int* value) override;
    int GetChipVersion() const { return m_nChipVersion; }
    int GetRevision() const { return m_nRevision; }

protected:
    explicit CModel70Sdk(int type);
    int InitSensor() override { return WriteInitSequence(); }
    int WriteInitSequence();
    void ResetAfterSelect() override;
    int SetMirrorBit(int bit, int on);
    int m_nChipVersion = 0;
    int m_nRevision = 0;
};

// Types 71, 72 and 95: 16-bit register addresses, read mode and mirrors in 0x3040.
class CModel71Sdk : public CFirstLineCmosSdk {
public:
    CModel71Sdk();
    ~CModel71Sdk() override;
    int SetCaptureWindow(int x, int y, int width, int height, int skip) override;
    int SetTriggerMode(int on, int option) override { (void)on, (void)option; return 0; }
    int SetMirrorH(int on) override;
    int SetMirrorV(int on) override;
    int SetClock(int selection) override;
    int GetClock(unsigned char* selection) override;
    int SetExposure(int value) override;
    int GetExposure() override;
    int SetGain(int value) override;
    int GetGain() override;
    int GetDefaultExposure() override { return 2600; }
    int GetDefaultGain() override { return 32; }
    int SetColorGain(int colourRegister, int value) override;
    int ReadColorGain(int colourRegister, int* value) override;
    int GetColorGainMin(int colourRegister, int* value) override;
    int GetColorGainMax(int colourRegister, int* value) override;
    int GetDefaultColorGain(int colourRegister, int* value) override;

protected:
    explicit CModel71Sdk(int type);
    int InitSensor() override { return WriteInitSequence(); }
    int WriteInitSequence();
    void ResetAfterSelect() override;
    // 16-bit register addresses: the programme goes through the 16-bit write and read.
    int ProgramWrite(int address, int value) override { return WriteRegister16(address, value); }
    int ProgramRead(int address, int* value) override { return CQVMSdkLib::ReadRegister16(address, value); }
    virtual int MirrorBit(int bit, int on);
    int Read16(int address) { return RawRead16(address); }
    // Colour gain register value of v, and the gain word's fixed bits.
    virtual int ColorGainWord(int value) const;
    virtual int GainWord(int value) const;
};

class CModel72Sdk : public CModel71Sdk {
public:
    CModel72Sdk();
    ~CModel72Sdk() override;
    int SetCaptureWindow(int x, int y, int width, int height, int skip) override;
    int SetTriggerMode(int on, int kind) override;
    int SetClock(int selection) override;
    int GetClock(unsigned char* selection) override;
    int SetExposure(int value) override;
    int GetDefaultGain() override { return 64; }
    int GetDefaultColorGain(int colourRegister, int* value) override;
    int GetReadModeShadow() const { return m_nReadMode; }

protected:
    explicit CModel72Sdk(int type);
    int InitSensor() override { return MIR_InitRegister(); }
    int MIR_InitRegister();
    void ResetAfterSelect() override {}
    int MirrorBit(int bit, int on) override;
    int ColorGainWord(int value) const override;
    int GainWord(int value) const override;
    // The camera's control byte (commands 41 and 40).
    virtual int ReadControl(int* value);
    virtual int WriteControl(int value);
    int m_nReadMode = 0x0241;
};

class CModel73Sdk : public CFirstLineCmosSdk {
public:
    CModel73Sdk();
    ~CModel73Sdk() override;
    int SetCaptureWindow(int x, int y, int width, int height, int skip) override;
    int SetTriggerMode(int on, int option) override;
    int SetMirrorH(int on) override;
    int SetMirrorV(int on) override;
    int SetExposure(int value) override;
    int GetExposure() override;
    // The gain is the register value: the camera record carries the offset of 16.
    int SetGain(int value) override;
    int GetGain() override;
    int GetDefaultExposure() override { return 480; }
    int GetDefaultGain() override { return 16; }
    int SetColorMode(int mode) override;  // 0 and 1 only, kept in user address 5
    int ReadColorMode();
    int SetAutoExposure(int on);          // register 0xAF bit 0
    int SetAutoGain(int on) override;     // register 0xAF bit 1
    int GetAutoExposure() const { return m_bAutoExposure; }
    int GetAutoGain() const { return m_bAutoGain; }
    int GetChipVersion() const { return m_nChipVersion; }
    int IsSensorInitialised() const { return m_bSensorInitialised; }
    // The three register sets by chip version; the argument picks register 0x1C of sets 2 and 3.
    void LoadInitTables(int argument);
    void InitRegisterSet1(int argument);
    void InitRegisterSet2(int argument);
    void InitRegisterSet3(int argument);

protected:
    int InitSensor() override { return WriteInitSequence(); }
    int WriteInitSequence();
    void ResetAfterSelect() override;
    void ProgramSet(startup::Member member, int value) override;
    int ProgramGet(startup::Member member) override;
    int ProgramOperation(startup::Op op, int a, int v) override;
    void RunSet(int set, int argument);
    int m_bAutoExposure = 0;
    int m_bAutoGain = 0;
    int m_nChipVersion = 0;
    int m_bSensorInitialised = 0;
};

// Type 75: 16-bit register addresses with 8-bit values; the window picks a resolution mode.
class CModel75Sdk : public CFirstLineCmosSdk {
public:
    CModel75Sdk();
    ~CModel75Sdk() override;
    int ReadRegister(int address, int* value) override;
    int WriteRegister(int address, int value) override;
    int SetCaptureWindow(int x, int y, int width, int height, int skip) override;
    int SetTriggerMode(int on, int option) override;
    int SetMirrorH(int on) override;
    int SetMirrorV(int on) override;
    int SetExposure(int value) override;
    int GetExposure() override;
    int SetGain(int value) override;
    int GetGain() override;
    int GetDefaultGain() override { return 14; }
    int SetColorGain(int colourRegister, int value) override;
    int ReadColorGain(int colourRegister, int* value) override;
    int GetColorGainMin(int colourRegister, int* value) override;
    int GetColorGainMax(int colourRegister, int* value) override;
    int GetDefaultColorGain(int colourRegister, int* value) override;
    int GetResolutionMode() const { return m_nResolutionMode; }
    int ReadTimingFlag();  // bit 5 of register 0x3818

protected:
    int InitSensor() override { return WriteInitSequence(); }
    int WriteInitSequence();
    void ResetAfterSelect() override;
    // The resolution program of a mode; it ends by applying the mirrors again.
    virtual void WriteWindowSequence(int mode);
    int m_nResolutionMode = 0;
};

// Types 91..95 keep the gain and exposure they set and have FPGA registers.
class CModel91Sdk : public CModel68Sdk {
public:
    CModel91Sdk();
    ~CModel91Sdk() override;
    int SetExposure(int value) override;
    int GetExposure() override { return Read(0x09) & 0x3FFF; }
    int SetGain(int value) override;
    int GetStoredGain() const { return m_nStoredGain; }
    int GetStoredExposure() const { return m_nStoredExposure; }

protected:
    explicit CModel91Sdk(int type);
    int InitSensor() override { return WriteInitSequence(); }
    int WriteInitSequence();
    int m_nStoredGain = 14;
    int m_nStoredExposure = 1049;
};

class CModel92Sdk : public CModel91Sdk {
public:
    CModel92Sdk();
    ~CModel92Sdk() override;
    int SetMirrorH(int on) override;
    int SetMirrorV(int on) override;
};

class CModel93Sdk : public CModel91Sdk {
public:
    CModel93Sdk();
    ~CModel93Sdk() override;
    int SetCaptureWindow(int x, int y, int width, int height, int skip) override;
    int SetTriggerMode(int on, int option) override;

protected:
    int InitSensor() override { return WriteInitSequence(); }
    int WriteInitSequence();
};

class CModel94Sdk : public CModel70Sdk {
public:
    CModel94Sdk();
    ~CModel94Sdk() override;
    int GetDefaultExposure() override;
};

class CModel95Sdk : public CModel72Sdk {
public:
    CModel95Sdk();
    ~CModel95Sdk() override;
    int SetCaptureWindow(int x, int y, int width, int height, int skip) override;
    int SetClock(int selection) override { return CFirstLineCmosSdk::SetClock(selection); }
    int GetClock(unsigned char* selection) override {
        return CFirstLineCmosSdk::GetClock(selection);
    }
    int SetGain(int value) override;
    int GetDefaultColorGain(int colourRegister, int* value) override;

protected:
    int InitSensor() override { return WriteInitSequence(); }
    int WriteInitSequence();
    void ResetAfterSelect() override {}
    int MirrorBit(int bit, int on) override { return CModel71Sdk::MirrorBit(bit, on); }
    int ColorGainWord(int value) const override;
    int ReadControl(int* value) override;
    int WriteControl(int value) override;
    int m_nChipVersion = 0;
    int m_nRevision = 0;
};
