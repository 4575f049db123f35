/*
 * Runs the shared part of the USB 2.0 camera adapters: device paths built from a driver base name
 * and a device number, one-shot driver commands, the frame buffers, and a capture thread that
 * fills a ring of slots. InitModel takes the base name from the model table, probes every device
 * number and may select device 0. A selection resets the geometry and sets the path, and
 * AllocFrameBuffers must lay out at least two slots before StartCapture runs. The thread advances
 * m_Capture.writeIndex while GetFrameStatus and ConvertFrame move readIndex; ReadFrameSync reads
 * one frame without the thread.
 */
#include "camera/usb2/QVMSdkLib.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "PhaseMarks.h"
#include "camera/CameraModelTable.h"

namespace {

// How long a stop waits for the capture thread: its image read ends within the driver's
// transfer timeout.
DWORD StopWaitMs(int timeout) { return static_cast<DWORD>(std::max(timeout, 0)) + 2000; }

// With base name B and device 3 the path is \\.\B-3, the Win32 device namespace form; both probing
// and SetDevicePath build paths this way.
void FormatDevicePath(char* out, size_t size, const char* baseName, int deviceNumber) {
    std::snprintf(out, size, "\\\\.\\%s-%d", baseName, deviceNumber);
}

}  // namespace

// The frame signal lives as long as the adapter: the image window's capture thread may wait on it
// before the first start and after a stop.
CQVMSdkLib::CQVMSdkLib() { m_Capture.frameSignal = &m_FrameSignal; }

// The record stops capture before it destroys an adapter; a thread still running here would
// write into freed memory, so it is stopped first.
CQVMSdkLib::~CQVMSdkLib() {
    // StopCapture returns non-OK in two cases. After collecting a thread that ended with an error
    // code, the handle is already cleared; after a timeout, the handle is left. The second handle
    // test keeps the unbounded wait to the timeout case.
    if (m_hCaptureThread && StopCapture() != USB2_OK && m_hCaptureThread) {
        WaitForSingleObject(m_hCaptureThread, INFINITE);  // its driver call ends with a timeout
        CollectCaptureThread();
    }
    CloseStreamHandle();
    // The buffers are freed only after the thread was stopped or waited for above, because the
    // thread writes into the ring.
    FreeFrameBuffers();
    m_nLineTagOffset = 0;
}

// The wait is bounded by boundMs. The frame signal lives as long as this object, so a caller may
// wait on it before the first start.
bool CQVMSdkLib::WaitFrameSignal(DWORD boundMs) { return m_FrameSignal.Wait(boundMs); }

// Sets the frame signal, so a thread blocked in WaitFrameSignal returns before its bound.
void CQVMSdkLib::ReleaseFrameWait() { m_FrameSignal.Set(); }

// For an unknown type the previous base name is kept, and the probe still runs with it.
void CQVMSdkLib::InitModel(int type, bool selectFirstDevice) {
    const CameraModelInfo* model = FindCameraModel(type);
    if (model) {
        // The driver base name is plain ASCII model data.
        int i = 0;
        // Each character is masked to 7 bits and the name is cut at kDriverBaseNameBytes - 1, so
        // the terminator always fits.
        for (; i < kDriverBaseNameBytes - 1 && model->shortName[i]; ++i)
            m_szDriverBaseName[i] = static_cast<char>(model->shortName[i] & 0x7F);
        m_szDriverBaseName[i] = 0;
    }
    ProbeDevices();
    dv::PhaseMark("usb2: devices probed");
    if (selectFirstDevice) SelectDevice(0);
    dv::PhaseMark("usb2: first device selected");
}

void CQVMSdkLib::ProbeDevices() {
    for (int n = 0; n < kMaxDeviceCount; ++n) ProbeDevice(n);
    // Device 0 becomes the current number without its path being set; only SetDevicePath sets a
    // path.
    m_nDeviceNumber = 0;
}

int CQVMSdkLib::ProbeDevice(int n) {
    if (n < 0 || n >= kMaxDeviceCount) return 0;
    char path[kDevicePathBytes];
    FormatDevicePath(path, sizeof(path), m_szDriverBaseName, n);
    HANDLE handle = nullptr;
    // An empty base name marks the device absent without trying to open it. The handle is closed
    // straight away, since probing only asks whether the file opens.
    m_ProbeFlags[n] = m_szDriverBaseName[0] && OpenDriver(&handle, path) ? 1 : 0;
    CloseDriver(&handle);
    return m_ProbeFlags[n];
}

// Answers from the flags of the last probe, not from the device as it is now; numbers outside 0 to
// kMaxDeviceCount - 1 answer 0.
int CQVMSdkLib::IsDeviceAvailable(int deviceNumber) {
    if (deviceNumber < 0 || deviceNumber >= kMaxDeviceCount) return 0;
    return m_ProbeFlags[deviceNumber];
}

// The geometry and settings every selection starts from, until AllocFrameBuffers lays out a
// window; the mirrors and the window position are not touched here.
void CQVMSdkLib::ResetGeometry() {
    m_nColorMode = 0;
    m_nSkipMode = 0;
    m_bBitMode16 = 0;
    m_nLineLength = 1339;
    m_nLineOffset = 50;
    m_nPictureWidth = 1280;
    m_nFrameLines = 1040;
    m_nFirstLine = 10;
    m_nPictureLines = 1028;
    m_nBayerStart = 0;
    m_dWbGain[0] = m_dWbGain[1] = m_dWbGain[2] = 1.0;
    m_nLastRunTime = 0;
    m_nTimeout = 3000;
    m_bInterlace = 0;
    m_nTriggerMode = 0;
}

int CQVMSdkLib::SetDevicePath(int deviceNumber) {
    // The check runs before m_nDeviceNumber changes, so a refused number leaves the previous
    // number and path in place.
    if (deviceNumber < 0 || deviceNumber > kMaxDeviceNumber) return USB2_BAD_DEVICE_NUMBER;
    m_nDeviceNumber = deviceNumber;
    FormatDevicePath(m_szDevicePath, sizeof(m_szDevicePath), m_szDriverBaseName, deviceNumber);
    return USB2_OK;
}

int CQVMSdkLib::OpenDevice(int deviceNumber) {
    // The geometry is reset even when the number is then refused; on success, the pixel depth
    // command turns 16-bit mode off.
    ResetGeometry();
    int result = SetDevicePath(deviceNumber);
    if (result != USB2_OK) return result;
    SetBitMode16(0);
    return USB2_OK;
}

// The base selection sets up the device state but always reports failure: a refused number returns
// its own code, and anything else returns USB2_OPEN_FAILED.
int CQVMSdkLib::SelectAbsentDevice(int deviceNumber) {
    int result = OpenDevice(deviceNumber);
    return result != USB2_OK ? result : USB2_OPEN_FAILED;
}

int CQVMSdkLib::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

// Opens the current path and closes it again at once; true only when the driver opened it.
bool CQVMSdkLib::DeviceOpens() const {
    HANDLE probe = nullptr;
    if (!OpenDriver(&probe, m_szDevicePath)) return false;
    CloseDriver(&probe);
    return true;
}

// Each command opens the device, sends one packet on the command pipe and closes it again. The
// answer is 1 only when both the open and the send succeed.
int CQVMSdkLib::SendCommand(const DriverPacket& packet) {
    HANDLE handle = nullptr;
    if (!OpenDriver(&handle, m_szDevicePath)) return 0;
    DriverPacket copy = packet;
    int result = SendPacket(handle, kUsb2PipeCommand, kDriverPacketBytes, copy.bytes);
    CloseDriver(&handle);
    return result == USB2_OK ? 1 : 0;
}

int CQVMSdkLib::ExchangeCommand(const DriverPacket& request, DriverPacket& reply) {
    HANDLE handle = nullptr;
    if (!OpenDriver(&handle, m_szDevicePath)) return 0;
    // Only the exchange is held under m_ReplyLock, so exchanges from different threads run one at
    // a time while the open and close stay outside the lock.
    std::unique_lock<std::mutex> replies(m_ReplyLock);
    int result = ExchangePacket(handle, request, reply);
    replies.unlock();
    CloseDriver(&handle);
    return result == USB2_OK ? 1 : 0;
}

int CQVMSdkLib::SendInitCommand() {
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_INITIALISE;
    return SendCommand(packet);
}

// Unlike SendCommand, this ignores the send result and answers 1 whenever the device opened.
int CQVMSdkLib::SendStartCommand() {
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_START;
    HANDLE handle = nullptr;
    if (!OpenDriver(&handle, m_szDevicePath)) return 0;
    SendPacket(handle, kUsb2PipeCommand, kDriverPacketBytes, packet.bytes);
    CloseDriver(&handle);
    return 1;
}

// The transfer size goes out little-endian in bytes 1 to 4: 1,390,592 (0x00153800) is sent as 00
// 38 15 00. The answer is 1 whatever the send did.
int CQVMSdkLib::SendFrameSize() {
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_TRANSFER_SIZE;
    const uint32_t bytes = static_cast<uint32_t>(m_nTransferBytes);
    for (int i = 0; i < 4; ++i) packet.bytes[1 + i] = static_cast<unsigned char>(bytes >> (8 * i));
    SendCommand(packet);
    return 1;
}

int CQVMSdkLib::SetBitMode16(int on) {
    // The flag changes even when the command does not reach the camera.
    m_bBitMode16 = on ? 1 : 0;
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_PIXEL_DEPTH;
    packet.bytes[1] = on ? 1 : 0;
    SendCommand(packet);
    return 1;
}

void CQVMSdkLib::SetTimeout(int milliseconds) {
    // The timeout is kept even when the device does not open. It also bounds StopCapture's wait,
    // which is the timeout plus 2000 ms.
    m_nTimeout = milliseconds;
    DriverTimeoutParam block{};
    block.one = 1;
    block.timeoutMs = static_cast<uint32_t>(milliseconds);
    HANDLE handle = nullptr;
    if (!OpenDriver(&handle, m_szDevicePath)) return;
    SetDriverTimeout(handle, &block);
    CloseDriver(&handle);
}

int CQVMSdkLib::SetColorMode(int mode) {
    // Modes of 3 and above become 1; lower values, negatives included, are kept as given.
    m_nColorMode = mode < 3 ? mode : 1;
    return 1;
}

int CQVMSdkLib::AllocFrameBuffers(int lineLength, int lineOffset, int pictureWidth,
                                  int frameLines, int startLine, int lines, int ringCount) {
    if (lineLength < 1 || pictureWidth < 1 || pictureWidth > lineLength) return USB2_BAD_WIDTH;
    // startLine + lines may equal frameLines but not pass it: 10 + 1028 fits in 1040, but 20 +
    // 1028 does not.
    if (frameLines < 1 || lines < 1 || startLine + lines > frameLines) return USB2_BAD_LINES;
    if (ringCount < 2) return USB2_BAD_WINDOW;
    // The capture thread writes into the ring: it is never replaced under a running thread.
    if (CaptureThreadAlive()) return USB2_RUNNING;
    const RingShape before{m_nBufferCount, m_nSlotSize, m_nRgbSize};
    m_nBufferCount = ringCount;
    m_nLineOffset = lineOffset;
    m_nLineLength = lineLength;
    m_nPictureWidth = pictureWidth;
    m_nFieldTotal = frameLines;
    m_nFieldStart = startLine;
    m_nFieldLines = lines;
    if (m_bInterlace) {
        m_nFrameLines = frameLines + startLine + lines;
        m_nPictureLines = 2 * lines;
        m_nFirstLine = frameLines + startLine - lines;
    } else {
        m_nFrameLines = frameLines;
        m_nFirstLine = startLine;
        m_nPictureLines = lines;
    }
    // Bytes are counted from the start of the frame to the picture's last line, so lines after the
    // picture are left out of the transfer.
    const long long used = static_cast<long long>(lineLength) * (m_nFirstLine + m_nPictureLines);
    const long long transfer = (used + 1023) / 1024 * 1024;
    // A slot holds two transfers (16-bit samples); it has to fit a 32-bit transfer count.
    if (used <= 0 || 2 * transfer > 0x7FFFFFFF) {
        FreeFrameBuffers();
        return USB2_NO_MEMORY;
    }
    m_nFrameBytes = lineLength * m_nFrameLines;
    m_nUsedBytes = static_cast<int>(used);
    m_nTransferBytes = static_cast<int>(transfer);
    m_nSlotSize = 2 * m_nTransferBytes;
    // The selection, the start and every window change lay the buffers out again, mostly with the
    // same sizes: those are kept and cleared, as new ones would be, without tens of megabytes
    // given back and taken again.
    if (ClearSameFrameBuffers(before, {ringCount, m_nSlotSize, pictureWidth * m_nPictureLines * 3})) {
        SendFrameSize();
        return USB2_OK;
    }
    FreeFrameBuffers();

    // The buffers start zeroed. Any failure frees everything already taken, so no half-built
    // layout is left behind.
    m_pTransferBuffer = new (std::nothrow) unsigned char[m_nSlotSize]();
    if (!m_pTransferBuffer) return USB2_NO_MEMORY;
    m_nRgbSize = pictureWidth * m_nPictureLines * 3;
    m_pRgbBuffer = new (std::nothrow) unsigned char[m_nRgbSize]();
    if (!m_pRgbBuffer) {
        FreeFrameBuffers();
        return USB2_NO_MEMORY;
    }
    m_Ring.reserve(ringCount);
    for (int i = 0; i < ringCount; ++i) {
        // Slots come from GlobalAlloc and stay locked for their lifetime; FreeFrameBuffers unlocks
        // and frees them.
        HGLOBAL block = GlobalAlloc(GMEM_ZEROINIT, m_nSlotSize);
        auto* data = block ? static_cast<unsigned char*>(GlobalLock(block)) : nullptr;
        if (!data) {  // a ring that is not whole is no ring
            if (block) GlobalFree(block);
            FreeFrameBuffers();
            return USB2_NO_MEMORY;
        }
        std::memset(data, 0, m_nSlotSize);
        m_Ring.push_back({block, data});
    }
    // The camera is sent the new transfer size on both the reuse path and the fresh path.
    SendFrameSize();
    return USB2_OK;
}

bool CQVMSdkLib::ClearSameFrameBuffers(const RingShape& before, const RingShape& now) {
    // Reuse needs every buffer present and an unchanged ring count, slot size and BGR size;
    // otherwise the caller reallocates.
    if (!m_pTransferBuffer || !m_pRgbBuffer || m_Ring.size() != static_cast<size_t>(now.ringCount)) return false;
    if (before.ringCount != now.ringCount || before.slotSize != now.slotSize || before.rgbSize != now.rgbSize)
        return false;
    std::memset(m_pTransferBuffer, 0, static_cast<size_t>(now.slotSize));
    std::memset(m_pRgbBuffer, 0, static_cast<size_t>(now.rgbSize));
    for (RingSlot& slot : m_Ring) std::memset(slot.data, 0, static_cast<size_t>(now.slotSize));
    return true;
}

void CQVMSdkLib::FreeFrameBuffers() {
    delete[] m_pTransferBuffer;
    m_pTransferBuffer = nullptr;
    delete[] m_pRgbBuffer;
    m_pRgbBuffer = nullptr;
    m_nRgbSize = 0;
    for (RingSlot& slot : m_Ring) {
        GlobalUnlock(slot.handle);
        GlobalFree(slot.handle);
    }
    m_Ring.clear();
}

int CQVMSdkLib::CheckRect(int left, int top, int right, int bottom) const {
    // Coordinates are inclusive: left 0 and right 1279 give a width of 1280, checked against the
    // line length, and the height is checked against the frame lines.
    const int width = right - left + 1, height = bottom - top + 1;
    if (width < 1 || width > m_nLineLength || height < 1 || height > m_nFrameLines)
        return USB2_BAD_RECT;
    return USB2_OK;
}

// Takes the corner where readout starts. x = 101 unmirrored with y = 4 gives 2*1 + 0 = 2; mirrored
// horizontally, x 100 and width 640 give x = 739, odd, so the phase is again 2 or 3 depending on
// y.
int CQVMSdkLib::GetBayerPhase() const {
    const int x = m_bMirrorH ? m_nWindowX + m_nWindowWidth - 1 : m_nWindowX;
    const int y = m_bMirrorV ? m_nWindowY + m_nWindowHeight - 1 : m_nWindowY;
    return 2 * (x & 1) + (y & 1);
}

const unsigned char* CQVMSdkLib::GetRingSlot(int index) const {
    // An index outside the ring gives nullptr.
    if (index < 0 || index >= static_cast<int>(m_Ring.size())) return nullptr;
    return m_Ring[index].data;
}

int CQVMSdkLib::StartCapture() {
    // A thread that is still running, or still inside its last driver call, refuses a new start.
    if (CaptureThreadAlive()) return USB2_RUNNING;
    if (m_hCaptureThread) {  // a run that ended by itself and was not stopped
        WaitForSingleObject(m_hCaptureThread, StopWaitMs(m_nTimeout));
        CollectCaptureThread();
    }
    CaptureThreadBlock& b = m_Capture;
    if (m_Ring.size() < 2 || !m_szDevicePath[0]) {
        // Nothing was selected (no device, or a refused number): report it as an error so the
        // capture loop ends, and let the stop collect the code.
        b.endCode = USB2_OPEN_FAILED;
        b.errorFlag = 1;
        return USB2_OPEN_FAILED;
    }
    // In 16-bit mode each frame is two transfers, which a slot of 2 x m_nTransferBytes just holds.
    b.bytesPerFrame = m_nTransferBytes * (m_bBitMode16 ? 2 : 1);
    SendStartCommand();
    // The event is manual-reset, so once set it stays set for every later wait,
    // CaptureThreadAlive's zero-time test included.
    b.endEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!b.endEvent) return USB2_NO_MEMORY;
    b.runTime = 0;
    b.frames = 0;
    b.endCode = 0;
    b.errorFlag = 0;
    b.writeIndex = 0;
    b.readIndex = 0;
    b.ringCount = static_cast<int>(m_Ring.size());
    b.ring = m_Ring.data();
    b.secondPair = m_bSecondPair;
    b.devicePath = m_szDevicePath;
    b.framesPerSecond = 0.0f;
    // -1 matches no index or count, so GetFrameStatus reports the first frame written.
    m_nReportedWrite = m_nReportedFrames = -1;
    m_LineTags.assign(m_nPictureLines, 0);
    // stopFlag is cleared only after the block is filled and before the thread exists, so the
    // thread starts on a complete block.
    b.stopFlag = 0;
    m_hCaptureThread = CreateThread(nullptr, 0, CaptureThreadProc, &b, 0, nullptr);
    if (!m_hCaptureThread) {
        // With no thread, the stop flag and the event are put back, so CaptureThreadAlive reads as
        // stopped.
        b.stopFlag = 1;
        CloseHandle(b.endEvent);
        b.endEvent = nullptr;
        return USB2_NO_MEMORY;
    }
    SetThreadPriority(m_hCaptureThread, THREAD_PRIORITY_HIGHEST);
    return USB2_OK;
}

// Running, or asked to stop and still inside its last driver call.
bool CQVMSdkLib::CaptureThreadAlive() const {
    // stopFlag 0 means a run is in progress. After a stop request, the thread counts as alive
    // until it sets its end event.
    if (m_Capture.stopFlag.load() == 0) return true;
    return m_hCaptureThread && WaitForSingleObject(m_Capture.endEvent, 0) != WAIT_OBJECT_0;
}

// Keeps the run time and reads the end code before closing both handles; StopCapture resets the
// block afterwards.
int CQVMSdkLib::CollectCaptureThread() {
    CaptureThreadBlock& b = m_Capture;
    m_nLastRunTime = static_cast<int>(b.runTime.load());
    const int endCode = b.endCode.load();
    if (b.endEvent) CloseHandle(b.endEvent);
    b.endEvent = nullptr;
    if (m_hCaptureThread) CloseHandle(m_hCaptureThread);
    m_hCaptureThread = nullptr;
    return endCode;
}

// Whether the thread ended by itself or is asked to stop now, its handles are closed and its
// end code returned; the wait is bounded by the driver's timeout.
int CQVMSdkLib::StopCapture() {
    CaptureThreadBlock& b = m_Capture;
    int result = USB2_OK;
    if (!m_hCaptureThread) {
        result = b.errorFlag.load() ? b.endCode.load() : USB2_OK;  // a refused start
    } else {
        b.stopFlag = 1;
        const DWORD bound = StopWaitMs(m_nTimeout);
        if (WaitForSingleObject(b.endEvent, bound) != WAIT_OBJECT_0)
            return USB2_TRANSFER_FAILED;  // still inside a driver call: collected later
        // The event is the thread's last act; let it leave before its block is reused.
        WaitForSingleObject(m_hCaptureThread, bound);
        result = CollectCaptureThread();
    }
    CloseStreamHandle();
    // The block is left stopped and error-free for the next start. A timed-out stop returns
    // earlier and skips this, leaving the handle for the next start or the destructor to collect.
    b.stopFlag = 1;
    b.errorFlag = 0;
    b.endCode = 0;
    return result;
}

// Answers 1 on a thread error, 0 when stopped, 2 when nothing new has been written, and 3 after
// moving readIndex to the newest written slot. With 4 slots, read 3 and written 1, the write index
// is unwrapped to 5, two frames wait, and readIndex becomes 4 - 4 = 0.
int CQVMSdkLib::GetFrameStatus() {
    CaptureThreadBlock& b = m_Capture;
    if (b.errorFlag.load()) return 1;
    if (b.stopFlag.load()) return 0;
    const int count = b.ringCount;
    const int read = b.readIndex.load();
    const int written = b.writeIndex.load();
    const int frames = b.frames.load();
    if (written == m_nReportedWrite && frames == m_nReportedFrames) return 2;  // already reported
    const int w = written < read ? written + count : written;
    if (w - read < 1) return 2;
    int newest = w - 1;
    if (newest >= count) newest -= count;
    b.readIndex.store(newest);
    m_nReportedWrite = written;
    m_nReportedFrames = frames;
    return 3;
}

int CQVMSdkLib::ConvertFrame(unsigned char* frame, void* buffer, int colour, int measure,
                             int raw) {
    // The read index moves on only after a successful conversion, wrapping at m_nBufferCount.
    int result = ConvertFrameData(frame, buffer, colour, measure, raw);
    if (result != USB2_OK) return result;
    const int next = m_Capture.readIndex.load() + 1;
    m_Capture.readIndex.store(next >= m_nBufferCount ? 0 : next);
    return USB2_OK;
}

int CQVMSdkLib::GetImage(void* buffer, int colour, int measure, int raw) {
    if (!buffer) return USB2_NO_BUFFER;
    if (m_Ring.size() < 2) return USB2_OPEN_FAILED;
    // Converts the slot at readIndex, which GetFrameStatus points at the newest frame.
    return ConvertFrame(m_Ring[m_Capture.readIndex.load()].data, buffer, colour, measure, raw);
}

int CQVMSdkLib::GetLastImage(void* buffer, int colour, int measure, int raw) {
    if (!buffer) return USB2_NO_BUFFER;
    if (!m_pTransferBuffer) return USB2_OPEN_FAILED;
    // Converts the transfer buffer that ReadFrameSync fills, leaving the ring index alone.
    return ConvertFrameData(m_pTransferBuffer, buffer, colour, measure, raw);
}

// The stream handle is opened once and kept across reads under m_StreamLock. In 16-bit mode the
// read asks for two transfers, which the slot-sized transfer buffer holds.
int CQVMSdkLib::ReadFrameSync() {
    if (!m_pTransferBuffer || !m_szDevicePath[0]) {  // nothing selected
        m_nSyncResult = USB2_OPEN_FAILED;
        return m_nSyncResult;
    }
    const DWORD bytes = static_cast<DWORD>(m_nTransferBytes) * (m_bBitMode16 ? 2 : 1);
    m_LineTags.assign(m_nPictureLines, 0);
    {
        std::lock_guard<std::mutex> hold(m_StreamLock);
        if (!m_hStream && !OpenDriver(&m_hStream, m_szDevicePath)) {
            m_hStream = nullptr;
            m_nSyncResult = USB2_TRANSFER_FAILED;
            return USB2_OPEN_FAILED;
        }
    }
    SendStartCommand();
    DWORD moved = 0;
    const int transfer =
        m_bSyncSecondPair
            ? DriverBulkTransferEx(m_hStream, kUsb2PipeImage, bytes, m_pTransferBuffer, &moved, 1)
            : DriverBulkTransfer(m_hStream, kUsb2PipeImage, bytes, m_pTransferBuffer, &moved, 1);
    int result = USB2_OK;
    // A short read counts as a failure, just as a driver error does.
    if (transfer != kTransferOk || moved != bytes) {
        result = USB2_TRANSFER_FAILED;
        CloseStreamHandle();  // the next read opens it again
    }
    m_nSyncResult = result;
    return result;
}

// Gives the result of the last ReadFrameSync.
int CQVMSdkLib::GetCaptureResult() { return m_nSyncResult; }

void CQVMSdkLib::CloseStreamHandle() {
    std::lock_guard<std::mutex> hold(m_StreamLock);
    CloseDriver(&m_hStream);
}

// Defaults for models that do not override: the setters answer 0, and the window call answers
// USB2_OPEN_FAILED.
int CQVMSdkLib::SetAutoGain(int) { return 0; }
int CQVMSdkLib::SetCaptureWindow(int, int, int, int, int) { return USB2_OPEN_FAILED; }
int CQVMSdkLib::SetExposure(int) { return 0; }
int CQVMSdkLib::GetExposure() { return 0; }
int CQVMSdkLib::SetGain(int) { return 0; }
int CQVMSdkLib::GetGain() { return 0; }

// Zeroes the output only when a pointer is given; the answer is 0 either way.
static int NoValue(int* value) {
    if (value) *value = 0;
    return 0;
}

int CQVMSdkLib::SetColorGain(int, int) { return 0; }
int CQVMSdkLib::ReadColorGain(int, int* value) { return NoValue(value); }
int CQVMSdkLib::GetColorGainMin(int, int* value) { return NoValue(value); }
int CQVMSdkLib::GetColorGainMax(int, int* value) { return NoValue(value); }
int CQVMSdkLib::GetDefaultColorGain(int, int* value) { return NoValue(value); }
int CQVMSdkLib::SetMirrorH(int) { return 0; }
int CQVMSdkLib::SetMirrorV(int) { return 0; }
int CQVMSdkLib::SetTriggerMode(int, int) { return 0; }
int CQVMSdkLib::SetClock(int) { return 0; }
// Works like NoValue, for the one-byte clock selection.
int CQVMSdkLib::GetClock(unsigned char* selection) {
    if (selection) *selection = 0;
    return 0;
}
int CQVMSdkLib::ApplyClock() { return 0; }
int CQVMSdkLib::ResyncSensor() { return 0; }

int CQVMSdkLib::ReadFpgaRegister(int, int* value) { return NoValue(value); }
int CQVMSdkLib::WriteFpgaRegister(int, int) { return 0; }
int CQVMSdkLib::ReadI2c(int, int, int, int, unsigned char*) { return 0; }

int CQVMSdkLib::SetBrightness(int) { return 0; }
int CQVMSdkLib::SetContrast(int) { return 0; }
int CQVMSdkLib::SetHue(int) { return 0; }
int CQVMSdkLib::SetSaturation(int) { return 0; }
int CQVMSdkLib::SetVideoFormat(int) { return 0; }
int CQVMSdkLib::SetSquarePixel(int) { return 0; }
