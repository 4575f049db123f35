// The program's camera start as the user sees it: with "Login" 0 a camera that cannot be opened
// ends the program with the failure message before the main dialog and without writing the
// settings; a camera that opens leads to the main dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/WindowHarness.h"

using namespace testing_support;

namespace {

const wchar_t kFailureText[] = L"Initialization is failed.\r\nPlease check if camera is valid.";

std::wstring IniFolder(const std::wstring& root) { return root + L"\\AppData\\Velmor\\Dravion"; }
std::wstring IniPath(const std::wstring& root) { return IniFolder(root) + L"\\Dravion.ini"; }

// A settings file that asks for camera `type` without the selection dialog.
void WriteStartSettings(const std::wstring& root, const wchar_t* type) {
    CreateDirectoryW((root + L"\\AppData").c_str(), nullptr);
    CreateDirectoryW((root + L"\\AppData\\Velmor").c_str(), nullptr);
    CreateDirectoryW(IniFolder(root).c_str(), nullptr);
    WritePrivateProfileStringW(L"Design", L"Login", L"0", IniPath(root).c_str());
    WritePrivateProfileStringW(L"Camera1", L"Type", type, IniPath(root).c_str());
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, IniPath(root).c_str());  // flush
}

std::string ReadAll(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    std::string data(1 << 16, '\0');
    DWORD got = 0;
    ReadFile(h, data.data(), static_cast<DWORD>(data.size()), &got, nullptr);
    CloseHandle(h);
    data.resize(got);
    return data;
}

bool AnyMainWindow(DWORD pid) {
    for (HWND top : TopLevelWindowsOf(pid))
        if (IsWindowVisible(top) && WindowText(top).rfind(L"Dravion Version ", 0) == 0) return true;
    return false;
}

}  // namespace

TEST(CameraStartWindow, CameraAbsentShowsTheFailureAndEndsWithoutWritingSettings) {
    const std::wstring root = MakeScratchDir(L"start_absent");
    WriteStartSettings(root, L"67");  // no simulated camera: nothing answers
    const std::string before = ReadAll(IniPath(root));

    LaunchedProgram prog(BinDir() + L"\\Dravion.exe", L"", {L"DRAVION_USER_FOLDERS=" + root, L"DRAVION_SIMULATE="});
    ASSERT_TRUE(prog.Started());
    HWND box = WaitForWindowWithText(prog.ProcessId(), kFailureText, 30000);
    ASSERT_NE(box, nullptr) << "no failure message";
    EXPECT_EQ(WindowText(box), L"Dravion");
    EXPECT_FALSE(AnyMainWindow(prog.ProcessId()));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_NE(prog.WaitForExit(20000), static_cast<DWORD>(STILL_ACTIVE)) << "the program did not end";
    EXPECT_EQ(ReadAll(IniPath(root)), before) << "the settings were written";
}

// The no-camera adapter (type 100) opens whatever is attached: the start goes on to the main dialog.
TEST(CameraStartWindow, CameraThatOpensLeadsToTheMainDialog) {
    const std::wstring root = MakeScratchDir(L"start_opens");
    WriteStartSettings(root, L"100");

    LaunchedProgram prog(BinDir() + L"\\Dravion.exe", L"", {L"DRAVION_USER_FOLDERS=" + root, L"DRAVION_SIMULATE="});
    HWND main = prog.WaitForWindow(L"Dravion Version ", 60000);
    ASSERT_NE(main, nullptr) << "no main dialog";
    EXPECT_EQ(WaitForWindowWithText(prog.ProcessId(), kFailureText, 200), nullptr);
    EXPECT_EQ(prog.Close(main), 0u);
    EXPECT_EQ(GetPrivateProfileIntW(L"Camera1", L"Type", -1, IniPath(root).c_str()), 100);
    EXPECT_EQ(GetPrivateProfileIntW(L"Design", L"Login", -1, IniPath(root).c_str()), 0);
    EXPECT_NE(GetPrivateProfileIntW(L"Design", L"Select", -99, IniPath(root).c_str()), -99) << "settings not written";
}
