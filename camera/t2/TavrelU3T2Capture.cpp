// The capture side of the T2 adapter: capture mode, time-out, frame waits and fetches, the frame
// counter and the transfer reset. The capture thread, its loops, the frame copy and the FPGA side
// of the buffer allocation are not built yet (STANDIN): StartCapture prepares the buffers and then
// refuses, so a camera opens and answers its operations but delivers no frames.
#include <new>

#include "Clock.h"
#include "Fx3DriverIo.h"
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
constexpr int kBufferMargin = kT2FrameBufferMargin;
constexpr int kBufferGranule = 8192;

}  // namespace

int CTavrelU3T2Base::StartCapture(int mode) {
    if (!m_hFrameEvent) m_hFrameEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!SetCaptureMode(mode)) return 0;
    if (m_bBuffersDirty) AllocFrameBuffers();
    return 0;  // STANDIN: no capture thread yet
}

// STANDIN: without a capture thread there is nothing to end; the stop resets the capture state.
int CTavrelU3T2Base::StopCapture(int) {
    if (m_pSensor) m_pSensor->StopTemperatureMonitor();
    m_bRunning = 0;
    if (m_hThreadEnd) CloseHandle(m_hThreadEnd);
    m_hThreadEnd = nullptr;
    if (m_hFrameEvent) {
        SetEvent(m_hFrameEvent);
        CloseHandle(m_hFrameEvent);
        m_hFrameEvent = nullptr;
    }
    m_nCaptureMode = 0;
    m_bFirstFrame = 1;
    m_nCountedFrames = 0;
    m_fFrameRate = 0.0f;
    return 1;
}

int CTavrelU3T2Base::CopyFrame(void*, int capacity, int*, int*, int*, int*, int*, int, int) {
    if (capacity < m_nFrameSize) return 0;
    return 0;  // STANDIN: the ring is not filled yet
}

int CTavrelU3T2Base::SetCaptureMode(int mode) {
    if (!m_pController) return 0;
    if (mode != m_nCaptureMode.load()) {
        StopCapture(0);
        if (!m_hFrameEvent) m_hFrameEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (mode == kCountedCapture) m_nWriteIndex = m_nReadIndex.load();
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

int CTavrelU3T2Base::CaptureLoop() { return 0; }             // STANDIN
int CTavrelU3T2Base::CaptureLoopPid3042() { return 0; }      // STANDIN
int CTavrelU3T2Base::CaptureLoopFrameMemory() { return 0; }  // STANDIN

// STANDIN: the buffers are sized and made; the image size and offsets are not yet programmed
// into the FPGA.
int CTavrelU3T2Base::AllocFrameBuffers() {
    delete[] m_pFrameBuffer;
    m_pFrameBuffer = nullptr;
    m_nFrameBufferSize = 0;
    if (!m_pSensor) return 0;
    int width = m_pSensor->m_Params.nWindowWidth;
    const int height = m_pSensor->m_Params.nWindowHeight;
    if (m_pSensor->GetReadoutMode() == 2) width *= 2;
    const int bytes = m_nBitMode == 1 || m_nBitMode == 2 ? 2 : 1;
    const int planes = m_nProductId == 0x3130 ? 3 : 1;
    const long long frame = static_cast<long long>(width) * height * bytes * planes;
    const long long capacity =
        (static_cast<long long>(height + kBufferMargin) * (width + kBufferMargin) * bytes + kBufferGranule - 1) /
        kBufferGranule * kBufferGranule * planes;
    if (width <= 0 || height <= 0 || capacity > 0x7FFFFFFF) return 0;
    m_pFrameBuffer = new (std::nothrow) uint8_t[capacity];
    if (!m_pFrameBuffer) return 0;
    m_nFrameBufferSize = static_cast<int>(capacity);
    m_nFrameSize = static_cast<int>(frame);
    for (int i = 0; i < kMaxRingSize; ++i) {
        delete[] m_pRing[i];
        m_pRing[i] = new (std::nothrow) uint8_t[capacity];
        if (!m_pRing[i]) return 0;
        m_nRingCounter[i] = -1;
        m_nRingWord28[i] = m_nRingWord32[i] = m_nRingWord40[i] = m_nRingWord44[i] = 0xFFFF;
    }
    m_bBuffersDirty = 0;
    return 1;
}

int CTavrelU3T2Base::ReadFrameCounter() {
    if (!m_pController) return 0;
    uint8_t counter = 0;
    if (!m_pController->ReadFpgaRegister(kFrameCounterRegister, &counter)) return 0;
    m_nLastCounter = counter;
    return 1;
}

int CTavrelU3T2Base::CaptureOnce() { return 2; }  // STANDIN: no frame is read yet

int CTavrelU3T2Base::CopyLatestFrame(void* destination, int, int, int, int bottomUp) {
    if (!destination) return -2;
    CopyFrame(destination, m_nFrameSize, nullptr, nullptr, nullptr, nullptr, nullptr, 1, bottomUp);
    return 0;
}

int CTavrelU3T2Base::SetTimeout(int milliseconds) {
    m_nTimeout = milliseconds;
    return 1;
}

int CTavrelU3T2Base::WaitFrame(int milliseconds) {
    if (m_bCaptureError.load()) return kWaitError;
    if (!m_hFrameEvent) return kWaitNothingNew;
    if (dv::CurrentFx3DriverIo().WaitEvent(m_hFrameEvent, static_cast<DWORD>(milliseconds)) != WAIT_OBJECT_0)
        return kWaitNothingNew;
    return m_nWriteIndex.load() != m_nReadIndex.load() ? kWaitNewFrame : kWaitNothingNew;
}

int CTavrelU3T2Base::FetchFrame(void* destination, int, int, int, int bottomUp) {
    CopyFrame(destination, m_nFrameSize, nullptr, nullptr, nullptr, nullptr, nullptr, 0, bottomUp);
    m_nReadIndex = m_nWriteIndex.load();
    return 0;
}

int CTavrelU3T2Base::FetchFrameInfo(void* destination, uint64_t* headerQword, int* headerByte,
                                    int firstSlot) {
    const int written = m_nWriteIndex.load();
    CopyFrame(destination, m_nFrameSize, nullptr, nullptr, nullptr, nullptr, nullptr, firstSlot, 1);
    const int slot = firstSlot ? 0 : (written + m_nRingSize - 1) % m_nRingSize;
    if (headerQword) *headerQword = m_nRingHeaderQword[slot];
    if (headerByte) *headerByte = m_nRingHeaderByte[slot];
    m_nReadIndex = written;
    return 0;
}

int CTavrelU3T2Base::FetchFrameEx(void* destination, int* counter, int* word28, int* word32,
                                  int* word40, int* word44, int, int, int, int bottomUp) {
    CopyFrame(destination, m_nFrameSize, counter, word28, word32, word40, word44, 0, bottomUp);
    m_nReadIndex = m_nWriteIndex.load();
    return 0;
}
