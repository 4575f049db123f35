// A file moved over another that a reader (the thumbnail builder, a virus scanner, a backup tool)
// may hold open for a moment: the move is tried again for a bounded time before it counts as failed.
// The files the start reads are opened with the same wait, so that a hold at the start does not
// pass for a missing file.
#pragma once
#include <windows.h>

namespace dv {

// How long a held file is waited for: kMoveRetries more tries, kMoveRetryMs apart on the current
// clock (Clock.h), about 2 s in all.
constexpr int kMoveRetries = 40;
constexpr DWORD kMoveRetryMs = 50;

// MoveFileExW(from, to, flags), tried again while it fails because `to` (or `from`) is held
// (a sharing violation, or access denied as the system reports a file open without delete
// sharing); any other error fails at once. Leaves GetLastError as the last try set it.
bool MoveFileWaitingForReaders(const wchar_t* from, const wchar_t* to, DWORD flags);

// An existing file opened (CreateFileW with OPEN_EXISTING), tried again as the move is while it is
// there and cannot be opened, for whatever reason: only "file not found" and "path not found" mean
// there is no file. A backup, sync or scan tool that opened the file without sharing lets go
// within the wait. The handle is closed with the object.
class FileOpenedWaitingForReaders {
public:
    FileOpenedWaitingForReaders(const wchar_t* path, DWORD access, DWORD share);
    ~FileOpenedWaitingForReaders();
    FileOpenedWaitingForReaders(const FileOpenedWaitingForReaders&) = delete;
    FileOpenedWaitingForReaders& operator=(const FileOpenedWaitingForReaders&) = delete;

    bool Opened() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Handle() const { return m_handle; }
    // No such file (or folder): nothing to read, and nothing of the user's to keep.
    bool Missing() const { return m_missing; }
    // There, and still not opened after the wait.
    bool Unreadable() const { return !Opened() && !m_missing; }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    bool m_missing = false;
};

}  // namespace dv
