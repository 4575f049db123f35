/*
 * Implements the capture test helpers. FrameCounter is the sample grabber callback: BufferCB
 * copies frame bytes under m_lock and updates atomic counters, while test threads poll and copy
 * them. SourceSwitches sets the simulated source's environment variable for its lifetime.
 * ClipWindow owns a hidden window. ReadCurrentFormat walks from the capture object's graph to the
 * filter named "Video Capture", its capture output pin and that pin's IAMStreamConfig to read the
 * format in use.
 */
#include "CaptureFixture.h"

#include <amvideo.h>
#include <uuids.h>

#include "sim/dshow/SimCaptureIds.h"

namespace capture_test {

STDMETHODIMP FrameCounter::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    // No AddRef here, since the header's AddRef is a fixed stub and the object lives on the test's
    // stack.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISampleGrabberCB)) {
        *out = static_cast<ISampleGrabberCB*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// Runs on the streaming thread. The first frame is stored once and the newest one on every call.
STDMETHODIMP FrameCounter::BufferCB(double, BYTE* buffer, LONG length) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_first.empty()) m_first.assign(buffer, buffer + length);
        m_newest.assign(buffer, buffer + length);
    }
    // The length is stored before the count is raised, so a waiter that sees the count reached
    // reads a length from that frame or a later one.
    m_lastLength.store(length);
    ++m_frames;
    return S_OK;
}

// Returns a copy made under the lock, so callers can compare frames while new ones keep arriving.
std::vector<BYTE> FrameCounter::First() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_first;
}

std::vector<BYTE> FrameCounter::Newest() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_newest;
}

// Polls every 10 ms against a GetTickCount64 deadline, checking the count first: a target already
// reached returns true at once, and a frame arriving just before the deadline still counts.
bool FrameCounter::WaitFrames(int count, DWORD timeoutMs) const {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (m_frames.load() < count) {
        if (GetTickCount64() > end) return false;
        Sleep(10);
    }
    return true;
}

SourceSwitches::SourceSwitches(const char* words) { SetEnvironmentVariableA(dv::sim::kSimCaptureEnv, words); }
// A null value deletes the variable, so filters made afterwards see no switches.
SourceSwitches::~SourceSwitches() { SetEnvironmentVariableA(dv::sim::kSimCaptureEnv, nullptr); }

ClipWindow::ClipWindow() {
    // Not WS_VISIBLE, so it stays hidden; if creation fails m_hwnd stays null, and the destructor
    // checks for that.
    m_hwnd = CreateWindowExW(0, L"STATIC", L"clip", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
}

ClipWindow::~ClipWindow() {
    if (m_hwnd) DestroyWindow(m_hwnd);
}

CurrentFormat ReadCurrentFormat(CCapture& capture) {
    CurrentFormat f;
    IGraphBuilder* graph = capture.GetGraph();
    if (!graph) return f;
    IBaseFilter* source = nullptr;
    if (FAILED(graph->FindFilterByName(L"Video Capture", &source)) || !source) return f;
    IPin* pin = nullptr;
    // The result is not checked; a null pin after the call stands for any failure.
    CCapture::FindPin(source, PINDIR_OUTPUT, PIN_CATEGORY_CAPTURE, &pin);
    source->Release();
    if (!pin) return f;
    IAMStreamConfig* config = nullptr;
    pin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config));
    pin->Release();
    if (!config) return f;
    AM_MEDIA_TYPE* mt = nullptr;
    // Each early return leaves ok false. The width, height, bit count, compression and frame time
    // come from the VIDEOINFOHEADER, and both format memory blocks are freed with CoTaskMemFree.
    if (SUCCEEDED(config->GetFormat(&mt)) && mt && mt->pbFormat) {
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
        f = {true, vih->bmiHeader.biWidth, vih->bmiHeader.biHeight, vih->bmiHeader.biBitCount,
             vih->bmiHeader.biCompression, mt->subtype, vih->AvgTimePerFrame};
        CoTaskMemFree(mt->pbFormat);
        CoTaskMemFree(mt);
    }
    config->Release();
    return f;
}

std::wstring SimSourceName() { return dv::sim::kSimCaptureName; }

}  // namespace capture_test
