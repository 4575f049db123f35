/*
 * Implements what every simulated pin shares: the connection record, the media type match used
 * when connecting, and the IPin calls that report or drop a connection. A pin has no reference
 * count of its own: AddRef and Release go to the owning filter, so references handed out on a pin
 * keep the filter alive. The peer and media type are read and dropped under the filter's lock, the
 * same lock the filter holds for state changes, which lets Disconnect refuse unless the filter is
 * stopped.
 */
#include "sim/dshow/SimPin.h"

#include <vfwmsgs.h>

#include <cstring>
#include <iterator>

#include "sim/dshow/SimCaptureFormats.h"
#include "sim/dshow/SimFilterBase.h"
#include "view/ScopedCriticalSection.h"

namespace dv::sim {

bool SimPinConnection::Set(IPin* to, const AM_MEDIA_TYPE& type) {
    // The copy is made before Clear, so a failed allocation leaves the existing connection whole.
    AM_MEDIA_TYPE copy;
    if (!SimCopyMediaType(&copy, type)) return false;
    Clear();
    peer = SimPtr<IPin>(to);
    mt = copy;
    return true;
}

void SimPinConnection::Clear() {
    peer.Reset();
    SimClearMediaType(&mt);
    // Zeroing after freeing leaves the pointers null, so a later Clear, the destructor's included,
    // frees nothing twice.
    mt = {};
}

HRESULT SimPinConnection::ConnectedTo(CRITICAL_SECTION& lock, IPin** out) {
    if (!out) return E_POINTER;
    ScopedCriticalSection hold(lock);
    *out = nullptr;
    // When unconnected, *out is already null.
    if (!peer) return VFW_E_NOT_CONNECTED;
    return SimHandOut(peer.Get(), reinterpret_cast<void**>(out));
}

HRESULT SimPinConnection::MediaType(CRITICAL_SECTION& lock, AM_MEDIA_TYPE* out) {
    if (!out) return E_POINTER;
    ScopedCriticalSection hold(lock);
    if (!peer) {
        // The caller's structure is zeroed when unconnected, so it holds no pointers for the
        // caller to free.
        std::memset(out, 0, sizeof(*out));
        return VFW_E_NOT_CONNECTED;
    }
    return SimCopyMediaType(out, mt) ? S_OK : E_OUTOFMEMORY;
}

bool SimTypeFits(const AM_MEDIA_TYPE* wanted, const AM_MEDIA_TYPE& offered) {
    if (!wanted) return true;
    // A wanted field of GUID_NULL is a wildcard. A video majortype with a GUID_NULL subtype fits
    // every video subtype, while a set subtype must match exactly.
    auto field = [](const GUID& w, const GUID& o) { return IsEqualGUID(w, GUID_NULL) || IsEqualGUID(w, o); };
    return field(wanted->majortype, offered.majortype) && field(wanted->subtype, offered.subtype) &&
           field(wanted->formattype, offered.formattype);
}

SimPinBase::SimPinBase(SimFilterBase* filter, PIN_DIRECTION direction, const wchar_t* name)
    : m_owner(filter), m_direction(direction) {
    // Longer names are cut to 31 characters plus the terminator.
    lstrcpynW(m_name, name ? name : L"", static_cast<int>(std::size(m_name)));
}

STDMETHODIMP SimPinBase::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPin)) return SimHandOut(static_cast<IPin*>(this), out);
    return QueryPinInterface(iid, out);
}

STDMETHODIMP_(ULONG) SimPinBase::AddRef() { return m_owner->AddRef(); }
STDMETHODIMP_(ULONG) SimPinBase::Release() { return m_owner->Release(); }

STDMETHODIMP SimPinBase::Disconnect() {
    ScopedCriticalSection lock(m_owner->Lock());
    // Disconnecting while paused or running is refused; an unconnected pin answers S_FALSE and
    // DropConnectionLocked is not called.
    if (m_owner->State() != State_Stopped) return VFW_E_NOT_STOPPED;
    if (!IsConnected()) return S_FALSE;
    DropConnectionLocked();
    return S_OK;
}

STDMETHODIMP SimPinBase::ConnectedTo(IPin** out) { return m_connection.ConnectedTo(m_owner->Lock(), out); }

STDMETHODIMP SimPinBase::ConnectionMediaType(AM_MEDIA_TYPE* out) { return m_connection.MediaType(m_owner->Lock(), out); }

STDMETHODIMP SimPinBase::QueryPinInfo(PIN_INFO* out) {
    if (!out) return E_POINTER;
    // The caller gets a reference to the filter, which it must release.
    out->pFilter = m_owner;
    m_owner->AddRef();
    out->dir = m_direction;
    lstrcpynW(out->achName, m_name, MAX_PIN_NAME);
    return S_OK;
}

STDMETHODIMP SimPinBase::QueryDirection(PIN_DIRECTION* out) {
    if (!out) return E_POINTER;
    *out = m_direction;
    return S_OK;
}

// The id is the pin's name, so the filter's FindPin finds the pin by the id returned here.
STDMETHODIMP SimPinBase::QueryId(LPWSTR* out) { return SimCopyText(m_name, out); }

}  // namespace dv::sim
