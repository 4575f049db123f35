// Folders, paths and dpi scaling.
#include <gtest/gtest.h>
#include <cwchar>
#include <string>
#include "app/Win32Util.h"
#include "tests/app/AppTestUtil.h"
#include "support/WindowHarness.h"

using namespace testing_support;

namespace {

// True only when the attributes can be read and carry the directory bit. A missing path gives
// INVALID_FILE_ATTRIBUTES, and a plain file lacks the bit.
bool IsDir(const std::wstring& p) {
    DWORD a = GetFileAttributesW(p.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

TEST(CreateDirectoryTree, ExistingNestedAndImpossiblePaths) {
    std::wstring dir = MakeScratchDir(L"dirtree");
    // A folder that already exists counts as success and answers 1.
    EXPECT_EQ(CreateDirectoryTree(dir.c_str()), 1);
    // One level below an existing folder is made at once.
    EXPECT_EQ(CreateDirectoryTree((dir + L"\\one").c_str()), 1);
    EXPECT_TRUE(IsDir(dir + L"\\one"));
    // Two levels: made level by level; the result is 0 even so.
    EXPECT_EQ(CreateDirectoryTree((dir + L"\\a\\b").c_str()), 0);
    EXPECT_TRUE(IsDir(dir + L"\\a"));
    EXPECT_TRUE(IsDir(dir + L"\\a\\b"));
    // Forward slashes and a trailing separator are accepted. The check below uses backslashes, so
    // either separator reaches the same folders. As with the other multi-level path, the answer is
    // 0.
    EXPECT_EQ(CreateDirectoryTree((dir + L"/c/d/e/").c_str()), 0);
    EXPECT_TRUE(IsDir(dir + L"\\c\\d\\e"));
    // Once both levels exist, the same two-level call answers 1. The result reflects whether the
    // walk had to create levels, not whether the folder is there.
    EXPECT_EQ(CreateDirectoryTree((dir + L"\\a\\b").c_str()), 1);
    // Below a plain file nothing can be made.
    WriteAll(dir + L"\\file", "x");
    // Creation stops at the plain file "file": the call answers 0 and leaves no folder beneath it.
    EXPECT_EQ(CreateDirectoryTree((dir + L"\\file\\x\\y").c_str()), 0);
    EXPECT_FALSE(IsDir(dir + L"\\file\\x"));
    // An empty string and a null pointer are both refused with 0 rather than touching the disk.
    EXPECT_EQ(CreateDirectoryTree(L""), 0);
    EXPECT_EQ(CreateDirectoryTree(nullptr), 0);
}

TEST(PathSplit, SplitsIntoItsEightParts) {
    // Each row holds the expected four basic parts. The other four members are checked as
    // concatenations of these: drive+dir, drive+dir+name, and name+ext.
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
        // Format returns a reference to the same object, so calls can be chained.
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
    // Format takes printf-style arguments. %03d pads 7 to "007", giving D:\data\img_007.png and so
    // the name-plus-extension img_007.png.
    s.Format(L"%s\\%s_%03d%s", L"D:\\data", L"img", 7, L".png");
    EXPECT_STREQ(s.m_szNameExt, L"img_007.png");
    // A 2000-character path overruns the fixed buffer. It is cut to kLength - 1 characters so the
    // terminator still fits.
    std::wstring huge(2000, L'x');
    s.Format(L"%s", huge.c_str());
    EXPECT_EQ(wcslen(s.m_szPath), CPathSplit::kLength - 1);
}

TEST(PathSplit, FormatExePathPlacesTheNameInTheProgramFolder) {
    wchar_t module[MAX_PATH];
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring folder = module;
    // The folder is the module path up to and including its last separator, whichever slash it is.
    folder.resize(folder.find_last_of(L"\\/") + 1);
    wchar_t out[512];
    // FormatExePath returns the buffer it wrote to.
    EXPECT_EQ(FormatExePath(out, L"Config_%s.dat", L"AB12"), out);
    EXPECT_EQ(std::wstring(out), folder + L"Config_AB12.dat");
    // The six-element buffer receives at most five characters and a terminator, so a longer result
    // is cut to the array size.
    wchar_t tiny[6];
    FormatExePath(tiny, L"%s", L"x");
    EXPECT_EQ(wcslen(tiny), 5u);
}

TEST(DpiScale, ScalesAtTheScreenDpiOnceRead) {
    CDpiScale d;
    // Setting m_bInit by hand keeps the chosen dpi values; the screen is not read.
    d.m_bInit = 1;
    d.m_nDpiX = 144;
    d.m_nDpiY = 120;
    // Scaling is value * dpi / 96: 100 * 144 / 96 = 150 and 100 * 120 / 96 = 125.
    EXPECT_EQ(d.ScaleX(100), 150);
    EXPECT_EQ(d.ScaleY(100), 125);
    // -7 * 144 / 96 = -10.5, which becomes -11.
    EXPECT_EQ(d.ScaleX(-7), -11);  // MulDiv rounds half away from zero

    // A fresh object starts at 96 dpi, the identity scale, and is marked unread.
    CDpiScale fresh;
    EXPECT_EQ(fresh.m_nDpiX, 96);
    EXPECT_EQ(fresh.m_bInit, 0);
    HDC dc = GetDC(nullptr);
    int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    // The first scale call reads the screen dpi. ScaleY(96) then equals the real dpiY, because 96
    // * dpiY / 96 = dpiY. The same call also fills m_nDpiX and sets m_bInit.
    EXPECT_EQ(fresh.ScaleY(96), dpiY);
    EXPECT_EQ(fresh.m_bInit, 1);
    EXPECT_EQ(fresh.m_nDpiX, dpiX);
}

TEST(BrowseForFolder, OkFollowsTheDriveTypeOfTheSelection) {
    // The lambda must not capture so that it converts to a plain function pointer. The drive type
    // it answers is therefore kept in a static.
    static UINT answer;
    auto fake = [](LPCWSTR root) WINAPI -> UINT {
        // The callback is asked about a three-character root such as "E:\".
        EXPECT_EQ(std::wstring(root).size(), 3u);
        return answer;
    };
    struct Row { UINT type; BOOL ok; } rows[] = {
        {DRIVE_FIXED, TRUE}, {DRIVE_REMOVABLE, TRUE}, {DRIVE_REMOTE, TRUE}, {DRIVE_RAMDISK, TRUE},
        {DRIVE_CDROM, FALSE}, {DRIVE_UNKNOWN, FALSE}, {DRIVE_NO_ROOT_DIR, FALSE},
    };
    // The selection is allowed for fixed, removable, remote and RAM drives. It is refused for
    // CD-ROM, unknown and rootless drives.
    for (auto r : rows) {
        answer = r.type;
        EXPECT_EQ(CPathDialogs::BrowseSelectionAllowed(L"E:\\photos", fake), r.ok) << r.type;
    }
    answer = DRIVE_CDROM;
    // A UNC path is allowed even while the callback answers DRIVE_CDROM, so network shares do not
    // depend on the drive-type answer.
    EXPECT_TRUE(CPathDialogs::BrowseSelectionAllowed(L"\\\\server\\share", fake));
    // An empty path and a null pointer are both refused.
    EXPECT_FALSE(CPathDialogs::BrowseSelectionAllowed(L"", fake));
    EXPECT_FALSE(CPathDialogs::BrowseSelectionAllowed(nullptr, fake));
}
