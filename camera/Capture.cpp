/*
 * Drives a DirectShow capture graph for one video input device, chosen by index: filter graph,
 * capture graph builder, the bound device filter, an optional Smart Tee, a Sample Grabber that
 * hands every frame's bytes to m_pCallback, and a windowless mixing renderer or a Null Renderer.
 * SetDeviceIndex and SetFormat only store values; BuildGraph uses them through CreateGraph (bind
 * device, find stream config, set format), then ConnectGraph and Run. Each COM-using call opens
 * COM on its thread through ComScope, while the constructor's MTA usage cookie keeps the apartment
 * alive until the destructor. Failures push a code into m_nErrors, newest first. DestroyGraph
 * stops, disconnects, removes and releases everything, so a later build starts empty.
 */
#include "camera/Capture.h"

#include <amvideo.h>
#include <olectl.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include <algorithm>
#include <cwchar>

#include "camera/CaptureDeviceEnum.h"

namespace {

// The Sample Grabber's class (qedit), which the MinGW headers do not name.
constexpr CLSID kClsidSampleGrabber = {0xc1f400a0, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};
// The Null Renderer (qedit): the grabber's sink when the window's renderer cannot take the stream.
constexpr CLSID kClsidNullRenderer = {0xc1f400a4, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};

// Upper bound on Next calls in device enumeration, so at most this many devices are seen.
constexpr int kMaxDeviceCalls = kMaxDirectShowDevices;
constexpr int kRunRounds = 20;
constexpr DWORD kRunRoundSleepMs = 10;
// Bound of one GetState wait: a graph that never settles must not hang the caller.
constexpr DWORD kStateWaitMs = 500;
constexpr int kPageFrameX = 30, kPageFrameY = 30;
constexpr int kTeePreviewOutput = 1;  // the Smart Tee's second output
constexpr int kCapsSize = 128;        // VIDEO_STREAM_CONFIG_CAPS
static_assert(sizeof(VIDEO_STREAM_CONFIG_CAPS) == kCapsSize, "capability structure of the stream configuration");

// Releases and nulls the pointer, so a second call on the same pointer does nothing.
template <class T>
void SafeRelease(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// Holds one reference, released at scope end.
template <class T>
class Held {
public:
    Held() = default;
    explicit Held(T* p) : m_p(p) {}
    ~Held() { SafeRelease(m_p); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // Drops the current reference before handing out the slot, so filling the same Held again
    // cannot leak.
    T** Out() { SafeRelease(m_p); return &m_p; }
    void** OutVoid() { return reinterpret_cast<void**>(Out()); }
private:
    T* m_p = nullptr;
};

// COM on the calling thread for the length of one call. Threads already in an apartment stay in
// it; the multithreaded apartment itself lives as long as the CCapture (its usage cookie), so
// objects made on a thread that leaves it stay valid.
class ComScope {
public:
    // On a thread already in a single-threaded apartment CoInitializeEx fails and nothing is
    // undone; S_OK and S_FALSE both succeed and are balanced by CoUninitialize.
    ComScope() : m_hr(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComScope() { if (SUCCEEDED(m_hr)) CoUninitialize(); }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
private:
    HRESULT m_hr;
};

// For media types allocated whole by the callee (GetStreamCaps, GetFormat): frees the format
// block, releases pUnk, then frees the structure.
void FreeMediaType(AM_MEDIA_TYPE* mt) {
    if (!mt) return;
    CoTaskMemFree(mt->pbFormat);
    if (mt->pUnk) mt->pUnk->Release();
    CoTaskMemFree(mt);
}

// For a structure held by value, as filled by GetConnectedMediaType: frees only what it points to
// and nulls those fields.
void ClearMediaType(AM_MEDIA_TYPE& mt) {
    CoTaskMemFree(mt.pbFormat);
    mt.pbFormat = nullptr;
    if (mt.pUnk) mt.pUnk->Release();
    mt.pUnk = nullptr;
}

// Null unless the format is FORMAT_VideoInfo with a block at least a VIDEOINFOHEADER long, so
// callers can read the header without more checks.
const VIDEOINFOHEADER* VideoInfoOf(const AM_MEDIA_TYPE* mt) {
    if (!mt || !IsEqualGUID(mt->formattype, FORMAT_VideoInfo) || !mt->pbFormat || mt->cbFormat < sizeof(VIDEOINFOHEADER))
        return nullptr;
    return reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
}

using MtaUsageFn = HRESULT(WINAPI*)(void**);
using MtaReleaseFn = HRESULT(WINAPI*)(void*);

// Looks the function up by name without loading ole32; null when ole32 or the export is absent, in
// which case no MTA cookie is taken.
FARPROC Ole32Proc(const char* name) {
    HMODULE ole = GetModuleHandleW(L"ole32.dll");
    return ole ? GetProcAddress(ole, name) : nullptr;
}

// The video input class enumerator: S_OK with one, else the failing or S_FALSE result.
HRESULT OpenVideoInputs(IEnumMoniker** out) {
    *out = nullptr;
    Held<ICreateDevEnum> devices;
    HRESULT hr = CreateCaptureDeviceEnum(devices.Out());
    if (FAILED(hr)) return hr;
    if (!devices) return E_FAIL;
    hr = devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, out, 0);
    // An enumerator call that succeeds yet gives nothing is reported as S_FALSE, the same as an
    // empty category.
    if (hr == S_OK && !*out) return S_FALSE;
    return hr;
}

HRESULT ShowPages(HWND owner, IUnknown* object, ISpecifyPropertyPages* pages) {
    CAUUID list = {};
    HRESULT hr = pages->GetPages(&list);
    if (FAILED(hr)) return hr;
    hr = OleCreatePropertyFrame(owner, kPageFrameX, kPageFrameY, nullptr, 1, &object, list.cElems, list.pElems, 0, 0,
                                nullptr);
    // The page list is freed after the modal frame closes.
    CoTaskMemFree(list.pElems);
    return hr;
}

}  // namespace

// ===================== Life =====================

CCapture::CCapture() { ComInitialize(); }

CCapture::~CCapture() {
    // Runs before the MTA cookie is released, so the graph's objects are released while the
    // apartment still exists.
    DestroyGraph();  // stops a running graph first
    m_hWnd = nullptr;
    m_pCallback = nullptr;
    m_nDevice = 0;
    if (m_mtaUsage) {
        if (auto release = reinterpret_cast<MtaReleaseFn>(Ole32Proc("CoDecrementMTAUsage"))) release(m_mtaUsage);
        m_mtaUsage = nullptr;
    }
}

void CCapture::ComInitialize() {
    // The cookie makes repeated calls do nothing.
    if (m_mtaUsage) return;
    ComScope com;  // ole32 is loaded and usable on this thread
    if (auto use = reinterpret_cast<MtaUsageFn>(Ole32Proc("CoIncrementMTAUsage"))) use(&m_mtaUsage);
}

void CCapture::PushError(int code) {
    // Shifts every entry one slot toward the end, dropping the oldest: [a, b, c] with d pushed
    // becomes [d, a, b].
    std::copy_backward(m_nErrors, m_nErrors + kCaptureErrorHistory - 1, m_nErrors + kCaptureErrorHistory);
    m_nErrors[0] = code;
}

// ===================== Settings =====================

int CCapture::SetDeviceIndex(int index) {
    if (index < 0 || index >= kMaxDirectShowDevices) {  // as unsigned: above 9
        PushError(kCaptureErrorIndex);
        return 0;
    }
    m_nDevice = index;
    return 1;
}

// Zero or negative sizes and frame times and GUID_NULL keep the stored values; they take effect at
// the next CreateGraph. Always 1.
int CCapture::SetFormat(int width, int height, const GUID& subType, long long frameTime) {
    if (width > 0) m_nWidth = width;
    if (height > 0) m_nHeight = height;
    if (frameTime > 0) m_llFrameTime = frameTime;
    if (!IsEqualGUID(subType, GUID_NULL)) m_subType = subType;
    return 1;
}

// Slot i matches the i-th Next call, so a device whose name cannot be read leaves its slot
// untouched while count skips it; names may be null to only count. Returns -1 when no device
// enumerator or no device exists.
int CCapture::EnumDeviceNames(wchar_t (*names)[kDeviceNameChars]) {
    ComScope com;
    Held<IEnumMoniker> devices;
    if (OpenVideoInputs(devices.Out()) != S_OK) {
        PushError(kCaptureErrorCall);
        return -1;
    }
    int count = 0;
    for (int i = 0; i < kMaxDeviceCalls; ++i) {
        Held<IMoniker> moniker;
        if (devices->Next(1, moniker.Out(), nullptr) != S_OK || !moniker) continue;
        Held<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.OutVoid()))) continue;
        VARIANT name;
        VariantInit(&name);
        // Asks the property bag for a string.
        name.vt = VT_BSTR;
        if (SUCCEEDED(bag->Read(L"FriendlyName", &name, nullptr)) && name.vt == VT_BSTR && name.bstrVal) {
            if (names) {
                wcsncpy(names[i], name.bstrVal, kDeviceNameChars - 1);
                names[i][kDeviceNameChars - 1] = 0;
            }
            ++count;
        }
        VariantClear(&name);
    }
    return count;
}

// ===================== Graph =====================

HRESULT CCapture::CreateGraph() {
    // Order matters: graph, builder and media control, then the device filter, then SetFiltergraph
    // and AddFilter before FindStreamConfig can search the source's pins. A failure returns with
    // the pieces made so far still held; DestroyGraph releases them.
    ComScope com;
    if (m_pGraph) DestroyGraph();  // never two graphs: the old one would leak
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&m_pGraph));
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                              reinterpret_cast<void**>(&m_pBuilder));
    if (SUCCEEDED(hr)) hr = m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_pControl));
    if (FAILED(hr)) {
        PushError(kCaptureErrorCall);
        return hr;
    }

    Held<IEnumMoniker> devices;
    hr = OpenVideoInputs(devices.Out());
    if (FAILED(hr)) {
        PushError(kCaptureErrorCall);
        return hr;
    }
    if (hr != S_OK) {  // no video input device at all
        PushError(kCaptureErrorCall);
        // An empty device category is a failure, reported as -1.
        return -1;
    }
    hr = BindDevice(devices.Get());
    if (hr != S_OK) return hr;

    hr = m_pBuilder->SetFiltergraph(m_pGraph);
    if (hr == S_OK) hr = m_pGraph->AddFilter(m_pSource, L"Video Capture");
    if (hr != S_OK) {
        PushError(kCaptureErrorCall);
        return hr;
    }
    hr = FindStreamConfig(&m_pStreamConfig);
    if (FAILED(hr)) {
        PushError(kCaptureErrorNoDevice);
        return hr;
    }
    // When no capability equals the wanted format exactly, the current format is patched to it
    // instead.
    if (ReadFormats() == S_OK) return S_OK;
    return SetPatchedFormat();
}

// m_nDevice counts Next calls, failed ones included, matching the slot numbering of
// EnumDeviceNames; an index past the devices yields -1 with kCaptureErrorNoDevice.
HRESULT CCapture::BindDevice(IEnumMoniker* devices) {
    for (int call = 0; call < kMaxDeviceCalls; ++call) {
        Held<IMoniker> moniker;
        if (devices->Next(1, moniker.Out(), nullptr) != S_OK || !moniker) continue;
        if (call != m_nDevice) continue;
        const HRESULT hr = moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&m_pSource));
        if (FAILED(hr)) {
            PushError(kCaptureErrorCall);
            return hr;
        }
        return S_OK;
    }
    PushError(kCaptureErrorNoDevice);
    return -1;
}

HRESULT CCapture::FindStreamConfig(IAMStreamConfig** out) {
    // Tries the interleaved stream first, then plain video; a success without an interface becomes
    // E_NOINTERFACE.
    HRESULT hr = m_pBuilder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Interleaved, m_pSource,
                                           IID_IAMStreamConfig, reinterpret_cast<void**>(out));
    if (FAILED(hr))
        hr = m_pBuilder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, m_pSource, IID_IAMStreamConfig,
                                       reinterpret_cast<void**>(out));
    if (SUCCEEDED(hr) && !*out) hr = E_NOINTERFACE;
    return hr;
}

// The format table from the capability list; sets the capability that is exactly the wanted
// format. S_OK when one was set.
HRESULT CCapture::ReadFormats() {
    // The table is refilled on every call; beyond kMaxCaptureFormats entries are no longer stored
    // but are still compared, and when several match, SetFormat runs for each and the last one
    // counts.
    m_nFormats = 0;
    int count = 0, size = 0;
    // A capability size other than VIDEO_STREAM_CONFIG_CAPS makes GetStreamCaps unusable with the
    // local structure, so the table stays empty and S_FALSE follows.
    if (FAILED(m_pStreamConfig->GetNumberOfCapabilities(&count, &size)) || size != kCapsSize) return S_FALSE;
    bool set = false;
    for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE* mt = nullptr;
        VIDEO_STREAM_CONFIG_CAPS caps;
        if (FAILED(m_pStreamConfig->GetStreamCaps(i, &mt, reinterpret_cast<BYTE*>(&caps))) || !mt) continue;
        const VIDEOINFOHEADER* vih = VideoInfoOf(mt);
        if (IsEqualGUID(mt->majortype, MEDIATYPE_Video) && vih) {
            const CaptureFormat entry = {vih->bmiHeader.biWidth, vih->bmiHeader.biHeight, mt->subtype};
            if (m_nFormats < kMaxCaptureFormats) m_formats[m_nFormats++] = entry;
            if (entry.width == m_nWidth && entry.height == m_nHeight && IsEqualGUID(entry.subtype, m_subType) &&
                SUCCEEDED(m_pStreamConfig->SetFormat(mt)))
                set = true;
        }
        FreeMediaType(mt);
    }
    return set ? S_OK : S_FALSE;
}

// No capability is the wanted one: the current format with the wanted size, frame time and a
// 24-bit RGB header (its subtype as the device reported it).
HRESULT CCapture::SetPatchedFormat() {
    // A non-VideoInfo format is passed back to SetFormat unchanged.
    AM_MEDIA_TYPE* mt = nullptr;
    HRESULT hr = m_pStreamConfig->GetFormat(&mt);
    if (FAILED(hr) || !mt) return FAILED(hr) ? hr : E_FAIL;
    if (VideoInfoOf(mt)) {
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat);
        vih->AvgTimePerFrame = m_llFrameTime;
        BITMAPINFOHEADER& bih = vih->bmiHeader;
        bih = {};
        bih.biSize = sizeof(BITMAPINFOHEADER);
        bih.biWidth = m_nWidth;
        bih.biHeight = m_nHeight;
        bih.biPlanes = 1;
        bih.biBitCount = 24;
        bih.biCompression = BI_RGB;
        // Three bytes per pixel: 640 by 480 gives 921600 bytes.
        bih.biSizeImage = static_cast<DWORD>(m_nWidth) * static_cast<DWORD>(m_nHeight) * 3;
    }
    hr = m_pStreamConfig->SetFormat(mt);
    FreeMediaType(mt);
    return hr;
}

// Returns m_bRunning, 1 only when the graph reached running. An earlier build is torn down first;
// a failure leaves the pieces made so far held until DestroyGraph.
int CCapture::BuildGraph() {
    ComScope com;
    if (m_pGrabberFilter) DestroyGraph();  // built before: its filters would leak, so build anew
    if (!m_pGraph && CreateGraph() < 0) return 0;
    if (FAILED(CoCreateInstance(CLSID_SmartTee, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(&m_pSmartTee))))
        m_pSmartTee = nullptr;  // allowed: no tee is used then
    if (FAILED(CoCreateInstance(kClsidSampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(&m_pGrabberFilter))) ||
        FAILED(m_pGrabberFilter->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&m_pGrabber)))) {
        PushError(kCaptureErrorCall);
        return 0;
    }
    // Without the renderer DirectShow picks its default one at the render below.
    if (SUCCEEDED(CoCreateInstance(CLSID_VideoMixingRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(&m_pRenderer)))) {
        Held<IVMRFilterConfig> config;
        if (SUCCEEDED(m_pRenderer->QueryInterface(IID_IVMRFilterConfig, config.OutVoid())))
            config->SetRenderingMode(VMRMode_Windowless);
    } else {
        m_pRenderer = nullptr;
    }
    AM_MEDIA_TYPE wanted = {};
    wanted.majortype = MEDIATYPE_Video;
    wanted.subtype = MEDIASUBTYPE_RGB24;
    // The grabber accepts only RGB24 video, so the graph's Connect has to reach that type, adding
    // converters where the device gives another.
    m_pGrabber->SetMediaType(&wanted);
    if (ConnectGraph() != S_OK) return 0;

    AM_MEDIA_TYPE connected = {};
    if (FAILED(m_pGrabber->GetConnectedMediaType(&connected))) {
        PushError(kCaptureErrorCall);
        return 0;
    }
    // The connection only had to exist; its contents are freed at once.
    ClearMediaType(connected);
    m_pGrabber->SetBufferSamples(FALSE);
    m_pGrabber->SetOneShot(FALSE);
    m_pGrabber->SetCallback(m_pCallback, 1);  // 1: BufferCB with each frame's bytes
    // Run's result is not used; m_bRunning carries the outcome.
    Run();
    return m_bRunning;
}

// Device -> (Smart Tee preview output ->) Sample Grabber -> renderer. S_OK, or the failure with
// its code pushed.
HRESULT CCapture::ConnectGraph() {
    // The AddFilter results are not checked; a failure shows up when connecting.
    if (m_pSmartTee) m_pGraph->AddFilter(m_pSmartTee, L"Smart");
    m_pGraph->AddFilter(m_pGrabberFilter, L"Grabber");
    Held<IPin> preview;
    if (m_pSmartTee && FindPin(m_pSource, PINDIR_OUTPUT, PIN_CATEGORY_PREVIEW, preview.Out()) == S_OK) {
        m_pGraph->RemoveFilter(m_pSmartTee);  // the device previews by itself
        SafeRelease(m_pSmartTee);
    }
    // The first output pin of the device, whichever category it has.
    Held<IPin> deviceOut(GetPinByDirection(m_pSource, PINDIR_OUTPUT));
    Held<IPin> grabberIn(GetPinByDirection(m_pGrabberFilter, PINDIR_INPUT));
    HRESULT hr = deviceOut && grabberIn ? S_OK : E_FAIL;
    if (SUCCEEDED(hr) && m_pSmartTee) {
        Held<IPin> teeIn(GetPinByDirection(m_pSmartTee, PINDIR_INPUT));
        Held<IPin> teePreview;
        hr = teeIn ? m_pGraph->Connect(deviceOut.Get(), teeIn.Get()) : E_FAIL;
        if (SUCCEEDED(hr))
            hr = m_pBuilder->FindPin(m_pSmartTee, PINDIR_OUTPUT, nullptr, nullptr, TRUE, kTeePreviewOutput, teePreview.Out());
        if (SUCCEEDED(hr)) hr = teePreview ? m_pGraph->Connect(teePreview.Get(), grabberIn.Get()) : E_FAIL;
    } else if (SUCCEEDED(hr)) {
        hr = m_pGraph->Connect(deviceOut.Get(), grabberIn.Get());
    }
    if (FAILED(hr)) {
        PushError(kCaptureErrorCall);
        return hr;
    }
    Held<IPin> grabberOut(GetPinByDirection(m_pGrabberFilter, PINDIR_OUTPUT));
    // Without a window the graph picks and connects its default renderer.
    hr = grabberOut ? (m_hWnd ? RenderToWindow(grabberOut.Get()) : m_pGraph->Render(grabberOut.Get())) : E_FAIL;
    if (FAILED(hr)) {
        PushError(kCaptureErrorCall);
        return hr;
    }
    return S_OK;
}

// The grabber's output with a window. With a destination rectangle, the windowless renderer
// clipped to the window shows the video there. With an empty one (the image window draws every
// frame itself from the callback) nothing is to be shown: a Null Renderer ends the stream, so no
// renderer paints over the window's own picture (under Wine a 3-D renderer on the window hides
// its GDI drawing). The Null Renderer also takes over where the windowless renderer cannot take
// the stream (no surfaces, as on a display without 3-D).
HRESULT CCapture::RenderToWindow(IPin* grabberOut) {
    // Needs the mixing renderer made in BuildGraph and a non-empty destination rectangle;
    // otherwise, or when connecting fails, it falls back to the Null Renderer.
    if (m_pRenderer && !IsRectEmpty(&m_rcDestination)) {
        m_pGraph->AddFilter(m_pRenderer, L"Video Mixing Renderer");
        Held<IVMRWindowlessControl> windowless;
        if (SUCCEEDED(m_pRenderer->QueryInterface(IID_IVMRWindowlessControl, windowless.OutVoid()))) {
            windowless->SetVideoClippingWindow(m_hWnd);
            windowless->SetVideoPosition(nullptr, &m_rcDestination);
        }
        Held<IPin> rendererIn(GetPinByDirection(m_pRenderer, PINDIR_INPUT));
        // ConnectDirect adds no intermediate filters, so the renderer takes the grabber's RGB24 as
        // it is.
        if (rendererIn && SUCCEEDED(m_pGraph->ConnectDirect(grabberOut, rendererIn.Get(), nullptr))) return S_OK;
        m_pGraph->RemoveFilter(m_pRenderer);
    }
    SafeRelease(m_pRenderer);
    HRESULT hr = CoCreateInstance(kClsidNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(&m_pRenderer));
    if (FAILED(hr)) return hr;
    hr = m_pGraph->AddFilter(m_pRenderer, L"Null Renderer");
    Held<IPin> nullIn(GetPinByDirection(m_pRenderer, PINDIR_INPUT));
    if (SUCCEEDED(hr)) hr = nullIn ? m_pGraph->ConnectDirect(grabberOut, nullIn.Get(), nullptr) : E_FAIL;
    return hr;
}

int CCapture::Run() {
    // Returns 1 in every case; without a graph control nothing runs and only m_bRunning tells.
    if (!m_pControl) return 1;
    ComScope com;
    if (m_pControl->Run() == S_OK) {
        m_bRunning = 1;
        return 1;
    }
    for (int round = 0; round < kRunRounds; ++round) {
        OAFilterState state = State_Stopped;
        // Each round waits up to kStateWaitMs for the change to finish.
        const HRESULT hr = m_pControl->GetState(kStateWaitMs, &state);
        // Only a finished change counts: VFW_S_STATE_INTERMEDIATE names the state aimed at.
        if (SUCCEEDED(hr) && hr != VFW_S_STATE_INTERMEDIATE && state == State_Running) {
            m_bRunning = 1;
            break;
        }
        Sleep(kRunRoundSleepMs);
    }
    return 1;
}

int CCapture::Stop() {
    // Fails with kCaptureErrorState without a graph or when Stop does not return S_OK; m_bRunning
    // is cleared only on success.
    if (!m_pControl) {
        PushError(kCaptureErrorState);
        return 0;
    }
    ComScope com;
    if (m_pControl->Stop() != S_OK) {
        PushError(kCaptureErrorState);
        return 0;
    }
    m_bRunning = 0;
    return 1;
}

int CCapture::DestroyGraph() {
    ComScope com;
    // Only a graph this object marked running is stopped; StopWhenReady is tried first and Stop
    // follows if the graph does not report stopped in time.
    if (m_pControl && m_bRunning) {
        m_pControl->StopWhenReady();
        // The filters must be stopped before they are taken apart.
        OAFilterState state = State_Running;
        if (m_pControl->GetState(kStateWaitMs, &state) != S_OK || state != State_Stopped) m_pControl->Stop();
        m_bRunning = 0;
    }
    DismantleGraph();
    ReleaseGraph();
    return 1;
}

// Disconnects both ends of every connected pin and removes each filter; Reset restarts enumeration
// because removing a filter changes the graph the enumerator walks.
void CCapture::DismantleGraph() {
    if (!m_pGraph) return;
    Held<IEnumFilters> filters;
    if (FAILED(m_pGraph->EnumFilters(filters.Out())) || !filters) return;
    for (;;) {
        Held<IBaseFilter> filter;
        if (filters->Next(1, filter.Out(), nullptr) != S_OK || !filter) break;
        Held<IEnumPins> pins;
        if (SUCCEEDED(filter->EnumPins(pins.Out())) && pins) {
            for (;;) {
                Held<IPin> pin;
                if (pins->Next(1, pin.Out(), nullptr) != S_OK || !pin) break;
                Held<IPin> peer;
                if (SUCCEEDED(pin->ConnectedTo(peer.Out())) && peer) {
                    m_pGraph->Disconnect(peer.Get());
                    m_pGraph->Disconnect(pin.Get());
                }
            }
        }
        if (FAILED(m_pGraph->RemoveFilter(filter.Get()))) break;  // never loop on a filter that stays
        filters->Reset();
    }
}

// Leaves every interface pointer null so CreateGraph and BuildGraph can start again.
void CCapture::ReleaseGraph() {
    SafeRelease(m_pSmartTee);
    SafeRelease(m_pSource);
    SafeRelease(m_pControl);
    SafeRelease(m_pStreamConfig);
    SafeRelease(m_pGrabber);
    SafeRelease(m_pGrabberFilter);
    SafeRelease(m_pRenderer);
    SafeRelease(m_pBuilder);
    SafeRelease(m_pGraph);
}

// A preview-only graph: CreateGraph, then the builder renders the device's preview stream with its
// own choice of renderer.
HRESULT CCapture::RenderPreview() {
    ComScope com;
    HRESULT hr = CreateGraph();
    if (FAILED(hr)) return hr;
    hr = m_pBuilder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, m_pSource, nullptr, nullptr);
    if (FAILED(hr)) PushError(kCaptureErrorCall);
    return hr;
}

// ===================== Formats and pages =====================

int CCapture::CopyFormatList(CaptureFormat* out) const {
    // out must hold m_nFormats entries; an entry with zero width and height ends the copy with 0
    // after the earlier ones were written.
    if (!out || m_nFormats <= 0) return 0;
    for (int i = 0; i < m_nFormats; ++i) {
        if (m_formats[i].width == 0 && m_formats[i].height == 0) return 0;
        out[i] = m_formats[i];
    }
    return 1;
}

// Takes the device's current format as the wanted one, so the next graph asks for what the
// property page set.
int CCapture::ReadBackFormat(IAMStreamConfig* config) {
    if (!config) return 0;
    AM_MEDIA_TYPE* mt = nullptr;
    if (FAILED(config->GetFormat(&mt)) || !mt) return 0;
    if (const VIDEOINFOHEADER* vih = VideoInfoOf(mt)) {
        m_nWidth = vih->bmiHeader.biWidth;
        m_nHeight = vih->bmiHeader.biHeight;
        m_subType = mt->subtype;
        m_llFrameTime = vih->AvgTimePerFrame;
    }
    FreeMediaType(mt);
    return 1;
}

// An existing graph is stopped for the page and run again; without one a temporary preview graph
// is built and destroyed afterwards. The format is read back through m_pStreamConfig, the
// interface CreateGraph found, not through config.
int CCapture::WithStreamConfig(HWND owner, bool showPages) {
    ComScope com;
    const bool built = m_pBuilder && m_pSource;
    if (built) {
        Stop();
    } else if (FAILED(RenderPreview())) {
        DestroyGraph();  // what the failed build made
        return 0;
    }
    // Puts the graph back to how it was found: run the existing one or drop the temporary one.
    auto restore = [&]() { return built ? Run() : DestroyGraph(); };
    Held<IAMStreamConfig> config;
    if (FAILED(FindStreamConfig(config.Out()))) {
        restore();
        PushError(kCaptureErrorNoDevice);
        return 0;
    }
    Held<ISpecifyPropertyPages> pages;
    if (SUCCEEDED(config->QueryInterface(IID_ISpecifyPropertyPages, pages.OutVoid()))) {
        if (showPages) ShowPages(owner, config.Get(), pages.Get());
        ReadBackFormat(m_pStreamConfig);
    }
    if (built) return Run();
    DestroyGraph();
    return 1;
}

int CCapture::ShowFormatPropertyPage(HWND owner) { return WithStreamConfig(owner, true); }

int CCapture::RefreshFormat() { return WithStreamConfig(nullptr, false); }

int CCapture::ShowDevicePropertyPage(HWND owner) {
    // The device filter exists only after CreateGraph has bound it.
    if (!m_pSource) {
        PushError(kCaptureErrorState);
        return 0;
    }
    ComScope com;
    Held<ISpecifyPropertyPages> pages;
    if (FAILED(m_pSource->QueryInterface(IID_ISpecifyPropertyPages, pages.OutVoid()))) {
        PushError(kCaptureErrorCall);
        return 0;
    }
    ShowPages(owner, m_pSource, pages.Get());
    return 1;
}

// ===================== Pins =====================

IPin* CCapture::GetPinByDirection(IBaseFilter* filter, PIN_DIRECTION direction) {
    // Returns the first pin of that direction with the reference Next gave it, which the caller
    // must release; null when there is none.
    if (!filter) return nullptr;
    Held<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.Out())) || !pins) return nullptr;
    for (;;) {
        IPin* pin = nullptr;
        if (pins->Next(1, &pin, nullptr) != S_OK || !pin) return nullptr;
        PIN_DIRECTION d;
        if (SUCCEEDED(pin->QueryDirection(&d)) && d == direction) return pin;
        pin->Release();
    }
}

// Asks the pin's property set for its category; false when the pin has no property set or the
// reply is not one whole GUID.
bool CCapture::IsPinCategory(IPin* pin, const GUID& category) {
    if (!pin) return false;
    Held<IKsPropertySet> props;
    if (FAILED(pin->QueryInterface(IID_IKsPropertySet, props.OutVoid()))) return false;
    GUID found = {};
    DWORD returned = 0;
    if (FAILED(props->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &found, sizeof(found), &returned)))
        return false;
    return returned == sizeof(GUID) && IsEqualGUID(found, category);
}

// S_OK with a referenced pin the caller releases, E_FAIL when no pin matches, E_UNEXPECTED when a
// pin's direction cannot be read.
HRESULT CCapture::FindPin(IBaseFilter* filter, PIN_DIRECTION direction, const GUID& category, IPin** out) {
    if (!filter || !out) return E_POINTER;
    *out = nullptr;
    Held<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.Out())) || !pins) return E_FAIL;
    for (;;) {
        IPin* pin = nullptr;
        if (pins->Next(1, &pin, nullptr) != S_OK || !pin) return E_FAIL;
        PIN_DIRECTION d;
        if (FAILED(pin->QueryDirection(&d))) {
            pin->Release();
            return E_UNEXPECTED;
        }
        if (d == direction && IsPinCategory(pin, category)) {
            *out = pin;
            return S_OK;
        }
        pin->Release();
    }
}
