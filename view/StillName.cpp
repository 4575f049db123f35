#include "view/StillName.h"

#include <cwchar>

#include "WideFormat.h"
#include "view/ImageFileList.h"

namespace dv::view {
namespace {
// Numbers tried past an existing name before giving up.
constexpr int kMaxTries = 100000;

bool Exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

bool SameText(const wchar_t* a, const wchar_t* b) { return _wcsicmp(a, b) == 0; }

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
    for (int k = 0; k < kMaxTries; ++k) {
        int n;
        if (autoMode) {
            n = dv::FormatWide(out, size, L"%s%s%04d%s", folder, base, ++number, ext);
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
