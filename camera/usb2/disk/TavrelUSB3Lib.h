// Base of every disk-class USB 3.0 camera adapter (types 2..17). It owns the handle of the
// camera's disk, counts and opens the camera with the disk protocol
// (camera/usb2/disk/DiskProtocol.h), runs one capture thread that reads frames into three slots
// stamped with sequence numbers, hands the newest frame to the camera record, measures the frame
// rate, and offers register access while the capture thread is paused.
//
// The slots take no lock (camera/usb2/disk/DiskFrameSlots.h): the capture thread never writes the
// newest slot nor the one GetImage holds while it copies, and it sets a slot's sequence number to
// 0 before writing the frame and to the new number after, both as atomic stores. The capture
// state is an atomic word written by both sides. Each published frame and each end of a capture
// thread sets the frame signal, so the image window's capture thread waits for frames instead of
// polling the frame status.
// Register access shares the drive handle with the capture thread: every per-model operation
// that talks to registers runs inside the pause bracket (RegisterAccess below), which one caller
// at a time holds: a second caller (automatic exposure on the image window's capture thread,
// a settings slider on the UI thread) waits until the first has resumed capture.
//
// Virtual operations are declared in the adapters' slot order; the derived bases append theirs
// after ReadRegister16. The per-model methods the camera record calls by type (gain, exposure,
// colour gains, the model's register access) belong to the model classes and are reached through
// the table of camera/usb2/disk/DiskModelCalls.h.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "FrameSignal.h"
#include "camera/usb2/disk/DiskFrameSlots.h"
#include "camera/usb2/disk/DiskProtocol.h"

// Result codes of the disk-class adapters.
enum DiskResult : int {
    DISK_OK = 0,
    DISK_REFUSED = 1,
    DISK_NO_FRAME = 2,  // GetImage: no whole frame to copy (none yet, or no buffer); nothing copied
    DISK_UNREACHABLE = 20,
};

// Capture states.
enum DiskCaptureState : int {
    DISK_STATE_IDLE = 0,
    DISK_STATE_LIVE = 1,
    DISK_STATE_SINGLE = 2,
    DISK_STATE_PAUSED = 3,
    DISK_STATE_STOP = 4,  // also: single frame done
    DISK_STATE_ERROR = 5,
};

class CTavrelUSB3Lib {
public:
    static constexpr int kSlotCount = 3;
    static constexpr DWORD kWaitFrameMs = 1000;
    static constexpr DWORD kPausedSleepMs = 10;

    CTavrelUSB3Lib();
    virtual ~CTavrelUSB3Lib();
    CTavrelUSB3Lib(const CTavrelUSB3Lib&) = delete;
    CTavrelUSB3Lib& operator=(const CTavrelUSB3Lib&) = delete;

    virtual void Halt() {}
    virtual void CountDevices(const char* modelString);
    virtual int SetBitMode16(int) { return 0; }  // 8-bit pixels only
    virtual void SetTimeout(int pollCount);      // 1..10000; anything else is ignored
    virtual int GetTimeout() { return m_nPollCount.load(); }
    virtual float GetFrameRate() { return m_fFrameRate.load(std::memory_order_relaxed); }
    virtual int StartSnapshot();
    virtual int RearmTrigger() { return 1; }
    virtual int WaitTriggerFrame() { return 1; }
    virtual int Reserved10() { return 0; }
    virtual int GetSnapshot(void* buffer, int arg1, int arg2, int arg3);
    virtual int StartCapture();
    virtual int StopCapture();
    virtual void CaptureLoop();
    virtual int GetFrameStatus();  // 1 error, 2 nothing new, 3 new frame
    // Copies the newest whole frame: 0, or DISK_NO_FRAME (nothing copied) when there is none.
    virtual int GetImage(void* buffer, int arg1, int arg2, int arg3);
    virtual int GetDeviceCount() { return m_nDeviceCount; }
    virtual int IsValidDevice(int index);
    virtual int GetDeviceIndex() { return m_nDeviceIndex; }
    virtual int SetDeviceIndex(int index);  // 0 when a drive was opened, 1 otherwise
    virtual int SetCaptureWindow(int, int, int, int, int) { return DISK_REFUSED; }
    virtual void GetCaptureWindow(int* x, int* y, int* width, int* height, int* mode);
    virtual int SetMirrorH(int) { return 1; }
    virtual int SetMirrorV(int) { return 1; }
    virtual int GetMirrorH() { return 0; }
    virtual int GetMirrorV() { return 0; }
    virtual int SetTriggerMode(int) { return 0; }
    virtual int GetTriggerMode() { return 0; }
    virtual int SetClock(int) { return 0; }
    virtual int GetClock(int*) { return 0; }  // the out value stays as it was
    virtual int Reserved31(int) { return 0; }
    virtual int Reserved32(int) { return 0; }
    virtual int Reserved33(int, int) { return 0; }
    virtual int Reserved34(int, int) { return 0; }
    virtual int PauseStream();  // 1 paused, 0 nothing to pause, -1 the thread did not idle
    virtual void ResumeStream(int previous);
    virtual int WaitFrame();    // 1 when the capture thread finished a pass within 1000 ms
    virtual DWORD GetTransferBytes();
    virtual DWORD GetImageBytes();
    virtual int OpenDevice();   // 1 when a drive was opened
    virtual void CloseDevice();
    virtual int ReadFrame(void* buffer, DWORD bytes);  // 1 / 0
    virtual int WriteRegister8(int address, int value);
    virtual int ReadRegister8(int address, unsigned char* value);
    // Two 8-bit writes or reads, inside the register access bracket (the camera record calls
    // them on a streaming camera; inside a bracket they pause nothing more).
    virtual int WriteRegister16(int address, int value);
    virtual int ReadRegister16(int address, int* value);

    // Waits until a capture thread published a frame or ended since the last wait, or
    // ReleaseFrameWait was called, at most boundMs; true when woken. The frame status then tells.
    bool WaitFrameSignal(DWORD boundMs);
    void ReleaseFrameWait() { SignalFrame(); }

    int GetBinningMode() const { return m_nBinningMode; }
    int GetCaptureState() const { return m_nCaptureState.load(); }
    int GetSlotSequence(int slot) const { return m_aSlots[slot].sequence.load(); }
    bool IsDriveOpen() const { return m_hDrive != INVALID_HANDLE_VALUE; }

protected:
    // The register access bracket: pauses live capture for the life of the object and resumes
    // it afterwards, also when the register traffic ends by an exception. Paused() is false when
    // the capture thread did not idle: the operation then fails without camera access.
    // The adapter's register lock is held from before the pause until after the resume: each
    // step is a seek and a transfer on the one drive handle, and a caller that found capture
    // already paused by another would send its sectors between the other's, and see capture
    // resumed under its own traffic. The lock is recursive: operations nest brackets (a gain
    // write through WriteRegister16), and an inner bracket pauses nothing more.
    class RegisterAccess {
    public:
        explicit RegisterAccess(CTavrelUSB3Lib& owner)
            : m_owner(owner), m_hold(owner.m_registerLock, std::defer_lock) {
            if (!m_hold.try_lock()) {
                owner.NotifyBracketWait();
                m_hold.lock();
            }
            m_previous = owner.PauseStream();
        }
        ~RegisterAccess() {
            if (m_previous != -1) m_owner.ResumeStream(m_previous);
        }
        RegisterAccess(const RegisterAccess&) = delete;
        RegisterAccess& operator=(const RegisterAccess&) = delete;
        bool Paused() const { return m_previous != -1; }

    private:
        CTavrelUSB3Lib& m_owner;
        std::unique_lock<std::recursive_mutex> m_hold;
        int m_previous = -1;
    };

public:
    // Tests: called on a thread that finds another inside the register access bracket, just
    // before it waits for it.
    using BracketWaitHook = void (*)(void* context);
    void SetBracketWaitHook(BracketWaitHook hook, void* context) {
        m_pBracketWaitContext = context;
        m_pfnBracketWait = hook;
    }
    // Tests: called by GetImage with the slot it holds (drive 0, or the disk of a two-disk camera;
    // the slot's buffer and size) before it copies the frame out.
    using FrameCopyHook = void (*)(void* context, int drive, const unsigned char* slot, DWORD bytes);
    void SetFrameCopyHook(FrameCopyHook hook, void* context) {
        m_pCopyContext = context;
        m_pfnCopyHook = hook;
    }

    // Tests: called by GetImage between its look for the newest slot and its first load of that
    // slot's sequence number (drive 0, or the disk of a two-disk camera; the slot looked at).
    using SlotLookHook = void (*)(void* context, int drive, int slot);
    void SetSlotLookHook(SlotLookHook hook, void* context) {
        m_pLookContext = context;
        m_pfnLookHook = hook;
    }

protected:
    struct FrameSlot {
        unsigned char* buffer = nullptr;
        std::atomic<int> sequence{0};  // 0: empty or being written
    };

    // The per-model constructor's steps: model id and sensor size of the type, the count of its
    // cameras (disksPerCamera disks each), and device index 0 opened when one exists.
    void InitModel(int type, int disksPerCamera = 1);
    // Starts the capture thread in `state` after allocating the slots; sendStart: the start
    // command first (types 7..11 start without it).
    int BeginCapture(int state, bool sendStart);
    void ReleaseSlots();
    // Ends the capture thread: waits for its end event up to waitMs, then closes its handles.
    void EndThread(DWORD waitMs);
    int NewestSlot() const;  // highest sequence number, ties to the lowest index
    int TakeSlotToWrite();   // the capture thread's next live slot, its sequence number 0
    void NotifyFrameCopy(int drive, const unsigned char* slot, DWORD bytes) {
        if (FrameCopyHook hook = m_pfnCopyHook.load()) hook(m_pCopyContext.load(), drive, slot, bytes);
    }
    void NotifySlotLook(int drive, int slot) {
        if (SlotLookHook hook = m_pfnLookHook.load()) hook(m_pLookContext.load(), drive, slot);
    }
    // GetImage's hold of the newest whole frame of `slots` (drive `drive`'s); its Sequence() is 0
    // when there is none.
    template <class Slot, size_t N>
    dv::disk::SlotHold HoldNewest(const Slot (&slots)[N], std::atomic<int>& held, int drive = 0) {
        return dv::disk::SlotHold(slots, held, [this, drive](int slot) { NotifySlotLook(drive, slot); });
    }
    // Wakes a WaitFrameSignal: each capture thread calls it after it published a frame and before
    // it sets its end event.
    void SignalFrame() { m_frameSignal.Set(); }
    void CountFrame(DWORD* startTime, int* counted);

    HANDLE m_hDrive = INVALID_HANDLE_VALUE;
    uint16_t m_wModelId = 0;
    std::atomic<int> m_nPollCount{kDiskDefaultPollCount};
    std::atomic<float> m_fFrameRate{0.0f};
    int m_nX = 0, m_nY = 0, m_nWidth = 0, m_nHeight = 0;
    int m_nBinningMode = 0;
    int m_nMirrorH = 0, m_nMirrorV = 0;
    int m_nDeviceCount = 0;
    int m_nDeviceIndex = 0;
    FrameSlot m_aSlots[kSlotCount];
    int m_nFrameCounter = 0;    // capture thread only while it runs
    int m_nLastDelivered = 0;   // the caller's side
    std::atomic<int> m_nHeldSlot{-1};  // the slot GetImage copies now (-1: none)
    std::atomic<int> m_nCaptureState{DISK_STATE_IDLE};
    HANDLE m_hThread = nullptr;
    DWORD m_dwThreadId = 0;
    HANDLE m_hEndEvent = nullptr;
    // The frame event lives as long as the object and is armed only while WaitFrame waits, so the
    // capture thread never signals a handle that WaitFrame has closed.
    HANDLE m_hFrameEvent = nullptr;
    std::atomic<bool> m_bFrameArmed{false};
    // Set at each published frame and at a capture thread's end (SignalFrame); it too lives as
    // long as the object, so that a waiter never waits on a freed signal.
    dv::FrameSignal m_frameSignal;
    std::atomic<bool> m_bFrameWaitBusy{false};
    DWORD m_dwSlotBytes = 0;  // size of each slot buffer, fixed while the thread runs
    std::recursive_mutex m_registerLock;  // held over the whole register access bracket

private:
    static DWORD WINAPI CaptureThreadEntry(LPVOID self);
    void CopySlot(int slot, void* buffer);
    void NotifyBracketWait() {
        if (BracketWaitHook hook = m_pfnBracketWait.load()) hook(m_pBracketWaitContext.load());
    }

    std::atomic<BracketWaitHook> m_pfnBracketWait{nullptr};
    std::atomic<void*> m_pBracketWaitContext{nullptr};
    std::atomic<FrameCopyHook> m_pfnCopyHook{nullptr};
    std::atomic<void*> m_pCopyContext{nullptr};
    std::atomic<SlotLookHook> m_pfnLookHook{nullptr};
    std::atomic<void*> m_pLookContext{nullptr};
};

class CTavrelUSB3CMOSLib : public CTavrelUSB3Lib {};
class CTavrelUSB3CCDLib : public CTavrelUSB3Lib {};
