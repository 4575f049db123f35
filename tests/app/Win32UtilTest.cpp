// Texts, bounded formatting, the file wrapper, folders, paths and dpi scaling.
#include <gtest/gtest.h>
#include <cwchar>
#include <string>
#include "app/Win32Util.h"
#include "tests/app/AppTestUtil.h"
#include "support/WindowHarness.h"

using namespace testing_support;

namespace {

std::wstring ReadAll(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return L"<missing>";
    char buf[4096];
    DWORD got = 0;
    ReadFile(h, buf, sizeof(buf), &got, nullptr);
    CloseHandle(h);
    return std::wstring(buf, buf + got);
}

bool IsDir(const std::wstring& p) {
    DWORD a = GetFileAttributesW(p.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

struct EnglishLibrary {
    HMODULE h = LoadLibraryExW((BinDir() + L"\\ResourceEng.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ~EnglishLibrary() { if (h) FreeLibrary(h); }
};

}  // namespace

TEST(Texts, LoadTextPicksTheModuleOfTheLanguage) {
    EnglishLibrary eng;
    ASSERT_NE(eng.h, nullptr);
    HINSTANCE exe = GetModuleHandleW(nullptr);
    wchar_t buf[kTextMax];
    EXPECT_STREQ(LoadTextFrom(buf, kTextMax, 3156, 0, exe, eng.h), L"㎡");
    EXPECT_STREQ(LoadTextFrom(buf, kTextMax, 3156, 1, exe, eng.h), L"m²");
    // Present only in the executable: English gives an empty text, not the Japanese one.
    EXPECT_STREQ(LoadTextFrom(buf, kTextMax, 9001, 0, exe, eng.h), L"only in the executable");
    EXPECT_STREQ(LoadTextFrom(buf, kTextMax, 9001, 1, exe, eng.h), L"");
    // No English library, an unknown language, an unknown id: empty, and the old text is gone.
    EXPECT_STREQ(LoadTextFrom(buf, kTextMax, 3156, 1, exe, nullptr), L"");
    LoadTextFrom(buf, kTextMax, 3156, 0, exe, eng.h);
    EXPECT_STREQ(LoadTextFrom(buf, kTextMax, 3156, 2, exe, eng.h), L"");
    EXPECT_STREQ(LoadTextFrom(buf, kTextMax, 7777, 0, exe, eng.h), L"");
}

TEST(Texts, FormatTextIsBoundedAndReadsWideStrings) {
    wchar_t small[8];
    wchar_t* r = FormatText(small, L"%s-%d", L"abcdef", 12345);
    EXPECT_EQ(r, small);
    EXPECT_STREQ(small, L"abcdef-");
    wchar_t big[64];
    EXPECT_STREQ(FormatText(big, L"%s㎡ %d", L"12.5", 3), L"12.5㎡ 3");
    std::vector<wchar_t> heap(5);
    EXPECT_STREQ(FormatText(heap.data(), heap.size(), L"%s", L"longer"), L"long");
}

class FileDataTest : public ::testing::Test {
protected:
    std::wstring dir = MakeScratchDir(L"filedata");
    std::wstring file = dir + L"\\data.txt";
};

TEST_F(FileDataTest, OpenWriteEmptiesAnExistingFileAndCreatesAMissingOne) {
    WriteAll(file, "old contents");
    {
        CFileData f;
        ASSERT_NE(f.OpenWrite(file.c_str()), nullptr);
        EXPECT_EQ(f.m_nSize, 0u);
        EXPECT_TRUE(f.Printf(L"%d\t%s\r\n", 7, L"abc"));
    }
    EXPECT_EQ(ReadAll(file), L"7\tabc\r\n");

    std::wstring fresh = dir + L"\\fresh.txt";
    CFileData g;
    ASSERT_NE(g.OpenWrite(fresh.c_str()), nullptr);
    EXPECT_TRUE(g.WriteText(L"x"));
    EXPECT_TRUE(g.Close());
    EXPECT_EQ(g.m_hFile, nullptr);
    EXPECT_FALSE(g.Close());
    EXPECT_EQ(ReadAll(fresh), L"x");
}

TEST_F(FileDataTest, OpenFailsOnAFileHeldElsewhereWithoutSharing) {
    WriteAll(file, "held");
    HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    CFileData f;
    EXPECT_EQ(f.OpenWrite(file.c_str()), nullptr);
    EXPECT_EQ(f.OpenRead(file.c_str()), nullptr);
    EXPECT_EQ(f.OpenAlways(file.c_str()), nullptr);
    EXPECT_EQ(f.Load(file.c_str(), nullptr, nullptr, FILE_SHARE_READ), nullptr);
    EXPECT_EQ(f.m_hFile, nullptr);
    CloseHandle(held);
    EXPECT_EQ(ReadAll(file), L"held");
}

TEST_F(FileDataTest, OpenAlwaysKeepsTheContentsAndStartsAtTheBeginning) {
    WriteAll(file, "abcdef");
    {
        CFileData f;
        ASSERT_NE(f.OpenAlways(file.c_str()), nullptr);
        EXPECT_EQ(f.m_nSize, 6u);
        EXPECT_EQ(f.m_nSize64, 6u);
        EXPECT_TRUE(f.WriteText(L"XY"));
    }
    EXPECT_EQ(ReadAll(file), L"XYcdef");
    std::wstring made = dir + L"\\made.txt";
    CFileData g;
    ASSERT_NE(g.OpenAlways(made.c_str()), nullptr);
    EXPECT_EQ(g.m_nSize, 0u);
}

TEST_F(FileDataTest, OpenReadNeedsAnExistingFile) {
    CFileData f;
    EXPECT_EQ(f.OpenRead((dir + L"\\none.txt").c_str()), nullptr);
    EXPECT_FALSE(f.RefreshSize());
    WriteAll(file, "12345");
    ASSERT_NE(f.OpenRead(file.c_str()), nullptr);
    EXPECT_EQ(f.m_nSize, 5u);
    // Not shared: a second opener fails while this one holds the file.
    CFileData g;
    EXPECT_EQ(g.OpenRead(file.c_str()), nullptr);
}

TEST_F(FileDataTest, LoadReadsAFileWholeAndAResourceInPlace) {
    WriteAll(file, "whole file");
    CFileData f;
    const BYTE* d = f.Load(file.c_str(), nullptr, nullptr, FILE_SHARE_READ);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(f.m_hFile, nullptr);
    EXPECT_EQ(f.m_nSize, 10u);
    EXPECT_EQ(f.m_pBegin, d);
    EXPECT_EQ(f.m_pEnd, d + 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d), 10), "whole file");
    EXPECT_EQ(f.Load((dir + L"\\none").c_str(), nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(f.m_pData, nullptr);

    d = f.LoadFromExe(MAKEINTRESOURCEW(9100), RT_RCDATA, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(f.m_pBuffer, nullptr);
    ASSERT_GE(f.m_nSize, 14u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d), 14), "resource bytes");
    EXPECT_EQ(f.LoadFromExe(MAKEINTRESOURCEW(9101), RT_RCDATA, 0), nullptr);

    // A NULL type reads the file of that name.
    EXPECT_NE(f.LoadFromExe(file.c_str(), nullptr, FILE_SHARE_READ), nullptr);
    EXPECT_EQ(f.m_nSize, 10u);
}

TEST_F(FileDataTest, PrintfCutsAtTheBufferAndWritesTheAnsiCodePage) {
    ASSERT_NE(std::wstring(L"x").size(), 0u);
    CFileData f;
    ASSERT_NE(f.OpenWrite(file.c_str()), nullptr);
    std::wstring longText(3000, L'a');
    EXPECT_TRUE(f.Printf(L"%s", longText.c_str()));
    f.Close();
    EXPECT_EQ(ReadAll(file).size(), kTextMax - 1);
    CFileData none;
    EXPECT_FALSE(none.WriteText(L"no file"));

    // Non-ASCII text comes out exactly as the ANSI code page converts it, whatever its width.
    const wchar_t* text = L"caf\u00e9 \u89d2\u5ea6 \u00b0";
    char expected[64] = {};
    int n = WideCharToMultiByte(CP_ACP, 0, text, -1, expected, sizeof(expected), nullptr, nullptr);
    ASSERT_GT(n, 1);
    ASSERT_NE(f.OpenWrite(file.c_str()), nullptr);
    EXPECT_TRUE(f.WriteText(text));
    f.Close();
    EXPECT_EQ(ReadAll(file), std::wstring(expected, expected + n - 1));
}

TEST(CreateDirectoryTree, ExistingNestedAndImpossiblePaths) {
    std::wstring dir = MakeScratchDir(L"dirtree");
    EXPECT_EQ(CreateDirectoryTree(dir.c_str()), 1);
    // One level below an existing folder is made at once.
    EXPECT_EQ(CreateDirectoryTree((dir + L"\\one").c_str()), 1);
    EXPECT_TRUE(IsDir(dir + L"\\one"));
    // Two levels: made level by level; the result is 0 even so.
    EXPECT_EQ(CreateDirectoryTree((dir + L"\\a\\b").c_str()), 0);
    EXPECT_TRUE(IsDir(dir + L"\\a"));
    EXPECT_TRUE(IsDir(dir + L"\\a\\b"));
    EXPECT_EQ(CreateDirectoryTree((dir + L"/c/d/e/").c_str()), 0);
    EXPECT_TRUE(IsDir(dir + L"\\c\\d\\e"));
    EXPECT_EQ(CreateDirectoryTree((dir + L"\\a\\b").c_str()), 1);
    // Below a plain file nothing can be made.
    WriteAll(dir + L"\\file", "x");
    EXPECT_EQ(CreateDirectoryTree((dir + L"\\file\\x\\y").c_str()), 0);
    EXPECT_FALSE(IsDir(dir + L"\\file\\x"));
    EXPECT_EQ(CreateDirectoryTree(L""), 0);
    EXPECT_EQ(CreateDirectoryTree(nullptr), 0);
}

TEST(PathSplit, SplitsIntoItsEightParts) {
    struct Row { const wchar_t* path; const wchar_t* drive; const wchar_t* dir; const wchar_t* name; const wchar_t* ext; };
    const Row rows[] = {
        {L"C:\\folder\\sub\\pic.2024.bmp", L"C:", L"\\folder\\sub\\", L"pic.2024", L".bmp"},
        {L"C:pic", L"C:", L"", L"pic", L""},
        {L"rel/dir/name.txt", L"", L"rel/dir/", L"name", L".txt"},
        {L"\\\\server\\share\\f.ini", L"", L"\\\\server\\share\\", L"f", L".ini"},
        {L"C:\\folder\\", L"C:", L"\\folder\\", L"", L""},
        {L"", L"", L"", L"", L""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        CPathSplit s;
        EXPECT_EQ(&s.Format(L"%s", r.path), &s);
        EXPECT_STREQ(s.m_szPath, r.path);
        EXPECT_STREQ(s.m_szDrive, r.drive);
        EXPECT_STREQ(s.m_szDir, r.dir);
        EXPECT_STREQ(s.m_szName, r.name);
        EXPECT_STREQ(s.m_szExt, r.ext);
        EXPECT_EQ(std::wstring(s.m_szDriveDir), std::wstring(r.drive) + r.dir);
        EXPECT_EQ(std::wstring(s.m_szDriveDirName), std::wstring(r.drive) + r.dir + r.name);
        EXPECT_EQ(std::wstring(s.m_szNameExt), std::wstring(r.name) + r.ext);
    }
    CPathSplit s;
    s.Format(L"%s\\%s_%03d%s", L"D:\\data", L"img", 7, L".png");
    EXPECT_STREQ(s.m_szNameExt, L"img_007.png");
    std::wstring huge(2000, L'x');
    s.Format(L"%s", huge.c_str());
    EXPECT_EQ(wcslen(s.m_szPath), CPathSplit::kLength - 1);
}

TEST(PathSplit, FormatExePathPlacesTheNameInTheProgramFolder) {
    wchar_t module[MAX_PATH];
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring folder = module;
    folder.resize(folder.find_last_of(L"\\/") + 1);
    wchar_t out[512];
    EXPECT_EQ(FormatExePath(out, L"Config_%s.dat", L"AB12"), out);
    EXPECT_EQ(std::wstring(out), folder + L"Config_AB12.dat");
    wchar_t tiny[6];
    FormatExePath(tiny, L"%s", L"x");
    EXPECT_EQ(wcslen(tiny), 5u);
}

TEST(DpiScale, ScalesAtTheScreenDpiOnceRead) {
    CDpiScale d;
    d.m_bInit = 1;
    d.m_nDpiX = 144;
    d.m_nDpiY = 120;
    EXPECT_EQ(d.ScaleX(100), 150);
    EXPECT_EQ(d.ScaleY(100), 125);
    EXPECT_EQ(d.ScaleX(-7), -11);  // MulDiv rounds half away from zero

    CDpiScale fresh;
    EXPECT_EQ(fresh.m_nDpiX, 96);
    EXPECT_EQ(fresh.m_bInit, 0);
    HDC dc = GetDC(nullptr);
    int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(fresh.ScaleY(96), dpiY);
    EXPECT_EQ(fresh.m_bInit, 1);
    EXPECT_EQ(fresh.m_nDpiX, dpiX);
}

TEST(BrowseForFolder, OkFollowsTheDriveTypeOfTheSelection) {
    static UINT answer;
    auto fake = [](LPCWSTR root) WINAPI -> UINT {
        EXPECT_EQ(std::wstring(root).size(), 3u);
        return answer;
    };
    struct Row { UINT type; BOOL ok; } rows[] = {
        {DRIVE_FIXED, TRUE}, {DRIVE_REMOVABLE, TRUE}, {DRIVE_REMOTE, TRUE}, {DRIVE_RAMDISK, TRUE},
        {DRIVE_CDROM, FALSE}, {DRIVE_UNKNOWN, FALSE}, {DRIVE_NO_ROOT_DIR, FALSE},
    };
    for (auto r : rows) {
        answer = r.type;
        EXPECT_EQ(CPathDialogs::BrowseSelectionAllowed(L"E:\\photos", fake), r.ok) << r.type;
    }
    answer = DRIVE_CDROM;
    EXPECT_TRUE(CPathDialogs::BrowseSelectionAllowed(L"\\\\server\\share", fake));
    EXPECT_FALSE(CPathDialogs::BrowseSelectionAllowed(L"", fake));
    EXPECT_FALSE(CPathDialogs::BrowseSelectionAllowed(nullptr, fake));
}
