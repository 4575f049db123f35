// The AVI writer's files byte by byte: the header layout, every size field (walked as RIFF chunks),
// the "ix00", "idx1" and super indexes against the chunks they index, the segment rules and the
// frames' pixels. Frames are given as DIB rows (bottom-up, padded to 4 bytes).
#include "view/AviWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/DibImage.h"
#include "support/WindowHarness.h"
#include "tests/view/AviCheck.h"
#include "tests/view/RiffWalker.h"

using namespace riff_walker;
using avi_check::AllFrames;
using avi_check::CheckAvi;
using avi_check::Segment;

namespace {

constexpr uint64_t kMaxRiffBytes = avi_check::kMaxRiffBytes;
constexpr uint32_t kMoviStart = avi_check::kMoviStart;

using Frame = std::vector<uint8_t>;

// A frame whose every byte depends on its place and the frame number, so a shifted row, a sheared
// picture or a swapped frame shows. The row pad bytes carry a mark of their own.
Frame MakeFrame(int width, int height, int index) {
    const int stride = DibStride(width, 24);
    Frame f(static_cast<size_t>(stride) * height, 0xEE);
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width * 3; ++i) f[static_cast<size_t>(y) * stride + i] = static_cast<uint8_t>(i * 7 + y * 13 + index * 31);
    return f;
}

using avi_check::LoadFile;

class AviWriterTest : public ::testing::Test {
protected:
    static std::wstring Path(const std::wstring& name) {
        static const std::wstring dir = testing_support::MakeScratchDir(L"avi_writer");
        return dir + L"\\" + name;
    }

    // Opens at 30 frames per second, adds `count` frames and closes with `rateX100`.
    static std::vector<Frame> Record(CAviWriter& w, const std::wstring& path, int width, int height, int count,
                                     uint32_t rateX100 = 2500) {
        w.m_nWidth = width;
        w.m_nHeight = height;
        w.m_nBitCount = 24;
        w.m_nRate = 30;
        std::vector<Frame> frames;
        EXPECT_EQ(w.Open(path.c_str()), 1);
        for (int i = 0; i < count; ++i) {
            frames.push_back(MakeFrame(width, height, i));
            EXPECT_EQ(w.AddFrame(frames.back().data()), 1) << "frame " << i;
        }
        w.m_nRate = rateX100;
        EXPECT_EQ(w.Close(), 0);
        return frames;
    }

    static void ExpectPixels(const std::vector<uint8_t>& file, const std::vector<uint64_t>& chunks,
                             const std::vector<Frame>& frames) {
        ASSERT_EQ(chunks.size(), frames.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            ASSERT_LE(chunks[i] + 8 + frames[i].size(), file.size());
            EXPECT_TRUE(std::equal(frames[i].begin(), frames[i].end(), file.begin() + chunks[i] + 8)) << "frame " << i;
        }
    }
};

TEST(AviWriterFormatTest, FrameBytesArePaddedRowsAndSegmentsStayUnderTheRiffBound) {
    struct Case { int width, height, bits; uint32_t frameBytes, perRiff; };
    const Case cases[] = {
        {640, 480, 24, 921600, 2322},     // the budget decides
        {2448, 2048, 24, 15040512, 142},
        {1001, 10, 24, 3004 * 10, 71238},  // rows padded from 3003 to 3004 bytes
        {32, 24, 24, 2304, 919291},       // tiny frames: the RIFF bound decides, not the budget
        {1, 1, 24, 4, 1 << 20},           // the index held in memory decides
        {640, 480, 32, 1228800, 1741},
        {641, 480, 16, 1284 * 480, 3472},
        {0, 480, 24, 0, 0},
        {640, 0, 24, 0, 0},
        {640, -480, 24, 0, 0},  // top-down rows are not recorded
        {640, 480, 8, 0, 0},    // would need a colour table
        {65536, 65536, 24, 0, 0},
        {40000, 20000, 24, 0, 0},  // one frame larger than a segment
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.bits));
        const uint32_t bytes = dv::avi::FrameBytesOf(c.width, c.height, c.bits);
        const uint32_t perRiff = dv::avi::FramesPerRiff(bytes, {});
        if (c.width != 40000) {
            EXPECT_EQ(bytes, c.frameBytes);
        }
        EXPECT_EQ(perRiff, c.perRiff);
        if (!perRiff) continue;
        // A full first RIFF: headers up to the first frame, the frames with chunk headers and both
        // index entries, the "ix00" and "idx1" heads.
        const uint64_t full = kMoviStart + uint64_t{perRiff} * (bytes + 8 + 8 + 16) + 32 + 8;
        EXPECT_LE(full, kMaxRiffBytes);
        EXPECT_LE(uint64_t{perRiff} * bytes, 2140000000u);
    }
}

TEST_F(AviWriterTest, HeaderHoldsTheLayoutAndTheClosingPatches) {
    CAviWriter w;
    Record(w, Path(L"layout.avi"), 640, 480, 3);
    const std::vector<uint8_t> f = LoadFile(Path(L"layout.avi"));
    struct Field { uint32_t offset; uint32_t value; };
    auto fcc = [](const char (&s)[5]) { return Chunk::Fcc(s); };
    const Field fields[] = {
        {0, fcc("RIFF")}, {8, fcc("AVI ")}, {12, fcc("LIST")}, {16, 16844}, {20, fcc("hdrl")},
        {24, fcc("avih")}, {28, 56}, {32, 40000}, {36, 921608 * 30}, {40, 0}, {44, 0x10010}, {48, 3},
        {52, 0}, {56, 1}, {60, 0}, {64, 640}, {68, 480}, {72, 0}, {84, 0},
        {88, fcc("LIST")}, {92, 16500}, {96, fcc("strl")}, {100, fcc("strh")}, {104, 56},
        {108, fcc("vids")}, {112, fcc("DIB ")}, {116, 0}, {120, 0}, {124, 0}, {128, 400000},
        {132, 10000000}, {136, 0}, {140, 3}, {144, 921608}, {148, 0}, {152, 0}, {156, 0}, {160, 0},
        {164, fcc("strf")}, {168, 40}, {172, 40}, {176, 640}, {180, 480}, {184, 1 | 24 << 16}, {188, 0},
        {192, 921600}, {196, 0}, {208, 0},
        {212, fcc("indx")}, {216, 16376}, {220, 4}, {224, 1}, {228, fcc("00db")}, {232, 0}, {240, 0},
        {16596, fcc("LIST")}, {16600, 260}, {16604, fcc("odml")}, {16608, fcc("dmlh")}, {16612, 248},
        {16616, 3}, {16620, 0}, {16860, 0},
        {16864, fcc("JUNK")}, {16868, 1548}, {18420, fcc("LIST")}, {18428, fcc("movi")},
        {18432, fcc("00db")}, {18436, 921600},
    };
    for (const Field& x : fields) EXPECT_EQ(U32(f, x.offset), x.value) << "offset " << x.offset;
    EXPECT_EQ(w.m_nSuperIndexOffset, 212u);
    EXPECT_EQ(U32(f, 4) + 8, f.size()) << "one RIFF, the whole file";
}

TEST_F(AviWriterTest, ShortRecordingIsOneRiffWithBothIndexes) {
    CAviWriter w;
    const std::vector<Frame> frames = Record(w, Path(L"short.avi"), 640, 480, 5);
    const std::vector<uint8_t> f = LoadFile(Path(L"short.avi"));
    const std::vector<Segment> segments = CheckAvi(f, 921600);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].riffBytes, f.size());
    ExpectPixels(f, AllFrames(segments), frames);
    EXPECT_FALSE(w.m_hFile);
    EXPECT_EQ(w.m_nTotalFrames, 5u);
}

TEST_F(AviWriterTest, SegmentsSplitAtTheLimitWithoutEmptyOnes) {
    struct Case { const wchar_t* name; int frames; std::vector<size_t> perSegment; };
    const Case cases[] = {
        {L"seg1.avi", 1, {1}},
        {L"seg3.avi", 3, {3}},          // exactly full: no "AVIX" after it
        {L"seg4.avi", 4, {3, 1}},
        {L"seg9.avi", 9, {3, 3, 3}},
        {L"seg10.avi", 10, {3, 3, 3, 1}},
    };
    const int width = 37, height = 23;  // odd rows: 111 bytes padded to 112
    const uint32_t frameBytes = 112 * 23;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames");
        CAviWriter w({3 * frameBytes, 0x7fffffff});
        const std::vector<Frame> frames = Record(w, Path(c.name), width, height, c.frames);
        EXPECT_EQ(w.m_nFramesPerRiff, 3u);
        const std::vector<uint8_t> f = LoadFile(Path(c.name));
        const std::vector<Segment> segments = CheckAvi(f, frameBytes);
        std::vector<size_t> counts;
        uint64_t covered = 0;
        for (const Segment& s : segments) {
            counts.push_back(s.frames.size());
            covered += s.riffBytes;
        }
        EXPECT_EQ(counts, c.perSegment);
        EXPECT_EQ(covered, f.size());
        ExpectPixels(f, AllFrames(segments), frames);
    }
}

TEST_F(AviWriterTest, OddWidthRecordsWholePaddedRows) {
    CAviWriter w;
    const std::vector<Frame> frames = Record(w, Path(L"odd.avi"), 1001, 7, 4);
    EXPECT_EQ(w.FrameBytes(), 3004u * 7);
    const std::vector<uint8_t> f = LoadFile(Path(L"odd.avi"));
    const std::vector<Segment> segments = CheckAvi(f, 3004 * 7);
    ASSERT_EQ(segments.size(), 1u);
    // Every row of the file starts where a reader of padded rows looks for it.
    ExpectPixels(f, segments[0].frames, frames);
}

TEST_F(AviWriterTest, TinyFramesFillEveryRiffUpToTheBoundAndNoFurther) {
    const uint32_t riffBound = 40000;
    CAviWriter w({2000000000, riffBound});
    const std::vector<Frame> frames = Record(w, Path(L"bound.avi"), 32, 24, 40);
    const std::vector<uint8_t> f = LoadFile(Path(L"bound.avi"));
    const std::vector<Segment> segments = CheckAvi(f, 2304);
    ASSERT_GE(segments.size(), 3u);
    for (const Segment& s : segments) EXPECT_LE(s.riffBytes, riffBound);
    // One frame more (its chunk and both index entries) would not have fitted the first RIFF.
    EXPECT_GT(segments[0].riffBytes + 2304 + 8 + 8 + 16, riffBound);
    ExpectPixels(f, AllFrames(segments), frames);
}

TEST_F(AviWriterTest, CloseSetsTheMeasuredRateOrKeepsTheOpenRate) {
    struct Case { uint32_t rateX100; uint32_t microSeconds, scale; };
    const Case cases[] = {
        {2500, 40000, 400000},   // 25.00 frames per second
        {2997, 33366, 333667},
        {50, 2000000, 20000000},
        {0, 33333, 333333},      // no measured rate: the 30 of the open stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rateX100);
        CAviWriter w;
        Record(w, Path(L"rate.avi"), 32, 24, 2, c.rateX100);
        const std::vector<uint8_t> f = LoadFile(Path(L"rate.avi"));
        EXPECT_EQ(U32(f, 32), c.microSeconds);
        EXPECT_EQ(U32(f, 128), c.scale);
        EXPECT_EQ(U32(f, 132), 10000000u);
        CheckAvi(f, 2304);
    }
}

TEST_F(AviWriterTest, SuperIndexFullCompletesTheFileAndRefusesTheFrame) {
    CAviWriter w({2304, 0x7fffffff});  // one frame per segment
    const std::wstring path = Path(L"full.avi");
    w.m_nWidth = 32;
    w.m_nHeight = 24;
    w.m_nBitCount = 24;
    w.m_nRate = 30;
    ASSERT_EQ(w.Open(path.c_str()), 1);
    std::vector<Frame> frames;
    for (int i = 0; i < 1022; ++i) {
        frames.push_back(MakeFrame(32, 24, i));
        ASSERT_EQ(w.AddFrame(frames.back().data()), 1) << "frame " << i;
    }
    const Frame extra = MakeFrame(32, 24, 1022);
    EXPECT_EQ(w.AddFrame(extra.data()), 0);
    EXPECT_FALSE(w.m_hFile);
    EXPECT_EQ(w.AddFrame(extra.data()), 0);
    w.m_nRate = 2500;
    w.Close();  // the caller's close finds no file

    const std::vector<uint8_t> f = LoadFile(path);
    const std::vector<Segment> segments = CheckAvi(f, 2304);
    EXPECT_EQ(segments.size(), 1022u);
    EXPECT_EQ(U32(f, 48), 1022u);
    EXPECT_EQ(U32(f, 32), 33333u) << "completed with the open-time rate";
    ExpectPixels(f, AllFrames(segments), frames);
}

// A disk that fills up at one chosen write: that write lands only its first half and fails, and
// from then on every write that would grow the file past the room it has fails; writes inside the
// file (size patches, the header block) still land, as they do on a full disk. What the writer
// cuts off comes back as room (Space::Freed, a disk of its own), or is taken at once by another
// writer (Space::Held: the file never grows again).
class FillingDiskWriter : public CAviWriter {
public:
    enum class Write { FramePixels, Ix00, Idx1, SizePatch };
    enum class Space { Held, Freed };
    FillingDiskWriter(const dv::avi::SegmentLimits& limits, Write failing, int occurrence, Space space)
        : CAviWriter(limits), m_failing(failing), m_occurrence(occurrence), m_space(space) {}
    bool Full() const { return m_full; }

protected:
    bool WriteBytes(const void* data, DWORD size) override {
        if (!m_full && Is(m_failing, data, size) && ++m_seen == m_occurrence) {
            m_full = true;
            CAviWriter::WriteBytes(data, size / 2);
            m_capacity = FileSize();
            return false;
        }
        const int64_t room = m_space == Space::Freed ? m_capacity : FileSize();
        if (m_full && Position() + size > room) return false;
        return CAviWriter::WriteBytes(data, size);
    }

private:
    bool Is(Write kind, const void* data, DWORD size) const {
        const auto starts = [&](const char (&fcc)[5]) { return size >= 4 && std::memcmp(data, fcc, 4) == 0; };
        switch (kind) {
            case Write::FramePixels: return size == FrameBytes();
            case Write::Ix00: return starts("ix00");
            case Write::Idx1: return starts("idx1");
            case Write::SizePatch: return size == 4;
        }
        return false;
    }
    int64_t Position() const {
        LARGE_INTEGER here{};
        SetFilePointerEx(m_hFile, LARGE_INTEGER{}, &here, FILE_CURRENT);
        return here.QuadPart;
    }
    int64_t FileSize() const {
        LARGE_INTEGER size{};
        GetFileSizeEx(m_hFile, &size);
        return size.QuadPart;
    }

    Write m_failing;
    int m_occurrence;
    Space m_space;
    int m_seen = 0;
    bool m_full = false;
    int64_t m_capacity = 0;  // the file's size when the disk filled
};

// The disk fills at each write that ends a segment or adds a frame, at the stop and at a segment
// change (three frames a segment): every file stays a walkable AVI in which every frame is in an
// index and the headers count what the indexes list; the frames are the first ones accepted. An
// index that does not fit takes the room of the segment's last frames; where even that room is
// gone the segment's frames go (the first RIFF keeps its headers), never a frame without an index.
TEST_F(AviWriterTest, AFullDiskLeavesAWalkableFileOfIndexedFrames) {
    using Write = FillingDiskWriter::Write;
    using Space = FillingDiskWriter::Space;
    struct Case {
        const wchar_t* name;
        Write failing;
        int occurrence;  // of that kind of write
        Space space;
        int frames;      // offered
        std::vector<int> accepted;  // AddFrame's results
        std::vector<size_t> perSegment;  // frames the file keeps, all indexed
        bool idx1;
    };
    const Case cases[] = {
        // The last frame before the stop: the "ix00" of the one frame of the "AVIX" fits in the
        // room the failed frame left; where that room is gone the segment goes.
        {L"failed.avi", Write::FramePixels, 5, Space::Held, 5, {1, 1, 1, 1, 0}, {3}, true},
        {L"failed_freed.avi", Write::FramePixels, 5, Space::Freed, 5, {1, 1, 1, 1, 0}, {3, 1}, true},
        // The first frame of a new segment: the empty segment is cut off at the stop.
        {L"full_frame_segment.avi", Write::FramePixels, 4, Space::Held, 5, {1, 1, 1, 0, 0}, {3}, true},
        // The "ix00" at the stop: the last frame makes room for the index of the one before.
        {L"full_ix00_stop.avi", Write::Ix00, 2, Space::Held, 5, {1, 1, 1, 1, 1}, {3}, true},
        {L"full_ix00_stop_freed.avi", Write::Ix00, 2, Space::Freed, 5, {1, 1, 1, 1, 1}, {3, 1}, true},
        // The first RIFF's "ix00" at the segment change: two frames indexed, or none left.
        {L"full_ix00_segment.avi", Write::Ix00, 1, Space::Held, 5, {1, 1, 1, 0, 0}, {0}, false},
        {L"full_ix00_segment_freed.avi", Write::Ix00, 1, Space::Freed, 5, {1, 1, 1, 0, 0}, {2}, true},
        // Without its "idx1" the first RIFF is still indexed by its "ix00".
        {L"full_idx1_stop.avi", Write::Idx1, 1, Space::Held, 2, {1, 1}, {2}, false},
        {L"full_idx1_segment.avi", Write::Idx1, 1, Space::Held, 5, {1, 1, 1, 0, 0}, {3}, false},
        // Size patches do not grow the file: the one that failed is made again before the close.
        {L"full_patch_stop.avi", Write::SizePatch, 3, Space::Held, 5, {1, 1, 1, 1, 1}, {3, 2}, true},
        {L"full_patch_segment.avi", Write::SizePatch, 1, Space::Held, 5, {1, 1, 1, 0, 0}, {3}, true},
    };
    const int width = 37, height = 23;
    const uint32_t frameBytes = 112 * 23;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
        FillingDiskWriter w({3 * frameBytes, 0x7fffffff}, c.failing, c.occurrence, c.space);
        w.m_nWidth = width;
        w.m_nHeight = height;
        w.m_nBitCount = 24;
        w.m_nRate = 30;
        ASSERT_EQ(w.Open(Path(c.name).c_str()), 1);
        std::vector<int> results;
        std::vector<Frame> written;
        for (int i = 0; i < c.frames; ++i) {
            const Frame frame = MakeFrame(width, height, i);
            results.push_back(w.AddFrame(frame.data()));
            if (results.back()) written.push_back(frame);
        }
        w.m_nRate = 2500;
        w.Close();
        EXPECT_TRUE(w.Full()) << "the disk never filled";
        EXPECT_FALSE(w.m_hFile);
        EXPECT_EQ(results, c.accepted);

        const std::vector<uint8_t> f = LoadFile(Path(c.name));
        const std::vector<Segment> segments = CheckAvi(f, frameBytes, false);
        std::vector<size_t> counts;
        uint64_t covered = 0;
        for (const Segment& s : segments) {
            counts.push_back(s.frames.size());
            covered += s.riffBytes;
        }
        EXPECT_EQ(counts, c.perSegment);
        EXPECT_EQ(!segments.empty() && segments[0].idx1, c.idx1);
        EXPECT_EQ(covered, f.size()) << "the file ends with its last RIFF";
        const std::vector<uint64_t> chunks = AllFrames(segments);
        ASSERT_LE(chunks.size(), written.size());
        EXPECT_EQ(w.m_nTotalFrames, chunks.size()) << "the writer counts the frames the file keeps";
        ExpectPixels(f, chunks, std::vector<Frame>(written.begin(), written.begin() + chunks.size()));
    }
}

TEST_F(AviWriterTest, OpenRefusesWhatItCannotRecord) {
    struct Case { const wchar_t* name; int width, height, bits; uint32_t rate; };
    const Case cases[] = {
        {L"rate0.avi", 32, 24, 24, 0},
        {L"width0.avi", 0, 24, 24, 30},
        {L"bits8.avi", 32, 24, 8, 30},
        {L"missing\\folder.avi", 32, 24, 24, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.bits) + " " + std::to_string(c.rate));
        CAviWriter w;
        w.m_nWidth = c.width;
        w.m_nHeight = c.height;
        w.m_nBitCount = static_cast<uint16_t>(c.bits);
        w.m_nRate = c.rate;
        EXPECT_EQ(w.Open(Path(c.name).c_str()), 0);
        EXPECT_FALSE(w.m_hFile);
        EXPECT_EQ(GetFileAttributesW(Path(c.name).c_str()), INVALID_FILE_ATTRIBUTES) << "no file left";
        const Frame frame = MakeFrame(32, 24, 0);
        EXPECT_EQ(w.AddFrame(frame.data()), 0);
    }
}

TEST_F(AviWriterTest, ResetAndReopenCompleteAnOpenRecording) {
    const std::wstring first = Path(L"dropped.avi");
    const std::wstring second = Path(L"next.avi");
    std::vector<Frame> frames;
    {
        CAviWriter w;
        w.m_nWidth = 32;
        w.m_nHeight = 24;
        w.m_nBitCount = 24;
        w.m_nRate = 30;
        ASSERT_EQ(w.Open(first.c_str()), 1);
        for (int i = 0; i < 3; ++i) {
            frames.push_back(MakeFrame(32, 24, i));
            ASSERT_EQ(w.AddFrame(frames.back().data()), 1);
        }
        ASSERT_EQ(w.Open(second.c_str()), 1);  // the first file is completed, not dropped
        ASSERT_EQ(w.AddFrame(frames[0].data()), 1);
    }  // and the second by the destructor
    for (const std::wstring* path : {&first, &second}) {
        const std::vector<uint8_t> f = LoadFile(*path);
        const std::vector<Segment> segments = CheckAvi(f, 2304);
        EXPECT_EQ(U32(f, 32), 33333u);
        if (path == &first) ExpectPixels(f, AllFrames(segments), frames);
        else ExpectPixels(f, AllFrames(segments), {frames[0]});
    }
}

// Files for the independent reader (tests/view/ffprobe_check.sh): a one-segment and a four-segment
// recording, each with the stream line ffprobe should print and the last frame as the reader
// returns it (top-down, rows unpadded, blue-green-red). The check names its own scratch folder in
// DRAVION_AVI_READER_DIR, so a test run beside it never empties the folder it reads.
TEST(AviReaderFiles, WritesRecordingsForTheReader) {
    const wchar_t* folder = _wgetenv(L"DRAVION_AVI_READER_DIR");
    const std::wstring dir = testing_support::MakeScratchDir(folder && *folder ? folder : L"avi_reader");
    struct Case { const wchar_t* name; int width, height, frames, perRiff; };
    const Case cases[] = {{L"single", 1001, 9, 12, 0}, {L"multi", 37, 23, 10, 3}};
    for (const Case& c : cases) {
        const uint32_t frameBytes = dv::avi::FrameBytesOf(c.width, c.height, 24);
        dv::avi::SegmentLimits limits;
        if (c.perRiff) limits.frameBytes = c.perRiff * frameBytes;
        CAviWriter w(limits);
        w.m_nWidth = c.width;
        w.m_nHeight = c.height;
        w.m_nBitCount = 24;
        w.m_nRate = 30;
        const std::wstring base = dir + L"\\" + c.name;
        ASSERT_EQ(w.Open((base + L".avi").c_str()), 1);
        Frame frame;
        for (int i = 0; i < c.frames; ++i) {
            frame = MakeFrame(c.width, c.height, i);
            ASSERT_EQ(w.AddFrame(frame.data()), 1);
        }
        w.m_nRate = 2500;
        w.Close();
        EXPECT_EQ(w.m_nRiffNumber + 1, c.perRiff ? 4u : 1u);

        std::vector<uint8_t> topDown;
        const int stride = DibStride(c.width, 24);
        for (int y = c.height - 1; y >= 0; --y)
            topDown.insert(topDown.end(), frame.begin() + y * stride, frame.begin() + y * stride + c.width * 3);
        const std::string expect = std::to_string(c.width) + "," + std::to_string(c.height) + ",25/1," +
                                   std::to_string(c.frames) + "\n";
        CFileData out;
        ASSERT_TRUE(out.OpenWrite((base + L".last.bgr").c_str()));
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(out.m_hFile, topDown.data(), static_cast<DWORD>(topDown.size()), &written, nullptr));
        ASSERT_TRUE(out.OpenWrite((base + L".expect").c_str()));
        ASSERT_TRUE(WriteFile(out.m_hFile, expect.data(), static_cast<DWORD>(expect.size()), &written, nullptr));
    }
}

}  // namespace
