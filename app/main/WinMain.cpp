// Program entry: a bare main dialog titled with the file version.
#include <windows.h>
#include <commctrl.h>
#include <cwchar>
#include <vector>
#include "WideFormat.h"
#include "resource.h"

namespace {

void ReadFileVersion(wchar_t* out, size_t cap) {
    out[0] = 0;
    wchar_t path[MAX_PATH] = {};
    if (!GetModuleFileNameW(nullptr, path, MAX_PATH)) return;
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path, &handle);
    if (size == 0) return;
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(path, 0, size, block.data())) return;
    WORD* lang = nullptr;
    UINT len = 0;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", (void**)&lang, &len) || len < 4) return;
    wchar_t key[64];
    dv::FormatWide(key, L"\\StringFileInfo\\%04x%04x\\FileVersion", lang[0], lang[1]);
    wchar_t* value = nullptr;
    if (VerQueryValueW(block.data(), key, (void**)&value, &len) && value) wcsncpy(out, value, cap - 1), out[cap - 1] = 0;
}

INT_PTR CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: {
        wchar_t version[128], title[256];
        ReadFileVersion(version, 128);
        dv::FormatWide(title, L"Dravion Version %s", version);
        SetWindowTextW(hwnd, title);
        return TRUE;
    }
    case WM_CLOSE: EndDialog(hwnd, IDCANCEL); return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDCANCEL) EndDialog(hwnd, IDCANCEL);
        return TRUE;
    }
    (void)lp;
    return FALSE;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE inst, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    DialogBoxParamW(inst, MAKEINTRESOURCEW(IDD_MAIN), nullptr, MainProc, 0);
    return 0;
}
