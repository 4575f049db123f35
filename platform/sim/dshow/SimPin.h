// What the pins of the simulation's filters answer alike: references counted on their filter, their
// name, direction and info, and their connection (peer and media type, read under the filter's lock).
#pragma once
#include <windows.h>
#include <strmif.h>

#include "sim/dshow/SimCom.h"

namespace dv::sim {

class SimFilterBase;

struct SimPinConnection {
    SimPtr<IPin> peer;
    AM_MEDIA_TYPE mt = {};

    ~SimPinConnection() { Clear(); }
    // Takes the peer and a copy of the type; false (nothing taken) when out of memory.
    bool Set(IPin* to, const AM_MEDIA_TYPE& type);
    void Clear();
    // IPin::ConnectedTo and IPin::ConnectionMediaType.
    HRESULT ConnectedTo(CRITICAL_SECTION& lock, IPin** out);
    HRESULT MediaType(CRITICAL_SECTION& lock, AM_MEDIA_TYPE* out);
};

// A media type asked for in Connect: GUID_NULL fields (or no type at all) match anything.
bool SimTypeFits(const AM_MEDIA_TYPE* wanted, const AM_MEDIA_TYPE& offered);

class SimPinBase : public IPin {
public:
    // `name` is copied (an empty one may be written into m_name by the pin itself).
    SimPinBase(SimFilterBase* filter, PIN_DIRECTION direction, const wchar_t* name);
    virtual ~SimPinBase() = default;
    SimPinBase(const SimPinBase&) = delete;
    SimPinBase& operator=(const SimPinBase&) = delete;

    // IUnknown: references count on the filter; IPin here, further interfaces by QueryPinInterface.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // IPin. What a pin of its direction does not do answers E_UNEXPECTED: an input pin connects to
    // no one, an output pin receives no connection, end of stream or flush.
    STDMETHODIMP Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
    STDMETHODIMP ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin** out) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* out) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO* out) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* out) override;
    STDMETHODIMP QueryId(LPWSTR* out) override;
    STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP EndOfStream() override { return E_UNEXPECTED; }
    STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
    STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }
    STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

    const wchar_t* Name() const { return m_name; }
    bool IsConnected() const { return m_connection.peer.Get() != nullptr; }

protected:
    // Interfaces beside IPin (E_NOINTERFACE when none); `out` is not null.
    virtual HRESULT QueryPinInterface(REFIID, void**) { return E_NOINTERFACE; }
    // Disconnect's work once the filter is stopped and the pin connected (the filter's lock held).
    virtual void DropConnectionLocked() { m_connection.Clear(); }

    SimPinConnection m_connection;
    wchar_t m_name[32] = {};

private:
    SimFilterBase* m_owner;
    const PIN_DIRECTION m_direction;
};

// A pin that answers further interfaces: their IUnknown is the pin's.
template <class... Extra>
class SimPinWith : public SimPinBase, public Extra... {
public:
    using SimPinBase::SimPinBase;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return SimPinBase::QueryInterface(iid, out); }
    STDMETHODIMP_(ULONG) AddRef() override { return SimPinBase::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return SimPinBase::Release(); }
};

}  // namespace dv::sim
