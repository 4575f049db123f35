/*
 * Keeps the list of picture files of a folder, their thumbnails and a thumbnail cache file that
 * stores each thumbnail as a header followed by JPEG data. Entries live in a std::list guarded by
 * one re-entrant critical section, with an index of every hundredth node so GetAt does not walk
 * from the front. ReadCache reads the cache head, the count and the first few headers; further
 * headers are read only as FindCachedHeader searches past those already read. BuildNextThumbnail
 * picks the first entry that may be built, takes its thumbnail from the cache when a header
 * matches, and otherwise decodes the picture outside the lock and appends a new cache entry. Once
 * every entry is loaded, the headers in memory are let go.
 */
#include "view/ImageFileList.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <unordered_set>

#include "Clock.h"
#include "image/PictureFile.h"
#include "image/PixelCallbacks.h"
#include "platform/WideFormat.h"
#include "view/ScopedCriticalSection.h"

namespace {

// Compared without regard to case against the text from the last dot of the file name.
constexpr const wchar_t* kPictureExtensions[] = {L".bmp", L".jpg", L".jpeg", L".gif", L".png", L".tif", L".tiff"};
constexpr int kThumbQuality = 80;
// Pictures are read for thumbnails as 10-bit camera data: 16-bit grey becomes grey levels.
constexpr int kThumbnailBits = 10;
// Headers read by ReadCache itself; the rest are read when a lookup reaches them.
constexpr int kHeadersAtOpen = 10;
// Each cache entry is one header of this size followed at once by its JPEG data.
constexpr int64_t kHeaderSize = sizeof(THUMBNAILHEADER);

struct FileCloser {
    void operator()(FILE* f) const { if (f) fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

struct HandleCloser {
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, which this pointer holds as non-null,
    // so both that value and null are skipped.
    void operator()(HANDLE h) const { if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h); }
};
using HandlePtr = std::unique_ptr<void, HandleCloser>;

// Returns -1 when either seek fails; on success the file is left at its start, ready for reading.
int64_t FileSize(FILE* f) {
    if (_fseeki64(f, 0, SEEK_END) != 0) return -1;
    int64_t size = _ftelli64(f);
    return _fseeki64(f, 0, SEEK_SET) == 0 ? size : -1;
}

// Code-unit order of two UTF-16 paths (case-sensitive).
bool PathLess(const wchar_t* a, const wchar_t* b) {
    // Units are compared as unsigned 16-bit values; a path that is a prefix of the other sorts
    // first because its terminating 0 is lower, and equal paths give false, so the order is
    // strict.
    for (;; ++a, ++b) {
        const auto ca = static_cast<uint16_t>(*a), cb = static_cast<uint16_t>(*b);
        if (ca != cb) return ca < cb;
        if (!ca) return false;
    }
}

// File name and extension of a path.
const wchar_t* FileNamePart(const wchar_t* path) {
    // The text after the last backslash, slash or colon: "C:\a\b.png" gives "b.png", and a path
    // with none of them is returned whole.
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; ++p)
        if (*p == L'\\' || *p == L'/' || *p == L':') name = p + 1;
    return name;
}

// The name field holds 116 units: a name matches only if it ends before 116 and the stored name
// ends at the same place, so a name of 116 units or more never matches.
bool NameEquals(const THUMBNAILHEADER& h, const wchar_t* name) {
    size_t i = 0;
    for (; i < 116 && name[i]; ++i)
        if (h.name[i] != static_cast<uint16_t>(name[i])) return false;
    return i < 116 && h.name[i] == 0;
}

// The version digits of a head, -1 when the head is foreign.
int CacheVersion(const char* head, size_t got) {
    // Either of two known heads is accepted; the digits after it are the version.
    static constexpr char kNew[] = "VELMOR THUMBNAILFILE VER";
    static constexpr char kOld[] = "ZP-ZQ THUMBNAILFILE VER";
    size_t at;
    if (got >= sizeof(kNew) - 1 && std::memcmp(head, kNew, sizeof(kNew) - 1) == 0) at = sizeof(kNew) - 1;
    else if (got >= sizeof(kOld) - 1 && std::memcmp(head, kOld, sizeof(kOld) - 1) == 0) at = sizeof(kOld) - 1;
    else return -1;
    int version = 0;
    // Parsing stops at the first non-digit, after five digits or at the end of what was read, so a
    // head with no digits gives 0.
    for (size_t i = at; i < at + 5 && i < got && head[i] >= '0' && head[i] <= '9'; ++i) version = version * 10 + (head[i] - '0');
    return version;
}

bool WriteAll(HANDLE h, const void* data, DWORD size) {
    DWORD done = 0;
    // True only when the whole block was written.
    return WriteFile(h, data, size, &done, nullptr) && done == size;
}

bool SeekTo(HANDLE h, int64_t at, DWORD from = FILE_BEGIN) {
    LARGE_INTEGER li;
    li.QuadPart = at;
    // SetFilePointerEx returns nonzero on success.
    return SetFilePointerEx(h, li, nullptr, from) != 0;
}

int64_t Position(HANDLE h) {
    LARGE_INTEGER zero{}, at{};
    // A zero move from the current position reports that position; -1 on failure.
    return SetFilePointerEx(h, zero, &at, FILE_CURRENT) ? at.QuadPart : -1;
}

}  // namespace

// A quick filter before NameEquals: the length modulo 256 in the top byte, then the low bytes of
// the first, second and fifth-from-last units. For "ab.png" (6 units) that is 6, 'a', 'b', 'b'.
// Different names can share a signature.
uint32_t ThumbNameSignature(const wchar_t* name) {
    const size_t n = std::wcslen(name);
    uint32_t sig = static_cast<uint32_t>(n % 256) << 24;
    if (n > 0) sig |= static_cast<uint32_t>(name[0] & 0xFF) << 16;
    if (n > 1) sig |= static_cast<uint32_t>(name[1] & 0xFF) << 8;
    if (n >= 5) sig |= static_cast<uint32_t>(name[n - 5] & 0xFF);
    return sig;
}

bool IsPictureFileName(const wchar_t* path) {
    // The dot is looked for in the file name only, so dots in folder names are ignored and
    // "x.tar.png" is judged by ".png".
    const wchar_t* dot = std::wcsrchr(FileNamePart(path), L'.');
    if (!dot) return false;
    for (const wchar_t* ext : kPictureExtensions)
        if (_wcsicmp(dot, ext) == 0) return true;
    return false;
}

CImageFileList::CImageFileList() { InitializeCriticalSection(&m_lock); }

CImageFileList::~CImageFileList() {
    // The destructor clears without taking the lock.
    ClearLocked();
    DeleteCriticalSection(&m_lock);
}

int CImageFileList::Count() {
    ScopedCriticalSection hold(m_lock);
    return static_cast<int>(m_list.size());
}

int CImageFileList::CountMarked() {
    ScopedCriticalSection hold(m_lock);
    int marked = 0;
    for (const auto& e : m_list)
        if (e.m_bMarked) ++marked;
    return marked;
}

ImageFileInfo* CImageFileList::GetAt(int i) {
    ScopedCriticalSection hold(m_lock);
    if (i < 0 || i >= static_cast<int>(m_list.size())) return nullptr;
    Node node = m_list.begin();
    int pos = 0;
    // Starts at the indexed node of the hundred that holds i, e.g. node 200 for i = 250, then
    // steps forward 50; an index too short for i (entries appended since RebuildIndex) means a
    // walk from the front.
    const size_t slot = static_cast<size_t>(i / 100);
    if (slot < m_index.size()) {
        node = m_index[slot];
        pos = static_cast<int>(slot) * 100;
    }
    for (; pos < i && node != m_list.end(); ++pos) ++node;
    return node == m_list.end() ? nullptr : &*node;
}

void CImageFileList::AddFile(const wchar_t* path) {
    ScopedCriticalSection hold(m_lock);
    ImageFileInfo& e = m_list.emplace_back();
    // Ids keep increasing for the list's life; lstrcpynW truncates the path to MAX_PATH - 1 units
    // plus its terminator.
    e.m_nId = m_nNextId++;
    lstrcpynW(e.m_szPath, path, MAX_PATH);
}

// The caller holds m_lock.
void CImageFileList::ClearLocked() {
    m_index.clear();
    m_list.clear();
}

void CImageFileList::RemoveAll() {
    ScopedCriticalSection hold(m_lock);
    ClearLocked();
}

namespace {

// Calls `each` (full path) for every picture file of the folder; false when it cannot be listed.
template <class F>
bool ForEachPictureFile(const wchar_t* folder, F each) {
    wchar_t pattern[MAX_PATH];
    // The folder is joined directly to "*" and to each name, so it must end with a separator.
    if (dv::FormatWide(pattern, L"%s*", folder) < 0) return false;
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW(pattern, &fd);
    if (find == INVALID_HANDLE_VALUE) return false;
    do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (!IsPictureFileName(fd.cFileName)) continue;
        wchar_t path[MAX_PATH];
        if (dv::FormatWide(path, L"%s%s", folder, fd.cFileName) < 0) continue;  // too long to open
        each(path);
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    return true;
}

}  // namespace

void CImageFileList::ScanFolder(const wchar_t* folder) {
    ScopedCriticalSection hold(m_lock);
    int added = 0;
    // Appends to the entries already listed; AddFile takes the same critical section again, which
    // re-enters. A folder that cannot be listed or holds no picture empties the whole list.
    ForEachPictureFile(folder, [&](const wchar_t* path) { AddFile(path); ++added; });
    if (!added) ClearLocked();
}

int CImageFileList::ScanFolderForNew(const wchar_t* folder) {
    ScopedCriticalSection hold(m_lock);
    std::unordered_set<std::wstring> known;
    // Paths are compared exactly, case included, so a path listed with a different case is added
    // again.
    for (const ImageFileInfo& e : m_list) known.insert(e.m_szPath);
    int found = 0, added = 0;
    const bool listed = ForEachPictureFile(folder, [&](const wchar_t* path) {
        ++found;
        if (known.count(path)) return;
        AddFile(path);
        ++added;
    });
    // Returns the number added; a folder that cannot be listed or has no pictures empties the list
    // and gives 0.
    if (listed && found) return added;
    ClearLocked();
    return 0;
}

int CImageFileList::RemoveMissing() {
    ScopedCriticalSection hold(m_lock);
    if (m_list.empty()) return 0;
    int removed = 0;
    for (Node it = m_list.begin(); it != m_list.end();) {
        WIN32_FIND_DATAW fd;
        // An entry is kept when FindFirstFileW still finds its path; any failure to find it
        // removes the entry.
        HANDLE find = FindFirstFileW(it->m_szPath, &fd);
        if (find != INVALID_HANDLE_VALUE) {
            FindClose(find);
            ++it;
            continue;
        }
        it = m_list.erase(it);
        ++removed;
    }
    // Rebuilt so the index nodes and each m_nIndex follow the shortened list.
    RebuildIndex();
    return removed;
}

void CImageFileList::SortByPath() {
    ScopedCriticalSection hold(m_lock);
    if (m_list.empty()) return;
    // Strict order: equal paths keep their order (list sort is stable).
    m_list.sort([](const ImageFileInfo& a, const ImageFileInfo& b) { return PathLess(a.m_szPath, b.m_szPath); });
    RebuildIndex();
    // Marks are cleared after every sort that has entries.
    for (ImageFileInfo& e : m_list) e.m_bMarked = 0;
}

void CImageFileList::RebuildIndex() {
    ScopedCriticalSection hold(m_lock);
    m_index.clear();
    int pos = 0;
    for (Node it = m_list.begin(); it != m_list.end(); ++it, ++pos) {
        it->m_nIndex = pos;
        // Every hundredth node is kept for GetAt, and each entry learns its position.
        if (pos % 100 == 0) m_index.push_back(it);
    }
}

void CImageFileList::SetWantedRange(int first, int last) {
    ScopedCriticalSection hold(m_lock);
    int pos = 0;
    for (ImageFileInfo& e : m_list) {
        // The range is inclusive and counted by list position; first greater than last marks
        // nothing.
        e.m_bWanted = pos >= first && pos <= last ? 1 : 0;
        ++pos;
    }
}

int CImageFileList::HasMeasureData(const wchar_t* path) {
    FilePtr f(_wfopen(path, L"rb"));
    if (!f) return 0;
    const int64_t size = FileSize(f.get());
    uint8_t tail[20];
    if (size < 12) return 0;
    // A file of 12 to 19 bytes is read in its last 12; a larger one in its last 20.
    const int64_t take = size < 20 ? 12 : 20;
    if (_fseeki64(f.get(), size - take, SEEK_SET) != 0 || fread(tail, 1, static_cast<size_t>(take), f.get()) != static_cast<size_t>(take))
        return 0;
    // The 8-byte marker is looked for at the start of the last 12 bytes: in a 100-byte file, bytes
    // 88 to 95.
    const uint8_t* ascii = tail + take - 12;
    if (std::memcmp(ascii, "_MES1200", 8) == 0) return 1;
    if (take < 20) return 0;
    static constexpr char16_t kWide[] = u"_MES1200";
    // Otherwise, with 20 bytes read, the same marker as 8 UTF-16 units (16 bytes) at the start of
    // the last 20.
    return std::memcmp(tail, kWide, 16) == 0 ? 1 : 0;
}

void CImageFileList::ResetCache(const wchar_t* cachePath) {
    ScopedCriticalSection hold(m_lock);
    m_pCacheHeaders.reset();
    m_nCacheCount = m_nCacheRead = m_nCacheNextOffset = m_nCacheFirstUnmatched = 0;
    m_nCacheFileSize = 0;
    // Passing m_szCachePath itself skips the copy onto itself; a null path leaves the path empty,
    // and WriteCacheEntry then writes nothing.
    if (cachePath != m_szCachePath) lstrcpynW(m_szCachePath, cachePath ? cachePath : L"", MAX_PATH);
}

void CImageFileList::DiscardCache() {
    // The file is deleted before the reset, so the next WriteCacheEntry starts a fresh cache.
    DeleteFileW(m_szCachePath);
    ResetCache(m_szCachePath);
}

bool CImageFileList::HeaderFits(const THUMBNAILHEADER& h, int64_t headerAt) const {
    const int64_t dataAt = headerAt + kHeaderSize;
    // A header holds only when its data starts right after it and ends within the file size seen
    // by ReadCache.
    return h.offset == dataAt && static_cast<int64_t>(h.offset) + h.length <= m_nCacheFileSize;
}

int CImageFileList::ReadCache(const wchar_t* cachePath) {
    ScopedCriticalSection hold(m_lock);
    ResetCache(cachePath);
    FilePtr f(_wfopen(m_szCachePath, L"rb"));
    if (!f) return 0;
    const int64_t size = FileSize(f.get());
    char head[kThumbCacheHeadSize];
    const size_t got = fread(head, 1, sizeof(head), f.get());
    const int version = CacheVersion(head, got);
    uint32_t count = 0;
    // Versions 1000 and 2000 are refused, as is a file shorter than the head.
    const bool headOk = version >= 0 && version != 1000 && version != 2000 && got == sizeof(head);
    // Offsets are kept as int, so the file must fit INT32_MAX, and the count must fit the bytes
    // after the first entry at one header each.
    const bool countOk = headOk && size <= INT32_MAX && fread(&count, 4, 1, f.get()) == 1 &&
                         count <= static_cast<uint64_t>(size - kThumbCacheFirstEntry) / kHeaderSize;
    if (!countOk) {
        // The file is closed first so that DeleteFileW in DiscardCache can remove it.
        f.reset();
        DiscardCache();
        return 0;
    }
    m_nCacheFileSize = size;
    // At least one header is allocated, so a count of 0 still leaves a non-null array, which
    // FindCachedHeader takes as a cache in use.
    m_pCacheHeaders.reset(new (std::nothrow) THUMBNAILHEADER[count ? count : 1]());
    if (!m_pCacheHeaders) return 0;
    m_nCacheCount = static_cast<int>(count);
    m_nCacheFirstUnmatched = 0;
    m_nCacheNextOffset = kThumbCacheFirstEntry;
    // At most kHeadersAtOpen headers now; the return is 1 even when the count is 0.
    const int first = m_nCacheCount < kHeadersAtOpen ? m_nCacheCount : kHeadersAtOpen;
    while (m_nCacheRead < first) {
        THUMBNAILHEADER& h = m_pCacheHeaders[m_nCacheRead];
        if (_fseeki64(f.get(), m_nCacheNextOffset, SEEK_SET) != 0 || fread(&h, sizeof(h), 1, f.get()) != 1 ||
            !HeaderFits(h, m_nCacheNextOffset)) {
            f.reset();
            DiscardCache();
            return 0;
        }
        // The next header lies right after this entry's data.
        m_nCacheNextOffset += static_cast<int>(kHeaderSize + h.length);
        ++m_nCacheRead;
    }
    return 1;
}

int CImageFileList::ReadMoreHeaders(uint32_t signature, const wchar_t* name) {
    FilePtr f(_wfopen(m_szCachePath, L"rb"));
    if (!f) return 0;
    // Continues from m_nCacheNextOffset and stops just after the first header that matches, or at
    // the last one; a bad header deletes the cache and nulls the headers. The caller holds the
    // lock.
    while (m_nCacheRead < m_nCacheCount) {
        THUMBNAILHEADER& h = m_pCacheHeaders[m_nCacheRead];
        if (_fseeki64(f.get(), m_nCacheNextOffset, SEEK_SET) != 0 || fread(&h, sizeof(h), 1, f.get()) != 1 ||
            !HeaderFits(h, m_nCacheNextOffset)) {
            f.reset();
            DiscardCache();
            return 0;
        }
        m_nCacheNextOffset += static_cast<int>(kHeaderSize + h.length);
        ++m_nCacheRead;
        if (h.signature == signature && NameEquals(h, name)) return 1;
    }
    return 0;
}

int CImageFileList::FindCachedHeader(uint32_t signature, const wchar_t* name) {
    if (!m_pCacheHeaders) return -1;
    // Headers before m_nCacheFirstUnmatched have all been used; when the search reaches unread
    // headers it reads until a match, then checks the new ones here.
    for (int i = m_nCacheFirstUnmatched; i < m_nCacheCount; ++i) {
        if (i >= m_nCacheRead) {
            ReadMoreHeaders(signature, name);
            // Null headers mean ReadMoreHeaders discarded the cache; an unchanged read count means
            // no header is left.
            if (!m_pCacheHeaders || i >= m_nCacheRead) return -1;  // discarded, or nothing more
        }
        const THUMBNAILHEADER& h = m_pCacheHeaders[i];
        if (h.signature == signature && NameEquals(h, name)) return i;
    }
    return -1;
}

int CImageFileList::LoadThumbnailFromCache(ImageFileInfo& entry, const THUMBNAILHEADER& header) {
    FilePtr f(_wfopen(m_szCachePath, L"rb"));
    if (!f) return 0;
    CDibImage picture;
    // An entry larger than the thumbnails this list makes is no thumbnail of it: the cache is damaged.
    if (_fseeki64(f.get(), header.offset, SEEK_SET) != 0 ||
        !LoadJpegStream(f.get(), picture, m_nThumbWidth, m_nThumbHeight))
        return 0;
    // The thumbnail takes the decoded size and its bits are copied whole; the flags are set only
    // after the copy.
    if (!entry.m_thumb.CreateBuffer(picture.m_nWidth, picture.m_nHeight, 24)) return 0;
    std::memcpy(entry.m_thumb.m_pBits, picture.m_pBits, entry.m_thumb.BufferSize());
    entry.m_bLoaded = 1;
    entry.m_bHasMeasure = header.hasMeasure ? 1 : 0;
    return 1;
}

void CImageFileList::CreateThumbnailBuffer(CDibImage& thumb, const CDibImage& picture) const {
    const int W = m_nThumbWidth, H = m_nThumbHeight, w = picture.m_nWidth, h = picture.m_nHeight;
    // Fits the picture into the thumbnail box keeping its shape: in a 160x120 box a 400x200
    // picture is width-bound (200*160 < 400*120), giving 160x80; a 100x200 picture gives 60x120.
    // An equal ratio or a picture with no size takes the whole box, and each side is at least 1.
    int tw = W, th = H;
    if (w <= 0 || h <= 0) {
        // nothing to scale: the whole box
    } else if (static_cast<float>(w) / static_cast<float>(h) == static_cast<float>(W) / static_cast<float>(H)) {
    } else if (static_cast<int64_t>(h) * W < static_cast<int64_t>(w) * H) {
        th = static_cast<int>(static_cast<int64_t>(W) * h / w);
    } else {
        tw = static_cast<int>(static_cast<int64_t>(H) * w / h);
    }
    thumb.CreateBuffer(tw < 1 ? 1 : tw, th < 1 ? 1 : th, 24);
}

int64_t CImageFileList::SystemFileTimeNow() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    // FILETIME as one 64-bit count of 100-nanosecond units.
    return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

bool CImageFileList::Buildable(const ImageFileInfo& e, int wantedOnly, DWORD tick, int64_t now) const {
    if (e.m_bLoaded || (wantedOnly && !e.m_bWanted)) return false;
    // After a failed load the entry waits until the tick passes m_nRetryAt; the signed difference
    // keeps this right across a tick wrap.
    if (e.m_nFailedLoads && static_cast<int32_t>(tick - e.m_nRetryAt) < 0) return false;
    if (!m_nSettleMs) return true;
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!GetFileAttributesExW(e.m_szPath, GetFileExInfoStandard, &a)) return true;  // the load says why
    const int64_t written = static_cast<int64_t>((static_cast<uint64_t>(a.ftLastWriteTime.dwHighDateTime) << 32) |
                                                 a.ftLastWriteTime.dwLowDateTime);
    // A write time ahead of the clock (copied from a camera or a share whose clock runs ahead)
    // would never settle: such a picture is taken now, and a load that catches it being
    // written is tried again later.
    if (written > now) return true;
    constexpr int64_t kUnitsPerMs = 10000;
    // The last write must be at least m_nSettleMs old: 500 ms is 5,000,000 units.
    return now - written >= static_cast<int64_t>(m_nSettleMs) * kUnitsPerMs;
}

void CImageFileList::BuildFromPicture(ImageFileInfo& entry) {
    CDibImage picture;
    if (!LoadImageFile(entry.m_szPath, picture, kThumbnailBits)) {
        // Perhaps caught while written: tried again later, a few times, before it keeps an
        // empty box.
        ScopedCriticalSection hold(m_lock);
        // After kMaxLoadAttempts failures the entry counts as loaded with an empty thumbnail, so
        // it is no longer picked.
        if (++entry.m_nFailedLoads >= kMaxLoadAttempts) entry.m_bLoaded = 1;
        else entry.m_nRetryAt = dv::CurrentClock().TickCount() + kLoadRetryMs;
        return;
    }
    // Kept aside until the thumbnail is ready: the pane reads the entry under the lock and must
    // see the flag, the thumbnail and the loaded state change together.
    const int hasMeasure = HasMeasureData(entry.m_szPath);
    CDibImage thumb;
    CreateThumbnailBuffer(thumb, picture);
    const CDibImage* source = &picture;
    CDibImage rgb;
    // 16-bit grey is turned into 24-bit colour and 48- or 64-bit pictures are reduced to 24-bit,
    // because the resize reads 8-bit samples.
    if (picture.m_nBpp == 16) {
        if (rgb.CreateBuffer(picture.m_nWidth, picture.m_nHeight, 24)) rgb.ProcessClipped(Convert10BitToRgb, &picture, nullptr, 0, 0);
        source = &rgb;
    } else if (picture.m_nBpp == 48 || picture.m_nBpp == 64) {
        ReduceLoadedPictureTo24(picture, kThumbnailBits, rgb);  // the resize reads 8-bit samples
        source = &rgb;
    }
    if (source->m_nBpp == 8) thumb.ProcessResize(ResizeNearestGrayToRgb, source, nullptr, nullptr);
    else thumb.ProcessResize(ResizeNearestRgb, source, nullptr, nullptr);
    // WriteCacheEntry takes the same critical section again and appends this thumbnail to the
    // cache.
    ScopedCriticalSection hold(m_lock);
    entry.m_bHasMeasure = hasMeasure;
    entry.m_thumb.Swap(thumb);
    entry.m_bLoaded = 1;
    WriteCacheEntry(&entry);
}

ImageFileInfo* CImageFileList::BuildNextThumbnail(int wantedOnly) {
    ImageFileInfo* entry = nullptr;
    {
        ScopedCriticalSection hold(m_lock);
        // Returns the entry a thumbnail was built for or tried on, or null when no entry is ready
        // now.
        if (m_list.empty()) return nullptr;
        const DWORD tick = dv::CurrentClock().TickCount();
        // m_pFileTimeNow, when set, supplies the time in place of the system clock.
        const int64_t now = m_pFileTimeNow ? m_pFileTimeNow() : SystemFileTimeNow();
        bool pending = false;  // an entry not loaded yet, wanted or not
        for (ImageFileInfo& e : m_list) {
            if (!e.m_bLoaded) pending = true;
            if (!Buildable(e, wantedOnly, tick, now)) continue;
            entry = &e;
            break;
        }
        if (!entry) {
            // The headers are let go only once every entry is loaded: rows scrolled to later, and
            // pictures waiting for a retry, still find theirs.
            if (!pending) ResetCache(m_szCachePath);
            return nullptr;
        }
        const wchar_t* name = FileNamePart(entry->m_szPath);
        const uint32_t signature = ThumbNameSignature(name);
        const int i = FindCachedHeader(signature, name);
        if (i >= 0) {
            if (LoadThumbnailFromCache(*entry, m_pCacheHeaders[i])) {
                // A zero signature keeps a used header from matching a second entry of the same
                // name; using the first unmatched one moves the start of later searches past it.
                m_pCacheHeaders[i].signature = 0;
                if (i == m_nCacheFirstUnmatched) ++m_nCacheFirstUnmatched;
                return entry;
            }
            // The picture is then decoded below, and its new entry is written to a fresh cache.
            DiscardCache();  // an entry that does not decode: the cache is made again
        }
    }
    // The picture is read without the lock so that the pane keeps painting; only this thread
    // removes entries, so the entry stays.
    BuildFromPicture(*entry);
    return entry;
}

int CImageFileList::WriteCacheEntry(ImageFileInfo* entry) {
    ScopedCriticalSection hold(m_lock);
    if (!entry || entry->m_thumb.IsEmpty() || !m_szCachePath[0]) return 0;
    const wchar_t* name = FileNamePart(entry->m_szPath);
    // Names longer than kThumbNameMax are kept in memory only.
    if (std::wcslen(name) > kThumbNameMax) return 0;  // does not fit the name field: memory only
    // Opened without sharing; when the open fails, CREATE_NEW makes a new file with the head and a
    // count of 0, and fails in turn if the file exists.
    HandlePtr file(CreateFileW(m_szCachePath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_HIDDEN, nullptr));
    uint32_t count = 0;
    if (file.get() == INVALID_HANDLE_VALUE) {
        file.reset(CreateFileW(m_szCachePath, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr));
        if (file.get() == INVALID_HANDLE_VALUE || !WriteAll(file.get(), kThumbCacheHead, kThumbCacheHeadSize) ||
            !WriteAll(file.get(), &count, 4))
            return 0;
    } else {
        DWORD got = 0;
        if (!SeekTo(file.get(), kThumbCacheHeadSize) || !ReadFile(file.get(), &count, 4, &got, nullptr) || got != 4) return 0;
    }
    // The entry first, the count last: a failed write leaves the count at the entries that are whole.
    if (!SeekTo(file.get(), 0, FILE_END)) return 0;
    const int64_t headerAt = Position(file.get());
    THUMBNAILHEADER h{};
    // A zeroed header holds the place while the JPEG is written; offsets are stored as 32-bit
    // values, so the entry must end below UINT32_MAX.
    if (headerAt < 0 || headerAt + kHeaderSize > UINT32_MAX || !WriteAll(file.get(), &h, sizeof(h))) return 0;
    const int64_t dataAt = headerAt + kHeaderSize;
    const int saved = SaveJpegHandle(file.get(), entry->m_thumb, kThumbQuality, 1);
    const int64_t end = Position(file.get());
    if (!saved || end < dataAt || end > UINT32_MAX) {
        // A failed or too large JPEG is cut off, leaving the file as it was before this entry.
        SeekTo(file.get(), headerAt);
        SetEndOfFile(file.get());
        return 0;
    }
    // The units after the name stay 0 from the zeroed header.
    for (size_t i = 0; name[i]; ++i) h.name[i] = static_cast<uint16_t>(name[i]);
    h.offset = static_cast<uint32_t>(dataAt);
    h.length = static_cast<uint32_t>(end - dataAt);
    h.signature = ThumbNameSignature(name);
    h.hasMeasure = entry->m_bHasMeasure ? 1 : 0;
    ++count;
    // The header is written over its placeholder, then the count, so a count is raised only after
    // its entry is whole.
    if (!SeekTo(file.get(), headerAt) || !WriteAll(file.get(), &h, sizeof(h)) || !SeekTo(file.get(), kThumbCacheHeadSize) ||
        !WriteAll(file.get(), &count, 4))
        return 0;
    return 1;
}
