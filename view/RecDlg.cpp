#include "view/RecDlg.h"

#include <control.h>
#include <evcode.h>
#include <uuids.h>

#include <cstring>
#include <cwchar>

#include "app/ProfileBatch.h"
#include "app/ProfileKeys.h"

namespace {

constexpr wchar_t kSection[] = L"codec";

// A COM pointer released at the end of its scope.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (m_p) m_p->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T** operator&() { return &m_p; }
    T* operator->() const { return m_p; }
    T* get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

COMPVARS FreshCompVars(DWORD type, DWORD handler) {
    COMPVARS cv;
    std::memset(&cv, 0, sizeof(cv));
    cv.cbSize = sizeof(COMPVARS);
    cv.dwFlags = ICMF_COMPVARS_VALID;
    cv.fccType = type;
    cv.fccHandler = handler;
    cv.lQ = ICQUALITY_DEFAULT;
    return cv;
}

// The AVI multiplexer writing into `path`, as the capture graph builder's SetOutputFileName with
// MEDIASUBTYPE_Avi gives it; built from its two filters where the builder does not offer that.
bool AddAviFileOutput(IGraphBuilder* graph, ICaptureGraphBuilder2* builder, LPCWSTR path, IBaseFilter** mux) {
    if (SUCCEEDED(builder->SetOutputFileName(&MEDIASUBTYPE_Avi, path, mux, nullptr)) && *mux) return true;
    ComPtr<IBaseFilter> writer;
    ComPtr<IFileSinkFilter> sink;
    if (FAILED(CoCreateInstance(CLSID_AviDest, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(mux))))
        return false;
    if (FAILED(CoCreateInstance(CLSID_FileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(&writer))) ||
        FAILED(writer->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink))) ||
        FAILED(sink->SetFileName(path, nullptr)) || FAILED(graph->AddFilter(*mux, L"AVI Mux")) ||
        FAILED(graph->AddFilter(writer.get(), L"File Writer")) ||
        FAILED(builder->RenderStream(nullptr, nullptr, *mux, nullptr, writer.get()))) {
        (*mux)->Release();
        *mux = nullptr;
        return false;
    }
    return true;
}

// Full interleaving: the mode every multiplexer takes, and the only one Wine's starts in; with one
// video stream the file is the same in every mode. A multiplexer without the setting keeps its own.
void UseFullInterleaving(IBaseFilter* mux) {
    ComPtr<IConfigInterleaving> interleaving;
    if (SUCCEEDED(mux->QueryInterface(IID_IConfigInterleaving, reinterpret_cast<void**>(&interleaving))))
        interleaving->put_Mode(INTERLEAVE_FULL);
}

}  // namespace

DWORD CRecDlg::FourCcFromText(const wchar_t* text) {
    DWORD code = 0;
    // The profile reader drops trailing spaces ("DIB "): a short code is filled up with them.
    bool ended = !text;
    for (int i = 0; i < 4; ++i) {
        ended = ended || !text[i];
        code |= static_cast<DWORD>(ended ? ' ' : text[i] & 0xFF) << (8 * i);
    }
    return code;
}

void CRecDlg::FourCcToText(DWORD code, wchar_t (&text)[5]) {
    for (int i = 0; i < 4; ++i) text[i] = static_cast<wchar_t>((code >> (8 * i)) & 0xFF);
    text[4] = 0;
}

int CRecDlg::LoadCodecSettings(LPCWSTR path, COMPVARS* cv, ICINFO* info, int& codecSet) {
    if (!path || !cv || !info) return 0;
    wchar_t type[32], handler[32], name[256];
    GetPrivateProfileStringW(kSection, L"Type", L"vids", type, 32, path);
    GetPrivateProfileStringW(kSection, L"Handler", L"DIB ", handler, 32, path);
    GetPrivateProfileStringW(kSection, L"name", L"____", name, 256, path);
    *cv = FreshCompVars(FourCcFromText(type), FourCcFromText(handler));
    cv->hic = ICOpen(cv->fccType, cv->fccHandler, ICMODE_COMPRESS);
    if (!cv->hic) return 0;
    ICINFO found;
    std::memset(&found, 0, sizeof(found));
    found.dwSize = sizeof(ICINFO);
    if (!ICGetInfo(cv->hic, &found, sizeof(found)) || std::wcscmp(found.szDescription, name) != 0) {
        // Not the compressor the file names: nothing of it is kept.
        ICClose(cv->hic);
        cv->hic = nullptr;
        return 0;
    }
    *info = found;
    codecSet = 1;
    return 1;
}

int CRecDlg::SaveCodecSettings(LPCWSTR path, const COMPVARS* cv, const ICINFO* info, int codecSet) {
    if (!codecSet || !path || !cv || !info) return 1;
    // A full disk cut the file written in place key by key, the writes reporting success.
    ProfileBatch batch(path);
    wchar_t code[5];
    FourCcToText(cv->fccType, code);
    WriteProfileText(kSection, L"Type", code, path);
    FourCcToText(cv->fccHandler, code);
    WriteProfileText(kSection, L"Handler", code, path);
    WriteProfileText(kSection, L"name", info->szDescription, path);
    return batch.Commit() ? 1 : 0;
}

IBaseFilter* CRecDlg::FindCompressorFilter(IGraphBuilder* graph, LPCWSTR name) {
    if (!graph || !name || !name[0]) return nullptr;
    ComPtr<ICreateDevEnum> devices;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                reinterpret_cast<void**>(&devices))))
        return nullptr;
    ComPtr<IEnumMoniker> monikers;
    if (devices->CreateClassEnumerator(CLSID_VideoCompressorCategory, &monikers, 0) != S_OK || !monikers)
        return nullptr;
    IMoniker* moniker = nullptr;
    while (monikers->Next(1, &moniker, nullptr) == S_OK) {
        IBaseFilter* filter = nullptr;
        IPropertyBag* bag = nullptr;
        if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) {
            VARIANT v;
            VariantInit(&v);
            if (SUCCEEDED(bag->Read(L"FriendlyName", &v, nullptr)) && v.vt == VT_BSTR && std::wcscmp(v.bstrVal, name) == 0 &&
                FAILED(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter))))
                filter = nullptr;
            VariantClear(&v);
            bag->Release();
        }
        moniker->Release();
        if (!filter) continue;
        if (SUCCEEDED(graph->AddFilter(filter, L"Compress Filtter"))) return filter;
        filter->Release();
        return nullptr;
    }
    return nullptr;
}

int CRecDlg::ReencodeAvi(LPCWSTR source, LPCWSTR destination, LPCWSTR compressor) {
    return ReencodeAviWith(source, destination, compressor, nullptr);
}

int CRecDlg::ReencodeAviWith(LPCWSTR source, LPCWSTR destination, LPCWSTR compressor, StopGraphFn stop) {
    ComPtr<IGraphBuilder> graph;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&graph))))
        return 0;
    ComPtr<IBaseFilter> src;
    if (FAILED(graph->AddSourceFilter(source, L"Source", &src))) return 0;
    IBaseFilter* found = FindCompressorFilter(graph.get(), compressor);
    ComPtr<IBaseFilter> compress;
    *&compress = found;
    ComPtr<ICaptureGraphBuilder2> builder;
    if (FAILED(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                                reinterpret_cast<void**>(&builder))))
        return 0;
    if (FAILED(builder->SetFiltergraph(graph.get()))) return 0;
    ComPtr<IBaseFilter> mux;
    if (!AddAviFileOutput(graph.get(), builder.get(), destination, &mux)) return 0;
    UseFullInterleaving(mux.get());
    ComPtr<IMediaEventEx> events;
    if (FAILED(graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events)))) return 0;
    if (FAILED(builder->RenderStream(nullptr, nullptr, src.get(), compress.get(), mux.get()))) return 0;
    ComPtr<IMediaControl> control;
    if (FAILED(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)))) return 0;
    if (FAILED(control->Run())) {
        control->Stop();  // filters that did start are stopped before the graph goes
        return 0;
    }
    long code = 0;
    const HRESULT waited = events->WaitForCompletion(INFINITE, &code);
    // The multiplexer writes its index and headers as it stops: a failed stop (a full disk)
    // leaves no whole file, however well the frames went.
    const HRESULT stopped = stop ? stop(control.get()) : control->Stop();
    // A graph that stopped on an error has not written the whole recording.
    return SUCCEEDED(waited) && code == EC_COMPLETE && SUCCEEDED(stopped) ? 1 : 0;
}
