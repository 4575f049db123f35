// Texts by string id from the module of a language, and bounded wide formatting into a caller's
// buffer. The application's own language is applied by LoadText (app/AppTexts.h).
#pragma once
#include <windows.h>
#include <cstdarg>
#include <cstddef>

// Capacity of the text buffers that LoadText fills (terminator included).
constexpr size_t kTextMax = 1024;

// Clears the buffer and loads string `id` from the module of `language` (0: `exe`, 1: `english`).
// Any other language, a missing module or a missing string leaves the buffer empty.
wchar_t* LoadTextFrom(wchar_t* buf, size_t cap, UINT id, int language, HINSTANCE exe, HINSTANCE english);

// Formats a wide text ("%s" is a wide string) into the caller's buffer and returns the buffer.
// The text is cut to the buffer's capacity and always terminated.
wchar_t* FormatTextV(wchar_t* buf, size_t cap, const wchar_t* fmt, va_list args);
wchar_t* FormatText(wchar_t* buf, size_t cap, const wchar_t* fmt, ...);

template <size_t N>
wchar_t* FormatText(wchar_t (&buf)[N], const wchar_t* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    FormatTextV(buf, N, fmt, args);
    va_end(args);
    return buf;
}
