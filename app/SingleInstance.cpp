/*
 * Keeps a single running instance. Check copies the name and, on the first start, creates and owns
 * the named mutex. On a later start it finds the window that MarkWindow tagged with a property of
 * the same name and brings that window forward. Check must run before MarkWindow, because m_szName
 * is the property name. Release undoes both the mutex and the property.
 */
#include "app/SingleInstance.h"

#include <cwchar>

// Walks the top-level windows in z-order and returns the first one that carries a nonzero
// property.
HWND CSingleInstance::FindMarkedWindow(LPCWSTR name) {
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (GetPropW(w, name)) return w;
    }
    return nullptr;
}

int CSingleInstance::Check(LPCWSTR name) {
    if (!name) name = L"";
    // Longer names are cut to MAX_PATH - 1 characters so the terminator fits.
    size_t n = wcsnlen(name, MAX_PATH - 1);
    wmemcpy(m_szName, name, n);
    m_szName[n] = 0;

    HANDLE existing = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, m_szName);
    if (!existing) {
        m_hMutex = CreateMutexW(nullptr, FALSE, m_szName);
        // A zero timeout: when another process created the mutex between the open and the create,
        // the wait times out and this start returns 0.
        DWORD wait = m_hMutex ? WaitForSingleObject(m_hMutex, 0) : WAIT_FAILED;
        // WAIT_ABANDONED still gives ownership, since the previous owner ended without releasing
        // the mutex.
        return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED ? 1 : 0;
    }
    if (HWND other = FindMarkedWindow(m_szName)) {
        if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
        // The last active popup is brought up only when the window itself came to the front.
        if (SetForegroundWindow(other)) SetForegroundWindow(GetLastActivePopup(other));
    }
    CloseHandle(existing);
    m_hMutex = nullptr;
    return 0;
}

BOOL CSingleInstance::MarkWindow(HWND hwnd) {
    if (!hwnd || !IsWindow(hwnd)) return FALSE;
    m_hMarkedWnd = hwnd;
    return SetPropW(hwnd, m_szName, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(GetTickCount())));
}

void CSingleInstance::Release() {
    if (m_hMarkedWnd) {
        if (IsWindow(m_hMarkedWnd)) RemovePropW(m_hMarkedWnd, m_szName);
        m_hMarkedWnd = nullptr;
    }
    if (m_hMutex) {
        ReleaseMutex(m_hMutex);
        CloseHandle(m_hMutex);
        m_hMutex = nullptr;
    }
    m_szName[0] = 0;
}
