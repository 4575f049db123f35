// The program starts, shows its main window titled with its version, closes on WM_CLOSE, runs as
// one instance and keeps its language choice.
#include <gtest/gtest.h>
#include <shlwapi.h>
#include "support/WindowHarness.h"
#include "version.h"

using namespace testing_support;

namespace {

// The program's user folders go below a scratch folder, never into the real profile.
std::vector<std::wstring> UserFolders(const std::wstring& root) { return {L"DRAVION_USER_FOLDERS=" + root}; }

// DRAVION_USER_FOLDERS points the program's user folders at the scratch root, so the settings file
// is looked for below that root's AppData folder.
std::wstring IniPath(const std::wstring& root) { return root + L"\\AppData\\Velmor\\Dravion\\Dravion.ini"; }

// GetPrivateProfileIntW returns -99 when the file or the Select key is absent, so -99 means
// nothing was stored.
int ReadSelect(const std::wstring& root) {
    return static_cast<int>(GetPrivateProfileIntW(L"Design", L"Select", -99, IniPath(root).c_str()));
}

// Widens the version text byte by byte, which gives the right title only while that text is ASCII.
std::wstring ExpectedTitle() {
    std::string v = DRAVION_VERSION_TEXT;
    return L"Dravion Version " + std::wstring(v.begin(), v.end());
}

// Counts visible top-level windows of every process whose title starts with the main window's
// prefix. The capture-free lambda converts to the EnumWindows callback, and the counter travels
// through the LPARAM.
int VisibleMainWindows() {
    struct Ctx { int n = 0; } ctx;
    EnumWindows([](HWND h, LPARAM lp) WINAPI -> BOOL {
        if (IsWindowVisible(h) && WindowText(h).rfind(L"Dravion Version ", 0) == 0) ++reinterpret_cast<Ctx*>(lp)->n;
        return TRUE;
    }, reinterpret_cast<LPARAM>(&ctx));
    return ctx.n;
}

}  // namespace

TEST(ProgramSmoke, MainWindowShowsVersionAndClosesOnWmClose) {
    std::wstring root = MakeScratchDir(L"smoke_main");
    LaunchedProgram prog(BinDir() + L"\\Dravion.exe", L"", UserFolders(root));
    ASSERT_TRUE(prog.Started());
    HWND main = prog.WaitForWindow(L"Dravion Version ");
    ASSERT_NE(main, nullptr) << "main window did not appear";
    EXPECT_EQ(WindowText(main), ExpectedTitle());
    SaveScreenshot(main, BinDir() + L"\\smoke.bmp");
    EXPECT_EQ(prog.Close(main), 0u);
    // The settings and data folders were made below the user's folders, and the settings written.
    EXPECT_TRUE(PathIsDirectoryW((root + L"\\Documents\\Velmor\\Dravion").c_str()) != FALSE);
    // The main settings file exists only if Select was written, since ReadSelect would otherwise
    // give -99.
    EXPECT_NE(ReadSelect(root), -99) << "no settings file written";
}

TEST(ProgramSmoke, EnglishLibraryLoadsWithEnglishText) {
    // LOAD_LIBRARY_AS_DATAFILE reads string 3156 without running the library's code. The second
    // load below checks that the same file also loads as an ordinary module.
    HMODULE eng = LoadLibraryExW((BinDir() + L"\\ResourceEng.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(eng, nullptr);
    wchar_t buf[64] = {};
    ASSERT_GT(LoadStringW(eng, 3156, buf, 64), 0);
    EXPECT_STREQ(buf, L"m²");
    FreeLibrary(eng);
    HMODULE plain = LoadLibraryW((BinDir() + L"\\ResourceEng.dll").c_str());
    EXPECT_NE(plain, nullptr);
    if (plain) FreeLibrary(plain);
}

TEST(ProgramSmoke, SecondStartBringsTheFirstWindowToTheFront) {
    std::wstring root = MakeScratchDir(L"smoke_single");
    LaunchedProgram first(BinDir() + L"\\Dravion.exe", L"", UserFolders(root));
    HWND main = first.WaitForWindow(L"Dravion Version ");
    ASSERT_NE(main, nullptr);
    ShowWindow(main, SW_MINIMIZE);
    // Bounds for a busy machine: Wine changes window states asynchronously.
    for (int i = 0; i < 400 && !IsIconic(main); ++i) Sleep(50);
    ASSERT_TRUE(IsIconic(main));

    LaunchedProgram second(BinDir() + L"\\Dravion.exe", L"", UserFolders(root));
    ASSERT_TRUE(second.Started());
    // Anything but STILL_ACTIVE means the second process ended on its own within 20 s instead of
    // staying up.
    EXPECT_NE(second.WaitForExit(20000), static_cast<DWORD>(STILL_ACTIVE)) << "the second start did not end";
    // Waits up to 400 × 50 ms = 20 s for the first window to leave the minimized state.
    for (int i = 0; i < 400 && IsIconic(main); ++i) Sleep(50);
    EXPECT_FALSE(IsIconic(main)) << "the first window was not restored";
    EXPECT_EQ(GetForegroundWindow(), main) << "the first window was not brought to the front";
    // Exactly one visible main window means the second start left no window of its own.
    EXPECT_EQ(VisibleMainWindows(), 1);
    EXPECT_EQ(first.Close(main), 0u);
}

TEST(ProgramSmoke, LanguageSwitchIsStoredAndKept) {
    std::wstring root = MakeScratchDir(L"smoke_language");
    // Every run uses the same root, so each run reads what the run before it stored.
    auto run = [&](const std::wstring& args) {
        LaunchedProgram prog(BinDir() + L"\\Dravion.exe", args, UserFolders(root));
        HWND main = prog.WaitForWindow(L"Dravion Version ");
        ASSERT_NE(main, nullptr) << "no main window with '" << std::string(args.begin(), args.end()) << "'";
        EXPECT_EQ(WindowText(main), ExpectedTitle());
        EXPECT_EQ(prog.Close(main), 0u);
    };
    // No file yet: the system language decides and the choice is stored.
    run(L"");
    // With no file yet, a system language ID of 1041 stores 0, the value /Japanese stores below;
    // any other ID stores 1, as /English does.
    EXPECT_EQ(ReadSelect(root), GetSystemDefaultLangID() == 1041 ? 0 : 1);
    run(L"/English");
    EXPECT_EQ(ReadSelect(root), 1);
    // A run without a switch keeps the stored 1.
    run(L"");
    EXPECT_EQ(ReadSelect(root), 1);
    run(L"/Japanese");
    EXPECT_EQ(ReadSelect(root), 0);
    // The lowercase /english is not taken as the English switch, so the 0 stored by /Japanese
    // stays.
    run(L"/english");
    EXPECT_EQ(ReadSelect(root), 0);
}

TEST(ProgramSmoke, SettingsFileMovesFromTheProgramFolderAndEnglishFallsBackWithoutItsLibrary) {
    std::wstring root = MakeScratchDir(L"smoke_migrate");
    std::wstring exeDir = root + L"\\program", work = root + L"\\work";
    CreateDirectoryW(exeDir.c_str(), nullptr);
    CreateDirectoryW(work.c_str(), nullptr);
    // A copy of the program without "ResourceEng.dll" beside it, with an English settings file.
    ASSERT_TRUE(CopyFileW((BinDir() + L"\\Dravion.exe").c_str(), (exeDir + L"\\Dravion.exe").c_str(), FALSE));
    // The settings file beside the copied program stores Select=1.
    WritePrivateProfileStringW(L"Design", L"Select", L"1", (exeDir + L"\\Dravion.ini").c_str());
    {
        LaunchedProgram prog(exeDir + L"\\Dravion.exe", L"", UserFolders(root), work);
        HWND main = prog.WaitForWindow(L"Dravion Version ");
        ASSERT_NE(main, nullptr) << "English without its library must still start";
        EXPECT_EQ(WindowText(main), ExpectedTitle());
        EXPECT_EQ(prog.Close(main), 0u);
    }
    // The file beside the program is gone and its Select of 1 is now read from the user folder's
    // file, so the settings were moved rather than copied.
    EXPECT_EQ(GetFileAttributesW((exeDir + L"\\Dravion.ini").c_str()), INVALID_FILE_ATTRIBUTES) << "not moved";
    EXPECT_EQ(ReadSelect(root), 1) << "the stored choice is kept";
}
