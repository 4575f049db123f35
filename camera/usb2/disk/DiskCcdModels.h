// The CCD disk-class camera models of types 7..11: no window, frames polled without a start
// command, gain and exposure kept as last written and sent again at a capture start. What tells
// them apart is a row of the model table (registers, limits, write form, the start's resend);
// type 7 sends rows of 672 bytes and type 9 has a trigger.
#pragma once
#include "camera/usb2/disk/TavrelUSB3Lib.h"

// How a CCD model writes a 16-bit register value.
enum class DiskWordWrite {
    BytePair,  // two 8-bit writes (the base's WriteRegister16)
    Command,   // the 16-bit write command
};

// What a capture start sends again.
enum class DiskCcdResend {
    None,
    Settled,  // 100 ms, gain, 100 ms, exposure
    AtOnce,   // gain and exposure without waiting
};

struct DiskCcdModel {
    int type;
    int gainRegister;
    int gainMask;      // the gain written: v & gainMask, or at most gainMax when gainMask is 0
    int gainMax;
    int exposureRegister;
    uint32_t exposureMin, exposureMax;  // unsigned comparison of the whole value
    int exposureMask;  // applied after the clamp (0: none)
    DiskWordWrite write;
    DiskCcdResend resend;
};
const DiskCcdModel* FindDiskCcdModel(int type);

class CDiskCcdModelSdk : public CTavrelUSB3CCDLib {
public:
    ~CDiskCcdModelSdk() override;
    // Without the start command; types 7, 9, 10, 11 then send the kept gain and exposure again.
    int StartCapture() override;
    int StartSnapshot() override;
    int SetGain(int value);
    int GetGain() { return m_nGain < 0 ? 0 : m_nGain & 0xFFFF; }
    int SetExposure(int value);
    // The kept exposure, always 1 (0 before any was set).
    int GetExposure(int* out);
    // The camera record's register write of types 7, 10 and 11, in the type's form (its reads
    // go through ReadRegister16).
    int WriteRegister(int address, int value);

protected:
    explicit CDiskCcdModelSdk(int type);
    int WriteWord(int address, int value);

    const DiskCcdModel& m_model;
    int m_nGain = -1;      // -1: never set (not sent again at a start)
    int m_nExposure = -1;
};

class CModel07Sdk : public CDiskCcdModelSdk {
public:
    CModel07Sdk();
    ~CModel07Sdk() override;
    // Rows of 672 bytes, the first 656 pixels: the transfer and the copies follow them.
    DWORD GetTransferBytes() override;
    int GetImage(void* buffer, int arg1, int arg2, int arg3) override;
    int GetSnapshot(void* buffer, int arg1, int arg2, int arg3) override;

    static constexpr int kRowBytes = 672;
    static constexpr int kRows = 494;

private:
    void CopyRows(int slot, void* buffer);
};

class CModel08Sdk : public CDiskCcdModelSdk {
public:
    CModel08Sdk();
    ~CModel08Sdk() override;
};

class CModel09Sdk : public CDiskCcdModelSdk {
public:
    CModel09Sdk();
    ~CModel09Sdk() override;
    // Registers 0x20 (bit 4 clear when on) and 0x21 (low nibble 14 on, 1 off).
    int SetTriggerMode(int on) override;
    int GetTriggerMode() override { return 1; }
};

class CModel10Sdk : public CDiskCcdModelSdk {
public:
    CModel10Sdk();
    ~CModel10Sdk() override;
};

class CModel11Sdk : public CDiskCcdModelSdk {
public:
    CModel11Sdk();
    ~CModel11Sdk() override;
};
