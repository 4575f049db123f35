#include "view/AviWriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <new>

using namespace dv::avi;

namespace {

constexpr uint32_t kRiff = FourCC("RIFF");
constexpr uint32_t kList = FourCC("LIST");
constexpr uint32_t kJunk = FourCC("JUNK");
constexpr uint32_t kMovi = FourCC("movi");
constexpr uint32_t kFrameChunk = FourCC("00db");

// Where the first RIFF's frames begin: the JUNK chunk after the header block pads to the boundary.
constexpr uint32_t kFirstMoviData = 9 * kMoviAlign;
static_assert(kFirstJunkOffset + sizeof(ChunkHeader) + 1548 + sizeof(ListHeader) == kFirstMoviData);

// A first RIFF's bytes besides its frames: everything up to the first frame, the "ix00" head and
// the "idx1" head. Every frame adds its chunk header, an "ix00" entry and an "idx1" entry. An
// "AVIX" segment costs less on both counts (at most 2108 fixed bytes, 16 a frame), so this bound
// holds for every segment.
constexpr uint64_t kFirstRiffFixedBytes = kFirstMoviData + sizeof(StdIndexHeader) + sizeof(ChunkHeader);
constexpr uint64_t kBytesPerFrameBesidesPixels = sizeof(ChunkHeader) + sizeof(StdIndexEntry) + sizeof(OldIndexEntry);

// JUNK bytes after `position` (where the JUNK header goes) so that the "movi" list's first chunk
// starts on a kMoviAlign boundary.
uint32_t JunkBytesAt(int64_t position) {
    const uint32_t used = static_cast<uint32_t>(position % kMoviAlign);
    const uint32_t headers = sizeof(ChunkHeader) + sizeof(ListHeader);
    return (2 * kMoviAlign - headers - used) % kMoviAlign;
}

}  // namespace

namespace dv::avi {

uint32_t FrameBytesOf(int width, int height, int bitCount) {
    if (width <= 0 || height <= 0) return 0;
    if (bitCount != 16 && bitCount != 24 && bitCount != 32) return 0;
    // DibStride's rule, in 64 bits so no width overflows it.
    const uint64_t stride = (static_cast<uint64_t>(width) * (bitCount / 8) + 3) & ~uint64_t{3};
    const uint64_t bytes = stride * static_cast<uint64_t>(height);
    return bytes > UINT32_MAX ? 0 : static_cast<uint32_t>(bytes);
}

uint32_t FramesPerRiff(uint32_t frameBytes, const SegmentLimits& limits) {
    if (frameBytes == 0 || limits.riffBytes < kFirstRiffFixedBytes) return 0;
    const uint64_t byBudget = limits.frameBytes / frameBytes;
    const uint64_t bySize = (limits.riffBytes - kFirstRiffFixedBytes) / (frameBytes + kBytesPerFrameBesidesPixels);
    return static_cast<uint32_t>(std::min({byBudget, bySize, uint64_t{limits.maxFrames}}));
}

}  // namespace dv::avi

CAviWriter::CAviWriter(const SegmentLimits& limits) : m_limits(limits) { ResetHeaders(); }

CAviWriter::~CAviWriter() { Reset(); }

void CAviWriter::ResetHeaders() {
    std::memset(&m_Header, 0, sizeof(m_Header));
    m_nRiffBytes = 0;
    m_nMoviBytes = 0;
    m_nRiffSizeOffset = 0;
}

void CAviWriter::Reset() {
    // A recording still open is completed, so a file is never left without its sizes and indexes.
    Finish(0);
    CFileData::Close();
    std::vector<OldIndexEntry>().swap(m_Index);
    ResetHeaders();
}

bool CAviWriter::SeekTo(int64_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = offset;
    return SetFilePointerEx(m_hFile, to, nullptr, FILE_BEGIN) != 0;
}

bool CAviWriter::WriteBytes(const void* data, DWORD size) {
    DWORD written = 0;
    return WriteFile(m_hFile, data, size, &written, nullptr) && written == size;
}

bool CAviWriter::CutAt(int64_t offset) { return SeekTo(offset) && SetEndOfFile(m_hFile); }

bool CAviWriter::WriteAt(int64_t offset, const void* data, DWORD size) {
    return SeekTo(offset) && Put(data, size);
}

void CAviWriter::FillHeader() {
    const uint32_t frameChunkBytes = m_nFrameBytes + sizeof(ChunkHeader);
    HeaderBlock& h = m_Header;
    std::memset(&h, 0, sizeof(h));
    h.hdrl = {kList, sizeof(HeaderBlock) - sizeof(ChunkHeader), FourCC("hdrl")};

    h.avihHeader = {FourCC("avih"), sizeof(MainHeader)};
    h.avih.dwMicroSecPerFrame = 1000000 / m_nRate;
    h.avih.dwMaxBytesPerSec = static_cast<uint32_t>(
        std::min<uint64_t>(uint64_t{frameChunkBytes} * m_nRate, UINT32_MAX));
    h.avih.dwFlags = kAviFlagHasIndex | kAviFlagWasCapture;
    h.avih.dwStreams = 1;
    h.avih.dwWidth = static_cast<uint32_t>(m_nWidth);
    h.avih.dwHeight = static_cast<uint32_t>(m_nHeight);

    h.strl = {kList, offsetof(HeaderBlock, odml) - offsetof(HeaderBlock, strl) - sizeof(ChunkHeader), FourCC("strl")};
    h.strhHeader = {FourCC("strh"), sizeof(StreamHeader)};
    h.strh.fccType = FourCC("vids");
    h.strh.fccHandler = FourCC("DIB ");
    h.strh.dwScale = kStreamRate / m_nRate;
    h.strh.dwRate = kStreamRate;
    h.strh.dwSuggestedBufferSize = frameChunkBytes;

    h.strfHeader = {FourCC("strf"), sizeof(BitmapInfoHeader)};
    h.strf.biSize = sizeof(BitmapInfoHeader);
    h.strf.biWidth = m_nWidth;
    h.strf.biHeight = m_nHeight;
    h.strf.biPlanes = 1;
    h.strf.biBitCount = m_nBitCount;
    h.strf.biSizeImage = m_nFrameBytes;

    h.indx.head = {{FourCC("indx"), sizeof(SuperIndex) - sizeof(ChunkHeader)}, sizeof(SuperIndexEntry) / 4, 0,
                   kIndexOfIndexes, 1, kFrameChunk};

    h.odml = {kList, sizeof(HeaderBlock) - offsetof(HeaderBlock, odml) - sizeof(ChunkHeader), FourCC("odml")};
    h.dmlhHeader = {FourCC("dmlh"), sizeof(ExtendedHeader)};
}

// JUNK up to the boundary, then the "movi" list header; the list's size is patched when the
// segment ends.
bool CAviWriter::WriteMoviStart() {
    const int64_t at = End();
    const uint32_t junk = JunkBytesAt(at);
    std::array<uint8_t, sizeof(ChunkHeader) + kMoviAlign + sizeof(ListHeader)> bytes{};
    const ChunkHeader junkHeader{kJunk, junk};
    const ListHeader movi{kList, 0, kMovi};
    std::memcpy(bytes.data(), &junkHeader, sizeof(junkHeader));
    std::memcpy(bytes.data() + sizeof(junkHeader) + junk, &movi, sizeof(movi));
    const DWORD size = sizeof(ChunkHeader) + junk + sizeof(ListHeader);
    if (!Put(bytes.data(), size)) return false;
    m_nRiffBytes += size;
    m_nMoviSizeOffset = at + size - sizeof(ListHeader) + sizeof(uint32_t);
    m_nMoviBase = at + size;
    m_nMoviBytes = sizeof(uint32_t);
    return true;
}

int CAviWriter::Open(LPCWSTR path) {
    Reset();
    const uint32_t frameBytes = FrameBytesOf(m_nWidth, m_nHeight, m_nBitCount);
    const uint32_t perRiff = FramesPerRiff(frameBytes, m_limits);
    if (!path || perRiff == 0 || m_nRate == 0) return 0;
    // The whole segment's index is held from the start, so adding a frame never allocates.
    try {
        m_Index.reserve(perRiff);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!OpenWrite(path)) return 0;
    m_nFrameBytes = frameBytes;
    m_nFramesPerRiff = perRiff;
    m_nRiffNumber = 0;
    m_nTotalFrames = 0;
    m_nIndexedSegments = 0;
    m_bSizesPatched = true;
    FillHeader();

    const ListHeader riff{kRiff, 0, FourCC("AVI ")};
    m_nRiffSizeOffset = sizeof(uint32_t);
    m_nRiffBytes = sizeof(uint32_t);
    m_nSuperIndexOffset = kSuperIndexOffset;
    bool ok = Put(&riff, sizeof(riff)) && Put(&m_Header, sizeof(m_Header));
    m_nRiffBytes += sizeof(m_Header);
    ok = ok && WriteMoviStart();
    if (!ok) {
        CFileData::Close();
        DeleteFileW(path);
        ResetHeaders();
        return 0;
    }
    return 1;
}

int CAviWriter::AddFrame(const void* pixels) {
    if (!m_hFile || !pixels) return 0;
    // A full segment is ended only when the next frame comes, so a recording never ends on an
    // empty segment. The super index has room for a fixed number of segments: past that the
    // recording is completed and the frame refused.
    if (m_Index.size() >= m_nFramesPerRiff) {
        if (m_nRiffNumber + 1 >= kSuperIndexEntries) {
            Finish(0);
            return 0;
        }
        // The file can take no more: it keeps the frames it has.
        if (!FlushIndex(1)) {
            WriteHeaderAndClose(0);
            return 0;
        }
    }
    const int64_t start = End();
    const ChunkHeader header{kFrameChunk, m_nFrameBytes};
    if (!Put(&header, sizeof(header)) || !Put(pixels, m_nFrameBytes)) {
        // Whatever part of the chunk landed is cut off, so the next frame and the indexes still
        // describe the file.
        CutAt(start);
        return 0;
    }
    m_Index.push_back({kFrameChunk, kIndexKeyFrame, m_nMoviBytes, m_nFrameBytes});
    m_nMoviBytes += sizeof(ChunkHeader) + m_nFrameBytes;
    m_nRiffBytes += sizeof(ChunkHeader) + m_nFrameBytes;
    ++m_nTotalFrames;
    return 1;
}

CAviWriter::IndexWrite CAviWriter::WriteIndexes() {
    const uint32_t n = static_cast<uint32_t>(m_Index.size());
    const int64_t at = End();
    const uint32_t ixBytes = sizeof(StdIndexHeader) + n * sizeof(StdIndexEntry);
    const StdIndexHeader ixHeader{{{FourCC("ix00"), ixBytes - static_cast<uint32_t>(sizeof(ChunkHeader))},
                                   sizeof(StdIndexEntry) / 4, 0, kIndexOfChunks, n, kFrameChunk},
                                  static_cast<uint64_t>(m_nMoviBase), 0};
    bool ok = Put(&ixHeader, sizeof(ixHeader));
    // The entries go out in batches from a buffer of their own, so ending a segment allocates nothing.
    StdIndexEntry batch[512];
    for (uint32_t first = 0; ok && first < n; first += std::size(batch)) {
        const uint32_t count = std::min<uint32_t>(n - first, std::size(batch));
        for (uint32_t i = 0; i < count; ++i) {
            // From the chunk header at its "movi" offset to its pixels, counted from the movi base.
            const OldIndexEntry& e = m_Index[first + i];
            batch[i] = {e.dwChunkOffset + static_cast<uint32_t>(sizeof(ChunkHeader)) - 4, e.dwChunkLength};
        }
        ok = Put(batch, count * sizeof(StdIndexEntry));
    }
    if (!ok) {
        CutAt(at);
        return IndexWrite::None;
    }
    m_Header.indx.aIndex[m_nRiffNumber] = {static_cast<uint64_t>(at), ixBytes, n};
    ++m_nIndexedSegments;
    m_nRiffBytes += ixBytes;
    m_nMoviBytes += ixBytes;
    if (m_nRiffNumber != 0) return IndexWrite::Whole;

    const uint32_t idxBytes = n * sizeof(OldIndexEntry);
    const ChunkHeader idx1{FourCC("idx1"), idxBytes};
    if (Put(&idx1, sizeof(idx1)) && (n == 0 || Put(m_Index.data(), idxBytes))) {
        m_nRiffBytes += sizeof(idx1) + idxBytes;
        return IndexWrite::Whole;
    }
    // The "ix00" stays and indexes the segment; only the "idx1" is cut off.
    CutAt(End());
    return IndexWrite::NoIdx1;
}

bool CAviWriter::DropLastFrames(uint32_t count) {
    const uint32_t keep = static_cast<uint32_t>(m_Index.size()) - count;
    const uint32_t dropped = count * (static_cast<uint32_t>(sizeof(ChunkHeader)) + m_nFrameBytes);
    // A frame's "idx1" offset counts from the "movi" fourcc, four bytes before the movi base.
    if (!CutAt(m_nMoviBase - 4 + m_Index[keep].dwChunkOffset)) return false;
    m_Index.resize(keep);
    m_nMoviBytes -= dropped;
    m_nRiffBytes -= dropped;
    m_nTotalFrames -= count;
    return true;
}

bool CAviWriter::MakeRoomForIndexes() {
    const uint32_t n = static_cast<uint32_t>(m_Index.size());
    uint64_t indexBytes = sizeof(StdIndexHeader) + uint64_t{n} * sizeof(StdIndexEntry);
    if (m_nRiffNumber == 0) indexBytes += sizeof(ChunkHeader) + uint64_t{n} * sizeof(OldIndexEntry);
    const uint64_t chunkBytes = sizeof(ChunkHeader) + uint64_t{m_nFrameBytes};
    const uint64_t count = (indexBytes + chunkBytes - 1) / chunkBytes;
    return count < n && DropLastFrames(static_cast<uint32_t>(count));
}

void CAviWriter::DropUnindexedSegment() {
    m_nTotalFrames -= static_cast<uint32_t>(m_Index.size());
    m_Index.clear();
    if (m_nRiffNumber != 0) {
        DropEmptySegment();
        return;
    }
    // The first RIFF keeps its headers and an empty "movi" list.
    CutAt(m_nMoviBase);
    m_nRiffBytes -= m_nMoviBytes - static_cast<uint32_t>(sizeof(uint32_t));
    m_nMoviBytes = sizeof(uint32_t);
}

bool CAviWriter::WriteSegmentIndexes() {
    const bool first = m_nRiffNumber == 0;
    IndexWrite written = WriteIndexes();
    // A full disk has the room again that the segment's last frames take: they give way to the
    // index of the frames before them.
    if (written == IndexWrite::None && MakeRoomForIndexes()) written = WriteIndexes();
    // No frame stays in the file that no index lists.
    if (written == IndexWrite::None) DropUnindexedSegment();
    // Without an "idx1" the main header no longer claims one.
    if (first && written != IndexWrite::Whole) m_Header.avih.dwFlags &= ~kAviFlagHasIndex;
    return written == IndexWrite::Whole;
}

bool CAviWriter::PatchSizes() {
    // Both are tried, so one failed patch does not cost the other.
    const bool riff = WriteAt(m_nRiffSizeOffset, &m_nRiffBytes, sizeof(m_nRiffBytes));
    const bool movi = WriteAt(m_nMoviSizeOffset, &m_nMoviBytes, sizeof(m_nMoviBytes));
    m_bSizesPatched = riff && movi;
    return SeekTo(End()) && m_bSizesPatched;
}

int CAviWriter::FlushIndex(int newSegment) {
    if (!m_hFile) return 0;
    const bool indexed = WriteSegmentIndexes();
    m_Index.clear();
    const bool patched = PatchSizes();
    if (!indexed || !patched) return 0;
    if (!newSegment) return 1;
    if (m_nRiffNumber + 1 >= kSuperIndexEntries) return 0;

    const int64_t riffAt = End();
    m_ended = Place();
    const ListHeader riff{kRiff, 0, FourCC("AVIX")};
    m_nRiffSizeOffset = riffAt + sizeof(uint32_t);
    m_nRiffBytes = sizeof(uint32_t);
    if (Put(&riff, sizeof(riff)) && WriteMoviStart()) {
        ++m_nRiffNumber;
        return 1;
    }
    // A segment that cannot be started is cut off again: the file ends with the one just completed.
    Restore(m_ended);
    CutAt(riffAt);
    return 0;
}

CAviWriter::SegmentPlace CAviWriter::Place() const {
    return {m_nRiffSizeOffset, m_nMoviSizeOffset, m_nMoviBase, m_nRiffBytes, m_nMoviBytes};
}

void CAviWriter::Restore(const SegmentPlace& place) {
    m_nRiffSizeOffset = place.riffSizeOffset;
    m_nMoviSizeOffset = place.moviSizeOffset;
    m_nMoviBase = place.moviBase;
    m_nRiffBytes = place.riffBytes;
    m_nMoviBytes = place.moviBytes;
}

// An "AVIX" segment whose first frame failed holds nothing: the file ends with the segment before,
// which was completed (indexes and sizes) before this one was started.
bool CAviWriter::DropEmptySegment() {
    if (!CutAt(m_ended.riffSizeOffset + sizeof(uint32_t) + m_ended.riffBytes)) return false;
    Restore(m_ended);
    --m_nRiffNumber;
    m_bSizesPatched = true;
    return true;
}

void CAviWriter::Finish(uint32_t rateX100) {
    if (!m_hFile) return;
    if (m_nRiffNumber == 0 || !m_Index.empty() || !DropEmptySegment()) FlushIndex(0);
    WriteHeaderAndClose(rateX100);
}

void CAviWriter::WriteHeaderAndClose(uint32_t rateX100) {
    m_Header.avih.dwTotalFrames = m_nTotalFrames;
    m_Header.strh.dwLength = m_nTotalFrames;
    m_Header.dmlh.dwTotalFrames = m_nTotalFrames;
    m_Header.indx.head.nEntriesInUse = m_nIndexedSegments;
    // Without a measured rate (or with one no scale can express) the open-time rate stays.
    if (rateX100 != 0 && 1000000000u / rateX100 != 0) {
        m_Header.avih.dwMicroSecPerFrame = 100000000u / rateX100;
        m_Header.strh.dwScale = 1000000000u / rateX100;
    }
    // A size patch that failed once is tried again: the sizes decide whether the file can be read.
    if (!m_bSizesPatched) PatchSizes();
    WriteAt(kHeaderBlockOffset, &m_Header, sizeof(m_Header));
    // Nothing a failed write left past the last RIFF stays in the file.
    CutAt(End());
    CFileData::Close();
}

int CAviWriter::Close() {
    Finish(m_nRate);
    return 0;
}
