// A small wide string with the CString operations the program uses.
#pragma once
#include <windows.h>
#include <cstdarg>
#include <string>

// Wraps a std::wstring with the CString interface. Every pointer-taking member reads a null
// pointer as the empty string.
class CString {
public:
    CString() = default;
    CString(const wchar_t* s) : s_(s ? s : L"") {}
    // With a null s the count is ignored and the string is empty.
    CString(const wchar_t* s, int n) : s_(s ? s : L"", s ? (size_t)n : 0) {}
    CString(const char* s);  // ANSI code page
    // A repeat of zero or less gives an empty string.
    CString(wchar_t ch, int repeat = 1) : s_(repeat > 0 ? (size_t)repeat : 0, ch) {}
    CString(const std::wstring& s) : s_(s) {}

    // Lets a CString be passed wherever a const wchar_t* is expected. The pointer holds only until
    // the string is next changed.
    operator const wchar_t*() const { return s_.c_str(); }
    const wchar_t* GetString() const { return s_.c_str(); }
    const std::wstring& Str() const { return s_; }
    int GetLength() const { return (int)s_.size(); }
    bool IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }
    // i must lie in 0..GetLength()-1; these accessors index the string directly.
    wchar_t GetAt(int i) const { return s_[(size_t)i]; }
    wchar_t operator[](int i) const { return s_[(size_t)i]; }
    void SetAt(int i, wchar_t ch) { s_[(size_t)i] = ch; }

    CString& operator=(const wchar_t* s) { s_ = s ? s : L""; return *this; }
    CString& operator+=(const wchar_t* s) { if (s) s_ += s; return *this; }
    CString& operator+=(const CString& s) { s_ += s.s_; return *this; }
    CString& operator+=(wchar_t ch) { s_ += ch; return *this; }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
    friend CString operator+(const CString& a, const wchar_t* b) { return CString(a.s_ + (b ? b : L"")); }
    friend CString operator+(const wchar_t* a, const CString& b) { return CString((a ? a : L"") + b.s_); }
    friend CString operator+(const CString& a, wchar_t b) { return CString(a.s_ + b); }
    friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
    // A null b compares equal to an empty string.
    friend bool operator==(const CString& a, const wchar_t* b) { return a.s_ == (b ? b : L""); }
    friend bool operator!=(const CString& a, const CString& b) { return a.s_ != b.s_; }
    friend bool operator!=(const CString& a, const wchar_t* b) { return !(a == b); }
    friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }

    // Returns the sign of wcscmp or _wcsicmp: negative, zero or positive.
    int Compare(const wchar_t* s) const { return wcscmp(s_.c_str(), s ? s : L""); }
    int CompareNoCase(const wchar_t* s) const { return _wcsicmp(s_.c_str(), s ? s : L""); }

    // printf-style with the Windows rule: "%s" takes a wide string. The result is not cut.
    void Format(const wchar_t* fmt, ...);
    void FormatV(const wchar_t* fmt, va_list args);
    void AppendFormat(const wchar_t* fmt, ...);
    // Loads a string-table text from the current resource module; FALSE (and empty) when missing.
    BOOL LoadString(UINT id);
    BOOL LoadString(HINSTANCE module, UINT id);

    int Find(wchar_t ch, int start = 0) const;
    int Find(const wchar_t* sub, int start = 0) const;
    int ReverseFind(wchar_t ch) const;
    CString Left(int n) const;
    CString Right(int n) const;
    CString Mid(int first) const;
    CString Mid(int first, int n) const;
    CString& MakeUpper();
    CString& MakeLower();
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    int Replace(const wchar_t* from, const wchar_t* to);
    int Replace(wchar_t from, wchar_t to);

    // Direct writing: the buffer holds at least minLength characters plus a terminator.
    wchar_t* GetBuffer(int minLength = 0);
    // Sets exactly `length` characters, truncating or zero-padding; a negative length gives 0.
    wchar_t* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

private:
    // The whole state of the object, and the terminated buffer the conversion operator hands out.
    std::wstring s_;
};
