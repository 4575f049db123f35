// Nox-line CMOS camera models of types 52, 53, 55, 62 and 63. Types 52, 53 and 55 share one
// sensor register map with 16-bit addresses and values (the 14-megapixel type 54 too); types 62
// and 63 share another with 8-bit values. Each class is named after its camera type code; the
// constructor sets the driver base name, probes the device files and selects device 0, and
// SelectDevice opens a device, programmes the sensor (type 55 only on the first selection of a
// device number), sets the full window and the mirror and trigger defaults.
//
// Setters limit out-of-range values to the model's range. A device that does not open cannot be
// selected (10). Windows outside the sensor or with a refused mode answer 1 and change nothing;
// a window whose frame buffers cannot be made answers the buffers' code before any register is
// written.
#pragma once
#include <cstdint>

#include "camera/usb2/nox/NoxCmosSdk.h"

// One write of a sensor programme: a 16-bit register address and its value.
struct NoxSensorWord {
    uint16_t address;
    uint16_t value;
};

// The 133 sequencer words of type 55 (into register 0x3086 after 0x3088 = 0x8000), and the
// register programmes of types 62 and 63 (8-bit values) between their first 500 ms wait and the
// 10 ms wait before their closing writes.
struct NoxSensorProgramme {
    const NoxSensorWord* words;
    int count;
};
constexpr int kNox55SequencerWords = 133;
const uint16_t* Nox55SequencerWords();
NoxSensorProgramme Nox62Programme();
NoxSensorProgramme Nox63Programme();

// The sensor map of types 52-55: exposure in 0x3012, global gain in 0x305E, colour gains in
// 0x3056 (green 1), 0x3058 (blue), 0x305A (red), 0x305C (green 2), read mode and mirrors in
// 0x3040. ReadRegister and WriteRegister are the 16-bit bus.
class CNoxCmos16Sdk : public CNoxCmosSdk {
public:
    static constexpr int kExposureMin = 1, kExposureMax = 16383;
    static constexpr int kRegExposure = 0x3012, kRegGain = 0x305E, kRegReadMode = 0x3040;
    static constexpr int kRegReset = 0x301A;

    int ReadRegister(int address, int* value) override;
    int WriteRegister(int address, int value) override;
    int SetExposure(int value) override;
    int GetExposure() override;
    int SetGain(int value) override;
    int GetGain() override;
    int SetColorGain(int colourRegister, int value) override;
    int ReadColorGain(int colourRegister, int* value) override;
    int GetDefaultColorGain(int colourRegister, int* value) override;
    int GetColorGainMin(int colourRegister, int* value) override;
    int SetMirrorV(int on) override;
    // d = 4 (selection 1), 1 (selection 2), 2 (otherwise) into 0x302 and 0x30A; 1 when both went.
    int SetClock(int selection) override;
    // 0x302: 1 -> 2, 4 -> 1, else 0.
    int GetClock(unsigned char* selection) override;

    // Whether a register is one of the four colour gain registers.
    static bool IsColorGainRegister(int address);

protected:
    // gainBase: what the gain registers add to the 7-bit gain (0x1080 or 0x1100).
    CNoxCmos16Sdk(int sensorWidth, int sensorHeight, int depth16, int depth8, int gainBase,
                  int defaultColorGain);
    // 0x3040 bit 14 (read-modify-write), stored; 0.
    int SetReadModeMirrorH(int on);
    // FPGA 11 = 37 or 0, then 0x3046 = 0, 0x3048 = 0x20, 0x3162 = 0x9F, 0x3160 = 4 or 0.
    int SetTriggerSequence(int on, int option);
    // Whether a window lies on the sensor with a mode of 0..20.
    bool WindowAllowed(int x, int y, int width, int height, int mode) const;
    // Register 0x3040 for a skip mode; the factor in `factor`. Modes 17 and 18 bin when
    // `binning`, else they and modes without a meaning keep the value.
    static int ReadModeFor(int mode, int value, bool binning, int* factor);

    const int m_nGainBase;
    const int m_nDefaultColorGain;
};

// Types 52 and 53: the window of the 16-bit map with binning modes 17 and 18.
class CNoxCmos5253Sdk : public CNoxCmos16Sdk {
public:
    int SetCaptureWindow(int x, int y, int width, int height, int mode) override;
    int SetMirrorH(int on) override;
    int SetTriggerMode(int on, int option) override;

protected:
    using CNoxCmos16Sdk::CNoxCmos16Sdk;
    void ResetAfterSelect() override;
    // The registers of one window: first and last column and row, line and frame length,
    // 0x3010 and 0x3014.
    struct WindowRegisters {
        int firstColumn, lastColumn, firstRow, lastRow, lineLength, frameLength, r3010, r3014;
    };
    virtual WindowRegisters WindowFor(int x, int y, int width, int height, int mode,
                                      int outputWidth, int outputHeight) const = 0;
    virtual bool SetsColumnControl() const { return false; }  // 0x3044 |= 4 (type 52)
};

class CModel52Sdk : public CNoxCmos5253Sdk {
public:
    CModel52Sdk();
    ~CModel52Sdk() override;
    // 0x306 = 16 (selection 1), 64 (selection 2), 32 (otherwise).
    int SetClock(int selection) override;
    int GetClock(unsigned char* selection) override;

protected:
    int InitSensor() override;
    WindowRegisters WindowFor(int x, int y, int width, int height, int mode, int outputWidth,
                              int outputHeight) const override;
    bool SetsColumnControl() const override { return true; }
};

class CModel53Sdk : public CNoxCmos5253Sdk {
public:
    CModel53Sdk();
    ~CModel53Sdk() override;

protected:
    int InitSensor() override;
    WindowRegisters WindowFor(int x, int y, int width, int height, int mode, int outputWidth,
                              int outputHeight) const override;
};

class CModel55Sdk : public CNoxCmos16Sdk {
public:
    static constexpr int kDefaultBlackLevel = 300;
    static constexpr int kBlackLevelMax = 65535;

    CModel55Sdk();
    ~CModel55Sdk() override;
    // The programme runs only on the first selection of a device number.
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
    int SetCaptureWindow(int x, int y, int width, int height, int mode) override;
    int SetMirrorH(int on) override;
    int SetTriggerMode(int on, int option) override;
    // The stored colour mode, then 0x30B0 bit 7 = (mode != 0); the write's result.
    int SetColorMode(int mode) override;
    int GetBlackLevel(int* value);  // register 0x301E
    int SetBlackLevel(int value);
    int GetDefaultBlackLevel() const { return kDefaultBlackLevel; }
    int IsInitialised() const { return m_bInitialised; }

protected:
    int InitSensor() override;
    void ResetAfterSelect() override;

private:
    // 0x30D4: written once with bit 15 cleared when it is set, then with bit 15 set.
    int RestartColumnCorrection();
    int m_bInitialised = 0;
};

// Types 62 and 63: 8-bit registers with 16-bit addresses, the exposure also as a time into
// FPGA 20-23, a window of cropping registers, no clock choice and their own frame copy.
class CNoxCmos6263Sdk : public CNoxCmosSdk {
public:
    static constexpr int kExposureMax = 32767, kGainMax = 480;
    static constexpr DWORD kReadWaitMs = 6;

    // [4, address high, address low, value].
    int WriteRegister(int address, int value) override;
    // [12, address high, address low], 6 ms after the send and after the replies; the value is
    // byte 0 of the second reply. 1 when the exchange went through.
    int ReadRegister(int address, int* value) override;
    int SetCaptureWindow(int x, int y, int width, int height, int mode) override;
    int SetExposure(int value) override;
    int GetExposure() override { return m_nExposure; }
    int SetGain(int value) override;
    int GetGain() override;
    int SetMirrorH(int on) override;
    int SetMirrorV(int on) override;
    int SetTriggerMode(int on, int option) override;
    int SetClock(int selection) override;
    int GetClock(unsigned char* selection) override;
    int CopyRawFrame(void* destination, const unsigned char* frame) override;
    // A control packet of the sensor board: [40, code, value]; 1 when sent.
    int SendSensorControl(int code, int value);

    int GetLineLengthClocks() const { return m_nLineClocks; }
    int GetRowsWord() const { return m_nSensorWindow[2]; }
    // The exposure time written into FPGA 20-23 for v lines at the current line length.
    static uint32_t ExposureTime(int lineClocks, int lines);

    // What differs between types 62 and 63.
    struct Geometry62 {
        int columnsEdge;       // 2456 or 2056: horizontal crop origin
        int rowsEdge;          // 2052 or 1544: vertical crop origin
        int periodExtra;       // 464 or 208: horizontal period (g + extra) * 3 / 2
        int halfRows, halfColumns, halfPeriod;  // mode 1 windows
        int halfFirstLine;     // 2 or 4 lines before the picture at half resolution
        int frameExtra;        // 320 or 281: frame lines beyond the rows word
        int defaultLineClocks;
    };

protected:
    CNoxCmos6263Sdk(int width, int height, const Geometry62& geometry);
    void ResetAfterSelect() override;
    // The 8-bit programme: the control packets, 500 ms, the model's table, the closing writes.
    int RunProgramme(const NoxSensorProgramme& programme, bool secondControl);
    // A value of up to 20 bits over consecutive registers, lowest byte first.
    int WriteWide(int address, int bytes, uint32_t value, int highMask);
    int WriteMirrors(int mirrorH, int mirrorV);

    const Geometry62 m_Geometry;
    int m_nExposure = 1500;
    int m_nLineClocks;
};

class CModel62Sdk : public CNoxCmos6263Sdk {
public:
    CModel62Sdk();
    ~CModel62Sdk() override;

protected:
    int InitSensor() override;
};

class CModel63Sdk : public CNoxCmos6263Sdk {
public:
    CModel63Sdk();
    ~CModel63Sdk() override;

protected:
    int InitSensor() override;
};
