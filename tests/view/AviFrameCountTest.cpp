// The frame count that decides whether a re-encoded recording replaces the original: the video
// chunks of a file that is its RIFFs end to end, and -1 for anything else, a file cut short or one
// with bytes after its last RIFF.
#include "view/AviFrameCount.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/WindowHarness.h"
#include "tests/view/AviCheck.h"
#include "view/AviWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::wstring Path(const std::wstring& name) {
    static const std::wstring dir = testing_support::MakeScratchDir(L"avi_frame_count");
    return dir + L"\\" + name;
}

// A recording of `frames` small frames by the writer, `perSegment` of them in each RIFF.
Bytes Recording(const wchar_t* name, int frames, uint32_t perSegment) {
    const uint32_t frameBytes = dv::avi::FrameBytesOf(32, 24, 24);
    CAviWriter w({perSegment * frameBytes, 0x7fffffff});
    w.m_nWidth = 32;
    w.m_nHeight = 24;
    w.m_nBitCount = 24;
    w.m_nRate = 30;
    EXPECT_EQ(w.Open(Path(name).c_str()), 1);
    const Bytes pixels(frameBytes, 7);
    for (int i = 0; i < frames; ++i) EXPECT_EQ(w.AddFrame(pixels.data()), 1);
    w.Close();
    return avi_check::LoadFile(Path(name));
}

void Put32(Bytes& b, uint32_t v) {
    const size_t at = b.size();
    b.resize(at + 4);
    std::memcpy(b.data() + at, &v, 4);
}

void PutFcc(Bytes& b, const char (&fcc)[5]) { Put32(b, dv::avi::FourCC(fcc)); }

// RIFF "AVI " holding a "movi" list with one compressed frame of 3 bytes: an odd RIFF, its pad
// byte at the end of the file or not.
Bytes OddRiff(bool pad) {
    Bytes b;
    PutFcc(b, "RIFF");
    Put32(b, 4 + 12 + 8 + 3);
    PutFcc(b, "AVI ");
    PutFcc(b, "LIST");
    Put32(b, 4 + 8 + 3);
    PutFcc(b, "movi");
    PutFcc(b, "00dc");
    Put32(b, 3);
    for (uint8_t v : {1, 2, 3}) b.push_back(v);
    if (pad) b.push_back(0);
    return b;
}

Bytes Joined(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void Save(const std::wstring& path, const Bytes& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    EXPECT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr));
    CloseHandle(h);
}

TEST(AviFrameCount, OnlyAFileOfWholeRiffsCounts) {
    const Bytes one = Recording(L"one.avi", 3, 10);
    const Bytes four = Recording(L"four.avi", 7, 2);  // "AVI " and three "AVIX"
    Bytes junk;
    PutFcc(junk, "JUNK");
    Put32(junk, 4);
    Put32(junk, 0);
    Bytes foreignRiff = one;
    if (foreignRiff.size() >= 12) std::memcpy(foreignRiff.data() + 8, "WAVE", 4);
    struct Case { const char* name; Bytes file; int64_t frames; };
    const Case cases[] = {
        {"one RIFF", one, 3},
        {"four segments", four, 7},
        {"an odd RIFF with its pad byte", OddRiff(true), 1},
        {"an odd RIFF without its pad byte", OddRiff(false), 1},
        {"a whole JUNK chunk after the last RIFF", Joined(four, junk), -1},
        // The multiplexer's empty header of no name; anything more or else is refused.
        {"eight zero bytes after the last RIFF", Joined(four, Bytes(8, 0)), 7},
        {"sixteen zero bytes after the last RIFF", Joined(four, Bytes(16, 0)), -1},
        {"an empty chunk with a name after the last RIFF", Joined(one, {'J', 'U', 'N', 'K', 0, 0, 0, 0}), -1},
        {"three bytes after the last RIFF", Joined(one, {0, 0, 0}), -1},
        {"seven bytes after the last RIFF", Joined(one, Bytes(7, 0)), -1},
        {"eight zero bytes after an odd RIFF without its pad", Joined(OddRiff(false), Bytes(8, 0)), -1},
        {"a second \"AVI \" after the first", Joined(one, one), -1},
        {"cut short by one byte", Bytes(four.begin(), four.end() - 1), -1},
        {"no AVI", foreignRiff, -1},
        {"empty", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = Path(L"case.avi");
        Save(path, c.file);
        EXPECT_EQ(dv::avi::CountVideoFrames(path.c_str()), c.frames);
    }
}

}  // namespace
