/*
 * Retries a file move and a file open with short sleeps on the current clock while another process
 * holds the file. Errors that waiting cannot cure end the attempt at once.
 */
#include "FileMove.h"

#include "Clock.h"

namespace dv {

namespace {

bool IsNotFound(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace

bool MoveFileWaitingForReaders(const wchar_t* from, const wchar_t* to, DWORD flags) {
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(from, to, flags)) return true;
        const DWORD error = GetLastError();
        // Tries run for attempt 0 through kMoveRetries, so there are kMoveRetries + 1 tries and
        // kMoveRetries sleeps.
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || attempt >= kMoveRetries) return false;
        CurrentClock().Sleep(kMoveRetryMs);
    }
}

FileOpenedWaitingForReaders::FileOpenedWaitingForReaders(const wchar_t* path, DWORD access, DWORD share) {
    for (int attempt = 0;; ++attempt) {
        m_handle = CreateFileW(path, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_handle != INVALID_HANDLE_VALUE) return;
        // A not-found error stops the wait at once; m_missing records only the last try.
        m_missing = IsNotFound(GetLastError());
        if (m_missing || attempt >= kMoveRetries) return;
        CurrentClock().Sleep(kMoveRetryMs);
    }
}

FileOpenedWaitingForReaders::~FileOpenedWaitingForReaders() {
    if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
}

}  // namespace dv
