// The index the project's AVI reader filter delivers frames from, over files of the program's own
// recording writer: through "idx1", by walking "movi", across OpenDML "AVIX" segments, cut short,
// and refusing damaged headers.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "sim/AviStreamIndex.h"
#include "view/AviWriter.h"

using dv::sim::AviStreamIndex;
using dv::sim::AviVideoStream;

namespace {

// 37 pixels of 3 bytes make 111, so each row takes one byte of padding to reach 112.
constexpr int kWidth = 37;  // rows padded to 4 bytes
constexpr int kHeight = 11;

// Byte i of picture `seed` is i × 3 + seed × 29, cut to 8 bits, so picture 1 begins 29, 32, 35.
// Neighbouring frames therefore differ, and a frame read from the wrong offset fails the byte
// comparison.
std::vector<uint8_t> Picture(uint32_t bytes, int seed) {
    std::vector<uint8_t> p(bytes);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 3 + seed * 29);
    return p;
}

// The written file's bytes, with the pictures in the order they were added.
struct Recording {
    std::vector<uint8_t> file;
    std::vector<std::vector<uint8_t>> pictures;
};

// `frames` pictures through the program's writer, read back as bytes.
Recording Record(int frames, const dv::avi::SegmentLimits& limits = {}) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"dv_avi_index.avi";
    Recording r;
    {
        CAviWriter writer(limits);
        writer.m_nWidth = kWidth;
        writer.m_nHeight = kHeight;
        writer.m_nBitCount = 24;
        writer.m_nRate = 25;
        if (!writer.Open(path.c_str())) return r;
        for (int i = 0; i < frames; ++i) {
            r.pictures.push_back(Picture(writer.FrameBytes(), i));
            writer.AddFrame(r.pictures.back().data());
        }
        writer.m_nRate = 0;  // keep the open-time rate
        writer.Close();
    }
    // On a failure the returned file is empty, which each test asserts against. The temp file is
    // deleted once its bytes are in memory.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return r;
    r.file.resize(GetFileSize(h, nullptr));
    DWORD got = 0;
    ReadFile(h, r.file.data(), static_cast<DWORD>(r.file.size()), &got, nullptr);
    CloseHandle(h);
    DeleteFileW(path.c_str());
    return r;
}

// The reader captures `file` by reference, so the vector must outlive Parse. Checking offset first
// keeps file.size() - offset from wrapping, and comparing size with the rest avoids an offset +
// size overflow: in a 100-byte file, offset 90 with size 20 fails since 20 > 10.
dv::sim::AviReadFn ReaderOf(const std::vector<uint8_t>& file) {
    return [&file](uint64_t offset, uint32_t size, void* out) {
        if (offset > file.size() || size > file.size() - offset) return false;
        std::memcpy(out, file.data() + offset, size);
        return true;
    };
}

bool Parse(AviStreamIndex& index, const std::vector<uint8_t>& file) {
    return index.Parse(ReaderOf(file), file.size());
}

// Returns the first position at or after `from` where the four characters occur, or npos when they
// do not.
size_t Find(const std::vector<uint8_t>& f, const char (&fcc)[5], size_t from = 0) {
    for (size_t i = from; i + 4 <= f.size(); ++i)
        if (std::memcmp(f.data() + i, fcc, 4) == 0) return i;
    return std::string::npos;
}

// Every frame of the stream holds the picture recorded in its place.
void ExpectFrames(const AviVideoStream& s, const Recording& r) {
    ASSERT_EQ(s.frames.size(), r.pictures.size());
    EXPECT_EQ(s.frameCount, r.pictures.size());
    for (size_t i = 0; i < s.frames.size(); ++i) {
        const dv::sim::AviFrame& f = s.frames[i];
        // Frames are numbered from zero in file order, and each must lie wholly inside the file.
        EXPECT_EQ(f.number, i);
        ASSERT_EQ(f.size, r.pictures[i].size()) << "frame " << i;
        ASSERT_LE(f.offset + f.size, r.file.size());
        EXPECT_EQ(std::memcmp(r.file.data() + f.offset, r.pictures[i].data(), f.size), 0) << "frame " << i;
    }
}

}  // namespace

TEST(AviStreamIndex, ARecordingIsReadThroughItsOldIndexWithItsFormatAndRate) {
    const Recording r = Record(4);
    ASSERT_FALSE(r.file.empty());
    AviStreamIndex index;
    ASSERT_TRUE(Parse(index, r.file));
    EXPECT_TRUE(index.UsedOldIndex());
    ASSERT_EQ(index.Streams().size(), 1u);
    const AviVideoStream& s = index.Streams()[0];
    EXPECT_EQ(s.streamNumber, 0u);
    EXPECT_EQ(s.FrameTime(), 400000);  // 25 frames per second
    ASSERT_GE(s.format.size(), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER h;
    std::memcpy(&h, s.format.data(), sizeof(h));
    EXPECT_EQ(h.biWidth, kWidth);
    EXPECT_EQ(h.biHeight, kHeight);
    EXPECT_EQ(h.biBitCount, 24);
    ExpectFrames(s, r);
}

TEST(AviStreamIndex, WithoutAnOldIndexTheMoviListIsWalked) {
    Recording r = Record(3);
    // Renaming the idx1 chunk to JUNK leaves a chunk the parser skips, so the frames can only come
    // from walking movi.
    const size_t idx1 = Find(r.file, "idx1");
    ASSERT_NE(idx1, std::string::npos);
    std::memcpy(r.file.data() + idx1, "JUNK", 4);
    AviStreamIndex index;
    ASSERT_TRUE(Parse(index, r.file));
    EXPECT_FALSE(index.UsedOldIndex());
    ASSERT_EQ(index.Streams().size(), 1u);
    ExpectFrames(index.Streams()[0], r);
}

TEST(AviStreamIndex, OpenDmlSegmentsAfterTheFirstAreRead) {
    dv::avi::SegmentLimits limits;
    // At two frames a segment, the five frames spread over a first RIFF and further AVIX ones.
    limits.maxFrames = 2;
    const Recording r = Record(5, limits);
    ASSERT_NE(Find(r.file, "AVIX"), std::string::npos) << "the writer made no further segment";
    AviStreamIndex index;
    ASSERT_TRUE(Parse(index, r.file));
    EXPECT_FALSE(index.UsedOldIndex()) << "the first segment's idx1 lists only its own frames";
    ASSERT_EQ(index.Streams().size(), 1u);
    ExpectFrames(index.Streams()[0], r);
}

TEST(AviStreamIndex, ACutRecordingKeepsTheFramesBeforeTheCut) {
    Recording r = Record(3);
    const size_t idx1 = Find(r.file, "idx1");
    ASSERT_NE(idx1, std::string::npos);
    // Cut inside the third frame: no index, the last chunk passes the end.
    r.file.resize(idx1 - r.pictures[2].size() / 2);
    // Only the two whole frames before the cut are expected.
    r.pictures.resize(2);
    AviStreamIndex index;
    ASSERT_TRUE(Parse(index, r.file));
    ASSERT_EQ(index.Streams().size(), 1u);
    ExpectFrames(index.Streams()[0], r);
}

TEST(AviStreamIndex, DamagedHeadersAreRefused) {
    const Recording good = Record(2);
    ASSERT_FALSE(good.file.empty());
    // Each case damages a copy of a good file in one four-byte field and expects Parse to refuse
    // it.
    struct Case {
        const char* what;
        const char* fcc;  // the field found by this fourcc ...
        int offset;       // ... at this distance from it
        uint32_t value;
    };
    // For "strl" the field 4 bytes before it is the size of its LIST, and for "strf" the field 4
    // bytes after it is the chunk's size. 0x7fffff00 makes each size far larger than the file.
    const Case cases[] = {
        {"not a RIFF file", "RIFF", 0, 0x58585858},
        {"not an AVI form", "AVI ", 0, 0x58585858},
        {"a stream list passing its header list", "strl", -4, 0x7fffff00},
        {"a format too large to be a bitmap header", "strf", 4, 0x7fffff00},
        {"no video stream", "vids", 0, 0x73647561},  // "auds"
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = good.file;
        char fcc[5] = {};
        std::memcpy(fcc, c.fcc, 4);
        size_t at = 0;
        // Finds the first occurrence, and the assert below stops the case when none is found.
        for (; at + 4 <= file.size() && std::memcmp(file.data() + at, fcc, 4) != 0; ++at) {}
        ASSERT_LT(at + 4, file.size()) << c.what;
        std::memcpy(file.data() + at + c.offset, &c.value, 4);
        AviStreamIndex index;
        EXPECT_FALSE(Parse(index, file)) << c.what;
    }
    AviStreamIndex empty;
    // A length of zero is refused even though the reader itself could serve the bytes.
    EXPECT_FALSE(empty.Parse(ReaderOf(good.file), 0)) << "an empty file";
}
