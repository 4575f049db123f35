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

// Whether the AVI file at `path`, perhaps still being written, is long enough for `frames` frames:
// its size against the picture size of its main header at 4 bytes a pixel (the most a recorded
// frame takes), past a margin for the headers and indexes.
inline bool AviLongEnoughFor(const std::wstring& path, uint32_t frames) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    unsigned char head[72] = {};
    DWORD got = 0;
    LARGE_INTEGER size{};
    const bool read = ReadFile(file, head, sizeof(head), &got, nullptr) && got == sizeof(head) &&
                      GetFileSizeEx(file, &size);
    CloseHandle(file);
    if (!read || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 24, "avih", 4) != 0) return false;
    auto u32 = [&](size_t at) { return head[at] | head[at + 1] << 8 | head[at + 2] << 16 | uint32_t{head[at + 3]} << 24; };
    const uint64_t frameBytes = uint64_t{u32(64)} * u32(68) * 4;
    constexpr uint64_t kHeadersMargin = 64 * 1024;
    return frameBytes > 0 && static_cast<uint64_t>(size.QuadPart) >= kHeadersMargin + frames * frameBytes;
}

// Whether a recording under `root` (an ".avi" or ".tmp" file) holds `frames` frames by now.
inline bool RecordingHolds(const std::wstring& root, uint32_t frames) {
    std::vector<std::wstring> files;
    FindFiles(root, L".avi", files);
    FindFiles(root, L".tmp", files);
    for (const std::wstring& f : files)
        if (AviLongEnoughFor(f, frames)) return true;
    return false;
}

}  // namespace e2e
