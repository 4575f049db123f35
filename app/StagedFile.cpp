/*
 * Replaces files through a "<path>.tmp" copy. ReplaceFileWhole writes the copy, flushes it, closes
 * it, checks its size on disk and only then moves it over the target. PutCopyInPlace flushes and
 * moves a copy that was written elsewhere. ReadCopy reads back a copy or a target. Every failure
 * after the copy exists deletes that copy, and the optional test hook runs between the close and
 * the size check.
 */
#include "app/StagedFile.h"

#include <atomic>
#include <cwchar>

#include "FileMove.h"
#include "WideFormat.h"

namespace {

// Atomic, so a hook set by a test thread is seen by the thread that saves.
std::atomic<void (*)(const wchar_t*)> g_hook{nullptr};

struct Handle {
    HANDLE h;
    explicit Handle(HANDLE handle) : h(handle) {}
    // Close marks the handle INVALID_HANDLE_VALUE, so a closed handle is not closed twice.
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // Reports CloseHandle's result, since a close that fails can mean the data was not stored.
    bool Close() {
        const bool ok = CloseHandle(h) != FALSE;
        h = INVALID_HANDLE_VALUE;
        return ok;
    }
};

bool WriteAll(HANDLE h, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        // Writes in pieces of 1 GiB at most so each count fits a DWORD; 3 GiB takes three calls.
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD put = 0;
        // A short write counts as a failure and is not retried.
        if (!WriteFile(h, p, chunk, &put, nullptr) || put != chunk) return false;
        p += put;
        size -= put;
    }
    return true;
}

bool SizeIs(const wchar_t* path, size_t size) {
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &info)) return false;
    const unsigned long long have = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return have == size;
}

bool Flush(const wchar_t* staged) {
    // Reopens the copy without sharing and flushes it to disk before the move.
    Handle h(CreateFileW(staged, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return h.h != INVALID_HANDLE_VALUE && FlushFileBuffers(h.h) && h.Close();
}

// A scanner or backup tool holding the file for a moment does not cost the save.
bool Move(const wchar_t* staged, const wchar_t* path) {
    if (dv::MoveFileWaitingForReaders(staged, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    // The copy is removed, so a failed move leaves no .tmp behind.
    DeleteFileW(staged);
    return false;
}

}  // namespace

bool StagedPathOf(const wchar_t* path, wchar_t* out, size_t cap) {
    if (!path || !out || cap == 0) return false;
    // For example, a path ending "a.ini" becomes "a.ini.tmp" beside it.
    const int n = dv::FormatWide(out, cap, L"%s.tmp", path);
    return n > 0 && static_cast<size_t>(n) < cap;
}

void SetStagedCopyHookForTest(void (*hook)(const wchar_t* staged)) { g_hook = hook; }

void RunStagedCopyHook(const wchar_t* staged) {
    if (auto hook = g_hook.load()) hook(staged);
}

bool ReplaceFileWhole(const wchar_t* path, const void* data, size_t size) {
    wchar_t staged[MAX_PATH * 2];
    if (!StagedPathOf(path, staged, MAX_PATH * 2)) return false;
    bool written = false;
    {
        // CREATE_ALWAYS empties any .tmp left by an earlier run.
        Handle h(CreateFileW(staged, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        // The copy could not be created, so there is nothing to delete.
        if (h.h == INVALID_HANDLE_VALUE) return false;
        // The steps run in order and stop at the first failure; the size is checked only after the
        // handle is closed.
        written = WriteAll(h.h, data, size) && FlushFileBuffers(h.h) && h.Close();
    }
    // Runs after the scope closed the handle, and only for a copy that was fully written.
    if (written) RunStagedCopyHook(staged);
    // The size as the file system holds it: a write that reported more than it stored shows here.
    if (!written || !SizeIs(staged, size)) {
        DeleteFileW(staged);
        return false;
    }
    return Move(staged, path);
}

bool PutCopyInPlace(const wchar_t* staged, const wchar_t* path) {
    if (!Flush(staged)) {
        DeleteFileW(staged);
        return false;
    }
    return Move(staged, path);
}

bool ReadCopy(const wchar_t* staged, std::vector<unsigned char>& bytes) {
    bytes.clear();
    Handle h(CreateFileW(staged, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h.h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    // Rejects files above 64 << 20 = 67,108,864 bytes; that bound also keeps the size within the
    // DWORD used by ReadFile.
    if (!GetFileSizeEx(h.h, &size) || size.QuadPart < 0 || size.QuadPart > (64 << 20)) return false;
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    // An empty file succeeds without a read; otherwise every byte must arrive in one ReadFile.
    return bytes.empty() || (ReadFile(h.h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) && got == bytes.size());
}
