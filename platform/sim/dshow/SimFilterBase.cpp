/*
 * Implements the IBaseFilter behaviour shared by the simulated filters, and leaves the pin list,
 * extra interfaces and the start of running to the derived filter through Pins,
 * QueryFilterInterface and StartRunning. Two critical sections split the state. m_lock guards the
 * filter state, the graph and the pin walks. m_clockLock guards only the reference clock and the
 * run's start time, so StreamTime never waits on m_lock. The filter's lifetime is its own atomic
 * reference count, which its pins also use by forwarding to it.
 */
#include "sim/dshow/SimFilterBase.h"

#include <vfwmsgs.h>

#include "sim/dshow/SimCaptureEnums.h"
#include "sim/dshow/SimPin.h"
#include "view/ScopedCriticalSection.h"

namespace dv::sim {

// The reference count starts at zero, so the creator's first AddRef brings it to one.
SimFilterBase::SimFilterBase(const CLSID& clsid) : m_clsid(clsid) {
    InitializeCriticalSection(&m_lock);
    InitializeCriticalSection(&m_clockLock);
}

// Only the clock is released here; JoinFilterGraph stores the graph without taking a reference.
SimFilterBase::~SimFilterBase() {
    if (m_clock) m_clock->Release();
    DeleteCriticalSection(&m_clockLock);
    DeleteCriticalSection(&m_lock);
}

STDMETHODIMP SimFilterBase::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The four filter interfaces all map to the one IBaseFilter pointer, since IBaseFilter derives
    // from IMediaFilter, IPersist and IUnknown.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPersist) || IsEqualIID(iid, IID_IMediaFilter) ||
        IsEqualIID(iid, IID_IBaseFilter))
        return SimHandOut(static_cast<IBaseFilter*>(this), out);
    return QueryFilterInterface(iid, out);
}

STDMETHODIMP_(ULONG) SimFilterBase::Release() {
    // The decrement is atomic, so only the thread that reaches zero deletes, and it returns the
    // local copy because no member may be read after delete this.
    const ULONG n = --m_refs;
    if (n == 0) delete this;
    return n;
}

STDMETHODIMP SimFilterBase::GetClassID(CLSID* out) {
    if (!out) return E_POINTER;
    *out = m_clsid;
    return S_OK;
}

// The whole change under the lock: a stop from another thread comes before or after it, never
// in the middle (a filter left sending in a stopped graph would send into disconnected pins).
STDMETHODIMP SimFilterBase::Run(REFERENCE_TIME start) {
    ScopedCriticalSection lock(m_lock);
    // Pause is the virtual IMediaFilter method and runs here with m_lock already held; its owner
    // may enter a critical section again, so this does not deadlock. A failed pause returns before
    // m_start or the state changes.
    if (m_state == State_Stopped) {
        const HRESULT hr = Pause();
        if (FAILED(hr)) return hr;
    }
    {
        // m_start is written under m_clockLock, not just m_lock, because StreamTime reads it
        // holding the clock lock alone.
        ScopedCriticalSection clock(m_clockLock);
        m_start = start;
    }
    // On failure m_state is not set to running, though m_start already holds the new start time.
    const HRESULT hr = StartRunning();
    if (FAILED(hr)) return hr;
    m_state = State_Running;
    return S_OK;
}

// The timeout is ignored: the state is read at once and S_OK is returned.
STDMETHODIMP SimFilterBase::GetState(DWORD, FILTER_STATE* out) {
    if (!out) return E_POINTER;
    ScopedCriticalSection lock(m_lock);
    *out = m_state;
    return S_OK;
}

STDMETHODIMP SimFilterBase::SetSyncSource(IReferenceClock* clock) {
    ScopedCriticalSection lock(m_clockLock);
    // AddRef comes before Release so that passing the clock already held never drops its count to
    // zero in between; a null clock only releases the old one.
    if (clock) clock->AddRef();
    if (m_clock) m_clock->Release();
    m_clock = clock;
    return S_OK;
}

STDMETHODIMP SimFilterBase::GetSyncSource(IReferenceClock** out) {
    if (!out) return E_POINTER;
    ScopedCriticalSection lock(m_clockLock);
    *out = m_clock;
    if (m_clock) m_clock->AddRef();
    return S_OK;
}

bool SimFilterBase::StreamTime(REFERENCE_TIME* now) {
    ScopedCriticalSection lock(m_clockLock);
    if (!m_clock || FAILED(m_clock->GetTime(now))) return false;
    *now -= m_start;
    return true;
}

STDMETHODIMP SimFilterBase::EnumPins(IEnumPins** out) {
    if (!out) return E_POINTER;
    ScopedCriticalSection lock(m_lock);
    // The pins are copied into a plain IPin* array under m_lock, so the enumerator sees the set as
    // it is at this call.
    std::vector<IPin*> pins;
    for (SimPinBase* pin : Pins()) pins.push_back(static_cast<IPin*>(pin));
    SimEnumPins* e = SimEnumPins::Create(pins.data(), pins.size());
    if (!e) return E_OUTOFMEMORY;
    return SimHandOut(static_cast<IEnumPins*>(e), reinterpret_cast<void**>(out));
}

STDMETHODIMP SimFilterBase::FindPin(LPCWSTR id, IPin** out) {
    if (!id || !out) return E_POINTER;
    ScopedCriticalSection lock(m_lock);
    *out = nullptr;
    // The first pin whose name equals id under lstrcmpW (case counts) is returned; if none
    // matches, *out stays null.
    for (SimPinBase* pin : Pins())
        if (lstrcmpW(pin->Name(), id) == 0) return SimHandOut(static_cast<IPin*>(pin), reinterpret_cast<void**>(out));
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP SimFilterBase::QueryFilterInfo(FILTER_INFO* out) {
    if (!out) return E_POINTER;
    ScopedCriticalSection lock(m_lock);
    lstrcpynW(out->achName, m_graphName, MAX_FILTER_NAME);
    out->pGraph = m_graph;
    // The caller gets its own reference to the graph here, even though the filter holds none.
    if (m_graph) m_graph->AddRef();
    return S_OK;
}

STDMETHODIMP SimFilterBase::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
    ScopedCriticalSection lock(m_lock);
    m_graph = graph;
    // A null name is stored as an empty one.
    lstrcpynW(m_graphName, name ? name : L"", MAX_FILTER_NAME);
    return S_OK;
}

STDMETHODIMP SimFilterBase::QueryVendorInfo(LPWSTR* out) { return SimCopyText(L"Dravion simulation", out); }

SimPtr<IMediaEventSink> SimFilterBase::EventSink() {
    ScopedCriticalSection lock(m_lock);
    SimPtr<IMediaEventSink> sink;
    // No graph, or a graph without the interface, leaves the returned pointer null.
    if (m_graph) m_graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(sink.Out()));
    return sink;
}

}  // namespace dv::sim
