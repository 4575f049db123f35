/*
 * Pure helpers for recording: a rate from a frame count and elapsed time, a row-by-row grey-to-RGB
 * copy between padded DIB layouts, and a search for a free time-stamped ".avi" name.
 * MakeRecordingPath calls RecordingTempPath, so a name counts as taken when either its ".avi" or
 * its ".tmp" exists.
 */
#include "view/RecordingRules.h"

#include <cstring>
#include <cwchar>
#include <limits>

#include "WideFormat.h"
#include "image/DibImage.h"

namespace dv::view {
namespace {
constexpr int kMaxTries = 100000;
bool Exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }
}  // namespace

uint32_t AchievedRateX100(uint32_t frames, uint32_t elapsedMs) {
    if (frames == 0 || elapsedMs == 0) return 0;
    // frames x 100000 / ms is frames per second x 100: 300 frames in 10000 ms give 3000, that is
    // 30.00 fps; a result past 32 bits is clamped to the largest uint32_t.
    const uint64_t rate = static_cast<uint64_t>(frames) * 100000u / elapsedMs;
    return rate > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                       : static_cast<uint32_t>(rate);
}

void ExpandGreyToRgb(const uint8_t* src, int width, int height, uint8_t* dst) {
    const int srcStride = DibStride(width, 8);
    const int dstStride = DibStride(width, 24);
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<ptrdiff_t>(y) * srcStride;
        uint8_t* d = dst + static_cast<ptrdiff_t>(y) * dstStride;
        // Each row is read and written from its own padded start, so the padding bytes of `dst`
        // are left untouched.
        for (int x = 0; x < width; ++x, d += 3) d[0] = d[1] = d[2] = s[x];
    }
}

int MakeRecordingPath(wchar_t* out, size_t size, int folderMode, const wchar_t* folder, const SYSTEMTIME& now) {
    if (!out || size == 0) return 0;
    wchar_t stamp[32];
    dv::FormatWide(stamp, L"%4d%02d%02d%02d%02d%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                   now.wSecond);
    const wchar_t* sep = folderMode == 1 ? L"\\" : L"";
    wchar_t temp[MAX_PATH * 2];
    for (int k = 0; k < kMaxTries; ++k) {
        // Try 0 has no suffix and try k adds "_<k+1>", so the second name tried is
        // "<stamp>_2.avi".
        const int n = k == 0 ? dv::FormatWide(out, size, L"%s%s%s.avi", folder, sep, stamp)
                             : dv::FormatWide(out, size, L"%s%s%s_%d.avi", folder, sep, stamp, k + 1);
        if (n < 0) return 0;
        if (Exists(out)) continue;
        if (RecordingTempPath(temp, MAX_PATH * 2, out) && Exists(temp)) continue;
        return 1;
    }
    return 0;
}

int RecordingTempPath(wchar_t* out, size_t size, const wchar_t* aviPath) {
    const size_t n = aviPath ? wcslen(aviPath) : 0;
    // The result needs n+1 characters: "a.avi" (5) needs size 6 for "a.tmp" and its terminator.
    if (n < 4 || _wcsicmp(aviPath + n - 4, L".avi") != 0 || n + 1 > size) return 0;
    std::wmemcpy(out, aviPath, n - 4);
    std::wmemcpy(out + n - 4, L".tmp", 5);
    return 1;
}

}  // namespace dv::view
