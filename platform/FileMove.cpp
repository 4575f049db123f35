#include "FileMove.h"

#include "Clock.h"

namespace dv {

bool MoveFileWaitingForReaders(const wchar_t* from, const wchar_t* to, DWORD flags) {
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(from, to, flags)) return true;
        const DWORD error = GetLastError();
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || attempt >= kMoveRetries) return false;
        CurrentClock().Sleep(kMoveRetryMs);
    }
}

}  // namespace dv
