// Nox-line CCD camera models of types 56..61 and 64..66. Each class is named after its camera type
// code; the constructor sets the driver base name, probes the device files, selects device 0 and
// sets the type's first gain, exposure and mode register.
//
// What stands behind the FPGA sets the shape of each class: types 56, 57, 58, 64 and 65 carry a
// CCD timing generator (timing registers, the shared writer of the adapter base), type 59 a
// controller with 8-bit and 24-bit registers, types 60 and 66 a device with 16-bit registers and
// values, type 61 an image sensor whose window, frame length, exposure and gain the class works
// out itself. Selection and a clock change run the type's start-up programme
// (camera/usb2/nox/NoxCcdProgrammes.h).
//
// Every register write of these classes keeps the value in the timing shadow when the address is
// below 1024, so the raw register read answers from the shadow for all nine types. Gains and
// exposures are stored only when their writes went through (type 61: before the writes).
// The mirrors are flags only: nothing is sent and the frame conversion leaves them alone.
//
// Selection of a device that does not open answers 10 and runs no programme. A window whose
// frame buffers cannot be made (or that comes while the capture runs) answers the buffers' code
// before a byte count is sent, so the FPGA never gets a count the buffers do not have.
#pragma once
#include <cstdint>
#include <span>

#include "camera/usb2/nox/NoxCcdProgrammes.h"
#include "camera/usb2/nox/QVMSdkLibNox.h"

// How a window becomes frame buffers and the FPGA's byte count.
struct NoxCcdWindowRule {
    bool quarterLines;     // mode 2 sends a quarter of the window's lines
    bool binningRegister;  // timing register 54 = 9 for mode 2, else 0
    int lineLength;        // samples a line carries; 0: the window's width
    int frameLines;        // lines a frame carries; 0: the lines sent
    int fixedWidth;        // the picture is always this size (type 59); 0: the window's
    int fixedLines;
    bool roundedCount;     // the FPGA gets the transfer bytes, else width x lines unrounded
    bool secondPair;       // frames of 3,072,000 bytes and more go through the second pair
    bool doubleRegister3;  // FPGA 3 gets its byte + 2 first, then a wait for the frame
    bool fpga32;           // FPGA 32 = 1 after the byte count
};

// One row per type: window limits (the default window too), the FPGA 14 depth values, the
// window rule, the range of the exposure its setter takes.
struct NoxCcdModel {
    int type;
    int width, height;
    int depth16, depth8;
    NoxCcdWindowRule window;
    int exposureMin, exposureMax;
};
const NoxCcdModel& FindNoxCcdModel(int type);

class CNoxCcdSdk : public CQVMSdkLibNox, protected noxccd::IProgrammeTarget {
public:
    static constexpr int kRingCount = 10;
    static constexpr int kResetRegister = 6, kResetPulse = 17;
    static constexpr DWORD kByteCountWaitMs = 5;

    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
    // The FPGA clock (2 written as 3), the start-up due and rerun; the FPGA write's result.
    int SetClock(int selection) override;
    // FPGA 15, 3 reported as 2; 0 when the read fails (the selection untouched).
    int GetClock(unsigned char* selection) override;
    int GetGain() override { return m_nStoredGain; }
    int GetExposure() override { return m_nStoredExposure; }
    int SetMirrorH(int on) override;
    int SetMirrorV(int on) override;
    int SetBitMode16(int on) override;
    int SetCaptureWindow(int x, int y, int width, int height, int mode) override;
    // FPGA register 6 = 17, then 0 when that went; the last write's result.
    int PulseTimingReset();

    int GetProgramPending() const { return m_bProgramPending; }
    int GetSkipMode() const { return m_nSkipMode; }
    int GetMirrorH() const { return m_bMirrorH; }
    int GetMirrorV() const { return m_bMirrorV; }
    int GetTriggerMode() const { return m_nTriggerMode; }
    const NoxCcdModel& Model() const { return m_Model; }

protected:
    explicit CNoxCcdSdk(int type);

    // The register writer of the type (the programmes' writes and the mode register).
    virtual int WriteModelRegister(int reg, int value) = 0;
    // The start-up work of a selection or a clock change: the type's programme by default.
    virtual void StartUp();
    // The start-up work of a selection: StartUp by default.
    virtual void StartUpSelected() { StartUp(); }
    // Before the FPGA clock write (register 32 = 0 for most types).
    virtual void PrepareClock() {}
    // The FPGA 15 value of a selection: 2 as 3.
    virtual int ClockValue(int selection) const { return selection == 2 ? 3 : selection; }
    // Whether another device number makes the start-up due (types 58, 59, 60, 66).
    virtual bool PendingOnNewDevice() const { return false; }
    // After the device opened, before the start-up work (type 64, type 61).
    virtual void AfterOpen() {}
    // The constructor's steps after the driver base name: probe, selection of device 0, then the
    // first gain and exposure, and mode register 0 when `modeRegister`.
    void Construct(int gain, int exposure, bool modeRegister);
    // Register 8 = mode 0..4 through the type's writer; 0 for other modes.
    int SetModeRegister(int mode);
    // Keeps a written value in the shadow when its address is below 1024.
    void KeepShadow(unsigned address, int value);
    // Limits a value (taken as unsigned 16-bit) to the type's exposure range.
    int LimitExposure(int value) const;
    // The FPGA's byte count, lowest byte first, each followed by the wait; 1 when all went.
    int WriteByteCount(uint32_t bytes, bool waits);
    static void Wait(DWORD ms);

    // IProgrammeTarget
    int ProgrammeWrite(int reg, int value) override { return WriteModelRegister(reg, value); }
    int ProgrammeFpgaWrite(int reg, int value) override { return WriteFpgaRegister(reg, value); }
    int ProgrammeReset() override { return PulseTimingReset(); }
    bool ProgrammePending() const override { return m_bProgramPending != 0; }
    int ProgrammeClock() override;
    void ProgrammeCalibrate() override {}
    void ProgrammeFinish(int storedExposure) override;

    const NoxCcdModel& m_Model;
    uint16_t m_nStoredGain = 0;
    uint16_t m_nStoredExposure = 0;
    int m_bProgramPending = 1;
};

// Types 56, 57, 58, 64 and 65: the timing generator.
class CNoxCcdTimingSdk : public CNoxCcdSdk {
public:
    // Register 6 = the value's bits 0-5, 7 = bits 6-9; stored as the ten low bits.
    int SetGain(int value) override;
    // FPGA 11 on or off, then timing registers 32 and 33 from their shadow: 1 (free-running
    // bits cleared, 33 = 28) or anything else (bit 4 of 32 set, 33 = 1). 0 when the device does
    // not open.
    int SetTriggerMode(int on, int option) override;
    int WriteModelRegister(int reg, int value) override { return WriteTimingRegister(reg, value); }
    using CNoxCcdSdk::SetModeRegister;

protected:
    using CNoxCcdSdk::CNoxCcdSdk;
    void PrepareClock() override { WriteTimingRegister(32, 0); }
    // Registers 158, 159, 161, 162 = the exposure's two 6-bit halves; the last write's result.
    int WriteShortExposure(int e);
    // The short and long exposure ranges of types 56, 57 and 65: the registers of a range
    // switch, keyed by the stored exposure.
    struct ExposureRanges {
        int shortEnd;
        std::span<const noxccd::RegisterValue> toLong;
        std::span<const noxccd::RegisterValue> toShort;
        int longBase;  // register 155 = e - longBase in the long range
    };
    int SetRangedExposure(int value, const ExposureRanges& ranges);
    // Steps 1-3 of the trigger: 0 when the device does not open, else 1.
    int WriteTriggerRegisters(int on);
};

class CModel56Sdk : public CNoxCcdTimingSdk {
public:
    CModel56Sdk();
    ~CModel56Sdk() override;
    // Short range 8..1068 in 158/159/161/162, long range 1069..1074 in 155.
    int SetExposure(int value) override;

protected:
    explicit CModel56Sdk(int type);
};

// Type 56 with an EEPROM calibration of registers 16-24 in its programme.
class CModel57Sdk : public CModel56Sdk {
public:
    CModel57Sdk();
    ~CModel57Sdk() override;

protected:
    void ProgrammeCalibrate() override;
};

class CModel58Sdk : public CNoxCcdTimingSdk {
public:
    CModel58Sdk();
    ~CModel58Sdk() override;
    int SetExposure(int value) override;

protected:
    bool PendingOnNewDevice() const override { return true; }
};

class CModel64Sdk : public CNoxCcdTimingSdk {
public:
    CModel64Sdk();
    ~CModel64Sdk() override;
    int SetExposure(int value) override;

protected:
    void AfterOpen() override { m_bProgramPending = 1; }
};

class CModel65Sdk : public CNoxCcdTimingSdk {
public:
    CModel65Sdk();
    ~CModel65Sdk() override;
    int SetExposure(int value) override;
    // The timing trigger (skipped when the device does not open), then FPGA 11 again; 1 when
    // the device opened and that write went.
    int SetTriggerMode(int on, int option) override;

protected:
    void PrepareClock() override {}
};

// Type 59: 8-bit registers 0-255 and 24-bit registers at 16-bit addresses.
class CModel59Sdk : public CNoxCcdSdk {
public:
    CModel59Sdk();
    ~CModel59Sdk() override;
    int WriteRegister(int address, int value) override { return WriteModelRegister(address, value); }
    int WriteModelRegister(int reg, int value) override;
    int SetGain(int value) override;          // registers 2 and 3
    int SetExposure(int value) override;      // 160, 161 = 0x9000 + 1014 - e
    int SetTriggerMode(int on, int option) override;  // FPGA 11 = 37 or 0
    using CNoxCcdSdk::SetModeRegister;

protected:
    void PrepareClock() override { WriteModelRegister(32, 0); }
    bool PendingOnNewDevice() const override { return true; }
};

// Types 60 and 66: 16-bit registers and values, each write followed by its waits; no programme,
// a default gain and exposure instead.
class CNoxCcdDeviceSdk : public CNoxCcdSdk {
public:
    static constexpr int kDefaultGain = 310, kDefaultExposure = 2;
    static constexpr DWORD kWriteWaitMs = 20, kCloseWaitMs = 2;

    int WriteRegister(int address, int value) override { return WriteModelRegister(address, value); }
    int WriteModelRegister(int reg, int value) override;
    int SetGain(int value) override;      // register 4
    int SetExposure(int value) override;  // register 154
    // FPGA 11 on or off, then register 11; 0 when the FPGA write failed.
    int SetTriggerMode(int on, int option) override;
    int ApplyDefaults();

protected:
    using CNoxCcdSdk::CNoxCcdSdk;
    void StartUp() override { ApplyDefaults(); }
    bool PendingOnNewDevice() const override { return true; }
};

class CModel60Sdk : public CNoxCcdDeviceSdk {
public:
    CModel60Sdk();
    ~CModel60Sdk() override;
    // Reports 3 without asking the camera.
    int GetClock(unsigned char* selection) override;

protected:
    int ClockValue(int) const override { return 3; }
    // The clock change runs the defaults, and the selection runs them once more.
    void StartUpSelected() override;
};

class CModel66Sdk : public CNoxCcdDeviceSdk {
public:
    CModel66Sdk();
    ~CModel66Sdk() override;
};

// Type 61: an image sensor with 8-bit registers; the FPGA is told the picture size.
class CModel61Sdk : public CNoxCcdSdk {
public:
    static constexpr int kInitialFrameLines = 1082;
    static constexpr int kFrameLinesExtra = 92;
    static constexpr int kGainMax = 119;
    static constexpr uint32_t kNewFpgaVersion = 787742;  // 12.5.30: FPGA 33 = 46, else 148

    CModel61Sdk();
    ~CModel61Sdk() override;
    int WriteRegister(int address, int value) override { return WriteModelRegister(address, value); }
    int WriteModelRegister(int reg, int value) override;
    int SetCaptureWindow(int x, int y, int width, int height, int mode) override;
    // Stored first (limited to 119); registers 28-30 from the gain table. 1 when all three
    // writes went.
    int SetGain(int value) override;
    // Stored first; the frame length follows a longer exposure. 1 when registers 8 and 9 went.
    int SetExposure(int value) override;
    int SetTriggerMode(int on, int option) override;  // FPGA 11 = 37 or 0

    int GetFrameLines() const { return m_nFrameLines; }
    uint32_t GetFpgaVersion() const { return m_nFpgaVersion; }
    // The 13-bit gain word of a gain step 0..119.
    static int GainWord(int n);

protected:
    int ClockValue(int selection) const override { return selection; }
    void AfterOpen() override;

private:
    // The sensor's frame length in lines (window y + height + 92); it hides the base's frame
    // lines of the ring on purpose: the class never needs those.
    int m_nFrameLines = kInitialFrameLines;
    uint32_t m_nFpgaVersion = 0;
};
