/*
 * Backs the simulated server modules: a class factory built per DllGetClassObject request over the
 * module's SimServer table, registry writing for its classes, and the DLL exports. The shared
 * SimServerUsers counter is raised by every live object, factory and LockServer lock, and it
 * decides DllCanUnloadNow. Registration writes the CLSID keys before the module's registerMore
 * step, and unregistration runs the two in reverse.
 */
#include "sim/dshow/SimComServer.h"

#include <olectl.h>
#include <uuids.h>

#include "WideFormat.h"

namespace dv::sim {
namespace {

// Set by DllMain on process attach; SimModule returns it.
HINSTANCE g_module = nullptr;

class ClassFactory final : public IClassFactory {
public:
    // Keeps a reference into the module's static table, so the entry outlives the factory.
    explicit ClassFactory(const SimClassEntry& entry) : m_entry(entry) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory))
            return SimHandOut(static_cast<IClassFactory*>(this), out);
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG n = --m_refs;
        if (n == 0) delete this;
        return n;
    }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Aggregation is refused for every class the table serves.
        if (outer) return CLASS_E_NOAGGREGATION;
        return m_entry.create(iid, out);
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        // Locks share the live-object counter, so a locked server reports that it cannot unload.
        if (lock) ++SimServerUsers();
        else --SimServerUsers();
        return S_OK;
    }

private:
    // Keeps the module loaded while the factory exists.
    SimServerUse m_use;
    std::atomic<ULONG> m_refs{0};
    const SimClassEntry& m_entry;
};

// "CLSID\{...}" of a class.
void ClassKey(const CLSID& clsid, wchar_t (&key)[64]) {
    wchar_t text[40] = {};
    // The braced GUID string is 39 characters with its null, within the 40-wide buffer.
    StringFromGUID2(clsid, text, 40);
    dv::FormatWide(key, L"CLSID\\%s", text);
}

LONG SetText(HKEY root, const wchar_t* sub, const wchar_t* name, const wchar_t* value) {
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExW(root, sub, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    // The byte count includes the terminating null, as REG_SZ expects.
    rc = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                        static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return rc;
}

}  // namespace

HINSTANCE SimModule() { return g_module; }

std::atomic<long>& SimServerUsers() {
    static std::atomic<long> users{0};
    return users;
}

HRESULT SimGetClassObject(const SimClassEntry* entries, size_t count, REFCLSID clsid, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    for (size_t i = 0; i < count; ++i) {
        if (!IsEqualCLSID(clsid, *entries[i].clsid)) continue;
        auto* factory = new (std::nothrow) ClassFactory(entries[i]);
        if (!factory) return E_OUTOFMEMORY;
        // The count starts at 0. This AddRef and the Release below delete the factory when
        // QueryInterface hands nothing out.
        factory->AddRef();
        const HRESULT hr = factory->QueryInterface(iid, out);
        factory->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT SimRegisterClasses(HINSTANCE module, const SimClassEntry* entries, size_t count) {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    // A return of MAX_PATH means the path was truncated, so registration fails rather than writing
    // a cut path.
    if (n == 0 || n >= MAX_PATH) return E_FAIL;
    for (size_t i = 0; i < count; ++i) {
        wchar_t key[64], server[96];
        ClassKey(*entries[i].clsid, key);
        dv::FormatWide(server, L"%s\\InprocServer32", key);
        // Registration stops at the first failed write, and keys written for earlier classes stay.
        if (SetText(HKEY_CLASSES_ROOT, key, nullptr, entries[i].name) != ERROR_SUCCESS ||
            SetText(HKEY_CLASSES_ROOT, server, nullptr, path) != ERROR_SUCCESS ||
            SetText(HKEY_CLASSES_ROOT, server, L"ThreadingModel", L"Both") != ERROR_SUCCESS)
            return SELFREG_E_CLASS;
    }
    return S_OK;
}

HRESULT SimMapFilter(const CLSID& clsid, const wchar_t* name, const CLSID& category, const wchar_t* instance,
                     const REGFILTER2* filter) {
    IFilterMapper2* mapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&mapper));
    if (FAILED(hr)) return hr;
    hr = filter ? mapper->RegisterFilter(clsid, name, nullptr, &category, instance, filter)
                : mapper->UnregisterFilter(&category, instance, clsid);
    mapper->Release();
    return hr;
}

void SimUnregisterClasses(const SimClassEntry* entries, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        wchar_t key[64];
        ClassKey(*entries[i].clsid, key);
        // Deletes the whole class key with its InprocServer32 subkey; failures are ignored.
        RegDeleteTreeW(HKEY_CLASSES_ROOT, key);
    }
}

}  // namespace dv::sim

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        dv::sim::g_module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    const dv::sim::SimServerTable& server = dv::sim::SimServer();
    return dv::sim::SimGetClassObject(server.classes, server.count, clsid, iid, out);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer() {
    dv::sim::SimComScope com;
    const dv::sim::SimServerTable& server = dv::sim::SimServer();
    const HRESULT hr = dv::sim::SimRegisterClasses(dv::sim::SimModule(), server.classes, server.registeredCount);
    if (FAILED(hr)) return hr;
    return server.registerMore(true);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() {
    dv::sim::SimComScope com;
    const dv::sim::SimServerTable& server = dv::sim::SimServer();
    // The category entry goes first, while the classes are still registered. Its result is
    // ignored, and the call always returns S_OK.
    server.registerMore(false);
    dv::sim::SimUnregisterClasses(server.classes, server.registeredCount);
    return S_OK;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    // S_FALSE while any object, factory or lock is alive.
    return dv::sim::SimServerUsers().load() == 0 ? S_OK : S_FALSE;
}

}  // extern "C"
