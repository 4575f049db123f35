// Driving a dialog of the test thread or of another thread: pumping the test thread's messages
// (with the dialogs' own key handling) and waiting until a dialog has handled what was posted
// before. A dialog that can be waited for handles kSync by setting the event in its LPARAM.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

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

}  // namespace settingstest
