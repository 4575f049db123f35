// The recording files a program run writes under its user folders, for the end-to-end tests that
// record: found by their names, and judged while the program still writes them.
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace e2e {

// Files under `dir` (and its folders) whose names end in `suffix`.
inline void FindFiles(const std::wstring& dir, const wchar_t* suffix, std::vector<std::wstring>& found) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    const size_t n = wcslen(suffix);
    do {
        const std::wstring name = fd.cFileName, path = dir + L"\\" + name;
        if (name == L"." || name == L"..") continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) FindFiles(path, suffix, found);
        else if (name.size() > n && _wcsicmp(name.c_str() + name.size() - n, suffix) == 0) found.push_back(path);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
}

// The size of the file at `path` from its folder's listing: the program writes a recording with no
// sharing, so the file itself cannot be opened while it records.
inline uint64_t ListedSize(const std::wstring& path) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(path.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return 0;
    FindClose(h);
    return uint64_t{fd.nFileSizeHigh} << 32 | fd.nFileSizeLow;
}

// Whether a recording under `root` (an ".avi" or ".tmp" file) is long enough by now for `frames`
// frames of `frameBytes` each, past a margin for the headers.
inline bool RecordingHolds(const std::wstring& root, uint32_t frames, uint64_t frameBytes) {
    constexpr uint64_t kHeadersMargin = 64 * 1024;
    std::vector<std::wstring> files;
    FindFiles(root, L".avi", files);
    FindFiles(root, L".tmp", files);
    for (const std::wstring& f : files)
        if (ListedSize(f) >= kHeadersMargin + frames * frameBytes) return true;
    return false;
}

}  // namespace e2e
