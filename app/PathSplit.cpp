/*
 * Formats a path into m_szPath and splits it into drive, directory, name and extension, plus three
 * joined forms. Every part lives in a fixed kLength buffer and is cut to kLength-1 characters. The
 * exe-path helpers use this split to take the running module's folder and append a formatted name
 * to it.
 */
#include "app/PathSplit.h"

#include <cwchar>
#include <initializer_list>
#include "platform/Texts.h"

namespace {

void CopyPart(wchar_t* dst, const wchar_t* begin, const wchar_t* end) {
    size_t n = static_cast<size_t>(end - begin);
    // A part longer than the buffer keeps its start and loses its end.
    if (n > CPathSplit::kLength - 1) n = CPathSplit::kLength - 1;
    wmemcpy(dst, begin, n);
    dst[n] = 0;
}

}  // namespace

void CPathSplit::Clear() {
    for (auto* s : {m_szPath, m_szDrive, m_szDir, m_szName, m_szExt, m_szDriveDir, m_szDriveDirName, m_szNameExt})
        s[0] = 0;
}

void CPathSplit::Split() {
    const wchar_t* p = m_szPath;
    const wchar_t* end = p + wcslen(p);
    const wchar_t* dir = p;
    // A drive is recognised only as a second-character colon; a path starting with backslashes
    // keeps them in the directory part.
    if (p[0] && p[1] == L':') dir = p + 2;
    CopyPart(m_szDrive, p, dir);
    const wchar_t* name = dir;
    for (const wchar_t* q = dir; q < end; ++q)
        if (*q == L'\\' || *q == L'/') name = q + 1;
    CopyPart(m_szDir, dir, name);
    const wchar_t* ext = end;
    // The last dot in the name starts the extension: b.tar.gz gives name b.tar and ext .gz, a name
    // without a dot has an empty ext, and .profile gives an empty name.
    for (const wchar_t* q = name; q < end; ++q)
        if (*q == L'.') ext = q;
    CopyPart(m_szName, name, ext);
    CopyPart(m_szExt, ext, end);
    FormatText(m_szDriveDir, L"%s%s", m_szDrive, m_szDir);
    FormatText(m_szDriveDirName, L"%s%s%s", m_szDrive, m_szDir, m_szName);
    FormatText(m_szNameExt, L"%s%s", m_szName, m_szExt);
}

CPathSplit& CPathSplit::FormatV(LPCWSTR fmt, va_list args) {
    // Clearing first means an empty format result leaves every part empty, and nothing from an
    // earlier path remains.
    Clear();
    FormatTextV(m_szPath, kLength, fmt, args);
    Split();
    return *this;
}

CPathSplit& CPathSplit::Format(LPCWSTR fmt, ...) {
    va_list args;
    va_start(args, fmt);
    FormatV(fmt, args);
    va_end(args);
    return *this;
}

wchar_t* GetExeFolder(wchar_t* out, size_t cap) {
    wchar_t module[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(GetModuleHandleW(nullptr), module, MAX_PATH);
    // A module path cut short at MAX_PATH is treated as empty, so the folder comes out empty
    // rather than partial.
    if (n >= MAX_PATH) module[0] = 0;
    CPathSplit split;
    split.Format(L"%s", module);
    return FormatText(out, cap, L"%s", split.m_szDriveDir);
}

wchar_t* FormatExePathV(wchar_t* out, size_t cap, LPCWSTR fmt, va_list args) {
    wchar_t name[CPathSplit::kLength];
    FormatTextV(name, CPathSplit::kLength, fmt, args);
    wchar_t folder[MAX_PATH];
    GetExeFolder(folder, MAX_PATH);
    return FormatText(out, cap, L"%s%s", folder, name);
}

wchar_t* FormatExePath(wchar_t* out, size_t cap, LPCWSTR fmt, ...) {
    va_list args;
    va_start(args, fmt);
    FormatExePathV(out, cap, fmt, args);
    va_end(args);
    return out;
}
