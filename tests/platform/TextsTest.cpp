// Texts by string id from the module of a language, and bounded wide formatting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Texts.h"
#include "support/WindowHarness.h"

using testing_support::BinDir;

namespace {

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
