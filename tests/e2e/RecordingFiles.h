// The recording files a program run writes under its user folders, for the end-to-end tests that
// record: found by their names, and judged while the program still writes them.
#pragma once
#include <windows.h>

#include <algorithm>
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

// The number of video frames an AVI file at `path`, perhaps still being written, holds by now: the
// "##db"/"##dc" chunks of its "movi" list that lie whole in the file, counted by walking the chunk
// headers (the index comes only at the end, and a compressed frame has no fixed size).
inline uint32_t AviFramesSoFar(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    const uint64_t end = static_cast<uint64_t>(size.QuadPart);
    auto readAt = [&](uint64_t at, unsigned char* into, DWORD bytes) {
        LARGE_INTEGER pos;
        pos.QuadPart = static_cast<LONGLONG>(at);
        DWORD got = 0;
        return SetFilePointerEx(file, pos, nullptr, FILE_BEGIN) && ReadFile(file, into, bytes, &got, nullptr) &&
               got == bytes;
    };
    auto u32 = [](const unsigned char* b) { return b[0] | b[1] << 8 | b[2] << 16 | uint32_t{b[3]} << 24; };
    uint32_t frames = 0;
    unsigned char h[12];
    // Top-level chunks after "RIFF" size "AVI ", then the chunks inside the "movi" list.
    uint64_t at = 12, listEnd = end;
    bool inMovi = false;
    while (at + 8 <= listEnd && readAt(at, h, 12)) {
        const uint64_t chunkSize = u32(h + 4);
        if (!inMovi && std::memcmp(h, "LIST", 4) == 0 && std::memcmp(h + 8, "movi", 4) == 0) {
            inMovi = true;
            // The list's size is written when the file is finished: until then the file's end.
            listEnd = chunkSize == 0 || at + 8 + chunkSize > end ? end : at + 8 + chunkSize;
            at += 12;
            continue;
        }
        const uint64_t next = at + 8 + chunkSize + (chunkSize & 1);
        if (inMovi && (std::memcmp(h + 2, "db", 2) == 0 || std::memcmp(h + 2, "dc", 2) == 0) &&
            at + 8 + chunkSize <= end)
            ++frames;
        at = next;
    }
    CloseHandle(file);
    return frames;
}

// Whether a recording under `root` (an ".avi" or ".tmp" file) holds `frames` frames by now.
inline bool RecordingHolds(const std::wstring& root, uint32_t frames) {
    std::vector<std::wstring> files;
    FindFiles(root, L".avi", files);
    FindFiles(root, L".tmp", files);
    for (const std::wstring& f : files)
        if (AviFramesSoFar(f) >= frames) return true;
    return false;
}

}  // namespace e2e
