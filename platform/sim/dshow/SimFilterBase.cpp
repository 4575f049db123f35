#include "sim/dshow/SimFilterBase.h"

#include "view/ScopedCriticalSection.h"

namespace dv::sim {

SimFilterBase::SimFilterBase() { InitializeCriticalSection(&m_lock); }

SimFilterBase::~SimFilterBase() {
    if (m_clock) m_clock->Release();
    DeleteCriticalSection(&m_lock);
}

STDMETHODIMP_(ULONG) SimFilterBase::Release() {
    const ULONG n = --m_refs;
    if (n == 0) delete this;
    return n;
}

STDMETHODIMP SimFilterBase::GetState(DWORD, FILTER_STATE* out) {
    if (!out) return E_POINTER;
    ScopedCriticalSection lock(m_lock);
    *out = m_state;
    return S_OK;
}

STDMETHODIMP SimFilterBase::SetSyncSource(IReferenceClock* clock) {
    ScopedCriticalSection lock(m_lock);
    if (clock) clock->AddRef();
    if (m_clock) m_clock->Release();
    m_clock = clock;
    return S_OK;
}

STDMETHODIMP SimFilterBase::GetSyncSource(IReferenceClock** out) {
    if (!out) return E_POINTER;
    ScopedCriticalSection lock(m_lock);
    *out = m_clock;
    if (m_clock) m_clock->AddRef();
    return S_OK;
}

STDMETHODIMP SimFilterBase::QueryFilterInfo(FILTER_INFO* out) {
    if (!out) return E_POINTER;
    ScopedCriticalSection lock(m_lock);
    lstrcpynW(out->achName, m_graphName, MAX_FILTER_NAME);
    out->pGraph = m_graph;
    if (m_graph) m_graph->AddRef();
    return S_OK;
}

STDMETHODIMP SimFilterBase::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
    ScopedCriticalSection lock(m_lock);
    m_graph = graph;
    lstrcpynW(m_graphName, name ? name : L"", MAX_FILTER_NAME);
    return S_OK;
}

SimPtr<IMediaEventSink> SimFilterBase::EventSink() {
    ScopedCriticalSection lock(m_lock);
    SimPtr<IMediaEventSink> sink;
    if (m_graph) m_graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(sink.Out()));
    return sink;
}

}  // namespace dv::sim
