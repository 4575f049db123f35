// The project's AVI reader filter in a graph of its own, as the build's Wine prefix registers it:
// File Source (Async.) -> reader -> Null Renderer. It offers the recording's stream with its
// format and frame time, answers the duration, ends with EC_COMPLETE, and a stop in the middle of
// the frames ends its thread so that the graph runs again to the end.
#include <gtest/gtest.h>

#include <windows.h>
#include <strmif.h>
#include <amvideo.h>
#include <control.h>
#include <evcode.h>
#include <uuids.h>

#include <string>
#include <vector>

#include "sim/avisplit/AviReaderIds.h"
#include "view/AviWriter.h"

namespace {

// {C1F400A4-3F08-11D3-9F0B-006008039E37}
constexpr CLSID kClsidNullRenderer = {0xc1f400a4, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};
// The recording's size, written by Recording and read back from the reader's VIDEOINFOHEADER in
// Build.
constexpr int kWidth = 64, kHeight = 48;

// Holds one COM reference. Reset releases it and clears p, and the destructor calls Reset. Out
// hands the address of p to a call that writes a new reference, so it is used on an empty holder.
template <class T>
struct Ptr {
    T* p = nullptr;
    ~Ptr() { Reset(); }
    void Reset() {
        if (p) p->Release();
        p = nullptr;
    }
    T* operator->() const { return p; }
    void** Out() { return reinterpret_cast<void**>(&p); }
};

// Writes `frames` identical 24-bit pictures at 25 frames a second into the temp folder and returns
// the path. It returns an empty string when the writer cannot open the file, which Build asserts
// against.
std::wstring Recording(const wchar_t* name, int frames) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + name;
    CAviWriter writer;
    writer.m_nWidth = kWidth;
    writer.m_nHeight = kHeight;
    writer.m_nBitCount = 24;
    writer.m_nRate = 25;
    if (!writer.Open(path.c_str())) return L"";
    std::vector<BYTE> pixels(writer.FrameBytes(), 0x40);
    for (int i = 0; i < frames; ++i) writer.AddFrame(pixels.data());
    // Zero here leaves the 25 given before Open, the rate behind the 400000 frame time that Build
    // checks.
    writer.m_nRate = 0;
    writer.Close();
    return path;
}

// Returns the first pin facing `direction` with the reference Next gave it, for the caller to
// release. Every other pin is released, and nullptr comes back when the enumeration fails or no
// pin matches.
IPin* PinOf(IBaseFilter* filter, PIN_DIRECTION direction) {
    Ptr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins.p))) return nullptr;
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION d;
        if (SUCCEEDED(pin->QueryDirection(&d)) && d == direction) return pin;
        pin->Release();
    }
    return nullptr;
}

// File Source -> AVI reader -> Null Renderer over `path`.
class ReaderGraph : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
    // The graph is stopped and every interface released before CoUninitialize, and the recording
    // is deleted only after the graph that read it is gone.
    void TearDown() override {
        if (control.p) control->Stop();
        control.Reset();
        seeking.Reset();
        events.Reset();
        graph.Reset();
        CoUninitialize();
        if (!path.empty()) DeleteFileW(path.c_str());
    }

    void Build(int frames) {
        path = Recording(L"dv_avi_reader_graph.avi", frames);
        ASSERT_FALSE(path.empty());
        ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                               graph.Out())));
        Ptr<IBaseFilter> source, reader, renderer;
        ASSERT_TRUE(SUCCEEDED(graph->AddSourceFilter(path.c_str(), L"Source", &source.p)));
        ASSERT_TRUE(SUCCEEDED(CoCreateInstance(dv::sim::kClsidAviReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                               reader.Out())))
            << "the AVI reader is not registered in this prefix (scripts/common.sh register_build_dll)";
        ASSERT_TRUE(SUCCEEDED(CoCreateInstance(kClsidNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                               renderer.Out())));
        ASSERT_TRUE(SUCCEEDED(graph->AddFilter(reader.p, L"Reader")));
        ASSERT_TRUE(SUCCEEDED(graph->AddFilter(renderer.p, L"Renderer")));
        Ptr<IPin> sourceOut, readerIn, readerOut, rendererIn;
        // The reader's output pin is looked up only after its input is connected, because the
        // reader makes it from the file it has read.
        sourceOut.p = PinOf(source.p, PINDIR_OUTPUT);
        readerIn.p = PinOf(reader.p, PINDIR_INPUT);
        ASSERT_TRUE(sourceOut.p && readerIn.p);
        // ConnectDirect inserts no filter between the pins, so the source feeds the reader itself.
        ASSERT_EQ(graph->ConnectDirect(sourceOut.p, readerIn.p, nullptr), S_OK);
        readerOut.p = PinOf(reader.p, PINDIR_OUTPUT);
        rendererIn.p = PinOf(renderer.p, PINDIR_INPUT);
        ASSERT_TRUE(readerOut.p && rendererIn.p) << "no output pin after the file was read";
        ASSERT_EQ(graph->ConnectDirect(readerOut.p, rendererIn.p, nullptr), S_OK);
        AM_MEDIA_TYPE mt = {};
        ASSERT_EQ(readerOut->ConnectionMediaType(&mt), S_OK);
        EXPECT_TRUE(IsEqualGUID(mt.subtype, MEDIASUBTYPE_RGB24));
        ASSERT_TRUE(IsEqualGUID(mt.formattype, FORMAT_VideoInfo));
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
        EXPECT_EQ(vih->bmiHeader.biWidth, kWidth);
        EXPECT_EQ(vih->bmiHeader.biHeight, kHeight);
        // In 100-nanosecond units, 10,000,000 / 25 = 400000 per frame.
        EXPECT_EQ(vih->AvgTimePerFrame, 400000);
        // ConnectionMediaType allocated the format block, and it is freed here.
        CoTaskMemFree(mt.pbFormat);
        ASSERT_TRUE(SUCCEEDED(graph->QueryInterface(IID_IMediaControl, control.Out())));
        ASSERT_TRUE(SUCCEEDED(graph->QueryInterface(IID_IMediaEventEx, events.Out())));
        ASSERT_TRUE(SUCCEEDED(graph->QueryInterface(IID_IMediaSeeking, seeking.Out())));
    }

    // Runs the graph and waits for its end. It returns -1 when Run fails, -2 when the wait does
    // not return S_OK (for instance on timeout), and otherwise the event code, so a failing test
    // shows which step broke.
    long RunToEnd(long timeoutMs) {
        long code = 0;
        if (FAILED(control->Run())) return -1;
        if (events->WaitForCompletion(timeoutMs, &code) != S_OK) return -2;
        return code;
    }

    std::wstring path;
    Ptr<IGraphBuilder> graph;
    Ptr<IMediaControl> control;
    Ptr<IMediaEventEx> events;
    Ptr<IMediaSeeking> seeking;
};

}  // namespace

TEST_F(ReaderGraph, SendsEveryFrameAndEndsTheStream) {
    Build(10);
    LONGLONG duration = 0;
    ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
    // Ten frames of 400000 give 4,000,000, that is 0.4 seconds.
    EXPECT_EQ(duration, 10 * 400000LL);
    EXPECT_EQ(RunToEnd(10000), EC_COMPLETE);
}

TEST_F(ReaderGraph, AStopWhileSendingEndsTheThreadAndTheGraphRunsAgainToTheEnd) {
    Build(50);  // two seconds at 25 frames a second
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    Sleep(300);  // most often mid-stream; a stop before or after the sending must hold just as well
    // A stop in the middle of the frames must end the reader's thread. GetState below, with the
    // state seeded as running, must then report stopped within a second.
    ASSERT_EQ(control->Stop(), S_OK);
    OAFilterState state = State_Running;
    EXPECT_EQ(control->GetState(1000, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
    // Frame 40 starts at 40 × 400000 = 16,000,000, which leaves frames 40 to 49 to send before
    // EC_COMPLETE.
    LONGLONG start = 40 * 400000LL;
    ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    EXPECT_EQ(RunToEnd(10000), EC_COMPLETE) << "from frame 40 to the end";
}
