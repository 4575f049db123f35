// The records of an uncompressed AVI file with the OpenDML extensions, as they lie in the file:
// little-endian, fixed-width, no padding. The header block is everything from the "LIST" "hdrl"
// header to the end of the "dmlh" chunk, so it is built, patched and written as one record.
#pragma once
#include <cstddef>
#include <cstdint>

namespace dv::avi {

constexpr uint32_t FourCC(const char (&s)[5]) {
    return static_cast<uint32_t>(static_cast<unsigned char>(s[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[3])) << 24;
}

constexpr uint32_t kSuperIndexEntries = 1022;  // what a 16 KB "indx" chunk holds: one per RIFF
constexpr uint32_t kAviFlagHasIndex = 0x10;
constexpr uint32_t kAviFlagWasCapture = 0x10000;
constexpr uint32_t kIndexKeyFrame = 0x10;
constexpr uint8_t kIndexOfIndexes = 0;
constexpr uint8_t kIndexOfChunks = 1;
constexpr uint32_t kMoviAlign = 2048;  // every "movi" list's first chunk starts on this boundary
constexpr uint32_t kStreamRate = 10000000;

#pragma pack(push, 1)

struct ChunkHeader {
    uint32_t fcc;
    uint32_t cb;  // bytes after this header
};
static_assert(sizeof(ChunkHeader) == 8);

// "RIFF" or "LIST": the size counts the type and the contents.
struct ListHeader {
    uint32_t fcc;
    uint32_t cb;
    uint32_t type;
};
static_assert(sizeof(ListHeader) == 12);

struct MainHeader {  // "avih"
    uint32_t dwMicroSecPerFrame;
    uint32_t dwMaxBytesPerSec;
    uint32_t dwPaddingGranularity;
    uint32_t dwFlags;
    uint32_t dwTotalFrames;
    uint32_t dwInitialFrames;
    uint32_t dwStreams;
    uint32_t dwSuggestedBufferSize;
    uint32_t dwWidth;
    uint32_t dwHeight;
    uint32_t dwReserved[4];
};
static_assert(sizeof(MainHeader) == 56);

struct StreamHeader {  // "strh"
    uint32_t fccType;
    uint32_t fccHandler;
    uint32_t dwFlags;
    uint16_t wPriority;
    uint16_t wLanguage;
    uint32_t dwInitialFrames;
    uint32_t dwScale;
    uint32_t dwRate;
    uint32_t dwStart;
    uint32_t dwLength;
    uint32_t dwSuggestedBufferSize;
    uint32_t dwQuality;
    uint32_t dwSampleSize;
    int16_t rcFrame[4];
};
static_assert(sizeof(StreamHeader) == 56);

struct BitmapInfoHeader {  // "strf" of a video stream
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

struct SuperIndexEntry {
    uint64_t qwOffset;    // file offset of the segment's "ix00" chunk
    uint32_t dwSize;      // bytes of that chunk with its header
    uint32_t dwDuration;  // frames of the segment
};
static_assert(sizeof(SuperIndexEntry) == 16);

// The head every OpenDML index starts with.
struct IndexHead {
    ChunkHeader header;
    uint16_t wLongsPerEntry;
    uint8_t bIndexSubType;
    uint8_t bIndexType;
    uint32_t nEntriesInUse;
    uint32_t dwChunkId;
};
static_assert(sizeof(IndexHead) == 20);

struct SuperIndex {  // "indx", index of indexes
    IndexHead head;
    uint32_t dwReserved[3];
    SuperIndexEntry aIndex[kSuperIndexEntries];
};
static_assert(sizeof(SuperIndex) == 16384);

struct ExtendedHeader {  // "dmlh"
    uint32_t dwTotalFrames;
    uint32_t dwFuture[61];
};
static_assert(sizeof(ExtendedHeader) == 248);

struct HeaderBlock {
    ListHeader hdrl;
    ChunkHeader avihHeader;
    MainHeader avih;
    ListHeader strl;
    ChunkHeader strhHeader;
    StreamHeader strh;
    ChunkHeader strfHeader;
    BitmapInfoHeader strf;
    SuperIndex indx;
    ListHeader odml;
    ChunkHeader dmlhHeader;
    ExtendedHeader dmlh;
};
static_assert(sizeof(HeaderBlock) == 16852);

// The head of the "ix00" standard index of one segment's chunks.
struct StdIndexHeader {
    IndexHead head;
    uint64_t qwBaseOffset;  // file offset the entries' offsets count from
    uint32_t dwReserved;
};
static_assert(sizeof(StdIndexHeader) == 32);

struct StdIndexEntry {
    uint32_t dwOffset;  // of the chunk's data from qwBaseOffset
    uint32_t dwSize;
};
static_assert(sizeof(StdIndexEntry) == 8);

struct OldIndexEntry {  // "idx1"
    uint32_t ckid;
    uint32_t dwFlags;
    uint32_t dwChunkOffset;  // of the chunk header from the "movi" fourcc
    uint32_t dwChunkLength;
};
static_assert(sizeof(OldIndexEntry) == 16);

#pragma pack(pop)

// File offsets of the first RIFF that the layout fixes.
constexpr uint32_t kHeaderBlockOffset = sizeof(ListHeader);
constexpr uint32_t kSuperIndexOffset = kHeaderBlockOffset + offsetof(HeaderBlock, indx);
constexpr uint32_t kFirstJunkOffset = kHeaderBlockOffset + sizeof(HeaderBlock);
static_assert(kSuperIndexOffset == 212 && kFirstJunkOffset == 16864);

}  // namespace dv::avi
