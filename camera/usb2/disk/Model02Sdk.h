// The two-disk camera of type 2: a fixed window, gain, exposure and mirrors, every register write
// going to both of its disks.
#pragma once
#include <cstdint>

#include "camera/usb2/disk/TavrelUSB3Lib2.h"

class CModel02Sdk : public CTavrelUSB3Lib2 {
public:
    CModel02Sdk();
    ~CModel02Sdk() override;

    // The arguments play no part: the window is always 0, 0, 2048, 1080 without binning.
    int SetCaptureWindow(int x, int y, int width, int height, int mode) override;
    int SetMirrorH(int on) override;
    int SetMirrorV(int on) override;
    int GetMirrorH() override;
    int GetMirrorV() override;

    int SetGain(int value);
    int GetGain() { return m_nGain < 0 ? 0 : m_nGain; }
    int SetExposure(int value);
    // 0 when never set (out unchanged), else out = the stored exposure and 1.
    int GetExposure(int* out);
    // The 16-bit write to both disks: first sectors to disk 1 and 2, then the second sectors.
    // 0 unless both disks are open and all four writes went through.
    int WriteRegister(int address, int value);

    int GetMirrorBits() const { return m_bMirror; }

private:
    int SetMirrorBit(int bit, int on, int* flag);

    uint8_t m_bMirror = 0;  // bit 0 horizontal, bit 1 vertical
    int m_nGain = -1;       // -1: never set
    int m_nExposure = -1;
};
