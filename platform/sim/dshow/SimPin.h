// What the pins of the simulation's filters answer alike: their connection (peer and media type,
// read under the filter's lock), their info and their direction.
#pragma once
#include <windows.h>
#include <strmif.h>

#include "sim/dshow/SimCom.h"

namespace dv::sim {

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

// IPin::QueryPinInfo and IPin::QueryDirection.
HRESULT SimPinInfo(IBaseFilter* filter, PIN_DIRECTION direction, const wchar_t* name, PIN_INFO* out);
HRESULT SimPinDirection(PIN_DIRECTION direction, PIN_DIRECTION* out);

}  // namespace dv::sim
