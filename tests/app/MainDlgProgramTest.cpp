// Dravion.exe with its main dialog: the status bar, full screen from status pane 11, and section
// "Window" written on close and restored on the next start. Screenshots go to the build folder.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "support/WindowHarness.h"

using namespace testing_support;

namespace {

std::vector<std::wstring> UserFolders(const std::wstring& root) { return {L"DRAVION_USER_FOLDERS=" + root}; }
std::wstring IniPath(const std::wstring& root) { return root + L"\\AppData\\Velmor\\Dravion\\Dravion.ini"; }

int IniInt(const std::wstring& root, const wchar_t* key) {
    return static_cast<int>(GetPrivateProfileIntW(L"Window", key, -12345, IniPath(root).c_str()));
}

HWND StatusBarOf(HWND main) { return FindWindowExW(main, nullptr, STATUSCLASSNAMEW, nullptr); }

// Waits until `pred` holds or about two seconds have passed.
template <class Pred>
bool WaitFor(Pred pred) {
    for (int i = 0; i < 100; ++i) {
        if (pred()) return true;
        Sleep(20);
    }
    return pred();
}

}  // namespace

TEST(MainDlgProgram, StatusBarFullScreenAndWindowPlacementAcrossStarts) {
    const std::wstring root = MakeScratchDir(L"main_program");
    {
        LaunchedProgram prog(BinDir() + L"\\Dravion.exe", L"", UserFolders(root));
        HWND main = prog.WaitForWindow(L"Dravion Version ");
        ASSERT_NE(main, nullptr);
        HWND bar = StatusBarOf(main);
        ASSERT_NE(bar, nullptr) << "no status bar";
        EXPECT_EQ(GetDlgCtrlID(bar), 59393);
        EXPECT_EQ(SendMessageW(bar, SB_GETPARTS, 0, 0), 12);
        SetWindowPos(main, nullptr, 30, 40, 900, 650, SWP_NOZORDER);
        Sleep(300);
        SaveScreenshot(main, BinDir() + L"\\main_one_camera.bmp");

        // Pane 11 is the last pane, at the bar's right end: full screen.
        RECT br;
        GetClientRect(bar, &br);
        PostMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(br.right - 25, br.bottom / 2));
        PostMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(br.right - 25, br.bottom / 2));
        EXPECT_TRUE(WaitFor([&] { return (GetWindowLongW(main, GWL_STYLE) & WS_CAPTION) == 0; }))
            << "not in full screen";
        RECT full;
        GetWindowRect(main, &full);
        EXPECT_EQ(full.left, 0);
        EXPECT_EQ(full.right, GetSystemMetrics(SM_CXSCREEN));
        EXPECT_GT(full.bottom, GetSystemMetrics(SM_CYSCREEN)) << "the status bar lies below the screen";
        Sleep(300);
        // The window reaches past the screen's edges: the screen itself is what shows.
        SaveScreenshot(GetDesktopWindow(), BinDir() + L"\\main_full_screen.bmp");
        // Closing in full screen keeps the rectangle from before it.
        EXPECT_EQ(prog.Close(main), 0u);
    }
    EXPECT_EQ(IniInt(root, L"Window_Left"), 30);
    EXPECT_EQ(IniInt(root, L"Window_Top"), 40);
    EXPECT_EQ(IniInt(root, L"Window_Right"), 930);
    EXPECT_EQ(IniInt(root, L"Window_Bottom"), 690);
    EXPECT_EQ(IniInt(root, L"Window_Max"), 0);

    LaunchedProgram again(BinDir() + L"\\Dravion.exe", L"", UserFolders(root));
    HWND main = again.WaitForWindow(L"Dravion Version ");
    ASSERT_NE(main, nullptr);
    RECT r;
    EXPECT_TRUE(WaitFor([&] {
        GetWindowRect(main, &r);
        return r.left == 30 && r.top == 40;
    }));
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right, 930);
    EXPECT_EQ(r.bottom, 690);
    EXPECT_EQ(again.Close(main), 0u);
}
