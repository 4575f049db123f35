// The part of a simulated DirectShow filter that every one answers alike: its references, its
// lock and state, the graph it joined (not held: the graph holds the filter) and its clock.
#pragma once
#include <windows.h>
#include <strmif.h>

#include <atomic>

#include "sim/dshow/SimCom.h"

namespace dv::sim {

class SimFilterBase : public IBaseFilter {
public:
    SimFilterBase();
    virtual ~SimFilterBase();
    SimFilterBase(const SimFilterBase&) = delete;
    SimFilterBase& operator=(const SimFilterBase&) = delete;

    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetState(DWORD ms, FILTER_STATE* out) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** out) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* out) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;

    // For the pins: state changes and connections hold the lock.
    CRITICAL_SECTION& Lock() { return m_lock; }
    FILTER_STATE State() const { return m_state; }
    // The graph's event sink (null outside a graph).
    SimPtr<IMediaEventSink> EventSink();

protected:
    SimServerUse m_use;
    std::atomic<ULONG> m_refs{0};
    CRITICAL_SECTION m_lock;
    FILTER_STATE m_state = State_Stopped;

private:
    IFilterGraph* m_graph = nullptr;
    wchar_t m_graphName[128] = {};
    IReferenceClock* m_clock = nullptr;
};

}  // namespace dv::sim
