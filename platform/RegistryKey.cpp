/*
 * Wraps one open HKEY. Open and Create first close any key already held, then keep the new handle,
 * so each object owns at most one handle and a failed open leaves it closed. The typed reads share
 * one helper: it queries into a local 16-byte buffer and accepts a value only when both its
 * registry type and its byte size match exactly. A value of another width is refused rather than
 * cut or padded. The writes store a DWORD or the raw bytes of a double, and they fail when no key
 * is open.
 */
#include "RegistryKey.h"

#include <cstring>

// The reads and writes copy exactly 4 or 8 bytes; this stops the build on a platform where DWORD
// or double has another width.
static_assert(sizeof(DWORD) == 4 && sizeof(double) == 8, "registry values are fixed-width");

bool RegistryKey::Open(HKEY parent, const wchar_t* path, REGSAM access) {
    Close();
    // An empty path would open the parent itself.
    if (!parent || !path || !path[0]) return false;
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, path, 0, access, &key) != ERROR_SUCCESS) return false;
    m_key = key;
    return true;
}

bool RegistryKey::Create(HKEY parent, const wchar_t* path) {
    Close();
    if (!parent || !path || !path[0]) return false;
    HKEY key = nullptr;
    // RegCreateKeyExW takes the class as a non-const pointer, hence a writable empty array rather
    // than a literal.
    wchar_t noClass[] = L"";
    if (RegCreateKeyExW(parent, path, 0, noClass, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    m_key = key;
    return true;
}

void RegistryKey::Close() {
    if (m_key) RegCloseKey(m_key);
    m_key = nullptr;
}

namespace {
// A value longer than the 16-byte buffer makes the query fail with ERROR_MORE_DATA, so it also
// returns false.
bool ReadExact(HKEY key, const wchar_t* name, DWORD wantedType, void* out, DWORD wantedSize) {
    if (!key) return false;
    BYTE data[16] = {};
    DWORD type = 0;
    DWORD size = sizeof(data);
    if (RegQueryValueExW(key, name, nullptr, &type, data, &size) != ERROR_SUCCESS) return false;
    // Example: a REG_DWORD stored with 8 bytes (size 8, wanted 4) is refused, and an 8-byte
    // REG_QWORD is refused as a double because its type differs.
    if (type != wantedType || size != wantedSize) return false;
    std::memcpy(out, data, wantedSize);
    return true;
}
}  // namespace

bool RegistryKey::ReadDword(const wchar_t* name, int& value) const {
    uint32_t raw = 0;
    if (!ReadExact(m_key, name, REG_DWORD, &raw, sizeof(raw))) return false;
    // The 32-bit pattern is reinterpreted, so 0xFFFFFFFF reads back as -1, matching the cast in
    // WriteDword.
    value = static_cast<int>(raw);
    return true;
}

bool RegistryKey::ReadBinaryDouble(const wchar_t* name, double& value) const {
    double raw = 0;
    if (!ReadExact(m_key, name, REG_BINARY, &raw, sizeof(raw))) return false;
    value = raw;
    return true;
}

bool RegistryKey::WriteDword(const wchar_t* name, int value) const {
    const uint32_t raw = static_cast<uint32_t>(value);
    return m_key && RegSetValueExW(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&raw), sizeof(raw)) ==
                        ERROR_SUCCESS;
}

bool RegistryKey::WriteBinaryDouble(const wchar_t* name, double value) const {
    return m_key && RegSetValueExW(m_key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&value),
                                   sizeof(value)) == ERROR_SUCCESS;
}
