#include "view/StillName.h"

#include <cwchar>
#include <cwctype>
#include <string>
#include <unordered_set>

#include "WideFormat.h"
#include "view/ImageFileList.h"

namespace dv::view {
namespace {
// Numbers tried past an existing name before giving up.
constexpr int kMaxTries = 100000;

bool Exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

bool SameText(const wchar_t* a, const wchar_t* b) { return _wcsicmp(a, b) == 0; }

// A name as the file system compares it: without case.
std::wstring Folded(const wchar_t* text, size_t length) {
    std::wstring folded(text, length);
    for (wchar_t& c : folded) c = static_cast<wchar_t>(std::towupper(c));
    return folded;
}

// The stem of a file name: up to its last dot (the whole name without one).
size_t StemLength(const wchar_t* name) {
    const wchar_t* dot = std::wcsrchr(name, L'.');
    return dot ? static_cast<size_t>(dot - name) : std::wcslen(name);
}

// The folder's names, read in one pass: every file name, and the stems that pictures and ".mes"
// files hold (what StemTaken looks for with a search per name).
struct FolderListing {
    std::unordered_set<std::wstring> names, stems;

    bool Read(const wchar_t* folder) {
        wchar_t pattern[MAX_PATH * 2];
        if (FormatWide(pattern, MAX_PATH * 2, L"%s*", folder) < 0) return false;
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW(pattern, &fd);
        if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
        do {
            const size_t stem = StemLength(fd.cFileName);
            names.insert(Folded(fd.cFileName, std::wcslen(fd.cFileName)));
            if (IsPictureFileName(fd.cFileName) || SameText(fd.cFileName + stem, L".mes"))
                stems.insert(Folded(fd.cFileName, stem));
        } while (FindNextFileW(h, &fd));
        FindClose(h);
        return true;
    }
    // Whether a new file `name` would be free by the listing: no file of the name, no picture
    // or ".mes" of its stem.
    bool Free(const wchar_t* name) const {
        return !names.count(Folded(name, std::wcslen(name))) && !stems.count(Folded(name, StemLength(name)));
    }
};

}  // namespace

int StemTaken(const wchar_t* path) {
    wchar_t drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
    if (!path || _wsplitpath_s(path, drive, dir, name, ext) != 0) return 1;
    wchar_t pattern[MAX_PATH * 2];
    if (FormatWide(pattern, MAX_PATH * 2, L"%s%s%s.*", drive, dir, name) < 0) return 1;
    const bool overwrite = Exists(path);
    wchar_t own[_MAX_FNAME + _MAX_EXT];
    FormatWide(own, L"%s%s", name, ext);
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(pattern, &fd);
    if (h == INVALID_HANDLE_VALUE) return 0;
    int taken = 0;
    do {
        wchar_t stem[_MAX_FNAME], found[_MAX_EXT];
        if (_wsplitpath_s(fd.cFileName, nullptr, 0, nullptr, 0, stem, _MAX_FNAME, found, _MAX_EXT) != 0) continue;
        if (!SameText(stem, name) || SameText(fd.cFileName, own)) continue;
        // Another picture of the stem owns its ".mes"; a ".mes" without the picture being
        // overwritten is another picture's, kept after that picture went.
        if (IsPictureFileName(fd.cFileName) || (!overwrite && SameText(found, L".mes"))) taken = 1;
    } while (!taken && FindNextFileW(h, &fd));
    FindClose(h);
    return taken;
}

const wchar_t* StillExtension(int fileType) {
    static const wchar_t* const kExt[] = {L".bmp", L".jpg", L".tif", L".png"};
    return fileType >= 1 && fileType <= 4 ? kExt[fileType - 1] : L"";
}

int MakeStillPath(wchar_t* out, size_t size, const wchar_t* folder, int autoMode, const wchar_t* base, int fileType,
                  std::atomic<int>& number, const SYSTEMTIME& now) {
    if (!out || size == 0) return 0;
    const wchar_t* ext = StillExtension(fileType);
    // The numbers taken are passed over by one listing of the folder, not one search each (after
    // a start or a change of file type, the first save would walk every earlier still); the
    // name chosen is still checked against the folder itself.
    FolderListing listing;
    const bool listed = autoMode && listing.Read(folder);
    for (int k = 0; k < kMaxTries; ++k) {
        int n;
        if (autoMode) {
            wchar_t name[MAX_PATH];
            if (dv::FormatWide(name, MAX_PATH, L"%s%04d%s", base, ++number, ext) < 0) return 0;
            if (listed && !listing.Free(name)) continue;
            n = dv::FormatWide(out, size, L"%s%s", folder, name);
        } else {
            wchar_t stamp[32];
            dv::FormatWide(stamp, L"%4d%02d%02d%02d%02d%02d%03d", now.wYear, now.wMonth, now.wDay, now.wHour,
                           now.wMinute, now.wSecond, now.wMilliseconds);
            n = k == 0 ? dv::FormatWide(out, size, L"%s%s%s", folder, stamp, ext)
                       : dv::FormatWide(out, size, L"%s%s_%d%s", folder, stamp, k + 1, ext);
        }
        if (n < 0) return 0;
        if (!Exists(out) && !StemTaken(out)) return 1;
    }
    return 0;
}

int MesPathOf(const wchar_t* picture, wchar_t* out, size_t size) {
    wchar_t drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
    if (_wsplitpath_s(picture, drive, dir, name, ext) != 0) return 0;
    return FormatWide(out, size, L"%s%s%s.mes", drive, dir, name) >= 0 ? 1 : 0;
}

}  // namespace dv::view
