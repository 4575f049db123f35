// Stops and pauses of the capture graph with a frame in flight: the image window's callback hands
// a frame on only once the graph's state change has begun (its renderer left the running state),
// so the source's streaming thread is inside the renderer's Receive while the graph changes the
// source's state. The change must not wait for that thread while the renderer holds the frame.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>

#include "CaptureFixture.h"
#include "sim/dshow/SimCaptureFilter.h"

using namespace capture_test;

namespace {

constexpr DWORD kGenerousMs = 60000;  // far beyond any stop, however busy the machine

// The image window's part in the graph, holding one frame when armed until the renderer has
// left the running state (or the bound has passed).
class HoldingCallback final : public ISampleGrabberCB {
public:
    HoldingCallback() : m_inside(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~HoldingCallback() { CloseHandle(m_inside); }
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISampleGrabberCB)) {
            *out = static_cast<ISampleGrabberCB*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }  // lives on the test's stack
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SampleCB(double, IMediaSample*) override { return S_OK; }
    STDMETHODIMP BufferCB(double, BYTE*, LONG) override {
        ++m_frames;
        if (!m_armed.exchange(false)) return S_OK;
        SetEvent(m_inside);
        const ULONGLONG end = GetTickCount64() + kGenerousMs;
        while (RendererRuns() && GetTickCount64() < end) Sleep(1);
        m_heldUntilChange = !RendererRuns();
        return S_OK;
    }

    // Holds the next frame; true once the streaming thread is inside the callback with it.
    bool HoldNextFrame(IBaseFilter* renderer) {
        m_renderer = renderer;
        ResetEvent(m_inside);
        m_armed = true;
        return WaitForSingleObject(m_inside, kGenerousMs) == WAIT_OBJECT_0;
    }
    bool WaitFrames(int count) const {
        const ULONGLONG end = GetTickCount64() + kGenerousMs;
        while (m_frames.load() < count && GetTickCount64() < end) Sleep(10);
        return m_frames.load() >= count;
    }
    int Frames() const { return m_frames.load(); }
    bool HeldUntilChange() const { return m_heldUntilChange.load(); }

private:
    bool RendererRuns() const {
        FILTER_STATE state = State_Running;
        return SUCCEEDED(m_renderer->GetState(0, &state)) && state == State_Running;
    }

    HANDLE m_inside;
    std::atomic<bool> m_armed{false};
    std::atomic<bool> m_heldUntilChange{false};
    std::atomic<int> m_frames{0};
    IBaseFilter* m_renderer = nullptr;
};

// A graph of the capture device with the holding callback, its renderer and the source's control.
class HeldFrameGraph : public ::testing::Test {
protected:
    void SetUp() override {
        capture.m_hWnd = window.Get();
        capture.m_pCallback = &frames;
        ASSERT_EQ(capture.BuildGraph(), 1);
        IGraphBuilder* graph = capture.GetGraph();
        ASSERT_TRUE(graph);
        ASSERT_EQ(graph->FindFilterByName(L"Null Renderer", &renderer), S_OK);
        IBaseFilter* source = nullptr;
        ASSERT_EQ(graph->FindFilterByName(L"Video Capture", &source), S_OK);
        source->QueryInterface(dv::sim::kIidSimCaptureControl, reinterpret_cast<void**>(&control));
        source->Release();
        ASSERT_TRUE(control);
        ASSERT_TRUE(frames.WaitFrames(2));
    }
    void TearDown() override {
        if (control) control->Release();
        if (renderer) renderer->Release();
        capture.DestroyGraph();
    }
    // Runs `change` on a thread of its own with a frame held in the callback; true when it returned
    // within the generous bound.
    template <class Change>
    bool ChangeWithAFrameInFlight(Change change) {
        if (!frames.HoldNextFrame(renderer)) return false;
        HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::thread changer([&] {
            change();
            SetEvent(done);
        });
        const bool returned = WaitForSingleObject(done, kGenerousMs) == WAIT_OBJECT_0;
        changer.join();
        CloseHandle(done);
        return returned;
    }

    ClipWindow window;
    HoldingCallback frames;
    CCapture capture;
    IBaseFilter* renderer = nullptr;
    dv::sim::ISimCaptureControl* control = nullptr;
};

}  // namespace

TEST_F(HeldFrameGraph, AStopWithAFrameInFlightEndsTheStreamingThreadAndRunsAgain) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(ChangeWithAFrameInFlight([&] { EXPECT_EQ(capture.Stop(), 1); }));
        EXPECT_TRUE(frames.HeldUntilChange()) << "the frame was handed on while the graph stopped";
        EXPECT_EQ(control->StreamingThreads(), 0) << "the streaming thread ended with the stop";
        EXPECT_EQ(control->StreamEndsMissed(), 0u) << "no state change gave up waiting for the thread";
        EXPECT_EQ(capture.Run(), 1);
        ASSERT_TRUE(frames.WaitFrames(frames.Frames() + 2));
    }
}

TEST_F(HeldFrameGraph, APauseWithAFrameInFlightLeavesOneStreamingThreadAtTheNextRun) {
    IMediaControl* media = nullptr;
    ASSERT_EQ(capture.GetGraph()->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&media)), S_OK);
    ASSERT_TRUE(ChangeWithAFrameInFlight([&] { EXPECT_TRUE(SUCCEEDED(media->Pause())); }));
    EXPECT_TRUE(frames.HeldUntilChange());
    EXPECT_TRUE(SUCCEEDED(media->Run()));
    EXPECT_TRUE(frames.WaitFrames(frames.Frames() + 3)) << "frames come again after the pause";
    EXPECT_EQ(control->StreamingThreads(), 1);
    EXPECT_EQ(control->StreamEndsMissed(), 0u);
    media->Release();
}
