// The capture side of the T2 adapter: starting and stopping the capture thread, the frame waits,
// the fetches and the frame copy out of the ring. The thread bodies are in
// TavrelU3T2CaptureLoops.cpp, the buffers in TavrelU3T2FrameBuffers.cpp.
#include <algorithm>
#include <cstring>

#include "Clock.h"
#include "Fx3DriverIo.h"
#include "ThreadRoles.h"
#include "camera/t2/TavrelU3T2Base.h"

using dv::CurrentClock;

namespace {

constexpr int kWaitError = 1;
constexpr int kWaitNothingNew = 2;
constexpr int kWaitNewFrame = 3;
constexpr int kCountedCapture = 2;
constexpr uint8_t kFrameCounterRegister = 8;
constexpr uint16_t kPipeResetControllerVersion = 0x1100;
constexpr int kControllerVersionOffset = 24;
constexpr DWORD kRunningThreadCheckMs = 5;
constexpr DWORD kOldThreadWaitMs = 3000;
constexpr DWORD kThreadWaitMs = 3000;
constexpr DWORD kAbortPauseMs = 100;
constexpr DWORD kStopPauseMs = 1;
constexpr DWORD kResetPauseMs = 5;
// The stop waits for the thread after aborting its transfer; an aborted transfer ends at once, so
// this bound is only reached by a thread that hangs elsewhere.
constexpr DWORD kAbortedThreadWaitMs = 30000;
constexpr int kHeadStatusStopped = 2;

}  // namespace

DWORD WINAPI CTavrelU3T2Base::T2CaptureThreadProc(void* adapter) {
    auto* self = static_cast<CTavrelU3T2Base*>(adapter);
    dv::NameCurrentThread(L"T2 adapter capture");
    if (self->m_nProductId == 0x3042)
        self->CaptureLoopPid3042();
    else
        self->CaptureLoop();
    return 0;
}

// The frame event lives as long as the adapter, so that a waiter never holds a closed handle; a
// stop only marks it as no longer belonging to a capture. A new capture takes it unsignalled.
void CTavrelU3T2Base::EnsureFrameEvent() {
    if (!m_hFrameEvent) m_hFrameEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!m_bFrameEventLive.exchange(1) && m_hFrameEvent) ResetEvent(m_hFrameEvent);
}

int CTavrelU3T2Base::StartCapture(int mode) {
    m_szCaptureError[0] = L'\0';
    if (m_bRunning.load() && m_hThreadEnd) {
        dv::ScopedTimerPeriod period;
        if (WaitForSingleObject(m_hThreadEnd, kRunningThreadCheckMs) != WAIT_OBJECT_0) StopCapture(1);
    }
    EnsureFrameEvent();
    if (!SetCaptureMode(mode)) return 0;
    // A capture without buffers would end at once and silently: refuse it, with the error flag
    // set so that a waiter hears of it.
    if ((m_bBuffersDirty || !m_pFrameBuffer) && !AllocFrameBuffers()) {
        m_bCaptureError = 1;
        return 0;
    }
    if (m_nProductId == 0x32D0 && m_pSensor && m_pSensor->HasCounter186Advanced() == 1 &&
        m_pSensor->RefreshStatus() == 0 && m_pSensor->m_nHeadState.load() == kHeadStatusStopped)
        return 0;
    if (m_hThreadEnd) CloseHandle(m_hThreadEnd);
    m_hThreadEnd = nullptr;
    if (m_hThread) {
        WaitForSingleObject(m_hThread, kOldThreadWaitMs);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    m_bCaptureError = 0;
    m_RateCounter.Reset();
    m_bRunning = 1;
    m_hThreadEnd = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_hThread = CreateThread(nullptr, 0, &CTavrelU3T2Base::T2CaptureThreadProc, this, 0, nullptr);
    if (!m_hThread) {
        m_bRunning = 0;
        m_bCaptureError = 1;
        return 0;
    }
    SetThreadPriority(m_hThread, THREAD_PRIORITY_TIME_CRITICAL);
    if (m_pSensor && !m_pSensor->IsTemperatureMonitorRunning()) m_pSensor->StartTemperatureMonitor();
    return 1;
}

// The waits are on the thread itself: its end event is auto-reset, and a window change may have
// taken it already while the thread was still clearing its run flag.
void CTavrelU3T2Base::WaitForThreadEnd(bool abort) {
    if (m_bRunning.exchange(0) && abort) {
        CurrentClock().Sleep(kAbortPauseMs);
        if (m_pController) m_pController->AbortPipe();
        if (m_hThread) WaitForSingleObject(m_hThread, kAbortedThreadWaitMs);
    }
    if (!m_hThread) return;
    // The thread must be gone before its buffers may be touched: one that outlives the wait (a
    // transfer that does not end) has its transfer aborted and is waited for again.
    if (WaitForSingleObject(m_hThread, kThreadWaitMs) != WAIT_OBJECT_0) {
        if (m_pController) m_pController->AbortPipe();
        WaitForSingleObject(m_hThread, kAbortedThreadWaitMs);
    }
    CloseHandle(m_hThread);
    m_hThread = nullptr;
}

int CTavrelU3T2Base::StopCapture(int abort) {
    if (m_pSensor) m_pSensor->StopTemperatureMonitor();
    WaitForThreadEnd(abort != 0);
    CurrentClock().Sleep(kStopPauseMs);
    if (m_hThreadEnd) CloseHandle(m_hThreadEnd);
    m_hThreadEnd = nullptr;
    if (m_hFrameEvent) SetEvent(m_hFrameEvent);
    m_frameSignal.Set();
    m_bFrameEventLive = 0;
    ResetTransfer();
    CurrentClock().Sleep(kResetPauseMs);
    m_nCaptureMode = 0;
    m_bFirstFrame = 1;
    m_nCountedFrames = 0;
    m_fFrameRate = 0.0f;
    return 1;
}

int CTavrelU3T2Base::SetCaptureMode(int mode) {
    if (!m_pController) return 0;
    if (mode != m_nCaptureMode.load()) {
        StopCapture(0);
        EnsureFrameEvent();
        if (mode == kCountedCapture) {
            m_nWriteIndex = m_nReadIndex.load();
            m_nFramesFetched = m_nFramesPublished.load();
        }
    }
    m_nCaptureMode = mode;
    return 1;
}

int CTavrelU3T2Base::ResetTransfer() {
    if (!m_pController) return 0;
    if (m_nProductId == 0x3042) {
        m_pController->ResetDevicePort();
    } else {
        const uint16_t version = static_cast<uint16_t>(m_DeviceInfo[kControllerVersionOffset] |
                                                       m_DeviceInfo[kControllerVersionOffset + 1] << 8);
        if (version >= kPipeResetControllerVersion) m_pController->ResetDevicePipe(CPirelda::kImageEndpoint);
        const bool pulse = m_nProductId != 0x30C0 && !(m_nProductId >= 0x3260 && m_nProductId <= 0x3290);
        if (pulse && m_pSensor) m_pSensor->PulseResync();
        if (m_nProductId == 0x3130) m_pController->WriteFpgaRegister(104, 2);
        if (m_nProductId == 0x3150) CurrentClock().Sleep(100);
    }
    m_pController->SendRequestC0();
    return 1;
}

int CTavrelU3T2Base::ReadFrameCounter() {
    if (!m_pController) return 0;
    uint8_t counter = 0;
    if (!m_pController->ReadFpgaRegister(kFrameCounterRegister, &counter)) return 0;
    m_nLastCounter = counter;
    return 1;
}

int CTavrelU3T2Base::SetTimeout(int milliseconds) {
    m_nTimeout = milliseconds;
    return 1;
}

// Sets the frame event too: the window's frame status may be in its WaitFrame, which would
// otherwise hold the stop for the whole of its bound.
void CTavrelU3T2Base::ReleaseFrameWait() {
    m_frameSignal.Set();
    if (m_hFrameEvent) SetEvent(m_hFrameEvent);
}

int CTavrelU3T2Base::WaitFrame(int milliseconds) {
    if (m_bCaptureError.load()) return kWaitError;
    if (!m_hFrameEvent || !m_bFrameEventLive.load()) return kWaitNothingNew;
    if (dv::CurrentFx3DriverIo().WaitEvent(m_hFrameEvent, static_cast<DWORD>(milliseconds)) != WAIT_OBJECT_0)
        return kWaitNothingNew;
    return m_nFramesPublished.load() != m_nFramesFetched.load() ? kWaitNewFrame : kWaitNothingNew;
}

// Frame copy.

int CTavrelU3T2Base::RowBytes() const { return m_nRowBytes; }

void CTavrelU3T2Base::CopyRows(uint8_t* destination, const uint8_t* slot, bool reverseRows,
                               bool mirror) const {
    const int rowBytes = RowBytes();
    if (rowBytes <= 0) return;
    const int rows = m_nFrameSize / rowBytes;
    const int pixelBytes = m_nBitMode == 1 || m_nBitMode == 2 ? 2 : 1;
    const int pixels = rowBytes / pixelBytes;
    for (int row = 0; row < rows; ++row) {
        const uint8_t* source = slot + static_cast<size_t>(reverseRows ? rows - 1 - row : row) * rowBytes;
        uint8_t* target = destination + static_cast<size_t>(row) * rowBytes;
        if (!mirror) {
            std::memcpy(target, source, rowBytes);
            continue;
        }
        MirrorRow(target, source, pixels, pixelBytes);
    }
}

// One row's pixels in reverse order. The pixel size is a constant in each loop: a copy of a
// run-time size per pixel was a library call per pixel (about 5 million a frame at 5 MP).
void CTavrelU3T2Base::MirrorRow(uint8_t* target, const uint8_t* source, int pixels, int pixelBytes) {
    if (pixelBytes == 1) {
        std::reverse_copy(source, source + pixels, target);
        return;
    }
    for (int x = 0; x < pixels; ++x) {
        uint16_t sample;
        std::memcpy(&sample, source + static_cast<size_t>(pixels - 1 - x) * 2, 2);
        std::memcpy(target + static_cast<size_t>(x) * 2, &sample, 2);
    }
}

// Rows last first; without firmware information the sensor's last row is not valid and the
// second-to-last row takes its place.
void CTavrelU3T2Base::CopyRows31E0(uint8_t* destination, const uint8_t* slot) const {
    const int rowBytes = RowBytes();
    if (rowBytes <= 0) return;
    const int rows = m_nFrameSize / rowBytes;
    const bool lastRowInvalid = m_pSensor && m_pSensor->HasFirmwareInfo(0, 0) == 0 && rows >= 2;
    for (int row = 0; row < rows; ++row) {
        int source = rows - 1 - row;
        if (row == 0 && lastRowInvalid) source = rows - 2;
        std::memcpy(destination + static_cast<size_t>(row) * rowBytes,
                    slot + static_cast<size_t>(source) * rowBytes, rowBytes);
    }
}

int CTavrelU3T2Base::NewestSlot(int written) const { return (written + m_nRingSize - 1) % m_nRingSize; }

void CTavrelU3T2Base::CopySlot(int slot, void* destination, int* counter, int* word28, int* word32,
                               int* word40, int* word44, int bottomUp) const {
    const uint8_t* source = m_pRing[slot];
    if (destination && source && m_nFrameSize > 0) {
        auto* target = static_cast<uint8_t*>(destination);
        if (m_nProductId == 0x31E0) {
            CopyRows31E0(target, source);
        } else {
            const int code = m_pSensor ? m_pSensor->m_Params.nOrientation : 0;
            const bool flippedCode = code == 3 || code == 4;
            const bool reverse = bottomUp == 1 ? flippedCode : (bottomUp == 0 && !flippedCode);
            const bool mirror = code == 2 || code == 4;
            if (reverse || mirror)
                CopyRows(target, source, reverse, mirror);
            else
                std::memcpy(target, source, m_nFrameSize);
        }
    }
    if (counter) *counter = m_nRingCounter[slot];
    if (word28) *word28 = m_nRingWord28[slot];
    if (word32) *word32 = m_nRingWord32[slot];
    if (word40) *word40 = m_nRingWord40[slot];
    if (word44) *word44 = m_nRingWord44[slot];
}

int CTavrelU3T2Base::CopyFrame(void* destination, int capacity, int* counter, int* word28, int* word32,
                               int* word40, int* word44, int firstSlot, int bottomUp) {
    if (capacity < m_nFrameSize) return 0;
    CopySlot(firstSlot ? 0 : NewestSlot(m_nWriteIndex.load()), destination, counter, word28, word32, word40,
             word44, bottomUp);
    return 1;
}

int CTavrelU3T2Base::CopyLatestFrame(void* destination, int, int, int, int bottomUp) {
    if (!destination) return -2;
    CopyFrame(destination, m_nFrameSize, nullptr, nullptr, nullptr, nullptr, nullptr, 1, bottomUp);
    return 0;
}

// A fetch reads the write index once: the slot it copies and the read index it leaves both come
// from that reading, so a frame the capture thread publishes during the copy stays new. The
// published count is read before it: a frame published in between is copied and still counts as
// new once more, rather than counting as fetched without being copied.
int CTavrelU3T2Base::FetchFrame(void* destination, int, int, int, int bottomUp) {
    const uint32_t published = m_nFramesPublished.load();
    const int written = m_nWriteIndex.load();
    CopySlot(NewestSlot(written), destination, nullptr, nullptr, nullptr, nullptr, nullptr, bottomUp);
    m_nReadIndex = written;
    m_nFramesFetched = published;
    return 0;
}

int CTavrelU3T2Base::FetchFrameInfo(void* destination, uint64_t* headerQword, int* headerByte,
                                    int firstSlot) {
    const uint32_t published = m_nFramesPublished.load();
    const int written = m_nWriteIndex.load();
    const int slot = firstSlot ? 0 : NewestSlot(written);
    CopySlot(slot, destination, nullptr, nullptr, nullptr, nullptr, nullptr, 1);
    if (headerQword) *headerQword = m_nRingHeaderQword[slot];
    if (headerByte) *headerByte = m_nRingHeaderByte[slot];
    m_nReadIndex = written;
    m_nFramesFetched = published;
    return 0;
}

int CTavrelU3T2Base::FetchFrameEx(void* destination, int* counter, int* word28, int* word32,
                                  int* word40, int* word44, int, int, int, int bottomUp) {
    const uint32_t published = m_nFramesPublished.load();
    const int written = m_nWriteIndex.load();
    CopySlot(NewestSlot(written), destination, counter, word28, word32, word40, word44, bottomUp);
    m_nReadIndex = written;
    m_nFramesFetched = published;
    return 0;
}
