// One running instance: a named mutex, and a window property of the same name on the main window
// so that a second start can find the first one and bring it to the front.
#pragma once
#include <windows.h>

class CSingleInstance {
public:
    CSingleInstance() { m_szName[0] = 0; }
    ~CSingleInstance() { Release(); }
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // 1 for the first instance (which now holds the mutex); 0 when another instance runs, whose
    // marked window has been restored and brought to the front.
    int Check(LPCWSTR name);
    BOOL MarkWindow(HWND hwnd);
    void Release();

    // The top-level window carrying the property `name`, or NULL.
    static HWND FindMarkedWindow(LPCWSTR name);

    HANDLE m_hMutex = nullptr;
    WCHAR m_szName[MAX_PATH];
    HWND m_hMarkedWnd = nullptr;
};
