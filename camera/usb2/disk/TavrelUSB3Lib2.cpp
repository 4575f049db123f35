/*
 * Gives the two-disk camera its capture: OpenDevice opens the disk pair, BeginCaptures allocates
 * each drive's three slots, sends the start command and starts one thread per disk running
 * RunCapture, and GetImage and GetFrameStatus read the slots that thread publishes. Each drive's
 * atomic state word is written by both sides: the caller sets LIVE, SINGLE, PAUSED or STOP, and
 * the thread sets ERROR, or STOP after a single frame. The pause bracket moves LIVE drives to
 * PAUSED and waits for each thread's frame event before register traffic. StopCapture must end
 * both threads before slots or handles are freed.
 */
#include "camera/usb2/disk/TavrelUSB3Lib2.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Clock.h"
#include "camera/usb2/disk/DiskFrameSlots.h"

CTavrelUSB3Lib2::CTavrelUSB3Lib2() {
    // Manual-reset events made once and kept until the destructor, so WaitFrame never waits on a
    // closed handle; a drive whose event failed is skipped by WaitFrame.
    for (Drive& d : m_aDrives) d.frameEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

CTavrelUSB3Lib2::~CTavrelUSB3Lib2() {
    // Both threads must end before the disk handles they read from are closed.
    CTavrelUSB3Lib2::StopCapture();
    for (Drive& d : m_aDrives) {
        CloseDiskCamera(&d.handle);
        if (d.frameEvent) CloseHandle(d.frameEvent);
    }
}

// ---- device ---------------------------------------------------------------------------------

int CTavrelUSB3Lib2::SetDeviceIndex(int index) {
    if (!IsValidDevice(index)) return DISK_REFUSED;
    // Camera n is disks 2n and 2n + 1, e.g. index 1 opens disks 2 and 3.
    m_nDiskIndex = index * 2;
    return OpenDevice() ? DISK_OK : DISK_REFUSED;
}

// The recognised disks 2n and 2n + 1 of the scan: the second is the next camera disk after the
// first. The first stays open when the second is missing (CloseDevice closes it).
int CTavrelUSB3Lib2::OpenDevice() {
    for (Drive& d : m_aDrives) CloseDiskCamera(&d.handle);
    m_aDrives[0].handle = OpenDiskCamera(m_wModelId, m_nDiskIndex, kScanDrives);
    if (m_aDrives[0].handle == INVALID_HANDLE_VALUE) return 0;
    m_aDrives[1].handle = OpenDiskCamera(m_wModelId, m_nDiskIndex + 1, kScanDrives);
    // 1 only when both disks opened.
    return IsDiskOpen(1) ? 1 : 0;
}

void CTavrelUSB3Lib2::CloseDevice() {
    StopCapture();
    for (Drive& d : m_aDrives) CloseDiskCamera(&d.handle);
}

// ---- capture --------------------------------------------------------------------------------

void CTavrelUSB3Lib2::ReleaseDriveSlots() {
    for (Drive& d : m_aDrives)
        for (Slot& slot : d.slots) {
            delete[] slot.buffer;
            slot.buffer = nullptr;
            // A zero sequence makes DriveTag and the slot hold see no frame here after release.
            slot.sequence = 0;
            slot.tag = 0;
        }
    m_dwSlotBytes = 0;
}

int CTavrelUSB3Lib2::BeginCaptures(int state) {
    // A thread that is still running is told to stop first, so the unbounded waits below return.
    for (Drive& d : m_aDrives)  // an earlier run that ended on its own: reap it
        if (d.thread || d.endEvent) d.state = DISK_STATE_STOP;
    for (int k = 0; k < kDriveCount; ++k) EndDriveThread(k, INFINITE);
    ReleaseDriveSlots();
    const DWORD bytes = GetTransferBytes();
    for (Drive& d : m_aDrives) {
        for (Slot& slot : d.slots) {
            slot.buffer = new (std::nothrow) unsigned char[bytes];
            // Frees every slot already allocated, on both drives, and leaves the slot size 0.
            if (!slot.buffer) {
                ReleaseDriveSlots();
                return DISK_REFUSED;
            }
        }
        d.frameCounter = 0;
        d.lastDelivered = 0;
    }
    m_dwSlotBytes = bytes;
    m_nSharedFrames = 0;
    for (Drive& d : m_aDrives)
        if (d.handle != INVALID_HANDLE_VALUE && !SendDiskStart(d.handle)) return DISK_UNREACHABLE;
    // Set before the threads start, so each loop's first state load sees it.
    for (Drive& d : m_aDrives) d.state = state;
    LPTHREAD_START_ROUTINE entries[kDriveCount] = {Capture1Entry, Capture2Entry};
    for (int k = 0; k < kDriveCount; ++k) {
        Drive& d = m_aDrives[k];
        d.endEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // The thread starts only with its end event, which RunCapture sets at its end and
        // EndDriveThread waits on.
        if (d.endEvent) d.thread = CreateThread(nullptr, 0, entries[k], this, 0, &d.threadId);
        if (d.thread) continue;
        // Ends a first thread already started and frees the slots.
        StopCapture();  // a capture without both threads is no capture
        return DISK_REFUSED;
    }
    return DISK_OK;
}

int CTavrelUSB3Lib2::StartCapture() { return BeginCaptures(DISK_STATE_LIVE); }
int CTavrelUSB3Lib2::StartSnapshot() { return BeginCaptures(DISK_STATE_SINGLE); }

DWORD WINAPI CTavrelUSB3Lib2::Capture1Entry(LPVOID self) {
    static_cast<CTavrelUSB3Lib2*>(self)->CaptureLoop1();
    return 0;
}

DWORD WINAPI CTavrelUSB3Lib2::Capture2Entry(LPVOID self) {
    static_cast<CTavrelUSB3Lib2*>(self)->CaptureLoop2();
    return 0;
}

void CTavrelUSB3Lib2::CaptureLoop1() { RunCapture(0); }
void CTavrelUSB3Lib2::CaptureLoop2() { RunCapture(1); }

int CTavrelUSB3Lib2::ReadFrame1(void* buffer, DWORD bytes) {
    return ReadDiskFramePolled(m_aDrives[0].handle, buffer, bytes, m_nPollCount.load()) ? 1 : 0;
}

int CTavrelUSB3Lib2::ReadFrame2(void* buffer, DWORD bytes) {
    return ReadDiskFramePolled(m_aDrives[1].handle, buffer, bytes, m_nPollCount.load()) ? 1 : 0;
}

// The base capture loop on one drive's slots; each frame keeps its tag, both drives' frames
// count toward the frame rate, which the first drive's thread computes.
void CTavrelUSB3Lib2::RunCapture(int k) {
    Drive& d = m_aDrives[k];
    dv::IClock& clock = dv::CurrentClock();
    d.frameCounter = 0;
    DWORD startTime = clock.TimeGetTime();
    for (;;) {
        const int state = d.state.load();
        if (state == DISK_STATE_STOP) break;
        if (state == DISK_STATE_LIVE || state == DISK_STATE_SINGLE) {
            // A single frame always lands in slot 0, where GetSnapshot copies it; a live frame
            // goes to a slot past the newest and the held one.
            const int index = state == DISK_STATE_SINGLE ? 0 : dv::disk::TakeSlotToWrite(d.slots, d.held);
            Slot& slot = d.slots[index];
            // Zero while the read runs, so no reader takes a half-written slot.
            slot.sequence = 0;
            const int read = k == 0 ? ReadFrame1(slot.buffer, m_dwSlotBytes) : ReadFrame2(slot.buffer, m_dwSlotBytes);
            if (!read) {
                d.state = DISK_STATE_ERROR;
                break;
            }
            // E.g. first byte 20 gives tag 6; the tag is stored before the sequence number that
            // publishes the frame.
            slot.tag = slot.buffer[0] % kTagModulus;
            slot.sequence = ++d.frameCounter;
            SignalFrame();
            if (state == DISK_STATE_SINGLE) {
                int single = DISK_STATE_SINGLE;
                // Only SINGLE becomes STOP, so a state set meanwhile by the caller stands.
                d.state.compare_exchange_strong(single, DISK_STATE_STOP);
            }
            // Both threads add here, but only drive 0 computes the rate: e.g. 30 frames over 1200
            // ms give 25 fps. Subtracting the frames counted, instead of zeroing, keeps any drive
            // 1 frame added after the load.
            const int frames = ++m_nSharedFrames;
            const DWORD now = clock.TimeGetTime();
            if (k == 0 && now - startTime > 1000) {
                m_fFrameRate.store(static_cast<float>(frames) * 1000.0f / static_cast<float>(now - startTime),
                                   std::memory_order_relaxed);
                m_nSharedFrames -= frames;
                startTime = now;
            }
        }
        // Set after every pass, paused ones included; once WaitFrame sees it after a pause, any
        // read the thread had started is done and it reads nothing while paused.
        if (d.frameArmed.load()) SetEvent(d.frameEvent);
        if (d.state.load() == DISK_STATE_PAUSED) clock.Sleep(kPausedSleepMs);
    }
    // Wakes a frame waiter before the end event, as the base requires.
    SignalFrame();
    SetEvent(d.endEvent);
}

void CTavrelUSB3Lib2::EndDriveThread(int k, DWORD waitMs) {
    Drive& d = m_aDrives[k];
    if (d.endEvent) {
        // A thread still reading when a bounded wait runs out is told to stop and waited for.
        if (WaitForSingleObject(d.endEvent, waitMs) == WAIT_TIMEOUT) {
            d.state = DISK_STATE_STOP;
            WaitForSingleObject(d.endEvent, INFINITE);
        }
        CloseHandle(d.endEvent);
    }
    if (d.thread) {
        WaitForSingleObject(d.thread, INFINITE);
        CloseHandle(d.thread);
    }
    // Cleared so a later BeginCaptures or StopCapture finds no thread to end.
    d.thread = nullptr;
    d.threadId = 0;
    d.endEvent = nullptr;
}

int CTavrelUSB3Lib2::StopCapture() {
    for (Drive& d : m_aDrives) d.state = DISK_STATE_STOP;
    for (int k = 0; k < kDriveCount; ++k) EndDriveThread(k, INFINITE);
    // IDLE afterwards, so a later PauseStream finds nothing live to pause.
    for (Drive& d : m_aDrives) d.state = DISK_STATE_IDLE;
    ReleaseDriveSlots();
    return DISK_OK;
}

// ---- frames ---------------------------------------------------------------------------------

CTavrelUSB3Lib2::TagAt CTavrelUSB3Lib2::DriveTag(int k) const {
    const Drive& d = m_aDrives[k];
    TagAt found;
    for (const Slot& slot : d.slots) {
        const int sequence = slot.sequence.load();
        // Keeps the last slot in index order whose number is above the last delivered one; a slot
        // being written has 0 and never counts, and tag -1 means none.
        if (sequence > d.lastDelivered.load()) found = {slot.tag.load(), sequence};
    }
    return found;
}

int CTavrelUSB3Lib2::GetFrameStatus() {
    for (const Drive& d : m_aDrives)
        if (d.state.load() == DISK_STATE_ERROR) return 1;
    return DriveTag(0).tag < 0 && DriveTag(1).tag < 0 ? 2 : 3;
}

void CTavrelUSB3Lib2::CopyFrom(int k, int slot, void* buffer) {
    Drive& d = m_aDrives[k];
    const int sequence = d.slots[slot].sequence.load();
    // Never copies more than a slot holds.
    const DWORD bytes = std::min(DiskImageBytes(m_nWidth, m_nHeight, m_nBinningMode), m_dwSlotBytes);
    std::memcpy(buffer, d.slots[slot].buffer, bytes);
    // The number loaded before the copy is recorded as delivered.
    d.lastDelivered = sequence;
}

// The tags run modulo 7 and the drives take turns, so the newer of two tags is the one at most
// three steps ahead of the other (6 is older than 0); equal tags go to the second drive. A
// drive's frames older than the one handed out count as delivered: the picture never steps back.
int CTavrelUSB3Lib2::GetImage(void* buffer, int, int, int) {
    const TagAt first = DriveTag(0), second = DriveTag(1);
    if (first.tag < 0 && second.tag < 0) return DISK_NO_FRAME;
    bool takeFirst = second.tag < 0;
    if (first.tag >= 0 && second.tag >= 0) {
        // E.g. tags 1 and 6 give ahead 2, so the first drive is newer; tags 6 and 1 give 5, so the
        // second; equal tags give 0, so the second.
        const int ahead = (first.tag - second.tag + kTagModulus) % kTagModulus;
        takeFirst = ahead >= 1 && ahead <= kTagModulus / 2;
    }
    const int chosen = takeFirst ? 0 : 1;
    const TagAt& other = takeFirst ? second : first;
    if (!buffer || !m_aDrives[chosen].slots[0].buffer) return DISK_NO_FRAME;
    {
        Drive& taken = m_aDrives[chosen];
        // The hold ends with this block, before the other drive is marked.
        const dv::disk::SlotHold hold = HoldNewest(taken.slots, taken.held, chosen);
        // The chosen slot may be mid-write by now; nothing is copied then.
        if (!hold.Sequence()) return DISK_NO_FRAME;
        NotifyFrameCopy(chosen, taken.slots[hold.Slot()].buffer, m_dwSlotBytes);
        CopyFrom(chosen, hold.Slot(), buffer);
    }
    Drive& passed = m_aDrives[1 - chosen];
    // The passed drive's undelivered frame counts as delivered, so it is never shown after this
    // newer one.
    if (other.tag >= 0 && other.sequence > passed.lastDelivered.load()) passed.lastDelivered = other.sequence;
    return DISK_OK;
}

int CTavrelUSB3Lib2::GetSnapshot(void* buffer, int, int, int) {
    // A thread still reading after the poll count in milliseconds is stopped and waited for.
    for (int k = 0; k < kDriveCount; ++k) EndDriveThread(k, static_cast<DWORD>(m_nPollCount.load()));
    for (Drive& d : m_aDrives) d.state = DISK_STATE_IDLE;
    // Copies drive 0's slot 0 only, where its single frame was read.
    if (buffer && m_aDrives[0].slots[0].buffer) CopyFrom(0, 0, buffer);
    return DISK_OK;
}

// ---- pause bracket --------------------------------------------------------------------------

// Only live drives are paused and waited for: a drive whose thread ended with an error keeps
// its error state (GetFrameStatus goes on reporting it).
int CTavrelUSB3Lib2::PauseStream() {
    bool paused = false;
    for (Drive& d : m_aDrives) {
        int live = DISK_STATE_LIVE;
        // Only LIVE becomes PAUSED; paused is true when any drive was live.
        paused |= d.state.compare_exchange_strong(live, DISK_STATE_PAUSED);
    }
    if (!paused) return 0;
    if (WaitFrame() == 1) return 1;
    // A drive that did not finish a pass within the wait: both are resumed and -1 makes the
    // bracket skip its register traffic.
    ResumeStream(1);
    return -1;
}

void CTavrelUSB3Lib2::ResumeStream(int previous) {
    if (!previous) return;
    for (Drive& d : m_aDrives) {
        int paused = DISK_STATE_PAUSED;
        d.state.compare_exchange_strong(paused, DISK_STATE_LIVE);
    }
}

int CTavrelUSB3Lib2::WaitFrame() {
    // A second caller while one waits gets 0 at once.
    if (m_bWaitBusy.exchange(true)) return 0;
    bool passed = true;
    for (Drive& d : m_aDrives) {
        if (!passed) break;
        if (!d.frameEvent || d.state.load() != DISK_STATE_PAUSED) continue;  // nothing runs there
        ResetEvent(d.frameEvent);
        d.frameArmed = true;
        // A failed wait ends the loop; with both drives paused the wait can take up to 2000 ms.
        passed = WaitForSingleObject(d.frameEvent, kWaitFrameMs) == WAIT_OBJECT_0;
        d.frameArmed = false;
    }
    m_bWaitBusy = false;
    return passed ? 1 : 0;
}
