// A formatted path and its parts; a path in the executable's folder.
#pragma once
#include <windows.h>
#include <cstdarg>
#include <cstddef>

class CPathSplit {
public:
    static constexpr size_t kLength = 512;

    CPathSplit() { Clear(); }
    // Formats the path into m_szPath (cut to 511 characters) and fills the other seven parts.
    CPathSplit& Format(LPCWSTR fmt, ...);
    CPathSplit& FormatV(LPCWSTR fmt, va_list args);

    WCHAR m_szPath[kLength];          // the whole path
    WCHAR m_szDrive[kLength];         // "C:", or empty
    WCHAR m_szDir[kLength];           // "\folder\", ending in its separator, or empty
    WCHAR m_szName[kLength];          // file name without extension
    WCHAR m_szExt[kLength];           // ".ext", or empty
    WCHAR m_szDriveDir[kLength];      // drive and directory
    WCHAR m_szDriveDirName[kLength];  // drive, directory and file name
    WCHAR m_szNameExt[kLength];       // file name and extension

private:
    void Clear();
    void Split();
};

// The formatted text (at most 511 characters) placed in the executable's folder, into `out`.
wchar_t* FormatExePathV(wchar_t* out, size_t cap, LPCWSTR fmt, va_list args);
wchar_t* FormatExePath(wchar_t* out, size_t cap, LPCWSTR fmt, ...);

template <size_t N>
wchar_t* FormatExePath(wchar_t (&out)[N], LPCWSTR fmt, ...) {
    va_list args;
    va_start(args, fmt);
    FormatExePathV(out, N, fmt, args);
    va_end(args);
    return out;
}

// Drive and directory of the program's module, ending in a separator.
wchar_t* GetExeFolder(wchar_t* out, size_t cap);
