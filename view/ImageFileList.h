// The picture files of the current picture folder, sorted by path, each with a small thumbnail,
// and the folder's thumbnail cache file "<folder>ThumbNail" that keeps every thumbnail made.
//
// Cache file: a 29-byte head ("VELMOR THUMBNAILFILE VER2010" and a NUL), a u32 count at offset 29,
// then per entry a 372-byte THUMBNAILHEADER followed at once by the thumbnail as a progressive JPEG.
// Every count, offset and length the file gives is checked against the file's size; a file that
// does not hold together is deleted and its thumbnails are made again.
//
// One lock guards the list: every member takes it, and code that keeps an entry pointer across
// calls (the pane while it paints) holds it through Lock().
#pragma once
#include <windows.h>

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "image/DibImage.h"

// One file of the list.
struct ImageFileInfo {
    int m_nId = 0;
    int m_nIndex = 0;     // position in the list, written by RebuildIndex
    CDibImage m_thumb;    // 24-bit heap pixels; empty until built
    wchar_t m_szPath[MAX_PATH] = {};
    int m_bMarked = 0;
    int m_bHasMeasure = 0;
    int m_bLoaded = 0;    // thumbnail built or read, or the picture failed to load
    int m_bWanted = 0;    // in the row of thumbnails now visible
    int m_nFailedLoads = 0;  // failed loads so far: the picture may still have been written
    DWORD m_nRetryAt = 0;    // clock tick (dv::CurrentClock) before which a failed load is not tried again
};

#pragma pack(push, 1)
struct THUMBNAILHEADER {
    uint16_t name[116];   // file name with extension, UTF-16LE, NUL-terminated
    uint32_t offset;      // of the JPEG data from the start of the file
    uint32_t length;      // of the JPEG data
    uint32_t signature;   // ThumbNameSignature of the name
    uint32_t hasMeasure;  // the picture ends with a measurement-record trailer
    uint8_t reserved[124];
};
#pragma pack(pop)
static_assert(sizeof(THUMBNAILHEADER) == 372, "cache entry header is 372 bytes");

inline constexpr int kThumbCacheHeadSize = 29;
inline constexpr int kThumbCacheFirstEntry = 33;
inline constexpr int kThumbNameMax = 115;  // characters before the name field's NUL
inline constexpr char kThumbCacheHead[] = "VELMOR THUMBNAILFILE VER2010";
static_assert(sizeof(kThumbCacheHead) == kThumbCacheHeadSize, "head is 28 characters and a NUL");

// Quick pre-test of a cache name: n mod 256, low bytes of characters 0, 1 and n-5 (0 below 5).
uint32_t ThumbNameSignature(const wchar_t* name);
// Whether the path's extension is one of the picture files' (any case).
bool IsPictureFileName(const wchar_t* path);

class CImageFileList {
public:
    CImageFileList();
    ~CImageFileList();
    CImageFileList(const CImageFileList&) = delete;
    CImageFileList& operator=(const CImageFileList&) = delete;

    CRITICAL_SECTION& Lock() { return m_lock; }

    int Count();
    int CountMarked();  // entries with m_bMarked set
    ImageFileInfo* GetAt(int i);
    void AddFile(const wchar_t* path);
    void RemoveAll();
    void ScanFolder(const wchar_t* folder);
    int ScanFolderForNew(const wchar_t* folder);
    int RemoveMissing();
    void SortByPath();
    void RebuildIndex();
    void SetWantedRange(int first, int last);

    static int HasMeasureData(const wchar_t* path);

    int ReadCache(const wchar_t* cachePath);
    void ResetCache(const wchar_t* cachePath);
    const wchar_t* CachePath() const { return m_szCachePath; }
    ImageFileInfo* BuildNextThumbnail(int wantedOnly);
    int WriteCacheEntry(ImageFileInfo* entry);
    void CreateThumbnailBuffer(CDibImage& thumb, const CDibImage& picture) const;

    int m_nThumbWidth = 140;
    int m_nThumbHeight = 105;

    // A picture changed within this many milliseconds is left for a later turn: another program
    // may still be writing it (or appending its records). Against the file-system time
    // `m_pFileTimeNow` gives (FILETIME units), which tests stand a fixed time in for. A write
    // time ahead of it (a clock running ahead) counts as settled.
    DWORD m_nSettleMs = 1000;
    int64_t (*m_pFileTimeNow)() = SystemFileTimeNow;
    static int64_t SystemFileTimeNow();
    // A picture that fails to load is tried again this much later (the project clock), at most
    // kMaxLoadAttempts times in all; then it keeps an empty box.
    static constexpr DWORD kLoadRetryMs = 1000;
    static constexpr int kMaxLoadAttempts = 3;

    // Cache bookkeeping, read by tests.
    int CacheCount() const { return m_nCacheCount; }
    int CacheRead() const { return m_nCacheRead; }
    bool HasCacheTable() const { return m_pCacheHeaders != nullptr; }

private:
    using Node = std::list<ImageFileInfo>::iterator;

    void ClearLocked();
    int ReadMoreHeaders(uint32_t signature, const wchar_t* name);
    // The cache holds entries that do not fit its file: delete it and forget its headers.
    void DiscardCache();
    int LoadThumbnailFromCache(ImageFileInfo& entry, const THUMBNAILHEADER& header);
    // Header i's JPEG lies inside the file and after its header.
    bool HeaderFits(const THUMBNAILHEADER& header, int64_t headerAt) const;
    // Index of the matching header, -1 when the cache has none (or turned out bad).
    int FindCachedHeader(uint32_t signature, const wchar_t* name);
    void BuildFromPicture(ImageFileInfo& entry);
    // The entry may be built now: not loaded, wanted (with `wantedOnly`), not waiting for a retry,
    // and its file not changed within the settle time.
    bool Buildable(const ImageFileInfo& e, int wantedOnly, DWORD tick, int64_t now) const;

    CRITICAL_SECTION m_lock;
    std::list<ImageFileInfo> m_list;
    std::vector<Node> m_index;
    wchar_t m_szCachePath[MAX_PATH] = {};
    std::unique_ptr<THUMBNAILHEADER[]> m_pCacheHeaders;
    int m_nCacheCount = 0;
    int m_nCacheRead = 0;
    int m_nCacheNextOffset = 0;
    int m_nCacheFirstUnmatched = 0;
    int64_t m_nCacheFileSize = 0;
    int m_nNextId = 1;
};
