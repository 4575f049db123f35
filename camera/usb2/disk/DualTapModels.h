// The dual-tap disk-class camera models: types 12..16 transfer each frame in one piece into a
// staging frame whose rows are rebuilt into the slot; type 17 joins two tagged half frames
// (CTavrelUSB3KodakLib). All six share one register set for binning, gain and exposure, written
// with the 16-bit register write inside the register access bracket.
#pragma once
#include <memory>

#include "camera/usb2/disk/DualTap.h"
#include "camera/usb2/disk/TavrelUSB3KodakLib.h"
#include "camera/usb2/disk/TavrelUSB3Lib.h"

// Gain, exposure, binning and the drive open of the dual-tap models over either adapter base.
template <class Base>
class CDualTapModel : public Base {
public:
    int SetGain(int value);
    int GetGain() { return m_nGain < 0 ? 0 : m_nGain & 0xFFFF; }
    int SetExposure(int value);
    // 0 when never set (out unchanged), else out = the stored exposure and 1.
    int GetExposure(int* out);
    // Binning only: the window keeps the full sensor. 20 when live capture did not pause, 1 for
    // a mode above 3 (stored all the same), else 0.
    int SetCaptureWindow(int x, int y, int width, int height, int mode) override;
    int OpenDevice() override;
    // The 16-bit register write of the disk protocol.
    int WriteRegister(int address, int value);
    int IsWindowDirty() const { return m_bWindowDirty; }

protected:
    explicit CDualTapModel(int type) : m_limits(FindDualTapLimits(type)) {}
    // After a live start: the stored gain and exposure again, 100 ms apart.
    void ResendGainAndExposure();

    const DualTapLimits& m_limits;
    int m_nGain = -1;      // -1: never set
    int m_nExposure = -1;  // -1: never set
    int m_bWindowDirty = 1;
};

// Types 12..16: one-piece frames through a staging frame.
class CDualTapOnePieceSdk : public CDualTapModel<CTavrelUSB3Lib> {
public:
    ~CDualTapOnePieceSdk() override;
    int StartSnapshot() override;
    int StartCapture() override;
    int StopCapture() override;
    void CaptureLoop() override;

protected:
    explicit CDualTapOnePieceSdk(int type);
    bool PrepareStaging();

    std::unique_ptr<unsigned char[]> m_pStaging;  // one transfer as read
    DWORD m_dwStagingBytes = 0;
    int m_nHalfWidth = 0;
    int m_nReorder = 1;
    int m_nFrameWidth = 0, m_nFrameHeight = 0;  // of the running capture
};

class CModel12Sdk : public CDualTapOnePieceSdk {
public:
    CModel12Sdk();
    ~CModel12Sdk() override;
};
class CModel13Sdk : public CDualTapOnePieceSdk {
public:
    CModel13Sdk();
    ~CModel13Sdk() override;
};
class CModel14Sdk : public CDualTapOnePieceSdk {
public:
    CModel14Sdk();
    ~CModel14Sdk() override;
};
class CModel15Sdk : public CDualTapOnePieceSdk {
public:
    CModel15Sdk();
    ~CModel15Sdk() override;
};
class CModel16Sdk : public CDualTapOnePieceSdk {
public:
    CModel16Sdk();
    ~CModel16Sdk() override;
};

// Type 17: tagged half frames.
class CModel17Sdk : public CDualTapModel<CTavrelUSB3KodakLib> {
public:
    CModel17Sdk();
    ~CModel17Sdk() override;
    int StartCapture() override;
};
