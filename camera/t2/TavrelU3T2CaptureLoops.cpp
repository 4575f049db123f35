// The bodies of the T2 capture thread: cameras that stream header and frame on endpoint 0x81
// (CaptureLoop), frame-memory cameras read by memory transfers (CaptureLoopFrameMemory) and product
// id 0x3042 on endpoint 0x83 (CaptureLoopPid3042); and the synchronous CaptureOnce. Each fills the
// slot at the write index, then publishes it: slot data and counters first, the write index next,
// the frame event last.
#include <algorithm>
#include <cstring>

#include "Clock.h"
#include "camera/t2/TavrelU3T2Base.h"

using dv::CurrentClock;

namespace {

constexpr int kContinuousCapture = 0;
constexpr int kOneFrameCapture = 1;
constexpr int kCountedCapture = 2;
constexpr int kHeaderOnlyCapture = 3;
constexpr int kTriggerPolling = 1;
constexpr uint8_t kFrameCounterRegister = 8;
constexpr int kStreamingFailures = 5;
constexpr int kFrameMemoryFailures = 10;
constexpr int kPid3042Failures = 11;
constexpr DWORD kPid3042GiveUpMs = 10000;
constexpr DWORD kPid32D0RecoveryMs = 20000;
// The recovery pause is taken in steps so that a stop ends it.
constexpr DWORD kRecoveryStepMs = 50;
constexpr DWORD kTemperatureEveryMs = 1000;
constexpr DWORD kCaptureOnceTimeoutMs = 3000;
constexpr int kCaptureOnceAttempts = 10;
constexpr DWORD kCaptureOnceGiveUpMs = 10000;
constexpr int kPid32D0OnceAttempts = 5;
constexpr int kHeaderWord28 = 28, kHeaderWord32 = 32, kHeaderWord40 = 40, kHeaderWord44 = 44;
constexpr int kHeaderQwordOffset = 44;
constexpr int kHeaderByteOffset = 4;

// The 0x32D0 head's temperature is read at most once a second by all adapters of the process.
std::atomic<DWORD> g_dwTemperatureStamp{0};

int32_t HeaderWord(const FrameHeaderRecord& record, int offset) {
    int32_t word;
    std::memcpy(&word, record.header + offset, sizeof(word));
    return word;
}

uint32_t AnnouncedBytes(const FrameHeaderRecord& record) {
    return static_cast<uint32_t>(HeaderWord(record, kFrameHeaderImageBytes));
}

}  // namespace

bool CTavrelU3T2Base::NeedsPipeResetOnRecovery() const {
    switch (m_nProductId) {
    case 0x3100: case 0x3130: case 0x3150: case 0x3170: case 0x31B0: case 0x31B4:
    case 0x31C0: case 0x31C4: case 0x31E0: case 0x32A0:
        return true;
    default:
        return false;
    }
}

// The device was closed after the failure. Product id 0x32D0 gets one long recovery, 0x3190 in
// counted capture none, the others four quick ones.
bool CTavrelU3T2Base::RecoverStreaming(int* failures, bool frameFailed) {
    const int mode = m_nCaptureMode.load();
    if (m_nProductId == 0x3190 && mode == kCountedCapture) return false;
    if (frameFailed && m_nProductId == 0x32D0) return false;
    ++*failures;
    if (m_nProductId == 0x32D0) {
        if (*failures > 1) return false;
        m_pController->ResetDevicePipe(CPirelda::kImageEndpoint);
        m_pController->SendRequestC0();
        if (m_pSensor) m_pSensor->PulseResync();
        PauseWhileRunning(kPid32D0RecoveryMs);
        return true;
    }
    if (*failures >= kStreamingFailures) return false;
    if (NeedsPipeResetOnRecovery()) m_pController->ResetDevicePipe(CPirelda::kImageEndpoint);
    if (m_pSensor) m_pSensor->PulseResync();
    m_pController->EnsureOpen();
    return true;
}

void CTavrelU3T2Base::PauseWhileRunning(DWORD milliseconds) {
    for (DWORD paused = 0; paused < milliseconds && m_bRunning.load(); paused += kRecoveryStepMs)
        CurrentClock().Sleep(std::min(kRecoveryStepMs, milliseconds - paused));
}

// A frame counts only when the camera sent the size the buffers were made for: a shorter count
// leaves the rest of the buffer from an earlier frame, a longer one a picture cut off.
bool CTavrelU3T2Base::ReadWholeFrame(FrameHeaderRecord* record, DWORD timeoutMs) {
    if (!m_pController->ReadFrame(record, timeoutMs)) return false;
    return AnnouncedBytes(*record) == static_cast<uint32_t>(m_nFrameSize);
}

void CTavrelU3T2Base::StoreHeaderWords(const FrameHeaderRecord& record, int slot) {
    m_nRingWord28[slot] = HeaderWord(record, kHeaderWord28);
    m_nRingWord32[slot] = HeaderWord(record, kHeaderWord32);
    m_nRingWord40[slot] = HeaderWord(record, kHeaderWord40);
    m_nRingWord44[slot] = HeaderWord(record, kHeaderWord44);
}

// Copies the frame buffer into the slot at the write index and makes it the newest.
void CTavrelU3T2Base::PublishFrame(const FrameHeaderRecord* record, bool storeRate) {
    float rate = 0.0f;
    if (m_RateCounter.Count(CFrameRateCounter::kDefaultPeriodMs, &rate) && storeRate) m_fFrameRate = rate;
    const int slot = m_nWriteIndex.load();
    std::memcpy(m_pRing[slot], m_pFrameBuffer, m_nFrameSize);
    m_nRingCounter[slot] = m_nLastCounter.load();
    if (record && m_nProductId == 0x32D0) {
        std::memcpy(&m_nRingHeaderQword[slot], record->header + kHeaderQwordOffset, sizeof(uint64_t));
        m_nRingHeaderByte[slot] = record->header[kHeaderByteOffset];
    }
    m_nWriteIndex = (slot + 1) % m_nRingSize;
    ++m_nFramesPublished;
    SetEvent(m_hFrameEvent);
    m_frameSignal.Set();
}

bool CTavrelU3T2Base::BeginCaptureLoop(FrameHeaderRecord& record) {
    if (!m_pController || !m_pFrameBuffer) {
        EndCapture();
        return false;
    }
    record = FrameHeaderRecord{};
    record.pDestination = m_pFrameBuffer;
    record.nCapacity = static_cast<uint32_t>(m_nFrameBufferSize);
    m_bCaptureError = 0;
    return true;
}

bool CTavrelU3T2Base::FinishFrame(int& failures, const FrameHeaderRecord* record, bool storeRate, int mode,
                                  bool countedEnds) {
    failures = 0;
    m_bCaptureError = 0;
    PublishFrame(record, storeRate);
    if (mode == kOneFrameCapture) return true;
    if (!countedEnds || mode != kCountedCapture) return false;
    ++m_nCountedFrames;
    return true;
}

// A capture that gave up has no rate: the last one would stand over a frozen picture.
void CTavrelU3T2Base::FailCapture() {
    m_bCaptureError = 1;
    m_fFrameRate = 0.0f;
    SetEvent(m_hFrameEvent);
    m_frameSignal.Set();
}

void CTavrelU3T2Base::EndCapture() {
    if (m_pController) m_pController->CloseDevice();
    if (m_hThreadEnd) SetEvent(m_hThreadEnd);
    OnThreadEndSignalled();
    if (m_bCaptureError.load()) SetEvent(m_hFrameEvent);
    m_frameSignal.Set();  // a waiter looks at the status: the run may have ended
    m_bRunning = 0;
}

// Trigger mode 1: a frame is there when FPGA register 8 has counted past the last one.
bool CTavrelU3T2Base::WaitTriggerCount() {
    uint8_t counter = 0;
    if (!m_pController->ReadFpgaRegister(kFrameCounterRegister, &counter)) return false;
    if (counter == m_nLastCounter.load()) {
        CurrentClock().Sleep(1);
        return false;
    }
    m_nLastCounter = counter;
    return true;
}

// Product id 0x33E0 streams only after its counter has left 0.
bool CTavrelU3T2Base::WaitFirstCount33E0() {
    uint8_t counter = 0;
    if (!m_pController->ReadFpgaRegister(kFrameCounterRegister, &counter)) return false;
    if (counter == 0) {
        CurrentClock().Sleep(1);
        return false;
    }
    return true;
}

int CTavrelU3T2Base::CaptureLoop() {
    if (IsFrameMemoryCamera()) return CaptureLoopFrameMemory();
    FrameHeaderRecord record{};
    if (!BeginCaptureLoop(record)) return 0;
    bool counted33E0 = false;
    int failures = 0;
    if (m_pController->EnsureOpen()) {
        while (m_bRunning.load()) {
            if (m_bShutterPending.exchange(0) && m_pSensor) m_pSensor->SetShutterTime(m_nPendingShutter.load());
            const int trigger = m_nTriggerMode.load();
            if (trigger == kTriggerPolling && !WaitTriggerCount()) continue;
            if (m_nProductId == 0x33E0 && trigger == 0 && !counted33E0) {
                if (!WaitFirstCount33E0()) continue;
                counted33E0 = true;
            }
            const int mode = m_nCaptureMode.load();
            if (!m_pController->ReadFrameHeader(&record, static_cast<DWORD>(m_nTimeout.load()))) {
                m_pController->CloseDevice();
                if (!m_bRunning.load()) break;
                if (RecoverStreaming(&failures, false)) continue;
                FailCapture();
                break;
            }
            StoreHeaderWords(record, m_nWriteIndex.load());
            if (mode != kCountedCapture) m_nLastCounter = static_cast<int>(record.nCounter);
            if (mode == kHeaderOnlyCapture) break;
            if (!ReadWholeFrame(&record, static_cast<DWORD>(m_nTimeout.load()))) {
                m_pController->CloseDevice();
                if (!m_bRunning.load()) break;
                if (RecoverStreaming(&failures, true)) continue;
                FailCapture();
                break;
            }
            if (m_nProductId == 0x32D0 && mode != kCountedCapture && m_pSensor) {
                if (m_bFirstFrame.exchange(0)) {
                    // The first frame after a start is not valid.
                    m_pSensor->SetTemperatureEnabled(1);
                    m_pSensor->UpdateTemperature();
                    continue;
                }
                const DWORD now = CurrentClock().TickCount();
                if (now - g_dwTemperatureStamp.load() > kTemperatureEveryMs) {
                    m_pSensor->UpdateTemperature();
                    g_dwTemperatureStamp = now;
                }
            }
            if (FinishFrame(failures, &record, mode == kContinuousCapture, mode, true)) break;
        }
    }
    EndCapture();
    return 0;
}

int CTavrelU3T2Base::CaptureLoopFrameMemory() {
    FrameHeaderRecord record{};
    if (!BeginCaptureLoop(record)) return 0;
    int failures = 0;
    if (m_pController->EnsureOpen()) {
        while (m_bRunning.load()) {
            if (m_bShutterPending.exchange(0) && m_pSensor) m_pSensor->SetShutterTime(m_nPendingShutter.load());
            if (m_nTriggerMode.load() == kTriggerPolling && !WaitTriggerCount()) continue;
            const int mode = m_nCaptureMode.load();
            if (mode == kHeaderOnlyCapture) {
                m_nLastCounter = 0;
                break;
            }
            uint64_t count = static_cast<uint64_t>(m_nFrameSize);
            const DWORD timeout = mode == kCountedCapture ? INFINITE : static_cast<DWORD>(m_nTimeout.load());
            if (!m_pController->ReadMemory(&record, &count, timeout)) {
                m_pController->CloseDevice();
                if (!m_bRunning.load()) break;
                ResetTransfer();
                if (++failures >= kFrameMemoryFailures) {
                    FailCapture();
                    break;
                }
                if (m_pSensor) m_pSensor->PulseResync();
                m_pController->SendRequestC0();
                m_pController->EnsureOpen();
                continue;
            }
            if (FinishFrame(failures, nullptr, true, mode, true)) break;
        }
    }
    EndCapture();
    return 0;
}

int CTavrelU3T2Base::CaptureLoopPid3042() {
    FrameHeaderRecord record{};
    if (!BeginCaptureLoop(record)) return 0;
    record.nByteCount = static_cast<uint32_t>(m_nFrameSize);
    m_pController->SendRequestC0();
    m_pController->EnsureOpen();
    int failures = 0;
    DWORD lastGood = CurrentClock().TickCount();
    while (m_bRunning.load()) {
        if (m_pController->ReadEndpoint83(&record, static_cast<DWORD>(m_nTimeout.load()))) {
            // A counted capture streams on here: only one-frame capture ends this loop.
            if (FinishFrame(failures, nullptr, true, m_nCaptureMode.load(), false)) break;
            lastGood = CurrentClock().TickCount();
            continue;
        }
        if (!m_bRunning.load()) break;
        if (CurrentClock().TickCount() - lastGood >= kPid3042GiveUpMs || ++failures >= kPid3042Failures) {
            // No frame event: a waiter times out first and hears of the error at its next wait.
            // The window's frame signal does wake, so its capture thread reads the error now.
            m_bCaptureError = 1;
            m_fFrameRate = 0.0f;
            m_pController->CloseDevice();
            if (m_hThreadEnd) SetEvent(m_hThreadEnd);
            m_frameSignal.Set();
            m_bRunning = 0;
            return 0;
        }
        m_pController->ResetDevicePort();
        m_pController->SendRequestC0();
        m_pController->ResetDevicePipe(CPirelda::kImageEndpoint);
    }
    EndCapture();
    return 0;
}

// Product id 0x32D0 reads straight into slot 0, header only in capture mode 3.
int CTavrelU3T2Base::CaptureOnce32D0() {
    FrameHeaderRecord record{};
    record.pDestination = m_pRing[0];
    record.nCapacity = static_cast<uint32_t>(m_nFrameBufferSize);
    const bool headerOnly = m_nCaptureMode.load() == kHeaderOnlyCapture;
    for (int attempt = 0; attempt < kPid32D0OnceAttempts; ++attempt) {
        if (attempt > 0) {
            m_pController->ResetDevicePipe(CPirelda::kImageEndpoint);
            m_pController->EnsureOpen();
        }
        if (!m_pController->ReadFrameHeader(&record, static_cast<DWORD>(m_nTimeout.load()))) continue;
        StoreHeaderWords(record, 0);
        m_nLastCounter = static_cast<int>(record.nCounter);
        if (headerOnly || ReadWholeFrame(&record, static_cast<DWORD>(m_nTimeout.load()))) {
            m_bCaptureError = 0;
            return 0;
        }
    }
    m_bCaptureError = 1;
    return 1;
}

int CTavrelU3T2Base::CaptureOnce() {
    if (!m_pController || !m_pFrameBuffer || !m_pRing[0]) return 2;
    if (m_nProductId == 0x32D0) return CaptureOnce32D0();
    FrameHeaderRecord record{};
    record.pDestination = m_pRing[0];
    record.nCapacity = static_cast<uint32_t>(m_nFrameBufferSize);
    record.nByteCount = static_cast<uint32_t>(m_nFrameSize);
    const DWORD start = CurrentClock().TickCount();
    bool got = false;
    for (int attempt = 0; !got && attempt < kCaptureOnceAttempts &&
                          CurrentClock().TickCount() - start < kCaptureOnceGiveUpMs;
         ++attempt) {
        if (m_nProductId == 0x3042) {
            if (attempt > 0) m_pController->ResetDevicePort();
            m_pController->SendRequestC0();
            got = m_pController->ReadEndpoint83(&record, kCaptureOnceTimeoutMs) != 0;
            continue;
        }
        got = m_pController->ReadFrameHeader(&record, kCaptureOnceTimeoutMs) &&
              ReadWholeFrame(&record, kCaptureOnceTimeoutMs);
        if (got) m_nRingCounter[0] = HeaderWord(record, kHeaderWord32) & 0xFF;
    }
    m_bCaptureError = got ? 0 : 1;
    m_pController->CloseDevice();
    if (m_hThreadEnd) SetEvent(m_hThreadEnd);
    m_bRunning = 0;
    return 0;
}
