// The DirectShow capture device against the simulated source registered in the build's prefix:
// device list and index, graph shapes, formats, runs and refusals, frames in the callback, and
// graphs built and destroyed many times.
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>
#include <uuids.h>

#include <memory>
#include <thread>

#include "CaptureFixture.h"
#include "camera/CameraUnit.h"
#include "camera/CaptureDeviceEnum.h"
#include "sim/dshow/SimCaptureIds.h"

using namespace capture_test;

namespace {

// --- Device enumerators a test installs ---

// Lists the simulated source's moniker `count` times, as a system with that many devices.
class RepeatedMonikers final : public IEnumMoniker {
public:
    // Takes over one reference to moniker, released in the destructor. The reference count starts
    // at 1 for the caller that receives the new object.
    RepeatedMonikers(IMoniker* moniker, int count) : m_moniker(moniker), m_count(count) {}
    ~RepeatedMonikers() { if (m_moniker) m_moniker->Release(); }
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        // Unlike the fixed-count fakes, this object is reference counted, so each interface handed
        // out is AddRef'd.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IEnumMoniker)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG n = --m_refs;
        // The object comes from new in CreateClassEnumerator, so the last Release deletes it
        // together with its moniker reference.
        if (n == 0) delete this;
        return n;
    }
    // Ignores the requested count and hands out at most one moniker per call, each AddRef'd for
    // the caller to release. With m_count 10, ten calls answer S_OK and the eleventh S_FALSE with
    // *fetched 0.
    STDMETHODIMP Next(ULONG, IMoniker** out, ULONG* fetched) override {
        if (m_given >= m_count) {
            if (fetched) *fetched = 0;
            return S_FALSE;
        }
        ++m_given;
        *out = m_moniker;
        m_moniker->AddRef();
        if (fetched) *fetched = 1;
        return S_OK;
    }
    STDMETHODIMP Skip(ULONG) override { return E_NOTIMPL; }
    // Restarts the walk so the same list can be enumerated again.
    STDMETHODIMP Reset() override { m_given = 0; return S_OK; }
    STDMETHODIMP Clone(IEnumMoniker**) override { return E_NOTIMPL; }

private:
    std::atomic<ULONG> m_refs{1};
    IMoniker* m_moniker;
    int m_count;
    int m_given = 0;
};

// A system device enumerator whose video input category has `s_count` devices (0: none, the
// category answers S_FALSE without an enumerator).
class FakeDeviceEnum final : public ICreateDevEnum {
public:
    // Shared by every use of g_fakeEnum; set by DeviceCount and never reset, so each test sets it
    // anew.
    static inline int s_count = 0;
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ICreateDevEnum)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts: the object is the global g_fakeEnum and is never deleted.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateClassEnumerator(REFCLSID category, IEnumMoniker** out, DWORD) override {
        *out = nullptr;
        // Zero devices, or any category other than video input, answer S_FALSE with *out null.
        if (s_count == 0 || !IsEqualCLSID(category, CLSID_VideoInputDeviceCategory)) return S_FALSE;
        ICreateDevEnum* system = nullptr;
        HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                      reinterpret_cast<void**>(&system));
        if (FAILED(hr)) return hr;
        IEnumMoniker* real = nullptr;
        // The real system enumerator supplies the first registered video input moniker, the
        // simulated source, which is then listed s_count times.
        hr = system->CreateClassEnumerator(category, &real, 0);
        system->Release();
        // An S_FALSE (empty category) from the real enumerator is turned into E_FAIL, since there
        // is then no moniker to repeat.
        if (hr != S_OK) return E_FAIL;
        IMoniker* first = nullptr;
        hr = real->Next(1, &first, nullptr);
        real->Release();
        if (hr != S_OK) return E_FAIL;
        *out = new RepeatedMonikers(first, s_count);
        return S_OK;
    }
};

FakeDeviceEnum g_fakeEnum;

HRESULT CreateFakeDeviceEnum(ICreateDevEnum** out) {
    *out = &g_fakeEnum;
    return S_OK;
}

class DeviceCount {
public:
    // m_scope is built with CreateFakeDeviceEnum before the body sets the count; a DeviceCount
    // declared before a Capture outlives it, since locals are destroyed in reverse order.
    explicit DeviceCount(int n) : m_scope(CreateFakeDeviceEnum) { FakeDeviceEnum::s_count = n; }
private:
    ScopedCaptureDeviceEnum m_scope;
};

// --- Helpers ---

using Capture = WindowCapture;

// IsEqualGUID returns a BOOL; comparing it with 0 gives gtest a bool.
bool SameGuid(const GUID& a, const GUID& b) { return IsEqualGUID(a, b) != 0; }

SIZE_T PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    // The extended counters are passed through the base pointer with their full size so
    // PrivateUsage is filled; if the call fails, the zeroed struct gives 0.
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters));
    return counters.PrivateUsage;
}

DWORD Handles() {
    DWORD n = 0;
    // Stays 0 if the call fails.
    GetProcessHandleCount(GetCurrentProcess(), &n);
    return n;
}

}  // namespace

// ===================== Devices =====================

TEST(CaptureDevices, ListsTheSimulatedSourceInSlotZero) {
    CCapture capture;
    wchar_t names[kMaxDirectShowDevices][kDeviceNameChars];
    // Filling every slot with '#' shows which slots EnumDeviceNames wrote; one device is
    // registered, so only slot 0 changes.
    wmemset(&names[0][0], L'#', kMaxDirectShowDevices * kDeviceNameChars);
    ASSERT_EQ(capture.EnumDeviceNames(names), 1);
    EXPECT_EQ(std::wstring(names[0]), SimSourceName());
    EXPECT_EQ(names[1][0], L'#');  // slots of calls that fetched nothing are not written
}

// With DRAVION_SIMULATE listing type 1 the simulated source is the whole device list; the camera
// record's device names show its friendly name.
TEST(CaptureDevices, CameraRecordNamesTheSimulatedSource) {
    // The three settings of DRAVION_SIMULATE (nullptr deletes the variable) must all lead to the
    // same single-device list.
    for (const char* simulate : std::initializer_list<const char*>{"1", "67,1", nullptr}) {
        SCOPED_TRACE(simulate ? simulate : "(unset)");
        SetEnvironmentVariableA("DRAVION_SIMULATE", simulate);
        CCameraUnit unit;
        ASSERT_EQ(unit.CreateCamera(kCameraTypeDirectShow), 1);
        EXPECT_EQ(unit.GetDeviceCount(), 1);
        EXPECT_EQ(std::wstring(unit.m_DeviceName[0]), SimSourceName());
        EXPECT_EQ(unit.IsDeviceAvailable(0), 1);
        EXPECT_EQ(unit.IsDeviceAvailable(1), 0);
        unit.DestroyAdapter();
    }
    // Removes the variable so later tests run without it.
    SetEnvironmentVariableA("DRAVION_SIMULATE", nullptr);
}

TEST(CaptureDevices, IndexTenIsRefusedAndNineFindsADeviceOnlyAmongTen) {
    Capture one;
    // 10 is refused with kCaptureErrorIndex and the device number stays 0; 9 is accepted even
    // though only one device is listed.
    EXPECT_EQ(one->SetDeviceIndex(10), 0);
    EXPECT_EQ(one->GetLastError(), kCaptureErrorIndex);
    EXPECT_EQ(one->GetDeviceNumber(), 0);
    EXPECT_EQ(one->SetDeviceIndex(9), 1);
    // With index 9 and one listed device, graph creation fails with kCaptureErrorNoDevice and
    // BuildGraph answers 0.
    EXPECT_EQ(one->CreateGraph(), -1);  // one device listed
    EXPECT_EQ(one->GetLastError(), kCaptureErrorNoDevice);
    EXPECT_EQ(one->BuildGraph(), 0);

    // Ten copies of the simulated moniker make index 9 real, so the same index now builds a graph
    // with no error.
    DeviceCount ten(10);
    Capture last;
    wchar_t names[kMaxDirectShowDevices][kDeviceNameChars] = {};
    EXPECT_EQ(last->EnumDeviceNames(names), 10);
    EXPECT_EQ(std::wstring(names[9]), SimSourceName());
    last->SetDeviceIndex(9);
    EXPECT_EQ(last->CreateGraph(), S_OK);
    EXPECT_EQ(last->GetLastError(), 0);
}

TEST(CaptureDevices, NoVideoInputDevice) {
    DeviceCount none(0);
    Capture c;
    wchar_t names[kMaxDirectShowDevices][kDeviceNameChars] = {};
    // Zero devices make the enumeration itself fail with -1 and kCaptureErrorCall; CreateGraph
    // then fails the same way and pushes a second code.
    EXPECT_EQ(c->EnumDeviceNames(names), -1);
    EXPECT_EQ(c->GetLastError(), kCaptureErrorCall);
    EXPECT_EQ(c->CreateGraph(), -1);
    EXPECT_EQ(c->GetErrors()[0], kCaptureErrorCall);
    EXPECT_EQ(c->GetErrors()[1], kCaptureErrorCall);  // the history keeps the older code
    EXPECT_EQ(c->BuildGraph(), 0);
    EXPECT_EQ(c.frames.Frames(), 0);
}

TEST(CaptureDevices, ErrorHistoryKeepsTwentyNewestFirst) {
    CCapture capture;
    // Twenty-five codes into a history of twenty: the newest (25) is at index 0, index 19 holds 25
    // - 19 = 6, and codes 1 to 5 are dropped.
    for (int i = 1; i <= 25; ++i) capture.PushError(i);
    EXPECT_EQ(capture.GetErrors()[0], 25);
    EXPECT_EQ(capture.GetErrors()[19], 6);
}

// ===================== Settings =====================

TEST(CaptureSettings, SetFormatWithNothingWantedChangesNothing) {
    CCapture capture;
    capture.SetFormat(800, 600, MEDIASUBTYPE_RGB24, 666666);
    // Zero sizes, GUID_NULL and a frame time of -1 each mean "not wanted", so the call succeeds
    // and the earlier 800 x 600 RGB24 at 666666 stays.
    EXPECT_EQ(capture.SetFormat(0, 0, GUID_NULL, -1), 1);
    EXPECT_EQ(capture.GetWidth(), 800);
    EXPECT_EQ(capture.GetHeight(), 600);
    EXPECT_TRUE(SameGuid(capture.GetSubType(), MEDIASUBTYPE_RGB24));
    EXPECT_EQ(capture.GetFrameTime(), 666666);
}

TEST(CaptureSettings, StopWithoutGraphFails) {
    CCapture capture;
    // Without a graph, Stop and the property page fail with kCaptureErrorState, while DestroyGraph
    // succeeds because there is nothing to destroy.
    EXPECT_EQ(capture.Stop(), 0);
    EXPECT_EQ(capture.GetLastError(), kCaptureErrorState);
    EXPECT_EQ(capture.DestroyGraph(), 1);
    EXPECT_EQ(capture.ShowDevicePropertyPage(nullptr), 0);
    EXPECT_EQ(capture.GetLastError(), kCaptureErrorState);
}

// ===================== Formats =====================

TEST(CaptureFormats, TableIsTheCapabilityListInOrder) {
    Capture c;
    ASSERT_EQ(c->CreateGraph(), S_OK);
    // The simulated source offers five capabilities; the copy keeps their order, and slot 5 stays
    // zeroed because only five are written.
    ASSERT_EQ(c->GetFormatCount(), 5);
    const CaptureFormat expected[] = {{640, 480, MEDIASUBTYPE_RGB24}, {320, 240, MEDIASUBTYPE_RGB24},
                                      {800, 600, MEDIASUBTYPE_RGB24}, {1280, 720, MEDIASUBTYPE_RGB24},
                                      {640, 480, MEDIASUBTYPE_YUY2}};
    CaptureFormat copied[kMaxCaptureFormats] = {};
    EXPECT_EQ(c->CopyFormatList(copied), 1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(copied[i].width, expected[i].width) << i;
        EXPECT_EQ(copied[i].height, expected[i].height) << i;
        EXPECT_TRUE(SameGuid(copied[i].subtype, expected[i].subtype)) << i;
    }
    EXPECT_EQ(copied[5].width, 0);
}

TEST(CaptureFormats, EmptyListCopiesNothing) {
    CCapture capture;
    CaptureFormat out[kMaxCaptureFormats] = {};
    // A fresh object has read no formats, so the copy answers 0.
    EXPECT_EQ(capture.CopyFormatList(out), 0);
}

// The wanted width, height and subtype that match a capability set exactly that type; any other
// wish patches the current type to the wanted size with a 24-bit RGB header.
struct FormatCase {
    const char* name;
    int width, height;
    const GUID* subtype;
    // bits, compression and gotSubtype are what the built graph's current format must show.
    int bits;
    DWORD compression;
    const GUID* gotSubtype;
};
// 800 x 600 with GUID_NULL is not an exact match, so it is patched to 24-bit RGB; 500 x 300 is not
// listed at all and is patched the same way; YUY2 is 16 bits with its own FOURCC compression.
const FormatCase kFormatCases[] = {
    {"exact RGB24", 320, 240, &MEDIASUBTYPE_RGB24, 24, BI_RGB, &MEDIASUBTYPE_RGB24},
    {"exact YUY2", 640, 480, &MEDIASUBTYPE_YUY2, 16, MAKEFOURCC('Y', 'U', 'Y', '2'), &MEDIASUBTYPE_YUY2},
    {"no subtype wanted", 800, 600, &GUID_NULL, 24, BI_RGB, &MEDIASUBTYPE_RGB24},
    {"size not listed", 500, 300, &MEDIASUBTYPE_RGB24, 24, BI_RGB, &MEDIASUBTYPE_RGB24},
};

TEST(CaptureFormats, ExactCapabilityElsePatchedHeader) {
    for (const FormatCase& fc : kFormatCases) {
        SCOPED_TRACE(fc.name);
        Capture c;
        c->SetFormat(fc.width, fc.height, *fc.subtype, 500000);
        ASSERT_EQ(c->CreateGraph(), S_OK);
        const CurrentFormat f = ReadCurrentFormat(*c.capture);
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(f.width, fc.width);
        EXPECT_EQ(f.height, fc.height);
        EXPECT_EQ(f.bits, fc.bits);
        EXPECT_EQ(f.compression, fc.compression);
        EXPECT_TRUE(SameGuid(f.subtype, *fc.gotSubtype));
    }
}

TEST(CaptureFormats, PatchedFormatCarriesTheWantedFrameTime) {
    Capture c;
    c->SetFormat(480, 360, GUID_NULL, 500000);
    ASSERT_EQ(c->CreateGraph(), S_OK);
    // 480 x 360 is not a capability, so the patched header carries the wanted 500000 (100 ns
    // units, 50 ms per frame).
    EXPECT_EQ(ReadCurrentFormat(*c.capture).frameTime, 500000);
}

TEST(CaptureFormats, RefreshWithoutGraphReadsTheFormatAndLeavesNoGraph) {
    CCapture capture;
    capture.SetFormat(320, 240, MEDIASUBTYPE_RGB24, -1);
    // A frame time of -1 takes the device's value, 333333 for 320 x 240 RGB24; the format list is
    // filled and the temporary graph is gone afterwards.
    EXPECT_EQ(capture.RefreshFormat(), 1);
    EXPECT_FALSE(capture.HasGraph());
    EXPECT_EQ(capture.GetWidth(), 320);
    EXPECT_EQ(capture.GetHeight(), 240);
    EXPECT_TRUE(SameGuid(capture.GetSubType(), MEDIASUBTYPE_RGB24));
    EXPECT_EQ(capture.GetFrameTime(), 333333);
    EXPECT_EQ(capture.GetFormatCount(), 5);
}

TEST(CaptureFormats, CameraRecordCopiesTheDeviceFormats) {
    CCameraUnit unit;
    ASSERT_EQ(unit.CreateCamera(kCameraTypeDirectShow), 1);
    CaptureFormat out[kMaxCaptureFormats] = {};
    EXPECT_EQ(unit.GetDirectShowFormats(out), 1);
    EXPECT_EQ(out[3].width, 1280);
    EXPECT_TRUE(SameGuid(out[4].subtype, MEDIASUBTYPE_YUY2));
    unit.DestroyAdapter();

    CCameraUnit other;
    // Type 67 is not the DirectShow type: the call still answers 1 but leaves the buffer as it
    // was, with width 7 in slot 0.
    ASSERT_EQ(other.CreateCamera(67), 1);
    CaptureFormat untouched[kMaxCaptureFormats] = {};
    untouched[0].width = 7;
    EXPECT_EQ(other.GetDirectShowFormats(untouched), 1);
    EXPECT_EQ(untouched[0].width, 7);
    other.DestroyAdapter();
}

TEST(CaptureFormats, FixedSizeListTypes) {
    // Only 75, 95, 101 and 102 among types 0 to 113 have the fixed size list.
    for (int type = 0; type <= 113; ++type) {
        CCameraUnit unit;
        unit.m_Type = type;
        EXPECT_EQ(unit.HasFixedSizeList(), type == 75 || type == 95 || type == 101 || type == 102) << type;
    }
}

// ===================== Graphs =====================

TEST(CaptureGraph, DeviceWithoutPreviewPinGoesThroughTheTee) {
    Capture c;
    c->SetFormat(320, 240, MEDIASUBTYPE_RGB24, -1);
    // The default source has only a capture pin, so the graph uses the smart tee. Each RGB24 frame
    // holds 320 * 240 * 3 = 230400 bytes.
    ASSERT_EQ(c->BuildGraph(), 1);
    EXPECT_TRUE(c->IsRunning());
    EXPECT_TRUE(c->UsesSmartTee());
    ASSERT_TRUE(c.frames.WaitFrames(3));
    EXPECT_EQ(c.frames.LastLength(), 320 * 240 * 3);
    EXPECT_EQ(c->DestroyGraph(), 1);
    EXPECT_FALSE(c->IsRunning());
    EXPECT_FALSE(c->HasGraph());
}

TEST(CaptureGraph, DeviceWithPreviewPinIsConnectedWithoutTee) {
    // The "preview" switch gives the source a preview pin, which is connected directly, so the tee
    // is left out.
    SourceSwitches preview("preview");
    Capture c;
    c->SetFormat(320, 240, MEDIASUBTYPE_RGB24, -1);
    ASSERT_EQ(c->BuildGraph(), 1);
    EXPECT_FALSE(c->UsesSmartTee());
    ASSERT_TRUE(c.frames.WaitFrames(3));
    EXPECT_EQ(c.frames.LastLength(), 320 * 240 * 3);
}

TEST(CaptureGraph, FramesHaveTheChosenSizeAndMove) {
    // 500 x 300 is not a capability but still streams frames of 500 * 300 * 3 = 450000 bytes
    // through the patched format.
    const SIZE sizes[] = {{640, 480}, {800, 600}, {500, 300}};
    for (const SIZE& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.cx << "x" << s.cy);
        Capture c;
        c->SetFormat(s.cx, s.cy, MEDIASUBTYPE_RGB24, -1);
        ASSERT_EQ(c->BuildGraph(), 1);
        ASSERT_TRUE(c.frames.WaitFrames(4));
        EXPECT_EQ(c.frames.LastLength(), s.cx * s.cy * 3);
        const std::vector<BYTE> first = c.frames.First(), newest = c.frames.Newest();
        ASSERT_EQ(first.size(), newest.size());
        EXPECT_NE(first, newest);  // the square and the counter moved
    }
}

// The image window draws every frame itself and passes an empty destination: no renderer may
// paint over it, a Null Renderer ends the stream. With a destination the windowless renderer shows
// the video in the window (where it has surfaces; else the Null Renderer again).
TEST(CaptureGraph, RendererFollowsTheDestinationRectangle) {
    for (const bool withDestination : {false, true}) {
        SCOPED_TRACE(withDestination ? "destination 160 x 120" : "empty destination");
        HWND shown = CreateWindowExW(0, L"STATIC", L"video", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr,
                                     nullptr, nullptr);
        ASSERT_NE(shown, nullptr);
        {
            Capture c;
            c->m_hWnd = shown;
            if (withDestination) c->m_rcDestination = {0, 0, 160, 120};
            ASSERT_EQ(c->BuildGraph(), 1);
            EXPECT_TRUE(c.frames.WaitFrames(3));
            IBaseFilter* vmr = nullptr;
            IBaseFilter* null = nullptr;
            c->GetGraph()->FindFilterByName(L"Video Mixing Renderer", &vmr);
            c->GetGraph()->FindFilterByName(L"Null Renderer", &null);
            // With a destination either renderer may appear; without one only the Null Renderer
            // may be in the graph.
            if (withDestination) EXPECT_TRUE(vmr || null);
            else EXPECT_TRUE(null && !vmr);
            if (vmr) vmr->Release();
            if (null) null->Release();
        }
        DestroyWindow(shown);
    }
}

TEST(CaptureGraph, WithoutWindowTheDefaultRendererTakesTheGrabber) {
    Capture c;
    // A null window still lets the graph build and stream to the grabber.
    c->m_hWnd = nullptr;
    ASSERT_EQ(c->BuildGraph(), 1);
    EXPECT_TRUE(c.frames.WaitFrames(2));
}

TEST(CaptureGraph, GraphThatNeverRunsAnswersZero) {
    // "refuse" makes the source refuse to run: BuildGraph answers 0, Run answers 1 but the graph
    // stays stopped, and no frame arrives.
    SourceSwitches refuse("refuse");
    Capture c;
    EXPECT_EQ(c->BuildGraph(), 0);
    EXPECT_FALSE(c->IsRunning());
    c->Stop();
    EXPECT_EQ(c->Run(), 1);  // Run answers 1 in every case
    EXPECT_FALSE(c->IsRunning());
    EXPECT_EQ(c->DestroyGraph(), 1);
    EXPECT_EQ(c.frames.Frames(), 0);
}

TEST(CaptureGraph, StopAndRunAgain) {
    Capture c;
    ASSERT_EQ(c->BuildGraph(), 1);
    ASSERT_TRUE(c.frames.WaitFrames(2));
    EXPECT_EQ(c->Stop(), 1);
    EXPECT_FALSE(c->IsRunning());
    // The count taken right after Stop must not grow; after Run it must pass the stopped count by
    // two.
    const int stopped = c.frames.Frames();
    Sleep(200);  // a chance for a wrong late frame; on a slow machine the check only gets weaker
    EXPECT_EQ(c.frames.Frames(), stopped);
    EXPECT_EQ(c->Run(), 1);
    EXPECT_TRUE(c->IsRunning());
    EXPECT_TRUE(c.frames.WaitFrames(stopped + 2));
}

TEST(CaptureGraph, DestructorStopsARunningGraph) {
    Capture c;
    ASSERT_EQ(c->BuildGraph(), 1);
    ASSERT_TRUE(c.frames.WaitFrames(2));
    // Destroying the capture object while the counter lives must stop frames reaching the
    // callback.
    c.capture.reset();
    const int after = c.frames.Frames();
    Sleep(300);  // a chance for a wrong late frame; on a slow machine the check only gets weaker
    EXPECT_EQ(c.frames.Frames(), after);  // no callback reaches the window any more
}

// The program makes the device on its start-up thread, which then ends, and builds the graph on
// another: COM stays usable and the graph's filters stay loaded for the object's lifetime.
TEST(CaptureGraph, ThreadsThatEndDoNotTakeTheGraphWithThem) {
    ClipWindow window;
    FrameCounter frames;
    std::unique_ptr<CCapture> capture;
    // Both threads are joined before the object is used, so construction and graph building each
    // happen on a thread that has already ended.
    std::thread([&] { capture = std::make_unique<CCapture>(); }).join();
    capture->m_hWnd = window.Get();
    capture->m_pCallback = &frames;
    int built = 0;
    std::thread([&] { built = capture->BuildGraph(); }).join();
    ASSERT_EQ(built, 1);
    const int before = frames.Frames();
    EXPECT_TRUE(frames.WaitFrames(before + 5)) << "frames stop when the building thread ends";
    // Building again over a running graph must succeed and keep frames coming.
    EXPECT_EQ(capture->BuildGraph(), 1);  // built again over the running graph
    EXPECT_TRUE(frames.WaitFrames(frames.Frames() + 3));
    EXPECT_EQ(capture->DestroyGraph(), 1);
    capture.reset();
}

TEST(CaptureGraph, HundredCyclesLeakNothing) {
    ClipWindow window;
    FrameCounter frames;
    CCapture capture;
    capture.m_hWnd = window.Get();
    capture.m_pCallback = &frames;
    auto cycle = [&] {
        // ASSERT inside the lambda only returns from the lambda, so the loop below checks
        // HasFatalFailure to stop the test.
        ASSERT_EQ(capture.BuildGraph(), 1);
        ASSERT_EQ(capture.DestroyGraph(), 1);
    };
    for (int i = 0; i < 5; ++i) cycle();  // libraries and caches settle
    const DWORD handles = Handles();
    const SIZE_T bytes = PrivateBytes();
    for (int i = 0; i < 100; ++i) {
        cycle();
        if (HasFatalFailure()) return;
    }
    // After five warm-up cycles, a hundred more may add at most 10 handles and 4 MiB of private
    // memory.
    EXPECT_LE(Handles(), handles + 10);
    EXPECT_LE(PrivateBytes(), bytes + 4 * 1024 * 1024);  // a leaked graph holds its frame buffers
    // After the cycles a graph still streams (a cycle may end before its first frame arrives).
    ASSERT_EQ(capture.BuildGraph(), 1);
    EXPECT_TRUE(frames.WaitFrames(frames.Frames() + 1));
    EXPECT_EQ(capture.DestroyGraph(), 1);
}

// ===================== Pins =====================

TEST(CapturePins, FindsPinsByDirectionAndCategory) {
    for (const bool withPreview : {false, true}) {
        SCOPED_TRACE(withPreview ? "with preview pin" : "capture pin only");
        // An empty string sets the variable with no switches, so the source has its capture pin
        // only.
        SourceSwitches switches(withPreview ? "preview" : "");
        Capture c;
        ASSERT_EQ(c->CreateGraph(), S_OK);
        IBaseFilter* source = nullptr;
        ASSERT_EQ(c->GetGraph()->FindFilterByName(L"Video Capture", &source), S_OK);
        IPin* pin = nullptr;
        EXPECT_EQ(CCapture::FindPin(source, PINDIR_OUTPUT, PIN_CATEGORY_CAPTURE, &pin), S_OK);
        EXPECT_TRUE(CCapture::IsPinCategory(pin, PIN_CATEGORY_CAPTURE));
        EXPECT_FALSE(CCapture::IsPinCategory(pin, PIN_CATEGORY_PREVIEW));
        if (pin) pin->Release();
        pin = nullptr;
        EXPECT_EQ(CCapture::FindPin(source, PINDIR_OUTPUT, PIN_CATEGORY_PREVIEW, &pin), withPreview ? S_OK : E_FAIL);
        if (pin) pin->Release();
        pin = nullptr;
        // The source has no input pin of the capture category, so the search fails with E_FAIL; a
        // null filter or null out pointer gives E_POINTER instead.
        EXPECT_EQ(CCapture::FindPin(source, PINDIR_INPUT, PIN_CATEGORY_CAPTURE, &pin), E_FAIL);
        EXPECT_EQ(CCapture::FindPin(nullptr, PINDIR_OUTPUT, PIN_CATEGORY_CAPTURE, &pin), E_POINTER);
        EXPECT_EQ(CCapture::FindPin(source, PINDIR_OUTPUT, PIN_CATEGORY_CAPTURE, nullptr), E_POINTER);
        // The source filter has no input pin at all, and a null filter gives null too.
        EXPECT_EQ(CCapture::GetPinByDirection(source, PINDIR_INPUT), nullptr);
        EXPECT_EQ(CCapture::GetPinByDirection(nullptr, PINDIR_OUTPUT), nullptr);
        source->Release();
    }
}
