/*
 * Implements the simulated capture filter and its output pins. Connect tries the offered formats
 * in turn against the receiver, then settles an allocator, preferring the downstream one and
 * falling back to a SimAllocator. Filter state changes drive the pins: Pause from stopped commits
 * each allocator, StartRunning starts one streaming thread per connected pin, Pause from running
 * only signals the threads, and Stop decommits, then waits a bounded time for each thread. Each
 * thread paces frames by the performance counter, draws the chart into a borrowed sample, stamps
 * it with stream time and passes it to Receive.
 */
#include "sim/dshow/SimCaptureFilter.h"

#include <uuids.h>
#include <vfwmsgs.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "sim/dshow/SimAllocator.h"
#include "sim/dshow/SimCaptureEnums.h"
#include "sim/dshow/SimCaptureIds.h"
#include "sim/dshow/SimPin.h"
#include "view/ScopedCriticalSection.h"

namespace dv::sim {
namespace {

// The least number of buffers asked for, whatever the downstream pin wants.
constexpr int kSampleBuffers = 3;
// Longest wait for a streaming thread to end: a downstream filter that never returns from
// Receive must not hang the graph's stop.
constexpr DWORD kStreamEndWaitMs = 5000;

// Whether the process asked for a switch of the simulated source ("preview", "refuse").
bool SwitchOn(const char* word) {
    // The value must fit in 256 bytes.
    char list[256] = {};
    const DWORD n = GetEnvironmentVariableA(kSimCaptureEnv, list, sizeof(list));
    // n is 0 when the variable is unset or empty, and at least the buffer size when the value is
    // too long, so a longer list counts as no switches.
    if (n == 0 || n >= sizeof(list)) return false;
    const size_t len = std::strlen(word);
    for (const char* p = list; *p;) {
        while (*p == ',' || *p == ' ') ++p;
        const char* end = p;
        while (*end && *end != ',' && *end != ' ') ++end;
        // Words are split at commas and spaces and compared whole, ignoring case: "Preview,
        // refuse" turns on "refuse", but "previews" does not turn on "preview".
        if (static_cast<size_t>(end - p) == len && _strnicmp(p, word, len) == 0) return true;
        p = end;
    }
    return false;
}

HRESULT OnePage(const CLSID& page, CAUUID* pages) {
    if (!pages) return E_POINTER;
    // The caller frees the array with CoTaskMemFree, as ISpecifyPropertyPages requires.
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pages->pElems) {
        pages->cElems = 0;
        return E_OUTOFMEMORY;
    }
    pages->cElems = 1;
    pages->pElems[0] = page;
    return S_OK;
}

}  // namespace

// ===================== Pin =====================

SimCapturePin::SimCapturePin(SimCaptureFilter* filter, const wchar_t* name, const GUID& category)
    : SimPinWith(filter, PINDIR_OUTPUT, name), m_filter(filter), m_category(category), m_format(SimDefaultFormat()) {
    // Manual-reset, so once set it stays set for every wait in the thread until StartStreaming
    // resets it.
    m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

SimCapturePin::~SimCapturePin() {
    // The thread uses m_input and m_allocator, so it is ended before ClearConnection drops them.
    Deactivate();
    ClearConnection();
    if (m_stop) CloseHandle(m_stop);
}

HRESULT SimCapturePin::QueryPinInterface(REFIID iid, void** out) {
    if (IsEqualIID(iid, IID_IAMStreamConfig)) return SimHandOut(static_cast<IAMStreamConfig*>(this), out);
    if (IsEqualIID(iid, IID_IKsPropertySet)) return SimHandOut(static_cast<IKsPropertySet*>(this), out);
    if (IsEqualIID(iid, IID_ISpecifyPropertyPages)) return SimHandOut(static_cast<ISpecifyPropertyPages*>(this), out);
    return E_NOINTERFACE;
}

std::vector<SimVideoFormat> SimCapturePin::OfferedFormats() const {
    // After SetFormat, only that format is offered; before it, the whole capability list is
    // offered.
    if (m_formatSet) return {m_format};
    std::vector<SimVideoFormat> all;
    for (int i = 0; i < SimFormatCount(); ++i) all.push_back(SimFormatAt(i));
    return all;
}

STDMETHODIMP SimCapturePin::Connect(IPin* receiver, const AM_MEDIA_TYPE* mt) {
    if (!receiver) return E_POINTER;
    ScopedCriticalSection lock(m_filter->Lock());
    if (IsConnected()) return VFW_E_ALREADY_CONNECTED;
    // Connections are made only while the filter is stopped.
    if (m_filter->State() != State_Stopped) return VFW_E_NOT_STOPPED;
    // A fully given type is tried alone; otherwise every offered format that fits it.
    if (mt && !IsEqualGUID(mt->formattype, GUID_NULL) && mt->pbFormat) {
        SimVideoFormat f;
        // A fully given type that is not a simulated format is refused without trying the others.
        if (!SimFormatFromMediaType(*mt, &f)) return VFW_E_TYPE_NOT_ACCEPTED;
        return TryConnect(receiver, f);
    }
    HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
    for (const SimVideoFormat& f : OfferedFormats()) {
        // Each offered type is built and freed within its own iteration.
        AM_MEDIA_TYPE offered;
        if (!SimFillMediaType(f, &offered)) return E_OUTOFMEMORY;
        const bool fits = SimTypeFits(mt, offered);
        SimClearMediaType(&offered);
        if (!fits) continue;
        last = TryConnect(receiver, f);
        // The first format the receiver takes wins, so the capability list's order sets the
        // preference.
        if (SUCCEEDED(last)) return last;
    }
    return last == VFW_E_NO_ACCEPTABLE_TYPES ? last : VFW_E_NO_ACCEPTABLE_TYPES;
}

HRESULT SimCapturePin::TryConnect(IPin* receiver, const SimVideoFormat& format) {
    AM_MEDIA_TYPE mt;
    if (!SimFillMediaType(format, &mt)) return E_OUTOFMEMORY;
    // The receiver is asked first; if a later step fails, the Disconnect below undoes its side.
    HRESULT hr = receiver->ReceiveConnection(this, &mt);
    if (FAILED(hr)) {
        SimClearMediaType(&mt);
        return hr;
    }
    SimPtr<IMemInputPin> input;
    hr = receiver->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(input.Out()));
    if (SUCCEEDED(hr)) hr = DecideAllocator(input.Get(), format);
    // The connection is recorded only after an allocator is settled.
    if (SUCCEEDED(hr) && !m_connection.Set(receiver, mt)) hr = E_OUTOFMEMORY;
    SimClearMediaType(&mt);
    if (FAILED(hr)) {
        receiver->Disconnect();
        m_allocator.Reset();
        return hr;
    }
    // m_input and m_connected change only on full success, so a failed try leaves them as they
    // were.
    m_input = input;
    m_connected = format;
    return S_OK;
}

HRESULT SimCapturePin::DecideAllocator(IMemInputPin* input, const SimVideoFormat& format) {
    ALLOCATOR_PROPERTIES wanted = {};
    // The result is ignored: when downstream has no requirements, the zero-filled struct is raised
    // by the checks below.
    input->GetAllocatorRequirements(&wanted);  // optional
    // For a 1000-byte frame, a request for 1 buffer of 0 bytes with alignment 0 becomes 3 buffers
    // of 1000 bytes aligned to 1.
    if (wanted.cBuffers < kSampleBuffers) wanted.cBuffers = kSampleBuffers;
    const LONG bytes = static_cast<LONG>(SimFrameBytes(format));
    if (wanted.cbBuffer < bytes) wanted.cbBuffer = bytes;
    if (wanted.cbAlign <= 0) wanted.cbAlign = 1;
    ALLOCATOR_PROPERTIES actual = {};
    SimPtr<IMemAllocator> allocator;
    // The downstream allocator is used only if it takes the properties, gives buffers large enough
    // for a frame and is accepted by NotifyAllocator; FALSE says the samples are not read-only.
    if (SUCCEEDED(input->GetAllocator(allocator.Out())) && SUCCEEDED(allocator->SetProperties(&wanted, &actual)) &&
        actual.cbBuffer >= bytes && SUCCEEDED(input->NotifyAllocator(allocator.Get(), FALSE))) {
        m_allocator = allocator;
        return S_OK;
    }
    // Otherwise the pin's own allocator is used, with the same wanted properties.
    auto* own = new (std::nothrow) SimAllocator;
    if (!own) return E_OUTOFMEMORY;
    allocator = SimPtr<IMemAllocator>(own);
    HRESULT hr = allocator->SetProperties(&wanted, &actual);
    if (SUCCEEDED(hr)) hr = input->NotifyAllocator(allocator.Get(), FALSE);
    if (FAILED(hr)) return hr;
    m_allocator = allocator;
    return S_OK;
}

void SimCapturePin::ClearConnection() {
    m_connection.Clear();
    m_input.Reset();
    m_allocator.Reset();
}

STDMETHODIMP SimCapturePin::QueryAccept(const AM_MEDIA_TYPE* mt) {
    if (!mt) return E_POINTER;
    SimVideoFormat f;
    // Answers only whether the type converts to a simulated format, whatever the current
    // connection.
    return SimFormatFromMediaType(*mt, &f) ? S_OK : S_FALSE;
}

STDMETHODIMP SimCapturePin::EnumMediaTypes(IEnumMediaTypes** out) {
    if (!out) return E_POINTER;
    ScopedCriticalSection lock(m_filter->Lock());
    const std::vector<SimVideoFormat> formats = OfferedFormats();
    // The vector value-initializes its structs, so entries left unfilled when filling stops early
    // are zeroed.
    std::vector<AM_MEDIA_TYPE> types(formats.size());
    bool filled = true;
    for (size_t i = 0; i < formats.size() && filled; ++i) filled = SimFillMediaType(formats[i], &types[i]);
    SimEnumMediaTypes* e = filled ? SimEnumMediaTypes::Create(types.data(), types.size()) : nullptr;
    // The enumerator keeps copies of its own, so the local types are freed in every case.
    for (AM_MEDIA_TYPE& mt : types) SimClearMediaType(&mt);
    if (!e) return E_OUTOFMEMORY;
    return SimHandOut(static_cast<IEnumMediaTypes*>(e), reinterpret_cast<void**>(out));
}

// --- IAMStreamConfig ---

STDMETHODIMP SimCapturePin::SetFormat(AM_MEDIA_TYPE* mt) {
    if (!mt) return E_POINTER;
    SimVideoFormat f;
    // Checked before taking the lock; a type that is not a simulated format is refused.
    if (!SimFormatFromMediaType(*mt, &f)) return VFW_E_INVALIDMEDIATYPE;
    ScopedCriticalSection lock(m_filter->Lock());
    if (m_filter->State() != State_Stopped) return VFW_E_NOT_STOPPED;
    // A connected pin keeps its connection; the format takes effect at the next one.
    m_format = f;
    // From here on, only this format is offered, by OfferedFormats.
    m_formatSet = true;
    return S_OK;
}

STDMETHODIMP SimCapturePin::GetFormat(AM_MEDIA_TYPE** out) {
    if (!out) return E_POINTER;
    ScopedCriticalSection lock(m_filter->Lock());
    *out = SimNewMediaType(m_format);
    return *out ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP SimCapturePin::GetNumberOfCapabilities(int* count, int* size) {
    if (!count || !size) return E_POINTER;
    *count = SimFormatCount();
    *size = sizeof(VIDEO_STREAM_CONFIG_CAPS);
    return S_OK;
}

STDMETHODIMP SimCapturePin::GetStreamCaps(int index, AM_MEDIA_TYPE** mt, BYTE* caps) {
    if (!mt || !caps) return E_POINTER;
    if (index < 0) return E_INVALIDARG;
    // An index past the list answers S_FALSE without touching the out arguments.
    if (index >= SimFormatCount()) return S_FALSE;
    const SimVideoFormat f = SimFormatAt(index);
    *mt = SimNewMediaType(f);
    if (!*mt) return E_OUTOFMEMORY;
    // caps is written as a VIDEO_STREAM_CONFIG_CAPS, the size that GetNumberOfCapabilities
    // reports.
    SimFillCaps(f, reinterpret_cast<VIDEO_STREAM_CONFIG_CAPS*>(caps));
    return S_OK;
}

// --- IKsPropertySet ---

STDMETHODIMP SimCapturePin::Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size, DWORD* returned) {
    if (!IsEqualGUID(set, AMPROPSETID_Pin)) return kPropSetUnsupported;
    if (id != AMPROPERTY_PIN_CATEGORY) return kPropIdUnsupported;
    // With no data buffer, the call only reports the size: returned becomes sizeof(GUID), 16.
    if (!data && !returned) return E_POINTER;
    if (returned) *returned = sizeof(GUID);
    if (!data) return S_OK;
    if (size < sizeof(GUID)) return E_UNEXPECTED;
    *static_cast<GUID*>(data) = m_category;
    return S_OK;
}

STDMETHODIMP SimCapturePin::QuerySupported(REFGUID set, DWORD id, DWORD* support) {
    if (!IsEqualGUID(set, AMPROPSETID_Pin)) return kPropSetUnsupported;
    if (id != AMPROPERTY_PIN_CATEGORY) return kPropIdUnsupported;
    // Only the category can be read; Set always refuses.
    if (support) *support = KSPROPERTY_SUPPORT_GET;
    return S_OK;
}

STDMETHODIMP SimCapturePin::GetPages(CAUUID* pages) { return OnePage(kClsidSimFormatPage, pages); }

// --- Streaming ---

HRESULT SimCapturePin::Activate() {
    // A pin with no allocator has no connection.
    if (!m_allocator) return S_OK;  // an unconnected pin sends nothing
    return m_allocator->Commit();
}

HRESULT SimCapturePin::StartStreaming() {
    if (!m_input) return S_OK;
    // A thread told to stop at a pause may still be handing its last frame on: it ends now that
    // the graph runs again (downstream filters run before their sources).
    if (m_thread && !EndThread()) return HRESULT_FROM_WIN32(ERROR_BUSY);  // downstream keeps it
    // The event must be cleared before the new thread starts, or its first wait would end it at
    // once.
    ResetEvent(m_stop);
    // The thread gets the raw pin pointer; the pin's destructor ends it through Deactivate before
    // the pin goes away.
    m_thread = CreateThread(nullptr, 0, StreamThread, this, 0, nullptr);
    return m_thread ? S_OK : E_OUTOFMEMORY;
}

// Running -> paused: the thread is only told to stop. A paused renderer downstream holds the frame
// being handed on until the graph runs or stops, and the graph pauses renderers before their
// sources: waiting here for the thread would wait for the pause to end.
void SimCapturePin::StopStreaming() {
    if (m_thread) SetEvent(m_stop);
}

// Paused -> stopped (the downstream filters are stopped first, so a frame in their hands comes
// back): the allocator is decommitted before the wait, so a thread waiting for a sample gives up.
void SimCapturePin::Deactivate() {
    StopStreaming();
    if (m_allocator) m_allocator->Decommit();
    if (m_thread) EndThread();
}

bool SimCapturePin::EndThread() {
    SetEvent(m_stop);
    // The wait is bounded at 5 seconds.
    if (WaitForSingleObject(m_thread, kStreamEndWaitMs) != WAIT_OBJECT_0) {
        m_filter->CountStreamEndMissed();
        return false;  // kept: a later stop or the pin's end waits for it again
    }
    CloseHandle(m_thread);
    m_thread = nullptr;
    return true;
}

DWORD WINAPI SimCapturePin::StreamThread(LPVOID self) {
    static_cast<SimCapturePin*>(self)->Stream();
    return 0;
}

void SimCapturePin::Stream() {
    m_filter->CountStreamingThread(+1);
    StreamBody();
    m_filter->CountStreamingThread(-1);
}

void SimCapturePin::StreamBody() {
    // Copied once, so the whole stream uses the format it started with.
    const SimVideoFormat format = m_connected;
    const LONG bytes = static_cast<LONG>(SimFrameBytes(format));
    LARGE_INTEGER frequency, begin, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&begin);
    for (long long n = 0;; ++n) {
        // Frame n is due n frame times after the start.
        QueryPerformanceCounter(&now);
        // Deadlines count from the start, not from the last frame, so delays do not add up. At
        // 333333 units of 100 ns and a frequency of 10,000,000, frame 3 is due at tick 999999.
        const long long dueTicks = n * format.frameTime * frequency.QuadPart / 10000000;
        // Continuing the example: 500000 ticks elapsed gives (999999-500000)*1000/10000000 = 49
        // ms. A late frame gets 0, so a backlog goes out without pause.
        const long long waitMs = (dueTicks - (now.QuadPart - begin.QuadPart)) * 1000 / frequency.QuadPart;
        // Any result other than a timeout, such as the stop event being set, ends the thread.
        if (WaitForSingleObject(m_stop, waitMs > 0 ? static_cast<DWORD>(waitMs) : 0) != WAIT_TIMEOUT) return;
        IMediaSample* sample = nullptr;
        // GetBuffer fails once the allocator is decommitted, so a Stop also ends a thread waiting
        // here.
        if (FAILED(m_allocator->GetBuffer(&sample, nullptr, nullptr, 0))) return;
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        // The data length is the smaller of the sample's size and the frame's size.
        const LONG size = sample->GetSize() < bytes ? sample->GetSize() : bytes;
        m_chart.Draw(format, m_frame, m_filter->Moving(), m_filter->Brightness(), data, static_cast<size_t>(size));
        sample->SetActualDataLength(size);
        REFERENCE_TIME start, end;
        // Without a stream time, the sample goes out with no time stamps.
        if (m_filter->StreamTime(&start)) {
            end = start + format.frameTime;
            sample->SetTime(&start, &end);
        }
        sample->SetSyncPoint(TRUE);
        // Only the first frame of each thread is marked as a discontinuity.
        sample->SetDiscontinuity(n == 0);
        m_input->Receive(sample);  // a refusal only drops this frame
        // Drops the reference GetBuffer gave; with a SimAllocator, this puts the sample back on
        // the free list.
        sample->Release();
        ++m_frame;
        m_filter->CountFrame();
    }
}

// ===================== Filter =====================

SimCaptureFilter::SimCaptureFilter() : SimFilterWith(kClsidSimCapture), m_refuseRun(SwitchOn("refuse")) {
    m_pins.push_back(std::make_unique<SimCapturePin>(this, L"Capture", PIN_CATEGORY_CAPTURE));
    if (SwitchOn("preview")) m_pins.push_back(std::make_unique<SimCapturePin>(this, L"Preview", PIN_CATEGORY_PREVIEW));
}

SimCaptureFilter::~SimCaptureFilter() {
    // Each pin's thread is ended before the pins are destroyed.
    for (auto& pin : m_pins) pin->Deactivate();
    m_pins.clear();
}

HRESULT SimCaptureFilter::QueryFilterInterface(REFIID iid, void** out) {
    if (IsEqualIID(iid, IID_ISpecifyPropertyPages)) return SimHandOut(static_cast<ISpecifyPropertyPages*>(this), out);
    if (IsEqualIID(iid, IID_IAMFilterMiscFlags)) return SimHandOut(static_cast<IAMFilterMiscFlags*>(this), out);
    if (IsEqualIID(iid, kIidSimCaptureControl)) return SimHandOut(static_cast<ISimCaptureControl*>(this), out);
    if (IsEqualIID(iid, IID_IAMVideoProcAmp)) return SimHandOut(static_cast<IAMVideoProcAmp*>(&m_procAmp), out);
    if (IsEqualIID(iid, IID_IAMCameraControl)) return SimHandOut(static_cast<IAMCameraControl*>(&m_cameraControl), out);
    return E_NOINTERFACE;
}

STDMETHODIMP SimCaptureFilter::Stop() {
    ScopedCriticalSection lock(m_lock);
    for (auto& pin : m_pins) pin->Deactivate();
    m_state = State_Stopped;
    // Clears the refused-run error, so GetState reports normally again.
    m_runRefused = false;
    return S_OK;
}

STDMETHODIMP SimCaptureFilter::Pause() {
    ScopedCriticalSection lock(m_lock);
    if (m_state == State_Running) {
        // Running to paused only signals the threads; StartStreaming ends them at the next run.
        for (auto& pin : m_pins) pin->StopStreaming();
    } else if (m_state == State_Stopped) {
        for (auto& pin : m_pins) {
            // The first failing pin stops the change: the state stays as it was, and pins already
            // activated stay committed.
            const HRESULT hr = pin->Activate();
            if (FAILED(hr)) return hr;
        }
    }
    m_state = State_Paused;
    return S_OK;
}

STDMETHODIMP SimCaptureFilter::Run(REFERENCE_TIME start) {
    {
        ScopedCriticalSection lock(m_lock);
        // With the refuse switch on, every Run fails, and GetState reports an error until Stop.
        if (m_refuseRun) {  // the switch: a device that will not stream
            m_runRefused = true;
            return E_FAIL;
        }
    }
    // Taken outside the filter's lock; the base Run is what leads to StartRunning.
    return SimFilterWith::Run(start);
}

HRESULT SimCaptureFilter::StartRunning() {
    for (auto& pin : m_pins) {
        // A failing pin stops the pins after it from starting.
        const HRESULT hr = pin->StartStreaming();
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

STDMETHODIMP SimCaptureFilter::GetState(DWORD, FILTER_STATE* out) {
    if (!out) return E_POINTER;
    ScopedCriticalSection lock(m_lock);
    *out = m_state;
    if (m_runRefused) return E_FAIL;  // asked to run, it never will
    return m_state == State_Paused ? VFW_S_CANT_CUE : S_OK;  // a live source sends nothing paused
}

// Non-owning pointers; the filter's m_pins keeps the pins alive.
std::vector<SimPinBase*> SimCaptureFilter::Pins() {
    std::vector<SimPinBase*> pins;
    for (auto& pin : m_pins) pins.push_back(pin.get());
    return pins;
}

STDMETHODIMP SimCaptureFilter::GetPages(CAUUID* pages) { return OnePage(kClsidSimDevicePage, pages); }

}  // namespace dv::sim
