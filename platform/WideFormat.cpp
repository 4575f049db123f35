/*
 * Bounded wide formatting through _vsnwprintf, whose "%s" takes a wide string.
 */
#include "WideFormat.h"

#include <cstdio>
#include <cwchar>

namespace dv {

int FormatWideV(wchar_t* buf, size_t cap, const wchar_t* fmt, va_list args) {
    if (!buf || cap == 0) return -1;
    int n = _vsnwprintf(buf, cap, fmt, args);
    // _vsnwprintf returns a negative count when the text is longer than cap, and writes no
    // terminator when the text fills cap exactly. Both cases end with a terminated, cut buffer and
    // -1.
    if (n < 0 || static_cast<size_t>(n) >= cap) {
        buf[cap - 1] = 0;
        return -1;
    }
    return n;
}

int FormatWide(wchar_t* buf, size_t cap, const wchar_t* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int n = FormatWideV(buf, cap, fmt, args);
    va_end(args);
    return n;
}

}  // namespace dv
