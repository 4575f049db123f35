// The part of a simulated DirectShow filter that every one answers alike: its references, class id,
// lock and state, the run from stopped (pause first), its pins (enumerated and found by name), the
// graph it joined (not held: the graph holds the filter) and its clock.
#pragma once
#include <windows.h>
#include <strmif.h>

#include <atomic>
#include <vector>

#include "sim/dshow/SimCom.h"

namespace dv::sim {

class SimPinBase;

class SimFilterBase : public IBaseFilter {
public:
    explicit SimFilterBase(const CLSID& clsid);
    virtual ~SimFilterBase();
    SimFilterBase(const SimFilterBase&) = delete;
    SimFilterBase& operator=(const SimFilterBase&) = delete;

    // IUnknown: IPersist, IMediaFilter and IBaseFilter here, further interfaces by QueryFilterInterface.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override;
    // IPersist
    STDMETHODIMP GetClassID(CLSID* out) override;
    // IMediaFilter: a run from stopped pauses first, then StartRunning.
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP GetState(DWORD ms, FILTER_STATE* out) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** out) override;
    // IBaseFilter
    STDMETHODIMP EnumPins(IEnumPins** out) override;
    STDMETHODIMP FindPin(LPCWSTR id, IPin** out) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* out) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* out) override;

    // For the pins: state changes and connections hold the lock.
    CRITICAL_SECTION& Lock() { return m_lock; }
    FILTER_STATE State() const { return m_state; }
    // The graph's event sink (null outside a graph).
    SimPtr<IMediaEventSink> EventSink();
    // Stream time now (false when the graph gave no clock). Takes the clock's own lock only, so
    // sending threads never wait on the filter's lock.
    bool StreamTime(REFERENCE_TIME* now);

protected:
    // Interfaces beside the filter's own (E_NOINTERFACE when none); `out` is not null.
    virtual HRESULT QueryFilterInterface(REFIID, void**) { return E_NOINTERFACE; }
    // Paused -> running (the lock held); a failure leaves the state as it was.
    virtual HRESULT StartRunning() { return S_OK; }
    // The pins as they are now, in their order (the lock held).
    virtual std::vector<SimPinBase*> Pins() = 0;

    SimServerUse m_use;
    std::atomic<ULONG> m_refs{0};
    CRITICAL_SECTION m_lock;
    FILTER_STATE m_state = State_Stopped;

private:
    const CLSID m_clsid;
    IFilterGraph* m_graph = nullptr;
    wchar_t m_graphName[128] = {};
    CRITICAL_SECTION m_clockLock;  // the clock and the run's start alone
    IReferenceClock* m_clock = nullptr;
    REFERENCE_TIME m_start = 0;
};

// A filter that answers further interfaces: their IUnknown is the filter's.
template <class... Extra>
class SimFilterWith : public SimFilterBase, public Extra... {
public:
    using SimFilterBase::SimFilterBase;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return SimFilterBase::QueryInterface(iid, out); }
    STDMETHODIMP_(ULONG) AddRef() override { return SimFilterBase::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return SimFilterBase::Release(); }
};

}  // namespace dv::sim
