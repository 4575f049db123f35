// The program writes "Dravion.ini" in its settings folder when it ends and reads it back at the
// next start; the cross-line file is read and written again with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "measure/DrawItems.h"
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
