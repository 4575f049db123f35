// The in-process COM server of the simulated capture source: class objects, the module's
// lifetime, and its own registration (the classes, then the filter in the video input category).
#include <windows.h>
#include <olectl.h>
#include <strmif.h>
#include <uuids.h>

#include <atomic>
#include <new>

#include "sim/dshow/SimCaptureFilter.h"
#include "sim/dshow/SimCaptureIds.h"
#include "sim/dshow/SimCom.h"
#include "sim/dshow/SimPropertyPage.h"
#include "WideFormat.h"

namespace dv::sim {
namespace {

HINSTANCE g_module = nullptr;

template <class T, class... Args>
HRESULT CreateObject(REFIID iid, void** out, Args... args) {
    T* object = new (std::nothrow) T(args...);
    if (!object) return E_OUTOFMEMORY;
    object->AddRef();
    const HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
}

class ClassFactory final : public IClassFactory {
public:
    explicit ClassFactory(const CLSID& clsid) : m_clsid(clsid) {}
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
        if (outer) return CLASS_E_NOAGGREGATION;
        if (IsEqualCLSID(m_clsid, kClsidSimCapture)) return CreateObject<SimCaptureFilter>(iid, out);
        if (IsEqualCLSID(m_clsid, kClsidSimDevicePage))
            return CreateObject<SimPropertyPage>(iid, out, SimPropertyPage::Kind::Device);
        return CreateObject<SimPropertyPage>(iid, out, SimPropertyPage::Kind::Format);
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        if (lock) ++SimServerUsers();
        else --SimServerUsers();
        return S_OK;
    }

private:
    SimServerUse m_use;
    std::atomic<ULONG> m_refs{0};
    CLSID m_clsid;
};

struct ClassEntry {
    const CLSID* clsid;
    const wchar_t* name;
};
const ClassEntry kClasses[] = {
    {&kClsidSimCapture, kSimCaptureName},
    {&kClsidSimDevicePage, kSimDevicePageTitle},
    {&kClsidSimFormatPage, kSimFormatPageTitle},
};

bool IsOurs(REFCLSID clsid) {
    for (const ClassEntry& c : kClasses)
        if (IsEqualCLSID(clsid, *c.clsid)) return true;
    return false;
}

// "CLSID\{...}" of a class.
void ClassKey(const CLSID& clsid, wchar_t (&key)[64]) {
    wchar_t text[40] = {};
    StringFromGUID2(clsid, text, 40);
    dv::FormatWide(key, L"CLSID\\%s", text);
}

LONG SetText(HKEY root, const wchar_t* sub, const wchar_t* name, const wchar_t* value) {
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExW(root, sub, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    rc = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                        static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return rc;
}

HRESULT RegisterClasses() {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return E_FAIL;
    for (const ClassEntry& c : kClasses) {
        wchar_t key[64], server[96];
        ClassKey(*c.clsid, key);
        dv::FormatWide(server, L"%s\\InprocServer32", key);
        if (SetText(HKEY_CLASSES_ROOT, key, nullptr, c.name) != ERROR_SUCCESS ||
            SetText(HKEY_CLASSES_ROOT, server, nullptr, path) != ERROR_SUCCESS ||
            SetText(HKEY_CLASSES_ROOT, server, L"ThreadingModel", L"Both") != ERROR_SUCCESS)
            return SELFREG_E_CLASS;
    }
    return S_OK;
}

HRESULT RegisterInCategory(bool add) {
    IFilterMapper2* mapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&mapper));
    if (FAILED(hr)) return hr;
    if (add) {
        REGPINTYPES type = {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24};
        REGFILTERPINS2 pin = {};
        pin.dwFlags = 0;
        pin.cInstances = 1;
        pin.nMediaTypes = 1;
        pin.lpMediaType = &type;
        pin.clsPinCategory = &PIN_CATEGORY_CAPTURE;
        REGFILTER2 filter = {};
        filter.dwVersion = 2;
        filter.dwMerit = MERIT_DO_NOT_USE;
        filter.cPins2 = 1;
        filter.rgPins2 = &pin;
        hr = mapper->RegisterFilter(kClsidSimCapture, kSimCaptureName, nullptr, &CLSID_VideoInputDeviceCategory,
                                    kSimCaptureName, &filter);
    } else {
        hr = mapper->UnregisterFilter(&CLSID_VideoInputDeviceCategory, kSimCaptureName, kClsidSimCapture);
    }
    mapper->Release();
    return hr;
}

// COM for the length of one registration call.
class ComScope {
public:
    ComScope() : m_hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() { if (SUCCEEDED(m_hr)) CoUninitialize(); }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
private:
    HRESULT m_hr;
};

}  // namespace

HINSTANCE SimModule() { return g_module; }

std::atomic<long>& SimServerUsers() {
    static std::atomic<long> users{0};
    return users;
}

}  // namespace dv::sim

using namespace dv::sim;

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsOurs(clsid)) return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) ClassFactory(clsid);
    if (!factory) return E_OUTOFMEMORY;
    factory->AddRef();
    const HRESULT hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() { return SimServerUsers().load() == 0 ? S_OK : S_FALSE; }

__declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer() {
    ComScope com;
    const HRESULT hr = RegisterClasses();
    if (FAILED(hr)) return hr;
    return RegisterInCategory(true);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() {
    ComScope com;
    RegisterInCategory(false);
    for (const ClassEntry& c : kClasses) {
        wchar_t key[64];
        ClassKey(*c.clsid, key);
        RegDeleteTreeW(HKEY_CLASSES_ROOT, key);
    }
    return S_OK;
}

}  // extern "C"
