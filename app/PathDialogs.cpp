/*
 * Folder creation, the shell folder browser and the common open/save prompts, all working in
 * MAX_PATH-sized caller buffers. BrowseForFolder parses the start folder into an item ID list and
 * passes it through lParam to BrowseCallback, which selects it at start-up. The callback then
 * enables OK only for selections that BrowseSelectionAllowed accepts. Both prompt methods also
 * leave their result in m_szPath, while the free functions run them on a temporary object.
 */
#include "app/PathDialogs.h"

#include <commdlg.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Copies at most cap-1 characters and terminates the result; a null source gives an empty string,
// and a null or zero-sized destination is left untouched.
void CopyText(wchar_t* dst, size_t cap, const wchar_t* src) {
    if (!dst || cap == 0) return;
    size_t n = src ? wcsnlen(src, cap - 1) : 0;
    if (n) wmemcpy(dst, src, n);
    dst[n] = 0;
}

}  // namespace

int CPathDialogs::CreateDirectoryTree(LPCWSTR path) {
    if (!path || !*path) return 0;
    // Fast path: one call succeeds when only the last level is missing, and a folder that already
    // exists counts as done.
    if (CreateDirectoryW(path, nullptr) || PathIsDirectoryW(path)) return 1;
    // Components at every separator and at the end; a trailing separator gives an empty last one.
    std::vector<std::wstring> parts(1);
    // Splits at every forward or back slash; each component is capped at MAX_PATH-1 characters,
    // and later characters are dropped.
    for (const wchar_t* p = path; *p; ++p) {
        if (*p == L'/' || *p == L'\\') parts.emplace_back();
        else if (parts.back().size() < MAX_PATH - 1) parts.back() += *p;
    }
    // Each level in turn, the last one included (a path without a trailing separator would
    // otherwise stop one level short).
    std::wstring built = parts[0] + L"\\";
    // Each component is appended with a separator, then tested or created in turn; the first level
    // that neither exists nor can be created ends the walk.
    for (size_t i = 1; i <= parts.size(); ++i) {
        if (!PathIsDirectoryW(built.c_str()) && !CreateDirectoryW(built.c_str(), nullptr)) break;
        if (i == parts.size()) break;
        built += L"\\" + parts[i];
    }
    return 0;
}

BOOL CPathDialogs::BrowseSelectionAllowed(LPCWSTR fsPath, UINT (WINAPI* driveType)(LPCWSTR)) {
    if (!fsPath || !*fsPath) return FALSE;
    // Paths starting with two backslashes are allowed without any drive check.
    if (fsPath[0] == L'\\' && fsPath[1] == L'\\') return TRUE;
    wchar_t root[4] = {fsPath[0], L':', L'\\', 0};
    UINT type = driveType(root);
    // OK is refused for an unknown drive type, a path with no root directory and a CD drive.
    return type != DRIVE_UNKNOWN && type != DRIVE_NO_ROOT_DIR && type != DRIVE_CDROM;
}

int CALLBACK CPathDialogs::BrowseCallback(HWND hwnd, UINT msg, LPARAM lp, LPARAM data) {
    if (msg == BFFM_INITIALIZED) {
        // data is the start folder's ID list passed through bi.lParam; FALSE in wParam tells the
        // browser it is an ID list, not a path string.
        if (data) SendMessageW(hwnd, BFFM_SETSELECTIONW, FALSE, data);
    } else if (msg == BFFM_SELCHANGED) {
        wchar_t path[MAX_PATH] = {};
        // A selection with no file-system path, such as a virtual shell folder, disables OK.
        BOOL ok = lp && SHGetPathFromIDListW(reinterpret_cast<LPCITEMIDLIST>(lp), path) &&
                  BrowseSelectionAllowed(path);
        SendMessageW(hwnd, BFFM_ENABLEOK, 0, ok);
    }
    return 0;
}

BOOL CPathDialogs::BrowseForFolder(HWND owner, LPWSTR path, DWORD pathLength, BOOL newStyle) {
    wchar_t local[MAX_PATH] = {};
    if (path) CopyText(local, MAX_PATH, path);
    // With no start path the current directory is used, limited to pathLength when that is below
    // MAX_PATH; a directory too long for that limit fails the call before any dialog appears.
    if (!local[0]) {
        DWORD cap = pathLength && pathLength < MAX_PATH ? pathLength : MAX_PATH;
        DWORD n = GetCurrentDirectoryW(cap, local);
        if (n == 0 || n >= cap) return FALSE;
    }
    LPITEMIDLIST start = nullptr;
    IShellFolder* desktop = nullptr;
    if (SUCCEEDED(SHGetDesktopFolder(&desktop)) && desktop) {
        ULONG eaten = 0;
        desktop->ParseDisplayName(owner, nullptr, local, &eaten, &start, nullptr);
        desktop->Release();
    }
    BROWSEINFOW bi{};
    bi.hwndOwner = owner;
    bi.pszDisplayName = local;
    // The title depends on the system locale: LCID 1041 selects the localized text, any other
    // locale gets "Select folder".
    bi.lpszTitle = GetSystemDefaultLCID() == 1041 ? L"フォルダを選択して下さい" : L"Select folder";
    bi.ulFlags = BIF_RETURNONLYFSDIRS | (newStyle ? BIF_NEWDIALOGSTYLE : 0);
    bi.lpfn = BrowseCallback;
    bi.lParam = reinterpret_cast<LPARAM>(start);
    BOOL chosen = FALSE;
    // Both the picked list and the start list are shell allocations and are released with
    // CoTaskMemFree.
    if (LPITEMIDLIST picked = SHBrowseForFolderW(&bi)) {
        wchar_t chosenPath[MAX_PATH] = {};
        if (SHGetPathFromIDListW(picked, chosenPath)) {
            CopyText(local, MAX_PATH, chosenPath);
            chosen = TRUE;
        }
        CoTaskMemFree(picked);
    }
    if (start) CoTaskMemFree(start);
    // path receives the chosen folder on success and the start folder otherwise; a pathLength of 0
    // is taken as MAX_PATH.
    if (path) CopyText(path, pathLength ? pathLength : MAX_PATH, local);
    CopyText(m_szPath, MAX_PATH, local);
    return chosen;
}

BOOL CPathDialogs::PromptFileName(HWND owner, LPWSTR path, LPCWSTR title, LPCWSTR filter, BOOL open,
                                  LPCWSTR defExt) {
    wchar_t local[MAX_PATH] = {};
    if (path) CopyText(local, MAX_PATH, path);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFile = local;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = title;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrDefExt = defExt;
    // Only the save prompt asks before overwriting an existing file; `open` also selects
    // GetOpenFileNameW below.
    ofn.Flags = OFN_HIDEREADONLY | (open ? 0 : OFN_OVERWRITEPROMPT);
    // Cancel or failure returns FALSE and leaves both path and m_szPath unchanged.
    if (!(open ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn))) return FALSE;
    if (path) CopyText(path, MAX_PATH, local);
    CopyText(m_szPath, MAX_PATH, local);
    return TRUE;
}

int CreateDirectoryTree(LPCWSTR path) { return CPathDialogs::CreateDirectoryTree(path); }

// A fresh object per call, so the copy kept in m_szPath is discarded when the call returns.
BOOL BrowseForFolder(HWND owner, LPWSTR path, DWORD pathLength, BOOL newStyle) {
    CPathDialogs dialogs;
    return dialogs.BrowseForFolder(owner, path, pathLength, newStyle);
}

BOOL PromptFileName(HWND owner, LPWSTR path, LPCWSTR title, LPCWSTR filter, BOOL open, LPCWSTR defExt) {
    CPathDialogs dialogs;
    return dialogs.PromptFileName(owner, path, title, filter, open, defExt);
}
