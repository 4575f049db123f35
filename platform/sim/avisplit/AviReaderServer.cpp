// The in-process COM server of the AVI reader and of the stream File Writer: their class objects
// and their registration. The reader is a DirectShow filter that takes an AVI byte stream, with a
// merit above the platform's own splitter; the writer takes over the File Writer's class id, the
// server it replaces kept beside it and put back when the server is unregistered.
#include <windows.h>
#include <strmif.h>
#include <uuids.h>

#include <iterator>

#include "sim/avisplit/AviReaderFilter.h"
#include "sim/avisplit/AviReaderIds.h"
#include "sim/avisplit/StreamFileWriter.h"
#include "sim/dshow/SimCom.h"
#include "sim/dshow/SimComServer.h"
#include "WideFormat.h"

namespace dv::sim {
namespace {

const SimClassEntry kClasses[] = {
    {&kClsidAviReader, kAviReaderName, [](REFIID iid, void** out) { return SimCreateObject<AviReaderFilter>(iid, out); }},
    {&CLSID_FileWriter, kStreamFileWriterName,
     [](REFIID iid, void** out) { return SimCreateObject<StreamFileWriter>(iid, out); }},
};

// "CLSID\{File Writer}\InprocServer32".
void WriterServerKey(wchar_t (&key)[96]) {
    wchar_t clsid[40] = {};
    StringFromGUID2(CLSID_FileWriter, clsid, 40);
    dv::FormatWide(key, L"CLSID\\%s\\InprocServer32", clsid);
}
constexpr wchar_t kReplacedValue[] = L"DravionReplaced";

// The File Writer's server becomes this module; the one it had is kept in kReplacedValue (once:
// registering again keeps the first).
HRESULT TakeOverFileWriter() {
    wchar_t name[96];
    WriterServerKey(name);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, name, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return E_ACCESSDENIED;
    wchar_t previous[MAX_PATH] = {}, path[MAX_PATH] = {};
    DWORD bytes = sizeof(previous) - sizeof(wchar_t);
    const bool kept = RegQueryValueExW(key, kReplacedValue, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    if (!kept && RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(previous), &bytes) == ERROR_SUCCESS)
        RegSetValueExW(key, kReplacedValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(previous),
                       static_cast<DWORD>((wcslen(previous) + 1) * sizeof(wchar_t)));
    const DWORD n = GetModuleFileNameW(SimModule(), path, MAX_PATH);
    LONG rc = n && n < MAX_PATH ? RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                                                 static_cast<DWORD>((n + 1) * sizeof(wchar_t)))
                                : ERROR_BAD_PATHNAME;
    if (rc == ERROR_SUCCESS)
        rc = RegSetValueExW(key, L"ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"Both"), 5 * sizeof(wchar_t));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(rc);
}

void GiveBackFileWriter() {
    wchar_t name[96];
    WriterServerKey(name);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, name, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) return;
    wchar_t previous[MAX_PATH] = {};
    DWORD bytes = sizeof(previous) - sizeof(wchar_t);
    if (RegQueryValueExW(key, kReplacedValue, nullptr, nullptr, reinterpret_cast<BYTE*>(previous), &bytes) == ERROR_SUCCESS) {
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(previous),
                       static_cast<DWORD>((wcslen(previous) + 1) * sizeof(wchar_t)));
        RegDeleteValueW(key, kReplacedValue);
    }
    RegCloseKey(key);
}

HRESULT RegisterFilter(bool add) {
    if (!add) return SimMapFilter(kClsidAviReader, kAviReaderName, CLSID_LegacyAmFilterCategory, nullptr, nullptr);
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
    return SimMapFilter(kClsidAviReader, kAviReaderName, CLSID_LegacyAmFilterCategory, nullptr, &filter);
}

// The File Writer is taken over beside the reader's filter registration, and given back with it.
HRESULT RegisterMore(bool add) {
    if (!add) {
        RegisterFilter(false);
        GiveBackFileWriter();
        return S_OK;
    }
    const HRESULT hr = TakeOverFileWriter();
    if (FAILED(hr)) return hr;
    return RegisterFilter(true);
}

}  // namespace

// Only the reader is written under "CLSID\": the File Writer's class keeps its key (TakeOverFileWriter).
const SimServerTable& SimServer() {
    static const SimServerTable server = {kClasses, std::size(kClasses), 1, RegisterMore};
    return server;
}

}  // namespace dv::sim
