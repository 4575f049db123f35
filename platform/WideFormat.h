// Bounded wide formatting with the Windows rule for "%s" (a wide string in a wide format), which
// the format texts of the string table rely on. The C library's swprintf here follows the ISO
// rule instead (narrow "%s"), so wide formatting goes through these helpers.
#pragma once
#include <cstdarg>
#include <cstddef>

namespace dv {

// Formats into buf (cap characters, terminator included). Returns the length written, or -1 when
// the text was cut to fit; the buffer is always terminated.
int FormatWideV(wchar_t* buf, size_t cap, const wchar_t* fmt, va_list args);
int FormatWide(wchar_t* buf, size_t cap, const wchar_t* fmt, ...);

template <size_t N>
int FormatWide(wchar_t (&buf)[N], const wchar_t* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int n = FormatWideV(buf, N, fmt, args);
    va_end(args);
    return n;
}

}  // namespace dv
