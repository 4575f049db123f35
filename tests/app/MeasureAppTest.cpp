// Start-up rules of the application object: language choice, folders and migration, measurement
// texts, title and monitor table.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <string>
#include "app/MeasureApp.h"
#include "tests/app/AppTestUtil.h"
#include "support/WindowHarness.h"
#include "version.h"

using namespace testing_support;

namespace {

// FoldersTest::SetUp sets this and TearDown clears it, so tests outside that fixture find it
// empty.
std::wstring g_userRoot;  // where the fake user folders live; empty: the lookup fails

// The fixture installs this as theApp.m_pfnSpecialFolder. CSIDL_APPDATA maps to <root>\AppData and
// any other csidl maps to <root>\Documents. That one folder level is created, so the returned path
// exists. FALSE when no root is set is what drives the fallback test.
BOOL FakeUserFolder(int csidl, LPWSTR path) {
    if (g_userRoot.empty()) return FALSE;
    std::wstring p = g_userRoot + (csidl == CSIDL_APPDATA ? L"\\AppData" : L"\\Documents");
    // If the folder already exists the call fails, and that is ignored, so repeated lookups give
    // the same path.
    CreateDirectoryW(p.c_str(), nullptr);
    wcscpy(path, p.c_str());
    return TRUE;
}

// Returns at most the first 1024 bytes. A file that cannot be opened yields "<missing>", so
// comparisons fail with a readable value instead of an empty one.
std::string ReadAll(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    char buf[1024];
    DWORD got = 0;
    ReadFile(h, buf, sizeof(buf), &got, nullptr);
    CloseHandle(h);
    return std::string(buf, got);
}

// True for folders as well as files, since any attributes count.
bool Exists(const std::wstring& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Loading as a data file maps the module only for its resources and runs none of its code. h stays
// null on failure, which the tests assert against before use.
struct Module {
    HMODULE h;
    explicit Module(const std::wstring& path) : h(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
    ~Module() { if (h) FreeLibrary(h); }
};

}  // namespace

TEST(Language, CommandLineSettingAndSystemLanguage) {
    // cmd is the command line, selectIn the stored language choice, system the system LANGID and
    // language the expected result.
    struct Row { const wchar_t* cmd; int selectIn; LANGID system; int language; };
    const Row rows[] = {
        {L"/English", 0, 1041, 1},     {L"/English", -1, 1041, 1},   {L"/Japanese", 1, 1033, 0},
        {L"/Japanese", -1, 1033, 0},   {L"/english", 0, 1033, 0},    {L"/ENGLISH", 0, 1033, 0},
        {L"/English ", 0, 1033, 0},    {L" /English", 0, 1033, 0},   {L"/English /x", 0, 1033, 0},
        {L"/Japanese2", 1, 1041, 1},   {L"", 1, 1041, 1},            {nullptr, 0, 1033, 0},
        // "Select" -1: the system language decides, and the choice is stored.
        {L"", -1, 1041, 0},            {L"", -1, 1033, 1},           {L"", -1, 2052, 1},
        {L"/english", -1, 1041, 0},
        // A value that names no language is taken like -1.
        {L"", 5, 1041, 0},             {L"", -2, 1033, 1},
    };
    // select is passed by reference and is expected to end equal to the result. For example, {L"",
    // -1, 1041, 0}: there is no switch, and -1 defers to system 1041, so both the result and
    // select become 0. The rows also show that only the exact texts "/English" and "/Japanese"
    // override; case, spacing or extra words fall back to select.
    for (const Row& r : rows) {
        // Only whether cmd is null is printed, not its text.
        SCOPED_TRACE(testing::Message() << (r.cmd ? "cmd" : "null") << " select " << r.selectIn << " system " << r.system);
        int select = r.selectIn;
        EXPECT_EQ(CMeasureApp::ChooseLanguage(r.cmd, select, r.system), r.language);
        EXPECT_EQ(select, r.language);
    }
}

// Each test gets a fresh scratch tree with exe, work and user folders. The expected settings and
// data paths are derived from the fake user root.
class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = MakeScratchDir(L"app_folders");
        // The trailing backslash matters because the fallback test expects m_szSettingsDir to
        // equal exeDir exactly.
        exeDir = root + L"\\exe\\";
        workDir = root + L"\\work";
        CreateDirectoryW(exeDir.c_str(), nullptr);
        CreateDirectoryW(workDir.c_str(), nullptr);
        CreateDirectoryW((root + L"\\user").c_str(), nullptr);
        g_userRoot = root + L"\\user";
        settingsDir = g_userRoot + L"\\AppData\\Velmor\\Dravion\\";
        dataDir = g_userRoot + L"\\Documents\\Velmor\\Dravion\\";
        // The tests change the current directory, because whether it is the program folder decides
        // migration, so it is restored afterwards.
        GetCurrentDirectoryW(MAX_PATH, savedCwd);
        theApp.m_pfnSpecialFolder = FakeUserFolder;
    }
    void TearDown() override {
        SetCurrentDirectoryW(savedCwd);
        // The hook is removed along with its root so later tests do not keep the fake folder
        // function.
        theApp.m_pfnSpecialFolder = nullptr;
        g_userRoot.clear();
    }
    std::wstring root, exeDir, workDir, settingsDir, dataDir;
    wchar_t savedCwd[MAX_PATH];
};

// Started from another folder, both files end up in the settings folder with the same bytes and no
// longer exist in the program folder. The data folder is also created.
TEST_F(FoldersTest, UserFoldersAreMadeAndTheFilesMoveFromTheProgramFolder) {
    WriteAll(exeDir + L"Dravion.ini", "[Design]\r\nSelect=1\r\n");
    WriteAll(exeDir + L"Ombrevane.dat", "cross");
    SetCurrentDirectoryW(workDir.c_str());
    theApp.InitFolders(exeDir.c_str());
    EXPECT_EQ(std::wstring(theApp.m_szSettingsDir), settingsDir);
    EXPECT_EQ(std::wstring(theApp.m_szIniPath), settingsDir + L"Dravion.ini");
    EXPECT_EQ(std::wstring(theApp.m_szCrossLinePath), settingsDir + L"Ombrevane.dat");
    EXPECT_EQ(std::wstring(theApp.m_szDataDir), dataDir);
    EXPECT_TRUE(PathIsDirectoryW(dataDir.c_str()));
    EXPECT_EQ(ReadAll(settingsDir + L"Dravion.ini"), "[Design]\r\nSelect=1\r\n");
    EXPECT_EQ(ReadAll(settingsDir + L"Ombrevane.dat"), "cross");
    EXPECT_FALSE(Exists(exeDir + L"Dravion.ini"));
    EXPECT_FALSE(Exists(exeDir + L"Ombrevane.dat"));
}

// m_szIniPath still points into the settings folder even though the file itself was neither copied
// nor removed.
TEST_F(FoldersTest, StartedFromTheProgramFolderTheFileStaysWhereItIs) {
    WriteAll(exeDir + L"Dravion.ini", "local");
    SetCurrentDirectoryW(exeDir.c_str());
    theApp.InitFolders(exeDir.c_str());
    EXPECT_EQ(std::wstring(theApp.m_szIniPath), settingsDir + L"Dravion.ini");
    EXPECT_EQ(ReadAll(exeDir + L"Dravion.ini"), "local");
    EXPECT_FALSE(Exists(settingsDir + L"Dravion.ini"));
}

// Neither file changes: the settings copy is kept and the program-folder copy is not deleted.
TEST_F(FoldersTest, AnExistingSettingsFileIsNeverOverwritten) {
    CreateDirectoryTree(settingsDir.c_str());
    WriteAll(settingsDir + L"Dravion.ini", "current");
    WriteAll(exeDir + L"Dravion.ini", "old");
    SetCurrentDirectoryW(workDir.c_str());
    theApp.InitFolders(exeDir.c_str());
    EXPECT_EQ(ReadAll(settingsDir + L"Dravion.ini"), "current");
    EXPECT_EQ(ReadAll(exeDir + L"Dravion.ini"), "old");
}

// With the lookup returning FALSE, every path and folder falls back to the program folder.
TEST_F(FoldersTest, WithoutUserFoldersTheProgramFolderIsUsed) {
    g_userRoot.clear();
    SetCurrentDirectoryW(workDir.c_str());
    theApp.InitFolders(exeDir.c_str());
    EXPECT_EQ(std::wstring(theApp.m_szSettingsDir), exeDir);
    EXPECT_EQ(std::wstring(theApp.m_szIniPath), exeDir + L"Dravion.ini");
    EXPECT_EQ(std::wstring(theApp.m_szCrossLinePath), exeDir + L"Ombrevane.dat");
    EXPECT_EQ(std::wstring(theApp.m_szDataDir), exeDir);
}

// Language 0 reads the texts from the first module and language 1 from the second.
TEST(MeasureTexts, LoadedInTheLanguageAndCutTo63Characters) {
    Module eng(BinDir() + L"\\ResourceEng.dll");
    ASSERT_NE(eng.h, nullptr);
    HINSTANCE exe = GetModuleHandleW(nullptr);  // this test's own table stands in for the program's
    CMeasureApp::LoadMeasureTexts(0, exe, eng.h);
    EXPECT_STREQ(g_szMeasureText[0], L"%s㎡");
    EXPECT_STREQ(g_szMeasureText[3], L"角度 - 三点");
    // This text is 70 characters long, and only its first 63 survive in slot 4.
    std::wstring longText = L"0123456789012345678901234567890123456789012345678901234567890123456789";
    EXPECT_EQ(std::wstring(g_szMeasureText[4]), longText.substr(0, 63));
    EXPECT_STREQ(g_szMeasureText[5], L"");  // not in the table
    EXPECT_STREQ(g_szMeasureText[14], L"面積 - 平行四辺形");
    EXPECT_STREQ(g_szMeasureText[21], L"円 - 半径");

    // Slots are overwritten on each call, so switching language replaces the earlier texts.
    CMeasureApp::LoadMeasureTexts(1, exe, eng.h);
    EXPECT_STREQ(g_szMeasureText[2], L"m²");
    EXPECT_STREQ(g_szMeasureText[4], L"Angle - Two lines");
    // With no English module, a language-1 slot comes out empty rather than falling back to the
    // first module.
    CMeasureApp::LoadMeasureTexts(1, exe, nullptr);
    EXPECT_STREQ(g_szMeasureText[2], L"");
}

// Checks the built program and ResourceEng.dll. Every Japanese slot matches the list, and every
// English slot is non-empty.
TEST(MeasureTexts, TheProgramHasEveryTextInBothLanguages) {
    Module exe(BinDir() + L"\\Dravion.exe");
    Module eng(BinDir() + L"\\ResourceEng.dll");
    ASSERT_NE(exe.h, nullptr);
    ASSERT_NE(eng.h, nullptr);
    const wchar_t* japanese[kMeasureTextCount] = {
        L"%s㎡", L"°", L"㎡", L"角度 - 三点", L"角度 - 二直線", L"距離 - 二点間", L"円 - 円周", L"円 - 直径",
        L"円 - 面積", L"距離 - 垂線", L"距離 - 連続線", L"距離 - 連続線 - 総計", L"面積 - 多角形",
        L"面積 - 長方形", L"面積 - 平行四辺形", L"面積 - 円", L"距離 - 円", L"描画 - 十字線",
        L"描画 - スケール", L"描画 - テキスト", L"距離 - 二円間", L"円 - 半径"};
    CMeasureApp::LoadMeasureTexts(0, exe.h, eng.h);
    for (int i = 0; i < kMeasureTextCount; ++i) EXPECT_STREQ(g_szMeasureText[i], japanese[i]) << "slot " << i;
    CMeasureApp::LoadMeasureTexts(1, exe.h, eng.h);
    for (int i = 0; i < kMeasureTextCount; ++i) {
        EXPECT_NE(g_szMeasureText[i][0], 0) << "slot " << i;
        // Slots 0 to 2 hold units and may coincide across languages, so only later slots must
        // differ.
        if (i > 2) {
            EXPECT_STRNE(g_szMeasureText[i], japanese[i]) << "slot " << i;
        }
    }
}

// The title is "Dravion Version " followed by the file's version text. The same prefix alone, with
// its trailing space, is produced when there is no version resource or the file is missing.
TEST(Title, FromTheFileVersionOrEmpty) {
    wchar_t title[256];
    std::string v = DRAVION_VERSION_TEXT;
    CMeasureApp::BuildTitle(title, 256, (BinDir() + L"\\Dravion.exe").c_str());
    EXPECT_EQ(std::wstring(title), L"Dravion Version " + std::wstring(v.begin(), v.end()));
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);  // this test has no version resource
    CMeasureApp::BuildTitle(title, 256, self);
    EXPECT_STREQ(title, L"Dravion Version ");
    CMeasureApp::BuildTitle(title, 256, L"Z:\\no\\such\\file.exe");
    EXPECT_STREQ(title, L"Dravion Version ");
}

// The LPARAM carries the application object. Each call grows the rectangle array by one and
// returns TRUE so enumeration continues.
TEST(Monitors, EachCallAppendsOneRectangle) {
    CMeasureApp& app = theApp;
    // theApp is global and may already hold rectangles, so the array is freed and the count zeroed
    // to make the appended indexes predictable.
    delete[] app.m_pMonitorRects;
    app.m_pMonitorRects = nullptr;
    app.m_nMonitors = 0;
    RECT a{0, 0, 1600, 1000}, b{1600, 0, 2880, 1024};
    EXPECT_TRUE(MonitorEnumProc(nullptr, nullptr, &a, reinterpret_cast<LPARAM>(&app)));
    EXPECT_TRUE(MonitorEnumProc(nullptr, nullptr, &b, reinterpret_cast<LPARAM>(&app)));
    ASSERT_EQ(app.m_nMonitors, 2);
    EXPECT_EQ(app.m_pMonitorRects[0].right, 1600);
    EXPECT_EQ(app.m_pMonitorRects[1].left, 1600);
    EXPECT_EQ(app.m_pMonitorRects[1].bottom, 1024);
}

// LoadText picks m_hResExe for language 0 and m_hResEnglish for language 1.
TEST(Texts, LoadTextFollowsTheApplicationsLanguage) {
    Module eng(BinDir() + L"\\ResourceEng.dll");
    theApp.m_hResExe = GetModuleHandleW(nullptr);
    theApp.m_hResEnglish = nullptr;
    wchar_t buf[kTextMax];
    theApp.m_nLanguage = 0;
    EXPECT_STREQ(LoadText(buf, 9001), L"only in the executable");
    wchar_t small[5];
    // The buffer size follows the array, so five characters hold "only" plus the terminator.
    EXPECT_STREQ(LoadText(small, 9001), L"only");
    theApp.m_nLanguage = 1;
    theApp.m_hResEnglish = eng.h;
    EXPECT_STREQ(LoadText(buf, 3156), L"m²");
    // Id 9001 is absent from the English module and yields an empty string, with no fallback to
    // the executable.
    EXPECT_STREQ(LoadText(buf, 9001), L"");
    // The globals are restored so later tests see language 0 and no English module.
    theApp.m_hResEnglish = nullptr;
    theApp.m_nLanguage = 0;
}

TEST_F(FoldersTest, DefaultsComeBeforeTheFoldersAndTheProcessorWord) {
    SetCurrentDirectoryW(workDir.c_str());
    // These non-default values are set first so the checks prove InitDefaultSettings overwrites
    // them.
    theApp.m_Design.Select = 1;
    theApp.m_bTwoCameras = 1;
    theApp.m_nCurCamera = 1;
    theApp.m_bHalftoneStretch = 0;
    theApp.m_dwSimdCaps = theApp.m_dwSimdUse = 0;
    theApp.InitDefaultSettings();
    EXPECT_EQ(theApp.m_Design.Select, -1);
    EXPECT_EQ(theApp.m_Design.Login, 1);
    EXPECT_EQ(theApp.m_bTwoCameras, 0);
    EXPECT_EQ(theApp.m_nCurCamera, 0);
    EXPECT_EQ(theApp.m_bHalftoneStretch, 1);
    // COMPVARS and ICINFO carry their own size fields, which Video for Windows calls check before
    // use.
    EXPECT_EQ(theApp.m_compVars.cbSize, static_cast<LONG>(sizeof(COMPVARS)));
    EXPECT_EQ(theApp.m_codecInfo.dwSize, sizeof(ICINFO));
    // InitDefaultSettings also runs the folder setup, here through the fixture's fake user
    // folders.
    EXPECT_EQ(std::wstring(theApp.m_szSettingsDir), settingsDir);
    EXPECT_EQ(theApp.m_dwSimdCaps, ProcessorSimdFlags());
    // The processor's SIMD flags are detected, and all of them are enabled for use.
    EXPECT_EQ(theApp.m_dwSimdUse, theApp.m_dwSimdCaps);
}

TEST(Settings, ReadingAgainInEnglishKeepsBothResourceModules) {
    std::wstring dir = MakeScratchDir(L"app_reread");
    wcscpy(theApp.m_szIniPath, (dir + L"\\Dravion.ini").c_str());
    WritePrivateProfileStringW(L"Design", L"Select", L"1", theApp.m_szIniPath);
    // Presetting -1 makes the expected 1 prove that the file was read.
    theApp.m_Design.Select = -1;
    theApp.LoadSettings();
    EXPECT_EQ(theApp.m_Design.Select, 1);
    HINSTANCE exe = GetModuleHandleW(nullptr);
    HINSTANCE eng = theApp.m_hResEnglish;
    ASSERT_NE(eng, nullptr) << "ResourceEng.dll beside the program";
    // After the first read, the program's own module is kept in m_hResExe and the English module
    // is loaded.
    EXPECT_EQ(theApp.m_hResExe, exe);

    // The settings reset reads the file again while English is the current resource module.
    AfxSetResourceHandle(eng);
    // This reread happens while the English module is the current resource handle. Both stored
    // handles must stay as they were.
    theApp.LoadSettings();
    EXPECT_EQ(theApp.m_hResExe, exe);
    EXPECT_EQ(theApp.m_hResEnglish, eng);
    wchar_t buf[16] = {};
    // A positive count shows the English module is still loaded and still serves id 3156.
    EXPECT_GT(LoadStringW(AfxGetResourceHandle(), 3156, buf, 16), 0) << "the English module left memory";
    EXPECT_STREQ(buf, L"m²");

    theApp.m_Design.Select = 0;
    theApp.SaveSettings();
    // The default -99 separates a missing key from a stored 0.
    EXPECT_EQ(GetPrivateProfileIntW(L"Design", L"Select", -99, theApp.m_szIniPath), 0u);
    // The program's module is put back as the resource handle for the tests that follow.
    AfxSetResourceHandle(exe);
}
