#include "view/StillName.h"

#include "WideFormat.h"

namespace dv::view {
namespace {
// Numbers tried past an existing name before giving up.
constexpr int kMaxTries = 100000;

bool Exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// A ".mes" file under the picture's name belongs to another picture of that name (another file
// type, or one deleted since): a new picture would have its records appended to it, and loading
// either picture would bring the other's items.
bool MesSiblingExists(const wchar_t* picture) {
    wchar_t mes[MAX_PATH * 2];
    return MesPathOf(picture, mes, MAX_PATH * 2) && Exists(mes);
}
}  // namespace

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
        if (!Exists(out) && !MesSiblingExists(out)) return 1;
    }
    return 0;
}

int MesPathOf(const wchar_t* picture, wchar_t* out, size_t size) {
    wchar_t drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
    if (_wsplitpath_s(picture, drive, dir, name, ext) != 0) return 0;
    return FormatWide(out, size, L"%s%s%s.mes", drive, dir, name) >= 0 ? 1 : 0;
}

}  // namespace dv::view
