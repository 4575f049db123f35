// Readable CString values in test failure messages.
#pragma once
#include <ostream>
#include <string>
#include "mfc/MfcString.h"

// Converts to UTF-8 in two passes, first sizing and then filling, so gtest prints non-ASCII
// CString text readably. The passed length means no terminator is copied.
inline void PrintTo(const CString& s, std::ostream* os) {
    int n = WideCharToMultiByte(CP_UTF8, 0, s.GetString(), s.GetLength(), nullptr, 0, nullptr, nullptr);
    std::string utf8((size_t)n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.GetString(), s.GetLength(), utf8.data(), n, nullptr, nullptr);
    *os << '"' << utf8 << '"';
}
