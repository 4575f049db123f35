// The CMOS disk-class camera models of types 3..6. Types 3, 5 and 6 read register 0 at every
// open: when it holds the type's identification word they read frames without polling and use
// the 16-bit register commands (writes read back while the verify flag is set); otherwise they
// keep the polled read and the older register path. What the four share (gain, exposure and
// colour-gain registers, limits, kept values, the access path) is a row of the model table; the
// windows, mirrors, type 4's clock and type 6's start are each model's own.
#pragma once
#include <cstdint>

#include "camera/usb2/disk/TavrelUSB3Lib.h"

// How a CMOS model reaches its registers when register 0 does not hold its identification word.
enum class DiskCmosPath {
    BytePairs,     // two 8-bit reads and writes (the base's 16-bit accessors)
    WritesOnly,    // the 16-bit write command; reads fail
};

struct DiskCmosModel {
    int type;
    uint16_t identificationWord;  // 0: none
    DWORD readPauseMs;            // of the 16-bit read command
    DiskCmosPath otherPath;       // without the identification word
    int gainRegister;
    int gainMax;                  // the low 16 bits, at most this
    int gainBits;                 // ORed into the written gain
    int exposureRegister;
    int colourRegisters[4];       // first green, blue, red, second green
    int colourMax;
    int colourBits;
    bool keepsValues;             // gain, exposure and colour gains answered from the kept values
};
const DiskCmosModel* FindDiskCmosModel(int type);

class CDiskCmosModelSdk : public CTavrelUSB3CMOSLib {
public:
    ~CDiskCmosModelSdk() override;

    // The drive scan; after a successful open register 0 is read into the identification word.
    int OpenDevice() override;
    // Direct (start command, no poll) with the identification word, else polled.
    int ReadFrame(void* buffer, DWORD bytes) override;
    // The type's access path (no pause bracket: the callers hold it).
    int ReadRegister16(int address, int* value) override;
    int WriteRegister16(int address, int value) override;

    // The camera record's calls, each inside the register access bracket.
    int SetGain(int value);
    int GetGain();
    int SetExposure(int value);
    int GetExposure(int* out);
    int SetColorGain(int colourRegister, int value);
    int ReadColorGain(int colourRegister, int* value);
    int ReadRegister(int address, int* value);
    int WriteRegister(int address, int value);

    uint16_t GetIdentificationWord() const { return m_wIdentificationWord; }
    bool Identified() const;

protected:
    explicit CDiskCmosModelSdk(int type);
    // Sets the verify flag for the life of the object.
    class Verifying {
    public:
        explicit Verifying(CDiskCmosModelSdk& owner) : m_owner(owner) { owner.m_bVerify = true; }
        ~Verifying() { m_owner.m_bVerify = false; }
        Verifying(const Verifying&) = delete;
        Verifying& operator=(const Verifying&) = delete;

    private:
        CDiskCmosModelSdk& m_owner;
    };
    // The 16-bit read command with the type's pause.
    int ReadWordCommand(int address, int* value);
    // Up to 10 tries of write and read-back, 10 ms apart; 1 as soon as the word reads back.
    int WriteVerified(int address, int value);
    // A register's value, or `fallback` when it cannot be read.
    int ReadOr(int address, int fallback);
    int ColourIndex(int colourRegister) const;  // 0..3, -1 for another register
    // The register a colour gain goes to (type 3 without its word uses its older set).
    virtual int ColourTarget(int colourRegister) const { return colourRegister; }

    const DiskCmosModel& m_model;
    uint16_t m_wIdentificationWord = 0;
    bool m_bVerify = false;
    int m_nGain = -1;  // kept values of the models that keep them; -1: never set
    int m_nExposure = -1;
    int m_aColourGains[4] = {-1, -1, -1, -1};
};

class CModel03Sdk : public CDiskCmosModelSdk {
public:
    CModel03Sdk();
    ~CModel03Sdk() override;
    int SetCaptureWindow(int x, int y, int width, int height, int mode) override;
    int SetMirrorV(int on) override;
    int GetMirrorV() override;
    // Row start, column start, row size, column size as last written.
    const int* WindowRegisters() const { return m_aWindow; }

protected:
    int ColourTarget(int colourRegister) const override;

private:
    int m_aWindow[4] = {};
};

class CModel04Sdk : public CDiskCmosModelSdk {
public:
    CModel04Sdk();
    ~CModel04Sdk() override;
    int SetCaptureWindow(int x, int y, int width, int height, int mode) override;
    int SetMirrorH(int on) override;
    int SetMirrorV(int on) override;
    int GetMirrorH() override;
    int GetMirrorV() override;
    int SetClock(int fast) override;
    int GetClock(int* fast) override;

private:
    int SetMirrorBit(int bit, int on, int* flag);
    int GetMirrorBit(int bit, int* flag);
};

// Types 5 and 6 send the output size they are programmed for; the transfer and the copies follow
// it, so that a rounded binned width never shears the picture.
class CDiskCmosOutputSdk : public CDiskCmosModelSdk {
public:
    DWORD GetTransferBytes() override;
    int GetImage(void* buffer, int arg1, int arg2, int arg3) override;
    int GetSnapshot(void* buffer, int arg1, int arg2, int arg3) override;
    int SetMirrorV(int on) override;
    int GetMirrorV() override;
    int GetReadMode() const { return m_nReadMode; }
    int GetOutputWidth() const { return m_nOutWidth; }
    int GetOutputHeight() const { return m_nOutHeight; }

protected:
    explicit CDiskCmosOutputSdk(int type);
    // Bit 14 (horizontal) or 15 (vertical) of the read-mode copy into register 0x3040, verified.
    int SetReadModeBit(int bit, int on, int* flag);
    void CopyOutput(int slot, void* buffer);
    // The end of a window change: reads of 0x30D4, 0x3044 and 0x301A, then 0x301A with bit 1
    // set and 0x0104 = 0.
    void EndWindowWrites();

    int m_nReadMode = 0x41;
    int m_nOutWidth = 0, m_nOutHeight = 0;  // what the camera sends
};

class CModel05Sdk : public CDiskCmosOutputSdk {
public:
    CModel05Sdk();
    ~CModel05Sdk() override;
    int SetCaptureWindow(int x, int y, int width, int height, int mode) override;
    int SetMirrorH(int on) override;
    int GetMirrorH() override;
};

class CModel06Sdk : public CDiskCmosOutputSdk {
public:
    CModel06Sdk();
    ~CModel06Sdk() override;
    // Without the identification word the kept gain, exposure and vertical mirror go again.
    int StartCapture() override;
    int SetCaptureWindow(int x, int y, int width, int height, int mode) override;
    int SetMirrorH(int) override { return DISK_OK; }
    int GetMirrorH() override { return m_nMirrorH; }
};
