/*
 * Holds the out-of-line CString operations: conversion from ANSI text, printf-style formatting
 * into a growing buffer, string-table loading, searching, slicing, case mapping, trimming,
 * replacing and direct buffer access. The only state is the std::wstring member. Each method
 * either rewrites it in place or returns a new CString built from a piece of it. The search and
 * slicing methods here answer an out-of-range index with -1 or an empty string instead of
 * throwing. A direct write through GetBuffer must be followed by ReleaseBuffer so the length
 * matches the text.
 */
#include "MfcString.h"
#include <cstdarg>
#include <cwctype>
#include <vector>
#include "WinApp.h"
#include "WideFormat.h"

// Two passes: the first returns the length including the terminator, and the second writes into a
// string sized one less, whose data() still has room for that terminator. A result of 0 (failure)
// or 1 (empty text) leaves the string empty.
CString::CString(const char* s) {
    if (!s || !*s) return;
    int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
    if (n <= 1) return;
    s_.resize((size_t)n - 1);
    MultiByteToWideChar(CP_ACP, 0, s, -1, s_.data(), n);
}

// The buffer tries 256, 1024, 4096 and so on, four times larger each pass, up to 1 << 24 =
// 16,777,216 characters, which is reached after eight growths.
void CString::FormatV(const wchar_t* fmt, va_list args) {
    // Grow until the whole text fits; the formatter reports a cut with -1.
    std::vector<wchar_t> buf(256);
    for (;;) {
        // Each attempt uses up the argument list, so every pass formats from a fresh copy; a retry
        // on args itself would read past its end.
        va_list copy;
        va_copy(copy, args);
        int n = dv::FormatWideV(buf.data(), buf.size(), fmt ? fmt : L"", copy);
        va_end(copy);
        if (n >= 0) {
            s_.assign(buf.data(), (size_t)n);
            return;
        }
        if (buf.size() >= (1u << 24)) {  // a runaway format: keep what fitted
            s_.assign(buf.data());
            return;
        }
        buf.resize(buf.size() * 4);
    }
}

void CString::Format(const wchar_t* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    FormatV(fmt, args);
    va_end(args);
}

// Formats into a temporary because FormatV replaces the whole text, and only then appends it.
void CString::AppendFormat(const wchar_t* fmt, ...) {
    CString tail;
    va_list args;
    va_start(args, fmt);
    tail.FormatV(fmt, args);
    va_end(args);
    s_ += tail.s_;
}

BOOL CString::LoadString(UINT id) { return LoadString(AfxGetResourceHandle(), id); }

// A string-table entry is not null-terminated, so the text is taken by the returned count n, not
// read as a C string.
BOOL CString::LoadString(HINSTANCE module, UINT id) {
    // With a zero length LoadStringW hands out a read-only pointer to the text in the module.
    const wchar_t* text = nullptr;
    int n = ::LoadStringW(module, id, (LPWSTR)&text, 0);
    if (n <= 0 || !text) {
        s_.clear();
        return FALSE;
    }
    s_.assign(text, (size_t)n);
    return TRUE;
}

// A start equal to the length is allowed and simply finds nothing.
int CString::Find(wchar_t ch, int start) const {
    if (start < 0 || (size_t)start > s_.size()) return -1;
    size_t p = s_.find(ch, (size_t)start);
    return p == std::wstring::npos ? -1 : (int)p;
}

int CString::Find(const wchar_t* sub, int start) const {
    if (!sub || start < 0 || (size_t)start > s_.size()) return -1;
    size_t p = s_.find(sub, (size_t)start);
    return p == std::wstring::npos ? -1 : (int)p;
}

int CString::ReverseFind(wchar_t ch) const {
    size_t p = s_.rfind(ch);
    return p == std::wstring::npos ? -1 : (int)p;
}

// A negative n gives an empty string; an n past the end gives the whole text, because substr stops
// at the end.
CString CString::Left(int n) const { return CString(s_.substr(0, n < 0 ? 0 : (size_t)n)); }

CString CString::Right(int n) const {
    if (n <= 0) return CString();
    if ((size_t)n >= s_.size()) return *this;
    return CString(s_.substr(s_.size() - (size_t)n));
}

// Passes the whole length as the count; substr cuts it to what remains after first.
CString CString::Mid(int first) const { return Mid(first, GetLength()); }

// A negative first counts from 0, so Mid(-2, 3) of "abcdef" gives "abc".
CString CString::Mid(int first, int n) const {
    if (first < 0) first = 0;
    if ((size_t)first >= s_.size() || n <= 0) return CString();
    return CString(s_.substr((size_t)first, (size_t)n));
}

CString& CString::MakeUpper() {
    // Maps one wchar_t at a time with the C runtime's current locale, so the length never changes.
    for (auto& c : s_) c = (wchar_t)towupper(c);
    return *this;
}

CString& CString::MakeLower() {
    for (auto& c : s_) c = (wchar_t)towlower(c);
    return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }

CString& CString::TrimLeft() {
    size_t i = 0;
    while (i < s_.size() && iswspace(s_[i])) ++i;
    s_.erase(0, i);
    return *this;
}

CString& CString::TrimRight() {
    while (!s_.empty() && iswspace(s_.back())) s_.pop_back();
    return *this;
}

// The next search starts after the inserted text, so a replacement that contains `from` is not
// scanned again: "a" to "aa" on "aa" gives "aaaa" and returns 2. An empty `from` returns 0 at
// once, since it would match at every position; a null `to` deletes the matches.
int CString::Replace(const wchar_t* from, const wchar_t* to) {
    if (!from || !*from) return 0;
    std::wstring f(from), t(to ? to : L"");
    int count = 0;
    for (size_t p = s_.find(f); p != std::wstring::npos; p = s_.find(f, p + t.size())) {
        s_.replace(p, f.size(), t);
        ++count;
    }
    return count;
}

int CString::Replace(wchar_t from, wchar_t to) {
    int count = 0;
    for (auto& c : s_)
        if (c == from) c = to, ++count;
    return count;
}

// Only grows the string, padding it with zero characters; it never shortens it. The pointer stays
// valid until the string is next changed.
wchar_t* CString::GetBuffer(int minLength) {
    if (minLength > 0 && (size_t)minLength > s_.size()) s_.resize((size_t)minLength);
    return s_.data();
}

wchar_t* CString::GetBufferSetLength(int length) {
    s_.resize(length > 0 ? (size_t)length : 0);
    return s_.data();
}

// With -1 the length runs to the first zero character. For example, after GetBuffer(260) and a
// call that writes "abc", the length becomes 3.
void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) newLength = (int)wcsnlen(s_.c_str(), s_.size());
    s_.resize((size_t)newLength);
}
