// Small file helpers for the application tests.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

// Creates or replaces the file with the text (no terminating zero); the test fails if it cannot
// be created.
inline void WriteAll(const std::wstring& path, const char* text) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    WriteFile(h, text, static_cast<DWORD>(strlen(text)), &put, nullptr);
    CloseHandle(h);
}
