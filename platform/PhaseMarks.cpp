/*
 * Appends time-stamped phase lines to a log file named by an environment variable, opened once per
 * process for appending and shared.
 */
#include "PhaseMarks.h"

#include <windows.h>

#include <cstdio>

namespace dv {

namespace {

// The log's handle, opened at the first mark; INVALID_HANDLE_VALUE when there is none.
HANDLE PhaseLog() {
    static const HANDLE log = [] {
        wchar_t path[MAX_PATH];
        const DWORD n = GetEnvironmentVariableW(kPhaseLogVariable, path, MAX_PATH);
        // Zero means unset; a value of MAX_PATH or more did not fit the buffer; both leave marks
        // off.
        if (n == 0 || n >= MAX_PATH) return INVALID_HANDLE_VALUE;
        return CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }();
    return log;
}

}  // namespace

double PhaseClockMs() {
    static const double perMs = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        // Example: a frequency of 10,000,000 counts a second gives 10,000 per ms, so a counter of
        // 25,000,000 reads as 2,500 ms.
        return static_cast<double>(f.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / perMs;
}

void PhaseMark(const char* phase) {
    const double now = PhaseClockMs();
    const HANDLE log = PhaseLog();
    if (log == INVALID_HANDLE_VALUE) return;
    char line[160];
    const int n = std::snprintf(line, sizeof line, "%.3f %s\r\n", now, phase);
    if (n <= 0) return;
    DWORD written = 0;
    // snprintf returns the untruncated length; a line of 160 or more writes the 159 bytes that
    // fit.
    WriteFile(log, line, static_cast<DWORD>(n < static_cast<int>(sizeof line) ? n : sizeof line - 1), &written,
              nullptr);
}

}  // namespace dv
