// A copy as a full disk leaves it, every write having reported success: cut in the middle of a
// line. For SetStagedCopyHookForTest (app/StagedFile.h), which runs it on the copy once it is
// written and before it is checked.
#pragma once
#include <windows.h>


namespace testing_support {

inline void CutCopyInHalf(const wchar_t* staged) {
    HANDLE h = CreateFileW(staged, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(h, &size)) {
        LARGE_INTEGER half{};
        half.QuadPart = size.QuadPart / 2;
        if (SetFilePointerEx(h, half, nullptr, FILE_BEGIN)) SetEndOfFile(h);
    }
    CloseHandle(h);
}

}  // namespace testing_support
