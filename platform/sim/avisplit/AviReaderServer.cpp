// The in-process COM server of the AVI reader: its class object, the module's lifetime, and its
// registration as a DirectShow filter that takes an AVI byte stream, with a merit above the
// platform's own splitter.
#include <windows.h>
#include <strmif.h>
#include <uuids.h>

#include <iterator>

#include "sim/avisplit/AviReaderFilter.h"
#include "sim/avisplit/AviReaderIds.h"
#include "sim/dshow/SimCom.h"
#include "sim/dshow/SimComServer.h"

namespace dv::sim {
namespace {

const SimClassEntry kClasses[] = {
    {&kClsidAviReader, kAviReaderName, [](REFIID iid, void** out) { return SimCreateObject<AviReaderFilter>(iid, out); }},
};

HRESULT RegisterFilter(bool add) {
    IFilterMapper2* mapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&mapper));
    if (FAILED(hr)) return hr;
    if (add) {
        REGPINTYPES input = {&MEDIATYPE_Stream, &MEDIASUBTYPE_Avi};
        REGPINTYPES output = {&MEDIATYPE_Video, &GUID_NULL};
        REGFILTERPINS2 pins[2] = {};
        pins[0].cInstances = 1;
        pins[0].nMediaTypes = 1;
        pins[0].lpMediaType = &input;
        pins[1].dwFlags = REG_PINFLAG_B_OUTPUT;
        pins[1].cInstances = 1;
        pins[1].nMediaTypes = 1;
        pins[1].lpMediaType = &output;
        REGFILTER2 filter = {};
        filter.dwVersion = 2;
        filter.dwMerit = kAviReaderMerit;
        filter.cPins2 = 2;
        filter.rgPins2 = pins;
        hr = mapper->RegisterFilter(kClsidAviReader, kAviReaderName, nullptr, &CLSID_LegacyAmFilterCategory, nullptr,
                                    &filter);
    } else {
        hr = mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, kClsidAviReader);
    }
    mapper->Release();
    return hr;
}

}  // namespace

}  // namespace dv::sim

using namespace dv::sim;

extern "C" {

__declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    return SimGetClassObject(kClasses, std::size(kClasses), clsid, iid, out);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer() {
    SimComScope com;
    const HRESULT hr = SimRegisterClasses(SimModule(), kClasses, std::size(kClasses));
    if (FAILED(hr)) return hr;
    return RegisterFilter(true);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() {
    SimComScope com;
    RegisterFilter(false);
    SimUnregisterClasses(kClasses, std::size(kClasses));
    return S_OK;
}

}  // extern "C"
