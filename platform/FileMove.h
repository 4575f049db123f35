// A file moved over another that a reader (the thumbnail builder, a virus scanner, a backup tool)
// may hold open for a moment: the move is tried again for a bounded time before it counts as failed.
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

}  // namespace dv
