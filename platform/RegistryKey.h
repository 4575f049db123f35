// An open registry key that closes itself, and typed value access that checks what it reads.
#pragma once
#include <windows.h>

#include <cstdint>

class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey() { Close(); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    RegistryKey(RegistryKey&& other) noexcept : m_key(other.m_key) { other.m_key = nullptr; }

    // Opens `path` below `parent` for reading; false when it does not open.
    bool Open(HKEY parent, const wchar_t* path, REGSAM access = KEY_READ);
    // Creates or opens `path` below `parent` (empty class, no options, full access).
    bool Create(HKEY parent, const wchar_t* path);
    void Close();
    bool IsOpen() const { return m_key != nullptr; }
    HKEY Get() const { return m_key; }

    // A REG_DWORD of exactly 4 bytes into `value`; false (value unchanged) when the value is
    // missing or of another type or size.
    bool ReadDword(const wchar_t* name, int& value) const;
    // REG_BINARY of exactly sizeof(double) bytes into `value`; false (unchanged) otherwise.
    bool ReadBinaryDouble(const wchar_t* name, double& value) const;
    bool WriteDword(const wchar_t* name, int value) const;
    bool WriteBinaryDouble(const wchar_t* name, double value) const;

private:
    HKEY m_key = nullptr;
};
