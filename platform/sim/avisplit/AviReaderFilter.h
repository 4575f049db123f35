// The AVI reader filter: its input pin pulls the file through the upstream IAsyncReader (the File
// Source (Async.)), reads the index of the file when it is connected and then offers one output pin
// per video stream. From pause on, each connected output pin sends its frames from a thread of its
// own (AviReaderOutputPin); a stop ends them.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <vfwmsgs.h>

#include <atomic>
#include <memory>
#include <vector>

#include "sim/AviStreamIndex.h"
#include "sim/dshow/SimCom.h"

namespace dv::sim {

class AviReaderFilter;
class AviReaderOutputPin;

class AviReaderInputPin final : public IPin {
public:
    explicit AviReaderInputPin(AviReaderFilter* filter) : m_filter(filter) {}
    ~AviReaderInputPin();

    // IUnknown: references count on the filter.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // IPin
    STDMETHODIMP Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }  // an input pin
    STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin** out) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* out) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO* out) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* out) override;
    STDMETHODIMP QueryId(LPWSTR* out) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** out) override;
    STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP EndOfStream() override { return S_OK; }  // pulled: the reader sends nothing
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

    IPin* Peer() const { return m_peer.Get(); }
    void Clear();

private:
    friend class AviReaderFilter;
    AviReaderFilter* m_filter;
    SimPtr<IPin> m_peer;
    AM_MEDIA_TYPE m_mt = {};
};

class AviReaderFilter final : public IBaseFilter {
public:
    AviReaderFilter();
    ~AviReaderFilter();

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override;
    // IPersist
    STDMETHODIMP GetClassID(CLSID* out) override;
    // IMediaFilter
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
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

    // For the pins (state changes and connections hold the lock; streaming threads never take it).
    CRITICAL_SECTION& Lock() { return m_lock; }
    FILTER_STATE State() const { return m_state; }
    // The input pin's connection: reads the file's index and makes the output pins.
    HRESULT ConnectInput(IPin* connector, const AM_MEDIA_TYPE* mt);
    // Drops the output pins (their connections first) and the reader.
    void DisconnectInput();
    // A flush from upstream goes on to every connected output pin's peer.
    void FlushOutputs(bool begin);
    // The graph's event sink, for the streaming threads' errors (null outside a graph).
    SimPtr<IMediaEventSink> EventSink();

private:
    SimServerUse m_use;
    std::atomic<ULONG> m_refs{0};
    CRITICAL_SECTION m_lock;
    FILTER_STATE m_state = State_Stopped;
    IFilterGraph* m_graph = nullptr;  // not held: the graph holds the filter
    wchar_t m_graphName[128] = {};
    IReferenceClock* m_clock = nullptr;
    SimPtr<IAsyncReader> m_reader;
    AviStreamIndex m_index;
    std::unique_ptr<AviReaderInputPin> m_input;
    std::vector<std::unique_ptr<AviReaderOutputPin>> m_outputs;
    // Output pins of an earlier connection: kept until the filter goes, as callers may still hold them.
    std::vector<std::unique_ptr<AviReaderOutputPin>> m_retired;
};

}  // namespace dv::sim
