// Nox CMOS models 48 (1292 x 1040) and 49 (1280 x 720): a sensor with 16-bit register addresses
// and values (write [4, address high, address low, value high, value low], read [12, address
// high, address low]), programmed at every selection with two program memories of 1536 words and
// its plain registers. The picture is always at full resolution; the exposure in register 15 comes
// with a frame extension in register 14; the global gain is a code of a fixed table in registers
// 0x23 and 0x24. The constructors only probe: the record selects the device afterwards.
#pragma once
#include <cstdint>

#include "camera/usb2/nox/NoxCmosSdk.h"

// One write of a programme table: a 16-bit register address and its value.
struct NoxRegisterWord {
    uint16_t address;
    uint16_t value;
};

// The programme of type 48 or 49 in writing order after register 0x3E = 0: 1536 program-memory
// words at 0x8000.., 1536 at 0x8800.., then the plain registers (136 for type 48, 135 for 49).
// The values are model data: placeholders but for the first plain register.
struct NoxProgramme {
    const NoxRegisterWord* words;
    int count;
};
NoxProgramme NoxCmosProgramme(int type);
constexpr int kNoxProgramMemoryWords = 1536;

class CNoxCmos4849Sdk : public CNoxCmosSdk {
public:
    static constexpr int kExposureMax = 32767;
    // The gain codes of gains 0..12 (12: code 0).
    static int GainCode(int gain);

    int SetCaptureWindow(int x, int y, int width, int height, int mode) override;
    int SetExposure(int value) override;
    int GetExposure() override;
    int SetGain(int value) override;
    int GetGain() override;
    // Type 49 sends a start command before the wait of a trigger that goes on.
    int SetTriggerMode(int on, int option) override;
    int ReadRegister(int address, int* value) override;
    int WriteRegister(int address, int value) override;

protected:
    // rowsExtra: register 5 is the rows word plus this; failedExposure: the exposure a window
    // applies again when register 15 cannot be read; extension16: the frame extension's step and
    // minimum in 16-bit transfers.
    CNoxCmos4849Sdk(int type, int width, int height, int rowsExtra, int failedExposure,
                    int extension16);
    int InitSensor() override;
    void ResetAfterSelect() override;
    // The frame extension of register 14 for an exposure of b lines.
    virtual int FrameExtension(int b) const;
    int RowsWord() const { return m_nSensorWindow[2]; }

    const int m_nType;
    const int m_nRowsExtra;
    const int m_nFailedExposure;
    const int m_nExtension16;
};

class CModel48Sdk : public CNoxCmos4849Sdk {
public:
    static constexpr double kPixelClockUs = 0.0125;
    static constexpr int kDefaultExposure = 637;

    CModel48Sdk();
    ~CModel48Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
    int SetExposure(int value) override;
    int GetLineLength() const { return m_nLineLength; }

protected:
    int InitSensor() override;

private:
    int ReadLineLength();  // register 46 + 6 pixel clocks
    int m_nLineLength = 0;
};

class CModel49Sdk : public CNoxCmos4849Sdk {
public:
    CModel49Sdk();
    ~CModel49Sdk() override;
    int SetMirrorH(int on) override;                  // register 2 bit 1
    int SetMirrorV(int on) override;                  // register 2 bit 0
    int SetColorMode(int mode) override;              // and register 0x50 bit 0

protected:
    int FrameExtension(int b) const override;

private:
    int SetReadoutBit(int bit, int on);
};
