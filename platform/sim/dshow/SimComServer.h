// What the simulation's in-process COM servers (the capture source, the AVI reader) share: their
// table of classes, a class factory over it, the registration of those classes, and the module's
// entry point, exports and lifetime (DllMain, DllGetClassObject, DllRegisterServer,
// DllUnregisterServer, DllCanUnloadNow, SimModule, SimServerUsers).
#pragma once
#include <windows.h>
#include <unknwn.h>
#include <strmif.h>

#include <atomic>
#include <new>

#include "sim/dshow/SimCom.h"

namespace dv::sim {

struct SimClassEntry {
    const CLSID* clsid;
    const wchar_t* name;
    HRESULT (*create)(REFIID iid, void** out);
};

// A new T(args...) handed out as `iid`; the object goes when that fails.
template <class T, class... Args>
HRESULT SimCreateObject(REFIID iid, void** out, Args... args) {
    T* object = new (std::nothrow) T(args...);
    if (!object) return E_OUTOFMEMORY;
    object->AddRef();
    const HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
}

// What one module serves: the classes DllGetClassObject hands out, the first `registeredCount` of
// which DllRegisterServer writes under "CLSID\", and the module's further registration (added after
// those classes, taken away before them).
struct SimServerTable {
    const SimClassEntry* classes;
    size_t count;
    size_t registeredCount;
    HRESULT (*registerMore)(bool add);
};

// The module's own table: each server defines it.
const SimServerTable& SimServer();

// DllGetClassObject over a table of classes.
HRESULT SimGetClassObject(const SimClassEntry* entries, size_t count, REFCLSID clsid, REFIID iid, void** out);

// "CLSID\{...}" with the class name and the module as its in-process server ("Both" threading).
HRESULT SimRegisterClasses(HINSTANCE module, const SimClassEntry* entries, size_t count);
void SimUnregisterClasses(const SimClassEntry* entries, size_t count);

// Registers a filter in `category` through IFilterMapper2 (under `instance`, or its class id when
// null); with no filter data, takes that registration away.
HRESULT SimMapFilter(const CLSID& clsid, const wchar_t* name, const CLSID& category, const wchar_t* instance,
                     const REGFILTER2* filter);

// COM for the length of one registration call.
class SimComScope {
public:
    SimComScope() : m_hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~SimComScope() { if (SUCCEEDED(m_hr)) CoUninitialize(); }
    SimComScope(const SimComScope&) = delete;
    SimComScope& operator=(const SimComScope&) = delete;
private:
    HRESULT m_hr;
};

}  // namespace dv::sim
