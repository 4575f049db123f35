// Directory-tree creation, the folder browser and the open and save prompts.
#pragma once
#include <windows.h>

class CPathDialogs {
public:
    CPathDialogs() { m_szPath[0] = 0; }

    // 1 when the whole path was created at once or already is a folder; otherwise each level is
    // created in turn and the result is 0 (callers that need the folder test for it).
    static int CreateDirectoryTree(LPCWSTR path);
    // Folder browser starting at `path` (the current folder when empty). `path`, when given, holds
    // at least 260 characters and receives the chosen folder, or the start folder when cancelled.
    BOOL BrowseForFolder(HWND owner, LPWSTR path, DWORD pathLength, BOOL newStyle);
    // Open (`open` set) or save prompt; `path`, when given, holds at least 260 characters, is the
    // initial name and receives the chosen one. `filter` is a double-NUL-terminated list of pairs.
    BOOL PromptFileName(HWND owner, LPWSTR path, LPCWSTR title, LPCWSTR filter, BOOL open, LPCWSTR defExt);

    static int CALLBACK BrowseCallback(HWND hwnd, UINT msg, LPARAM lp, LPARAM data);
    // Whether the browser's OK button is allowed for a selection with this file-system path
    // (NULL or empty: none); `driveType` answers GetDriveTypeW for a drive root.
    static BOOL BrowseSelectionAllowed(LPCWSTR fsPath, UINT (WINAPI* driveType)(LPCWSTR) = GetDriveTypeW);

    WCHAR m_szPath[MAX_PATH];
};

// The same operations with a prompt object of their own, for callers that need no `m_szPath`.
int CreateDirectoryTree(LPCWSTR path);
BOOL BrowseForFolder(HWND owner, LPWSTR path, DWORD pathLength, BOOL newStyle);
BOOL PromptFileName(HWND owner, LPWSTR path, LPCWSTR title, LPCWSTR filter, BOOL open, LPCWSTR defExt);
