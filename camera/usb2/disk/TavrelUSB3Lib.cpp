/*
 * Implements the shared adapter of the disk-class cameras. It counts and opens devices by model
 * id, runs a capture thread that fills frame slots, hands frames to callers, and provides the
 * pause bracket used around register access. BeginCapture allocates slots of the transfer size,
 * may send the start command, and starts the thread on CaptureLoop. StopCapture sets the stop
 * state, waits for the thread and frees the slots. The thread and the caller share
 * m_nCaptureState, the slot sequences and the frame event, so state changes use atomic stores or
 * compare-exchanges.
 */
#include "camera/usb2/disk/TavrelUSB3Lib.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Clock.h"
#include "camera/usb2/disk/DiskFrameSlots.h"
#include "camera/usb2/disk/DiskModelTable.h"

CTavrelUSB3Lib::CTavrelUSB3Lib() {
    // The event is manual-reset and starts unsignalled; WaitFrame resets it before each wait and
    // returns 0 when it is missing.
    m_hFrameEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

// The per-model destructors close the device first; this stops whatever is left, so that no
// thread outlives the object.
CTavrelUSB3Lib::~CTavrelUSB3Lib() {
    CTavrelUSB3Lib::StopCapture();
    CloseDiskCamera(&m_hDrive);
    if (m_hFrameEvent) CloseHandle(m_hFrameEvent);
}

// An unknown type keeps the default id and size. The first camera is opened when the count allows
// one.
void CTavrelUSB3Lib::InitModel(int type, int disksPerCamera) {
    if (const DiskModelInfo* info = FindDiskModel(type)) {
        m_wModelId = info->modelId;
        m_nWidth = info->width;
        m_nHeight = info->height;
    }
    CountDevices(DiskModelString(type).c_str());
    // max guards against dividing by zero. With 5 listed disks and 2 per camera, the count is 2.
    m_nDeviceCount /= std::max(1, disksPerCamera);
    if (IsValidDevice(0)) {
        m_nDeviceIndex = 0;
        OpenDevice();
    }
}

void CTavrelUSB3Lib::CountDevices(const char* modelString) {
    m_nDeviceCount = CountDiskCameras(modelString);
    m_nDeviceIndex = 0;
}

void CTavrelUSB3Lib::SetTimeout(int pollCount) {
    // An out-of-range count is ignored and the old count stays.
    if (pollCount >= 1 && pollCount <= kDiskMaxPollCount) m_nPollCount = pollCount;
}

int CTavrelUSB3Lib::IsValidDevice(int index) {
    return index >= 0 && index < m_nDeviceCount ? 1 : 0;
}

int CTavrelUSB3Lib::SetDeviceIndex(int index) {
    if (!IsValidDevice(index)) return DISK_REFUSED;
    m_nDeviceIndex = index;
    // A failed open still leaves the new index stored.
    return OpenDevice() ? DISK_OK : DISK_REFUSED;
}

void CTavrelUSB3Lib::GetCaptureWindow(int* x, int* y, int* width, int* height, int* mode) {
    if (x) *x = m_nX;
    if (y) *y = m_nY;
    if (width) *width = m_nWidth;
    if (height) *height = m_nHeight;
    if (mode) *mode = m_nBinningMode;
}

// ---- Capture ----

void CTavrelUSB3Lib::ReleaseSlots() {
    for (FrameSlot& slot : m_aSlots) {
        delete[] slot.buffer;
        slot.buffer = nullptr;
        slot.sequence = 0;
    }
    m_dwSlotBytes = 0;
}

int CTavrelUSB3Lib::BeginCapture(int state, bool sendStart) {
    // A thread that set the error state and exited still holds its handles. Setting stop and
    // waiting reaps it before the slots it used are freed.
    if (m_hThread || m_hEndEvent) {  // an earlier run that ended on its own (error): reap it
        m_nCaptureState = DISK_STATE_STOP;
        EndThread(INFINITE);
    }
    ReleaseSlots();
    const DWORD bytes = GetTransferBytes();
    for (FrameSlot& slot : m_aSlots) {
        // Each slot is the size of one transfer. If any allocation fails, every slot made so far
        // is freed.
        slot.buffer = new (std::nothrow) unsigned char[bytes];
        if (!slot.buffer) {
            ReleaseSlots();
            return DISK_REFUSED;
        }
    }
    m_dwSlotBytes = bytes;
    m_nFrameCounter = 0;
    m_nLastDelivered = 0;
    // With no open drive, the start command is skipped and the thread still starts, and its reads
    // then fail. A failed start command returns before any state is set.
    if (IsDriveOpen() && sendStart && !SendDiskStart(m_hDrive)) return DISK_UNREACHABLE;
    // The state is set before the thread exists, so the thread's first load already sees live or
    // single.
    m_nCaptureState = state;
    m_hEndEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (m_hEndEvent) m_hThread = CreateThread(nullptr, 0, CaptureThreadEntry, this, 0, &m_dwThreadId);
    // If the event or the thread cannot be made, the state goes back to idle; the slots remain
    // until the next start or stop.
    if (!m_hThread) {
        if (m_hEndEvent) CloseHandle(m_hEndEvent);
        m_hEndEvent = nullptr;
        m_nCaptureState = DISK_STATE_IDLE;
        return DISK_REFUSED;
    }
    return DISK_OK;
}

int CTavrelUSB3Lib::StartCapture() { return BeginCapture(DISK_STATE_LIVE, true); }
int CTavrelUSB3Lib::StartSnapshot() { return BeginCapture(DISK_STATE_SINGLE, true); }

DWORD WINAPI CTavrelUSB3Lib::CaptureThreadEntry(LPVOID self) {
    static_cast<CTavrelUSB3Lib*>(self)->CaptureLoop();
    return 0;
}

int CTavrelUSB3Lib::NewestSlot() const { return dv::disk::NewestSlot(m_aSlots); }

int CTavrelUSB3Lib::TakeSlotToWrite() { return dv::disk::TakeSlotToWrite(m_aSlots, m_nHeldSlot); }

// Unsigned subtraction keeps the elapsed time right across a TimeGetTime wrap. For example, 31
// frames over 1033 ms store about 30.0.
void CTavrelUSB3Lib::CountFrame(DWORD* startTime, int* counted) {
    ++*counted;
    const DWORD now = dv::CurrentClock().TimeGetTime();
    const DWORD elapsed = now - *startTime;
    if (elapsed <= 1000) return;
    m_fFrameRate.store(static_cast<float>(*counted) * 1000.0f / static_cast<float>(elapsed),
                       std::memory_order_relaxed);
    *startTime = now;
    *counted = 0;
}

// In the base loop, any failed read ends the thread in the error state at once.
void CTavrelUSB3Lib::CaptureLoop() {
    dv::IClock& clock = dv::CurrentClock();
    m_nFrameCounter = 0;
    DWORD startTime = clock.TimeGetTime();
    int counted = 0;
    for (;;) {
        const int state = m_nCaptureState.load();
        if (state == DISK_STATE_STOP) break;
        if (state == DISK_STATE_LIVE || state == DISK_STATE_SINGLE) {
            const int slot = state == DISK_STATE_SINGLE ? 0 : TakeSlotToWrite();
            m_aSlots[slot].sequence = 0;
            if (!ReadFrame(m_aSlots[slot].buffer, m_dwSlotBytes)) {
                m_nCaptureState = DISK_STATE_ERROR;
                break;
            }
            m_aSlots[slot].sequence = ++m_nFrameCounter;
            SignalFrame();
            if (state == DISK_STATE_SINGLE) {
                int single = DISK_STATE_SINGLE;
                m_nCaptureState.compare_exchange_strong(single, DISK_STATE_STOP);
            }
            CountFrame(&startTime, &counted);
        }
        // Paused passes also reach this point. So, once the state is paused, the signal tells
        // PauseStream that the thread has left its read; the paused thread then sleeps instead of
        // spinning.
        if (m_bFrameArmed.load()) SetEvent(m_hFrameEvent);
        if (m_nCaptureState.load() == DISK_STATE_PAUSED) clock.Sleep(kPausedSleepMs);
    }
    // A last signal wakes any frame waiter before the end event tells EndThread that the loop is
    // done.
    SignalFrame();
    SetEvent(m_hEndEvent);
}

// A bounded wait that runs out still ends in an unbounded one, so on return the thread has exited
// and both handles are closed. With no thread, only the fields are cleared.
void CTavrelUSB3Lib::EndThread(DWORD waitMs) {
    if (m_hEndEvent) {
        // A thread still reading when a bounded wait runs out is told to stop and waited for:
        // it must not run on without an owner.
        if (WaitForSingleObject(m_hEndEvent, waitMs) == WAIT_TIMEOUT) {
            m_nCaptureState = DISK_STATE_STOP;
            WaitForSingleObject(m_hEndEvent, INFINITE);
        }
        CloseHandle(m_hEndEvent);
    }
    if (m_hThread) {
        WaitForSingleObject(m_hThread, INFINITE);  // past its last touch of the object
        CloseHandle(m_hThread);
    }
    m_hThread = nullptr;
    m_dwThreadId = 0;
    m_hEndEvent = nullptr;
}

// Also works with no thread running. The slots are freed only after the thread is gone.
int CTavrelUSB3Lib::StopCapture() {
    m_nCaptureState = DISK_STATE_STOP;
    EndThread(INFINITE);
    m_nCaptureState = DISK_STATE_IDLE;
    ReleaseSlots();
    return DISK_OK;
}

bool CTavrelUSB3Lib::WaitFrameSignal(DWORD boundMs) {
    return m_frameSignal.Wait(boundMs);
}

// Returns 1 on error, 3 when any slot has a frame newer than the last delivered, and 2 otherwise.
int CTavrelUSB3Lib::GetFrameStatus() {
    if (m_nCaptureState.load() == DISK_STATE_ERROR) return 1;
    for (const FrameSlot& slot : m_aSlots)
        if (slot.sequence.load() > m_nLastDelivered) return 3;
    return 2;
}

void CTavrelUSB3Lib::CopySlot(int slot, void* buffer) {
    const int sequence = m_aSlots[slot].sequence.load();
    // Copies the binned image size, capped at the slot size, so the caller's buffer must hold that
    // many bytes. The sequence is read before the copy and recorded as delivered.
    const DWORD bytes = std::min(DiskImageBytes(m_nWidth, m_nHeight, m_nBinningMode), m_dwSlotBytes);
    std::memcpy(buffer, m_aSlots[slot].buffer, bytes);
    m_nLastDelivered = sequence;
}

int CTavrelUSB3Lib::GetImage(void* buffer, int, int, int) {
    // A null buffer, or no slots because no capture has started, gives DISK_NO_FRAME.
    if (!buffer || !m_aSlots[0].buffer) return DISK_NO_FRAME;
    // A zero sequence from the hold means that no frame has been captured yet.
    const dv::disk::SlotHold hold = HoldNewest(m_aSlots, m_nHeldSlot);
    if (!hold.Sequence()) return DISK_NO_FRAME;
    NotifyFrameCopy(0, m_aSlots[hold.Slot()].buffer, m_dwSlotBytes);
    CopySlot(hold.Slot(), buffer);
    return DISK_OK;
}

int CTavrelUSB3Lib::GetSnapshot(void* buffer, int, int, int) {
    // The poll count serves as the wait bound in milliseconds, and a slower thread is stopped and
    // waited for. Slot 0 is copied whether or not the shot completed.
    EndThread(static_cast<DWORD>(m_nPollCount.load()));
    m_nCaptureState = DISK_STATE_IDLE;
    if (buffer && m_aSlots[0].buffer) CopySlot(0, buffer);
    return DISK_OK;
}

// ---- Pause bracket ----

int CTavrelUSB3Lib::PauseStream() {
    // Only a live stream is paused; otherwise the call returns 0 and there is nothing to resume.
    // It returns 1 once the thread has finished a pass. It returns -1 when WaitFrame timed out or
    // was busy, and then paused goes back to live unless the thread changed the state.
    int live = DISK_STATE_LIVE;
    if (!m_nCaptureState.compare_exchange_strong(live, DISK_STATE_PAUSED)) return 0;
    if (WaitFrame() == 1) return 1;
    int paused = DISK_STATE_PAUSED;  // an error the thread met meanwhile stays
    m_nCaptureState.compare_exchange_strong(paused, DISK_STATE_LIVE);
    return -1;
}

// previous is the result of PauseStream: 0 leaves the state alone, and any other value turns
// paused back into live.
void CTavrelUSB3Lib::ResumeStream(int previous) {
    if (!previous) return;
    int paused = DISK_STATE_PAUSED;
    m_nCaptureState.compare_exchange_strong(paused, DISK_STATE_LIVE);
}

int CTavrelUSB3Lib::WaitFrame() {
    // Only one waiter at a time; a concurrent second call returns 0 at once.
    if (!m_hFrameEvent || m_bFrameWaitBusy.exchange(true)) return 0;
    ResetEvent(m_hFrameEvent);
    // Arming comes after the reset, so a SetEvent from the thread after arming is not cleared.
    m_bFrameArmed = true;
    const bool passed = WaitForSingleObject(m_hFrameEvent, kWaitFrameMs) == WAIT_OBJECT_0;
    m_bFrameArmed = false;
    m_bFrameWaitBusy = false;
    return passed ? 1 : 0;
}

// ---- Sizes, drive, frames, registers ----

DWORD CTavrelUSB3Lib::GetTransferBytes() {
    return DiskTransferBytes(m_nWidth, m_nHeight, m_nBinningMode);
}

DWORD CTavrelUSB3Lib::GetImageBytes() {
    // Modes outside 1..3 count as unbinned, and each row is padded to a multiple of 4. For
    // example, width 1001 and height 10 give 1004 x 10 = 10040.
    const int mode = m_nBinningMode >= 1 && m_nBinningMode <= 3 ? m_nBinningMode : 0;
    const DWORD width = static_cast<DWORD>(DiskBinnedSize(m_nWidth, mode));
    const DWORD height = static_cast<DWORD>(DiskBinnedSize(m_nHeight, mode));
    return (width + 3) / 4 * 4 * height;
}

int CTavrelUSB3Lib::OpenDevice() {
    // Any open drive is closed first, so a failed scan leaves no handle open.
    CloseDiskCamera(&m_hDrive);
    m_hDrive = OpenDiskCamera(m_wModelId, m_nDeviceIndex, kDiskScanDrives);
    return IsDriveOpen() ? 1 : 0;
}

void CTavrelUSB3Lib::CloseDevice() {
    // Capture is stopped first, so the thread no longer reads the handle that is being closed.
    StopCapture();
    CloseDiskCamera(&m_hDrive);
}

int CTavrelUSB3Lib::ReadFrame(void* buffer, DWORD bytes) {
    // The poll count is read on every frame, so SetTimeout takes effect at the next read.
    return ReadDiskFramePolled(m_hDrive, buffer, bytes, m_nPollCount.load()) ? 1 : 0;
}

int CTavrelUSB3Lib::WriteRegister8(int address, int value) {
    return WriteDiskRegister8(m_hDrive, address, value) ? 1 : 0;
}

int CTavrelUSB3Lib::ReadRegister8(int address, unsigned char* value) {
    return ReadDiskRegister8(m_hDrive, address, value) ? 1 : 0;
}

// High byte at the address, low byte at the next; both halves are always sent.
int CTavrelUSB3Lib::WriteRegister16(int address, int value) {
    // A failed high write does not stop the low one.
    RegisterAccess access(*this);
    if (!access.Paused()) return 0;
    const int high = WriteRegister8(address, (value >> 8) & 0xFF);
    const int low = WriteRegister8(address + 1, value & 0xFF);
    return high && low ? 1 : 0;
}

int CTavrelUSB3Lib::ReadRegister16(int address, int* value) {
    RegisterAccess access(*this);
    if (!access.Paused()) return 0;
    unsigned char high = 0, low = 0;
    const int readHigh = ReadRegister8(address, &high);
    const int readLow = ReadRegister8(address + 1, &low);
    // value stays unchanged unless both bytes were read; for example, 0x12 and 0x34 give 0x1234.
    if (!readHigh || !readLow) return 0;
    if (value) *value = high << 8 | low;
    return 1;
}

