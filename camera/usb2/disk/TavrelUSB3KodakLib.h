// Disk-class USB 3.0 adapter of the dual-tap camera whose frames come as two tagged half frames
// (type 17): the capture thread joins a first and a second half of the same tag and rebuilds the
// rows into a slot. A half whose partner never arrives is replaced by the next half of its kind.
#pragma once
#include <memory>

#include "camera/usb2/disk/DualTap.h"
#include "camera/usb2/disk/TavrelUSB3Lib.h"

class CTavrelUSB3KodakLib : public CTavrelUSB3Lib {
public:
    CTavrelUSB3KodakLib();
    ~CTavrelUSB3KodakLib() override;

    int StartSnapshot() override;
    int StartCapture() override;
    int StopCapture() override;
    void CaptureLoop() override;
    // The transfer size of a half frame: binned width x binned height / 2, rounded up to 512.
    virtual DWORD GetHalfFrameBytes();


protected:
    // Allocates the assembled frame and the half frame for the coming capture; false when they
    // cannot be had.
    bool PrepareHalves();
    void ReleaseHalves();
    void ClearTags();

    std::unique_ptr<unsigned char[]> m_pAssembled;  // binned width x height: first half, second half
    std::unique_ptr<unsigned char[]> m_pHalf;       // one half frame as read
    HalfFrameTags m_aHalfTags[kSlotCount];  // the capture thread's
    int m_nHalfWidth = 0;   // byte pairs per row
    int m_nReorder = 1;     // rows arrive as byte pairs
    // The geometry of the running capture (fixed at its start).
    int m_nFrameWidth = 0, m_nFrameHeight = 0;
    DWORD m_dwHalfBytes = 0;
};
