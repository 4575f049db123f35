// Keys collected by a ProfileBatch and written in one go give the file that the same keys written
// one by one give, from every kind of starting file; a copy that is not whole never replaces it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "app/ProfileBatch.h"
#include "app/ProfileKeys.h"
#include "app/StagedFile.h"
#include "support/WindowHarness.h"

using testing_support::MakeScratchDir;

namespace {

std::string ReadBytes(const std::wstring& path) {
    std::string s;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof(buf), &got, nullptr) && got) s.append(buf, got);
    CloseHandle(h);
    return s;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    if (!bytes.empty()) WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(h);
}

struct KeyWrite {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;
};

// Sections interleaved, keys updated and added, a key in another case than the file's, a value
// with '=' and leading blanks, an empty value, a new section.
constexpr KeyWrite kWrites[] = {
    {L"B", L"b1", L"v1"},  {L"A", L"a1", L"1"},   {L"B", L"b3", L"new"}, {L"C", L"c1", L"  lead"},
    {L"A", L"a1", L"2"},   {L"B", L"B2", L"x=y"}, {L"A", L"a2", L""},    {L"b", L"EXTRA", L"upper"},
};

struct StartFile {
    const char* name;
    bool missing;
    const char* bytes;
    bool plain;  // collected by the batch; else written one by one
};

const StartFile kStarts[] = {
    {"no file", true, "", true},
    {"empty file", false, "", true},
    {"the program's own form", false, "[Other]\r\nKeep=1\r\n[B]\r\nb2=old\r\nextra=x\r\nb1=old\r\n", true},
    {"a key twice", false, "[B]\r\nb1=first\r\nb1=second\r\n[A]\r\na1=0\r\n", true},
    {"a section twice", false, "[A]\r\nx=1\r\n[B]\r\nb1=1\r\n[a]\r\ny=2\r\n", false},
    {"line feeds only, no last one", false, "[Other]\nKeep=1\n[B]\nb1=old", true},
    {"a byte above 127", false, "[Other]\r\nName=caf\xE9\r\n[B]\r\nb1=\xE9t\xE9\r\n", true},
    {"comments and blank lines", false, "; mine\r\n[B]\r\n\r\nb1=old\r\n; note\r\nb2=old\r\n", false},
    {"spaces around keys", false, "[B]\r\nb1 = old\r\n  b2=old\r\n", false},
    {"a line without '='", false, "[B]\r\nloose\r\nb1=old\r\n", false},
    {"a key before any section", false, "top=1\r\n[B]\r\nb1=old\r\n", false},
    {"UTF-8 mark", false, "\xEF\xBB\xBF[B]\r\nb1=old\r\n", false},
    // Every section written to there already, one of the file's own last: the copy ends in a key
    // the batch does not write.
    {"comment, a section of the file's own last", false,
     "; mine\r\n[A]\r\na1=0\r\n[B]\r\nb1=old\r\n[C]\r\nc1=x\r\n[Mine]\r\nnote=hello world\r\n", false},
};

class ProfileBatchFile : public ::testing::TestWithParam<StartFile> {};

TEST_P(ProfileBatchFile, GivesTheFileOfTheKeyByKeyWrites) {
    const StartFile& start = GetParam();
    const std::wstring dir = MakeScratchDir(L"profile_batch");
    const std::wstring byKey = dir + L"\\by_key.ini", batched = dir + L"\\batched.ini";
    DeleteFileW(byKey.c_str());
    DeleteFileW(batched.c_str());
    if (!start.missing) {
        WriteBytes(byKey, start.bytes);
        WriteBytes(batched, start.bytes);
    }
    for (const KeyWrite& w : kWrites) WritePrivateProfileStringW(w.section, w.key, w.value, byKey.c_str());

    ProfileBatch batch(batched.c_str());
    EXPECT_EQ(batch.Collecting(), start.plain);
    for (const KeyWrite& w : kWrites) WriteProfileText(w.section, w.key, w.value, batched.c_str());
    EXPECT_EQ(ReadBytes(batched), start.missing ? "<missing>" : start.bytes) << "nothing before the commit";
    EXPECT_TRUE(batch.Commit());
    EXPECT_FALSE(batch.Collecting());

    EXPECT_EQ(ReadBytes(batched), ReadBytes(byKey));
    EXPECT_EQ(batch.FileWrites(), start.plain ? 1 : 0);
    EXPECT_EQ(ReadBytes(batched + L".tmp"), "<missing>") << "no copy left";
}

// Where a full disk cuts the copy, the profile functions having reported success: in the middle,
// a few bytes before the end (inside the last line), and inside the last line's value.
struct Cut {
    const char* name;
    size_t (*at)(const std::string& bytes);
};

size_t InsideLastValue(const std::string& bytes) {
    const size_t last = bytes.find_last_not_of("\r\n");
    if (last == std::string::npos) return bytes.size() / 2;
    const size_t line = bytes.rfind('\n', last);
    const size_t eq = bytes.find('=', line == std::string::npos ? 0 : line + 1);
    if (eq == std::string::npos || eq >= last) return bytes.size() / 2;
    return eq + 1 + (last - eq) / 2;  // keeps at least the value's first byte, drops its last
}

const Cut kCuts[] = {
    {"in half", [](const std::string& b) { return b.size() / 2; }},
    {"4 bytes before the end", [](const std::string& b) { return b.size() > 4 ? b.size() - 4 : 0; }},
    {"inside the last value", InsideLastValue},
};

const Cut* g_cut = nullptr;

void CutCopy(const wchar_t* staged) {
    const std::string bytes = ReadBytes(staged);
    WriteBytes(staged, bytes.substr(0, g_cut->at(bytes)));
}

// A copy that is not whole never replaces the file: the commit fails, the file keeps every byte it
// had and no copy is left, from every kind of starting file and wherever the copy was cut.
TEST_P(ProfileBatchFile, ACopyCutShortLeavesTheFileAsItWas) {
    const StartFile& start = GetParam();
    const std::wstring dir = MakeScratchDir(L"profile_batch_cut");
    const std::wstring file = dir + L"\\cut.ini";
    for (const Cut& cut : kCuts) {
        SCOPED_TRACE(cut.name);
        DeleteFileW(file.c_str());
        if (!start.missing) WriteBytes(file, start.bytes);
        g_cut = &cut;
        SetStagedCopyHookForTest(CutCopy);
        bool committed = true;
        {
            ProfileBatch batch(file.c_str());
            for (const KeyWrite& w : kWrites) WriteProfileText(w.section, w.key, w.value, file.c_str());
            committed = batch.Commit();
        }
        SetStagedCopyHookForTest(nullptr);
        EXPECT_FALSE(committed);
        EXPECT_EQ(ReadBytes(file), start.missing ? "<missing>" : start.bytes);
        EXPECT_EQ(ReadBytes(file + L".tmp"), "<missing>") << "no copy left";
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, ProfileBatchFile, ::testing::ValuesIn(kStarts),
                         [](const ::testing::TestParamInfo<StartFile>& info) { return std::to_string(info.index); });

// Only the thread that opened the batch, and only for its file: another file, and another
// thread's writes to the same file, go to the file at once; a closed batch takes nothing.
TEST(ProfileBatch, TakesOnlyItsThreadsKeysOfItsFile) {
    const std::wstring dir = MakeScratchDir(L"profile_batch_scope");
    const std::wstring mine = dir + L"\\mine.ini", other = dir + L"\\other.ini";
    DeleteFileW(mine.c_str());
    DeleteFileW(other.c_str());
    wchar_t text[16] = {};
    {
        ProfileBatch batch(mine.c_str());
        ASSERT_TRUE(batch.Collecting());
        ProfileBatch second(other.c_str());
        EXPECT_FALSE(second.Collecting()) << "one batch at a time";
        WriteProfileText(L"S", L"k", L"1", other.c_str());
        EXPECT_EQ(GetPrivateProfileIntW(L"S", L"k", -1, other.c_str()), 1u);
        // std::thread: a lambda has no WINAPI calling convention for CreateThread on 32-bit.
        std::thread([&mine] { WriteProfileText(L"S", L"t", L"thread", mine.c_str()); }).join();
        GetPrivateProfileStringW(L"S", L"t", L"", text, 16, mine.c_str());
        EXPECT_STREQ(text, L"thread");
        WriteProfileText(L"S", L"k", L"2", mine.c_str());
        EXPECT_EQ(GetPrivateProfileIntW(L"S", L"k", -1, mine.c_str()), static_cast<UINT>(-1)) << "held until the commit";
        EXPECT_TRUE(batch.Commit());
        EXPECT_EQ(GetPrivateProfileIntW(L"S", L"k", -1, mine.c_str()), 2u);
    }
    WriteProfileText(L"S", L"k", L"3", mine.c_str());
    EXPECT_EQ(GetPrivateProfileIntW(L"S", L"k", -1, mine.c_str()), 3u);
}

}  // namespace
