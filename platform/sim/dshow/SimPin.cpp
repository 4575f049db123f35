#include "sim/dshow/SimPin.h"

#include <vfwmsgs.h>

#include <cstring>

#include "sim/dshow/SimCaptureFormats.h"
#include "view/ScopedCriticalSection.h"

namespace dv::sim {

bool SimPinConnection::Set(IPin* to, const AM_MEDIA_TYPE& type) {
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
    mt = {};
}

HRESULT SimPinConnection::ConnectedTo(CRITICAL_SECTION& lock, IPin** out) {
    if (!out) return E_POINTER;
    ScopedCriticalSection hold(lock);
    *out = nullptr;
    if (!peer) return VFW_E_NOT_CONNECTED;
    return SimHandOut(peer.Get(), reinterpret_cast<void**>(out));
}

HRESULT SimPinConnection::MediaType(CRITICAL_SECTION& lock, AM_MEDIA_TYPE* out) {
    if (!out) return E_POINTER;
    ScopedCriticalSection hold(lock);
    if (!peer) {
        std::memset(out, 0, sizeof(*out));
        return VFW_E_NOT_CONNECTED;
    }
    return SimCopyMediaType(out, mt) ? S_OK : E_OUTOFMEMORY;
}

HRESULT SimPinInfo(IBaseFilter* filter, PIN_DIRECTION direction, const wchar_t* name, PIN_INFO* out) {
    if (!out) return E_POINTER;
    out->pFilter = filter;
    filter->AddRef();
    out->dir = direction;
    lstrcpynW(out->achName, name, MAX_PIN_NAME);
    return S_OK;
}

HRESULT SimPinDirection(PIN_DIRECTION direction, PIN_DIRECTION* out) {
    if (!out) return E_POINTER;
    *out = direction;
    return S_OK;
}

}  // namespace dv::sim
