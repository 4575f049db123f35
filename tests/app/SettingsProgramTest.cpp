// The program writes "Dravion.ini" in its settings folder when it ends and reads it back at the
// next start; the cross-line file is read and written again with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "measure/DrawItems.h"
#include "support/WaitUntil.h"
#include "support/WindowHarness.h"

using namespace testing_support;

namespace {

std::wstring SettingsDir(const std::wstring& root) { return root + L"\\AppData\\Velmor\\Dravion\\"; }

void RunOnce(const std::wstring& root) {
    LaunchedProgram prog(BinDir() + L"\\Dravion.exe", L"", {L"DRAVION_USER_FOLDERS=" + root});
    ASSERT_TRUE(prog.Started());
    HWND main = prog.WaitForWindow(L"Dravion Version ");
    ASSERT_NE(main, nullptr) << "main window did not appear";
    EXPECT_EQ(prog.Close(main), 0u);
}

std::vector<char> ReadAll(const std::wstring& path) {
    std::vector<char> out;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return out;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof(buf), &got, nullptr) && got) out.insert(out.end(), buf, buf + got);
    CloseHandle(h);
    return out;
}

}  // namespace

TEST(SettingsProgram, WrittenAtTheEndAndReadAtTheNextStart) {
    std::wstring root = MakeScratchDir(L"settings_program");
    RunOnce(root);
    std::wstring ini = SettingsDir(root) + L"Dravion.ini";
    const wchar_t* p = ini.c_str();
    EXPECT_EQ(GetPrivateProfileIntW(L"Filter2", L"Bayer.Mode", -9, p), 3u);
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(L"Camera1", L"Color", -9, p)), -1);
    EXPECT_EQ(GetPrivateProfileIntW(L"Counter", L"Max", -9, p), 10000u);

    // Changed and removed by hand: the next run reads the change and writes back what it used.
    WritePrivateProfileStringW(L"Option", L"Scale0", L"250", p);
    WritePrivateProfileStringW(L"Filter1", L"Gamma", nullptr, p);
    WritePrivateProfileStringW(L"Scale", L"Scale.Name_0", L"Lens", p);
    ASSERT_EQ(GetPrivateProfileIntW(L"Filter1", L"Gamma", -9, p), static_cast<UINT>(-9));
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, p);

    // One cross line of camera 2 from an earlier run.
    CDrawCrossLine line;
    line.m_nKind = kKindCrossLine;
    ASSERT_EQ(line.m_points.Grow(0, 1), 1);
    line.m_points[0] = {12.0, 34.0};
    line.m_nCamera = 1;
    CrossLineRecord rec = MakeCrossLineRecord(line);
    std::wstring cross = SettingsDir(root) + L"Ombrevane.dat";
    HANDLE h = CreateFileW(cross.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    WriteFile(h, &rec, sizeof(rec), &put, nullptr);
    CloseHandle(h);

    RunOnce(root);
    EXPECT_EQ(GetPrivateProfileIntW(L"Option", L"Scale0", -9, p), 250u);
    EXPECT_EQ(GetPrivateProfileIntW(L"Filter1", L"Gamma", -9, p), 100u);
    wchar_t name[64] = {};
    GetPrivateProfileStringW(L"Scale", L"Scale.Name_0", L"", name, 64, p);
    EXPECT_STREQ(name, L"Lens");
    std::vector<char> bytes = ReadAll(cross);
    ASSERT_EQ(bytes.size(), sizeof(CrossLineRecord));
    EXPECT_EQ(memcmp(bytes.data(), &rec, sizeof(rec)), 0);
}

// The settings file and the cross-line file held open without sharing from before the start (as a
// backup, sync or scan tool holds a file) until the start has said it could not read them: each
// box comes only once the start has given up on its file, so the holds last past the waits
// whatever the machine's speed. The run has the defaults and, whatever its close writes, both files
// stay as they were (the close wrote "Login=1" and "Save.FileType[0]=1" over the user's values and
// deleted the cross-line file).
TEST(SettingsProgram, FilesHeldPastTheWaitAtTheStartAreLeftAsTheyWere) {
    const std::wstring root = MakeScratchDir(L"settings_program_held");
    CreateDirectoryW((root + L"\\AppData").c_str(), nullptr);
    CreateDirectoryW((root + L"\\AppData\\Velmor").c_str(), nullptr);
    CreateDirectoryW(SettingsDir(root).c_str(), nullptr);
    const std::wstring ini = SettingsDir(root) + L"Dravion.ini", cross = SettingsDir(root) + L"Ombrevane.dat";
    const struct {
        const char* what;
        const std::wstring& path;
        std::string bytes;
        std::wstring told;
    } files[] = {
        {"settings file", ini, "[Design]\r\nLogin=0\r\n[Option]\r\nSave.FileType[0]=2\r\n",
         ini + L" could not be read (another program may be using it). The program starts with the default "
               L"settings, and will not overwrite this file when it ends."},
        {"cross-line file", cross, "broken!",
         cross + L" could not be read (another program may be using it). Its cross lines are not loaded, and the "
                 L"program will not change this file when it ends."},
    };
    std::vector<HANDLE> holds;
    for (const auto& f : files) {
        HANDLE h = CreateFileW(f.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD put = 0;
        WriteFile(h, f.bytes.data(), static_cast<DWORD>(f.bytes.size()), &put, nullptr);
        CloseHandle(h);
        holds.push_back(CreateFileW(f.path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_NE(holds.back(), INVALID_HANDLE_VALUE);
    }

    LaunchedProgram prog(BinDir() + L"\\Dravion.exe", L"/English", {L"DRAVION_USER_FOLDERS=" + root});
    ASSERT_TRUE(prog.Started());
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        const HWND box = WaitForWindowWithText(prog.ProcessId(), f.told, 60000);
        // Let go once the start has given up on both: its first box comes after both reads.
        for (HANDLE& h : holds) {
            if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
            h = INVALID_HANDLE_VALUE;
        }
        ASSERT_NE(box, nullptr) << "the start did not say it could not read the file";
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 60000, 100)) << "the box did not close";
    }
    HWND main = prog.WaitForWindow(L"Dravion Version ");
    ASSERT_NE(main, nullptr) << "main window did not appear";
    EXPECT_EQ(prog.Close(main), 0u);
    for (const auto& f : files) {
        const std::vector<char> after = ReadAll(f.path);
        EXPECT_EQ(std::string(after.begin(), after.end()), f.bytes)
            << "the close changed the file the start could not read";
    }
}
