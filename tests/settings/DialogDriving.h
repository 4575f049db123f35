// Driving a dialog of the test thread or of another thread: pumping the test thread's messages
// (with the dialogs' own key handling) and waiting until a dialog has handled what was posted
// before. A dialog that can be waited for handles kSync by setting the event in its LPARAM.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "mfc/Mfc.h"

namespace settingstest {

constexpr UINT kSync = WM_APP + 0x60;

inline void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (CWnd::WalkPreTranslateTree(&msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

inline void Sync(HWND dlg) {
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    PostMessageW(dlg, kSync, 0, (LPARAM)done);
    EXPECT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
    CloseHandle(done);
}

// A number typed into a row's edit and the number the row must end at.
struct TypedValue {
    std::wstring typed;
    int expected;
};

// Inside, below and above a row's range, then an emptied field: below and above end at the
// limit, and the emptied field keeps the last number.
inline std::vector<TypedValue> ValuesAcrossRange(int minimum, int maximum) {
    return {{std::to_wstring((minimum + maximum) / 2), (minimum + maximum) / 2},
            {std::to_wstring(minimum - 1), minimum},
            {std::to_wstring(maximum + 45), maximum},
            {L"", maximum}};
}

// The static on the same row as the control, left of it; null when there is none.
inline HWND LabelLeftOf(HWND dlg, int id) {
    RECT target;
    ::GetWindowRect(::GetDlgItem(dlg, id), &target);
    const int middle = (target.top + target.bottom) / 2;
    for (HWND c = ::GetWindow(dlg, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        wchar_t cls[16] = {};
        ::GetClassNameW(c, cls, 16);
        RECT rc;
        ::GetWindowRect(c, &rc);
        if (::lstrcmpiW(cls, L"Static") == 0 && rc.right <= target.left && rc.top <= middle && rc.bottom >= middle)
            return c;
    }
    return nullptr;
}

}  // namespace settingstest
