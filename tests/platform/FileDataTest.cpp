// The file wrapper: files opened for reading and writing, files and resources held whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/FileData.h"
#include "platform/Texts.h"
#include "support/WindowHarness.h"

using testing_support::MakeScratchDir;

namespace {

// Opens with read and write sharing, so it can read a file that a CFileData still holds. It reads
// at most 4096 bytes in one call and widens each byte to one wchar_t, so ASCII content compares
// directly against wide literals. A file that cannot be opened yields a marker text rather than
// failing the test.
std::wstring ReadAll(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return L"<missing>";
    char buf[4096];
    DWORD got = 0;
    ReadFile(h, buf, sizeof(buf), &got, nullptr);
    CloseHandle(h);
    return std::wstring(buf, buf + got);
}

// Creates or replaces the file with the text (no terminating zero).
void WriteAll(const std::wstring& path, const char* text) {
    // CREATE_ALWAYS truncates an existing file. The ASSERT returns only from this helper, not from
    // the calling test.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    WriteFile(h, text, static_cast<DWORD>(strlen(text)), &put, nullptr);
    CloseHandle(h);
}

}  // namespace

class FileDataTest : public ::testing::Test {
protected:
    std::wstring dir = MakeScratchDir(L"filedata");
    std::wstring file = dir + L"\\data.txt";
};

// The old 12 bytes must be gone after OpenWrite, with m_nSize 0, and only the formatted
// "7\tabc\r\n" read back once the inner block has ended f.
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
    // Close succeeds once and clears m_hFile. The second Close has no handle to close and returns
    // false.
    EXPECT_TRUE(g.Close());
    EXPECT_EQ(g.m_hFile, nullptr);
    EXPECT_FALSE(g.Close());
    EXPECT_EQ(ReadAll(fresh), L"x");
}

// The outside handle is opened with share mode 0, so every open mode fails against it, even Load
// asking for FILE_SHARE_READ. No failed attempt may leave a handle behind or touch the content.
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

// OpenAlways reports the existing 6 bytes in both size fields and writes from offset 0 without
// truncating, so "XY" over "abcdef" gives "XYcdef". A missing file is created with size 0.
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
    // After the failed open there is no file, so RefreshSize has nothing to measure and returns
    // false.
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
    // Load reads the whole file into its own buffer and closes the handle. m_pBegin to m_pEnd
    // spans exactly the 10 bytes, and a failed Load clears m_pData.
    const BYTE* d = f.Load(file.c_str(), nullptr, nullptr, FILE_SHARE_READ);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(f.m_hFile, nullptr);
    EXPECT_EQ(f.m_nSize, 10u);
    EXPECT_EQ(f.m_pBegin, d);
    EXPECT_EQ(f.m_pEnd, d + 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d), 10), "whole file");
    EXPECT_EQ(f.Load((dir + L"\\none").c_str(), nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(f.m_pData, nullptr);

    // A resource is used where it lies in the module (m_pBuffer stays null). Only the first 14
    // bytes are compared because the test allows m_nSize to be larger.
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
    // The 3000 characters exceed the formatting buffer, so exactly kTextMax - 1 bytes reach the
    // file and Printf still reports success.
    EXPECT_EQ(ReadAll(file).size(), kTextMax - 1);
    CFileData none;
    EXPECT_FALSE(none.WriteText(L"no file"));

    // Non-ASCII text comes out exactly as the ANSI code page converts it, whatever its width.
    const wchar_t* text = L"caf\u00e9 \u89d2\u5ea6 \u00b0";
    char expected[64] = {};
    // The length -1 converts the terminator too, so n counts it and n - 1 bytes are compared.
    int n = WideCharToMultiByte(CP_ACP, 0, text, -1, expected, sizeof(expected), nullptr, nullptr);
    ASSERT_GT(n, 1);
    ASSERT_NE(f.OpenWrite(file.c_str()), nullptr);
    EXPECT_TRUE(f.WriteText(text));
    f.Close();
    EXPECT_EQ(ReadAll(file), std::wstring(expected, expected + n - 1));
}
