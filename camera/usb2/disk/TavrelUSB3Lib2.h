// Disk-class USB 3.0 adapter of the camera that presents itself as two disks (type 2). Camera n
// is the pair of recognised disks 2n and 2n + 1 in drive order. Each disk delivers whole frames of
// its own, read by a capture thread per disk into three slots of its own; the first byte of a
// frame numbers it, and its value modulo 7 (the tag) tells which disk holds the newer frame.
// GetImage holds the slot it copies and each capture thread writes past it (DiskFrameSlots.h).
//
// The base's drive handle, slots and capture thread play no part here; its window, binning
// mode, poll count, frame rate, device count and mirror flags do. Each capture thread writes only
// its own drive's slots, counter and state; the frame count behind the frame rate is shared and
// atomic. Register access pauses both threads (the pause bracket of the base).
#pragma once
#include <atomic>

#include "camera/usb2/disk/TavrelUSB3Lib.h"

class CTavrelUSB3Lib2 : public CTavrelUSB3Lib {
public:
    static constexpr int kDriveCount = 2;
    static constexpr int kScanDrives = 32;  // drives 0..31
    static constexpr int kTagModulus = 7;

    CTavrelUSB3Lib2();
    ~CTavrelUSB3Lib2() override;

    int StartSnapshot() override;
    int GetSnapshot(void* buffer, int arg1, int arg2, int arg3) override;
    int StartCapture() override;
    int StopCapture() override;
    int GetFrameStatus() override;
    int GetImage(void* buffer, int arg1, int arg2, int arg3) override;
    int GetDeviceIndex() override { return m_nDiskIndex / 2; }
    int SetDeviceIndex(int index) override;  // 0 when both disks opened, 1 otherwise
    int PauseStream() override;
    void ResumeStream(int previous) override;
    int WaitFrame() override;
    int OpenDevice() override;  // 1 when both disks opened
    void CloseDevice() override;

    virtual void CaptureLoop1();
    virtual void CaptureLoop2();
    virtual int ReadFrame1(void* buffer, DWORD bytes);
    virtual int ReadFrame2(void* buffer, DWORD bytes);

    // For the camera record and tests.
    bool IsDiskOpen(int drive) const { return m_aDrives[drive].handle != INVALID_HANDLE_VALUE; }
    int GetDriveState(int drive) const { return m_aDrives[drive].state.load(); }
    int GetDiskIndex() const { return m_nDiskIndex; }
    // The tag of drive's newest frame not yet handed out (-1: none).
    int GetDriveTag(int drive) const { return DriveTag(drive).tag; }

protected:
    struct Slot {
        unsigned char* buffer = nullptr;
        std::atomic<int> sequence{0};  // 0: empty or being written
        std::atomic<int> tag{0};       // first byte of the frame modulo 7
    };
    struct Drive {
        HANDLE handle = INVALID_HANDLE_VALUE;
        Slot slots[kSlotCount];
        int frameCounter = 0;                   // its capture thread's
        std::atomic<int> lastDelivered{0};      // the caller's side
        std::atomic<int> held{-1};              // the slot GetImage copies now (-1: none)
        std::atomic<int> state{DISK_STATE_IDLE};
        HANDLE thread = nullptr;
        DWORD threadId = 0;
        HANDLE endEvent = nullptr;
        // Lives as long as the object; armed only while WaitFrame waits.
        HANDLE frameEvent = nullptr;
        std::atomic<bool> frameArmed{false};
    };
    struct TagAt {
        int tag = -1;
        int sequence = 0;
    };

    // The body of drive k's capture thread.
    void RunCapture(int drive);
    TagAt DriveTag(int drive) const;
    int BeginCaptures(int state);
    void ReleaseDriveSlots();
    void EndDriveThread(int drive, DWORD waitMs);
    void CopyFrom(int drive, int slot, void* buffer);

    Drive m_aDrives[kDriveCount];
    int m_nDiskIndex = 0;
    std::atomic<int> m_nSharedFrames{0};  // both threads' frames since the last rate update
    std::atomic<bool> m_bWaitBusy{false};

private:
    static DWORD WINAPI Capture1Entry(LPVOID self);
    static DWORD WINAPI Capture2Entry(LPVOID self);
};
