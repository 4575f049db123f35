// Dravion.exe with its main dialog: the status bar, full screen from status pane 11, and section
// "Window" written on close and restored on the next start. Screenshots go to the build folder.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/WaitUntil.h"
#include "support/WindowHarness.h"

using namespace testing_support;

namespace {

std::vector<std::wstring> UserFolders(const std::wstring& root) { return {L"DRAVION_USER_FOLDERS=" + root}; }
std::wstring IniPath(const std::wstring& root) { return root + L"\\AppData\\Velmor\\Dravion\\Dravion.ini"; }

int IniInt(const std::wstring& root, const wchar_t* key) {
    return static_cast<int>(GetPrivateProfileIntW(L"Window", key, -12345, IniPath(root).c_str()));
}

void IniWrite(const std::wstring& root, const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    WritePrivateProfileStringW(section, key, value, IniPath(root).c_str());
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, IniPath(root).c_str());
}

// A settings file that starts simulated type-67 cameras without the selection dialog: one, or two
// in two-camera mode side by side (flg 1) or stacked (0).
void SeedCameras(const std::wstring& root, int cameras, int flg = 1) {
    CreateDirectoryW((root + L"\\AppData").c_str(), nullptr);
    CreateDirectoryW((root + L"\\AppData\\Velmor").c_str(), nullptr);
    CreateDirectoryW((root + L"\\AppData\\Velmor\\Dravion").c_str(), nullptr);
    IniWrite(root, L"Design", L"Login", L"0");
    IniWrite(root, L"Design", L"Flg", flg ? L"1" : L"0");
    IniWrite(root, L"Camera1", L"Type", L"67");
    if (cameras < 2) return;
    IniWrite(root, L"Camera2", L"Type", L"67");
    IniWrite(root, L"2CamMode", L"Run", L"1");
}

std::vector<std::wstring> CameraEnvironment(const std::wstring& root, const wchar_t* cameras) {
    std::vector<std::wstring> env = UserFolders(root);
    env.push_back(std::wstring(L"DRAVION_SIMULATE=") + cameras);
    return env;
}

// The two largest visible children of the main dialog: its image windows.
std::vector<RECT> ImageWindowRects(HWND main) {
    std::vector<RECT> rects;
    for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        RECT r;
        GetWindowRect(child, &r);
        rects.push_back(r);
    }
    auto area = [](const RECT& r) { return (r.right - r.left) * (r.bottom - r.top); };
    std::sort(rects.begin(), rects.end(), [&](const RECT& a, const RECT& b) { return area(a) > area(b); });
    if (rects.size() > 2) rects.resize(2);
    std::sort(rects.begin(), rects.end(), [](const RECT& a, const RECT& b) {
        return a.left != b.left ? a.left < b.left : a.top < b.top;
    });
    return rects;
}

// Waits until `pred` holds, with a generous bound (another process answers late on a busy machine).
template <class Pred>
bool WaitFor(Pred pred) {
    return WaitUntil(pred, kGenerousWaitMs, 20);
}

}  // namespace

TEST(MainDlgProgram, StatusBarFullScreenAndWindowPlacementAcrossStarts) {
    const std::wstring root = MakeScratchDir(L"main_program");
    SeedCameras(root, 1);
    {
        LaunchedProgram prog(BinDir() + L"\\Dravion.exe", L"", CameraEnvironment(root, L"67"));
        HWND main = prog.WaitForWindow(L"Dravion Version ", 60000);
        ASSERT_NE(main, nullptr);
        HWND bar = StatusBarOf(main);
        ASSERT_NE(bar, nullptr) << "no status bar";
        EXPECT_EQ(GetDlgCtrlID(bar), 59393);
        EXPECT_EQ(SendMessageW(bar, SB_GETPARTS, 0, 0), 12);
        SetWindowPos(main, nullptr, 30, 40, 900, 650, SWP_NOZORDER);
        Sleep(1500);  // the shot is kept for a look; nothing is read from it
        SaveScreenshot(main, BinDir() + L"\\main_one_camera.bmp");

        // Pane 11 is the last pane, at the bar's right end: full screen.
        RECT br;
        GetClientRect(bar, &br);
        PostMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(br.right - 25, br.bottom / 2));
        PostMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(br.right - 25, br.bottom / 2));
        // The style changes before the window is moved and sized: wait for both.
        RECT full{};
        EXPECT_TRUE(WaitFor([&] {
            GetWindowRect(main, &full);
            return (GetWindowLongW(main, GWL_STYLE) & WS_CAPTION) == 0 && full.left == 0 &&
                   full.right == GetSystemMetrics(SM_CXSCREEN);
        })) << "not in full screen";
        EXPECT_EQ(full.left, 0);
        EXPECT_EQ(full.right, GetSystemMetrics(SM_CXSCREEN));
        EXPECT_GT(full.bottom, GetSystemMetrics(SM_CYSCREEN)) << "the status bar lies below the screen";
        Sleep(1500);  // the shot is kept for a look; nothing is read from it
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

    LaunchedProgram again(BinDir() + L"\\Dravion.exe", L"", CameraEnvironment(root, L"67"));
    HWND main = again.WaitForWindow(L"Dravion Version ", 60000);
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

TEST(MainDlgProgram, TwoCamerasSideBySideAndStacked) {
    const struct {
        int flg;
        const wchar_t* name;
    } runs[] = {{1, L"main_two_cameras_side_by_side"}, {0, L"main_two_cameras_stacked"}};
    for (const auto& run : runs) {
        const std::wstring root = MakeScratchDir(run.name);
        SeedCameras(root, 2, run.flg);
        LaunchedProgram prog(BinDir() + L"\\Dravion.exe", L"", CameraEnvironment(root, L"67,67"));
        HWND main = prog.WaitForWindow(L"Dravion Version ", 60000);
        ASSERT_NE(main, nullptr) << "no main dialog with two simulated cameras";
        // Large enough that each image window is larger than the control panel, which is as wide
        // as its result list's columns: the two largest children are then the image windows.
        SetWindowPos(main, nullptr, 0, 0, 1400, 900, SWP_NOZORDER);
        std::vector<RECT> images;
        const bool laidOut = WaitFor([&] {
            images = ImageWindowRects(main);
            if (images.size() != 2) return false;
            return run.flg ? images[0].top == images[1].top && images[1].left - images[0].right == 10
                           : images[0].left == images[1].left && images[1].top - images[0].bottom == 10;
        });
        EXPECT_TRUE(laidOut) << (run.flg ? "side by side" : "stacked") << ": two image windows 10 pixels apart";
        if (images.size() == 2 && run.flg) {
            EXPECT_EQ(images[0].bottom - images[0].top, images[1].bottom - images[1].top);
        }
        if (images.size() == 2 && !run.flg) {
            EXPECT_EQ(images[0].right - images[0].left, images[1].right - images[1].left);
        }
        Sleep(1500);  // the shot is kept for a look; nothing is read from it
        SaveScreenshot(main, BinDir() + L"\\" + run.name + L".bmp");
        EXPECT_EQ(prog.Close(main, 30000), 0u);
    }
}
