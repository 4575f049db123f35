// The program starts, shows its main window titled with its version, and closes on WM_CLOSE.
#include <gtest/gtest.h>
#include "support/WindowHarness.h"
#include "version.h"

using namespace testing_support;

TEST(ProgramSmoke, MainWindowShowsVersionAndClosesOnWmClose) {
    LaunchedProgram prog(BinDir() + L"\\Dravion.exe");
    ASSERT_TRUE(prog.Started());
    HWND main = prog.WaitForWindow(L"Dravion Version ");
    ASSERT_NE(main, nullptr) << "main window did not appear";
    std::string v = DRAVION_VERSION_TEXT;
    EXPECT_EQ(WindowText(main), L"Dravion Version " + std::wstring(v.begin(), v.end()));
    SaveScreenshot(main, BinDir() + L"\\smoke.bmp");
    EXPECT_EQ(prog.Close(main), 0u);
}

TEST(ProgramSmoke, EnglishLibraryLoadsWithEnglishText) {
    HMODULE eng = LoadLibraryExW((BinDir() + L"\\ResourceEng.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(eng, nullptr);
    wchar_t buf[64] = {};
    ASSERT_GT(LoadStringW(eng, 3156, buf, 64), 0);
    EXPECT_STREQ(buf, L"sq.");
    FreeLibrary(eng);
    HMODULE plain = LoadLibraryW((BinDir() + L"\\ResourceEng.dll").c_str());
    EXPECT_NE(plain, nullptr);
    if (plain) FreeLibrary(plain);
}
