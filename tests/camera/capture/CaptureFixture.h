// Shared pieces of the DirectShow capture tests, which run against the simulated capture source
// registered in the build's Wine prefix: a frame callback that counts and keeps frames, switches
// of the source, the clipping window, and bounded waits.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <qedit.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "camera/Capture.h"

namespace capture_test {

// The image window's part in the graph: every frame's bytes arrive here.
class FrameCounter final : public ISampleGrabberCB {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }  // lives on the test's stack
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SampleCB(double, IMediaSample*) override { return S_OK; }
    STDMETHODIMP BufferCB(double, BYTE* buffer, LONG length) override;

    int Frames() const { return m_frames.load(); }
    LONG LastLength() const { return m_lastLength.load(); }
    // The first frame and the newest one.
    std::vector<BYTE> First();
    std::vector<BYTE> Newest();
    // Waits (at most timeoutMs) until `count` frames arrived.
    bool WaitFrames(int count, DWORD timeoutMs = 10000) const;

private:
    std::atomic<int> m_frames{0};
    std::atomic<LONG> m_lastLength{0};
    std::mutex m_lock;
    std::vector<BYTE> m_first, m_newest;
};

// Sets the source's switches ("preview", "refuse") for the filters made in its lifetime.
class SourceSwitches {
public:
    explicit SourceSwitches(const char* words);
    ~SourceSwitches();
    SourceSwitches(const SourceSwitches&) = delete;
    SourceSwitches& operator=(const SourceSwitches&) = delete;
};

// A hidden top-level window, the renderer's clipping window as the image window would be.
class ClipWindow {
public:
    ClipWindow();
    ~ClipWindow();
    ClipWindow(const ClipWindow&) = delete;
    ClipWindow& operator=(const ClipWindow&) = delete;
    HWND Get() const { return m_hwnd; }
private:
    HWND m_hwnd = nullptr;
};

// A capture device with a clipping window and a frame counter, as the image window sets it up.
struct WindowCapture {
    ClipWindow window;
    FrameCounter frames;
    std::unique_ptr<CCapture> capture = std::make_unique<CCapture>();
    WindowCapture() {
        capture->m_hWnd = window.Get();
        capture->m_pCallback = &frames;
    }
    CCapture* operator->() { return capture.get(); }
};

// The capture device's current format through its stream configuration (the graph must exist).
struct CurrentFormat {
    bool ok = false;
    int width = 0, height = 0, bits = 0;
    DWORD compression = 0;
    GUID subtype = {};
    long long frameTime = 0;
};
CurrentFormat ReadCurrentFormat(CCapture& capture);

// Friendly name of the registered simulated source.
std::wstring SimSourceName();

}  // namespace capture_test
