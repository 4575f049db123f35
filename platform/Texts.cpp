/*
 * Fills the caller's buffer and returns it. LoadTextFrom picks the exe or English module by
 * language index and loads a string-table entry into a cleared buffer. The FormatText pair formats
 * through dv::FormatWideV, and a null format becomes an empty one.
 */
#include "platform/Texts.h"

#include <cwchar>
#include "platform/WideFormat.h"

wchar_t* LoadTextFrom(wchar_t* buf, size_t cap, UINT id, int language, HINSTANCE exe, HINSTANCE english) {
    if (!buf || cap == 0) return buf;
    wmemset(buf, 0, cap);
    HINSTANCE module = language == 0 ? exe : language == 1 ? english : nullptr;
    // A null module would mean the executable to LoadString; English without its library stays empty.
    if (!module) return buf;
    // LoadStringW takes an int count, so capacities above INT_MAX are clamped.
    LoadStringW(module, id, buf, static_cast<int>(cap > 0x7fffffff ? 0x7fffffff : cap));
    buf[cap - 1] = 0;
    return buf;
}

wchar_t* FormatTextV(wchar_t* buf, size_t cap, const wchar_t* fmt, va_list args) {
    if (!buf || cap == 0) return buf;
    dv::FormatWideV(buf, cap, fmt ? fmt : L"", args);
    return buf;
}

wchar_t* FormatText(wchar_t* buf, size_t cap, const wchar_t* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    FormatTextV(buf, cap, fmt, args);
    va_end(args);
    return buf;
}
