/*
 * Holds one file's bytes in memory: a module resource pointed to in place, or a file read whole
 * into a malloc'd buffer. It can instead keep one file handle open for writing text, converted to
 * the ANSI code page. Every Load and Open starts with Close, so one object holds one thing at a
 * time, and m_pBegin, m_pData and m_pEnd describe whatever was loaded last.
 */
#include "platform/FileData.h"

#include <cstdlib>
#include <cwchar>
#include <vector>
#include "platform/Texts.h"

BOOL CFileData::Close() {
    free(m_pBuffer);
    m_pBuffer = nullptr;
    BOOL closed = 0;
    if (m_hFile) closed = CloseHandle(m_hFile);
    m_hFile = nullptr;
    // Resets every view, so a failed load leaves no pointer into freed or released memory.
    m_pData = m_pEnd = m_pBegin = nullptr;
    m_nSize = 0;
    m_nSize64 = 0;
    return closed;
}

HANDLE CFileData::OpenHandle(LPCWSTR path, DWORD access, DWORD share, DWORD disposition) {
    HANDLE h = CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

BOOL CFileData::RefreshSize() {
    if (!m_hFile) return FALSE;
    DWORD high = 0;
    DWORD low = GetFileSize(m_hFile, &high);
    // INVALID_FILE_SIZE is also a valid low half of a large size, so only a set last error marks
    // failure.
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return FALSE;
    m_nSize = low;
    // Example: a 5 GiB file gives high 1 and low 1 GiB, so m_nSize keeps 1 GiB while m_nSize64
    // keeps 5 GiB; LoadFile refuses it because the two differ.
    m_nSize64 = (static_cast<uint64_t>(high) << 32) | low;
    return TRUE;
}

const BYTE* CFileData::LoadFile(LPCWSTR path, DWORD shareMode) {
    m_hFile = OpenHandle(path, GENERIC_READ, shareMode, OPEN_EXISTING);
    if (!m_hFile) return nullptr;
    // A file that does not fit the 32-bit address space cannot be held whole.
    if (!RefreshSize() || m_nSize64 != m_nSize || m_nSize > 0x7fffffffu) {
        Close();
        return nullptr;
    }
    // An empty file still gets a one-byte buffer, so the non-null return signals success.
    m_pBuffer = static_cast<BYTE*>(malloc(m_nSize ? m_nSize : 1));
    DWORD got = 0;
    if (!m_pBuffer || (m_nSize && !ReadFile(m_hFile, m_pBuffer, m_nSize, &got, nullptr))) {
        Close();
        return nullptr;
    }
    // A short read keeps only the bytes that arrived, so no reader sees uninitialised memory.
    m_nSize = got;
    m_nSize64 = got;
    // The handle is needed only for the read; closing it here leaves the owned buffer as the only
    // state.
    CloseHandle(m_hFile);
    m_hFile = nullptr;
    m_pData = m_pBuffer;
    return m_pData;
}

const BYTE* CFileData::Load(LPCWSTR name, HMODULE module, LPCWSTR resourceType, DWORD shareMode) {
    Close();
    if (!name) return nullptr;
    if (resourceType) {
        HRSRC info = FindResourceW(module, name, resourceType);
        HGLOBAL res = info ? LoadResource(module, info) : nullptr;
        const BYTE* data = res ? static_cast<const BYTE*>(LockResource(res)) : nullptr;
        if (!data) return nullptr;
        // Resource memory belongs to the module and is not freed: m_pBuffer stays null, so Close
        // releases nothing.
        m_pData = data;
        m_nSize = SizeofResource(module, info);
        m_nSize64 = m_nSize;
    } else if (!LoadFile(name, shareMode)) {
        return nullptr;
    }
    m_pBegin = m_pData;
    m_pEnd = m_pData + m_nSize;
    return m_pData;
}

const BYTE* CFileData::LoadFromExe(LPCWSTR name, LPCWSTR resourceType, DWORD shareMode) {
    return Load(name, GetModuleHandleW(nullptr), resourceType, shareMode);
}

HANDLE CFileData::OpenRead(LPCWSTR path) {
    Close();
    m_hFile = OpenHandle(path, GENERIC_READ, 0, OPEN_EXISTING);
    RefreshSize();
    return m_hFile;
}

HANDLE CFileData::OpenWrite(LPCWSTR path) {
    Close();
    m_hFile = OpenHandle(path, GENERIC_WRITE, 0, TRUNCATE_EXISTING);
    // TRUNCATE_EXISTING fails on a missing file, so the second try creates it.
    if (!m_hFile) m_hFile = OpenHandle(path, GENERIC_WRITE, 0, CREATE_NEW);
    RefreshSize();
    return m_hFile;
}

HANDLE CFileData::OpenAlways(LPCWSTR path) {
    Close();
    m_hFile = OpenHandle(path, GENERIC_WRITE, 0, OPEN_ALWAYS);
    RefreshSize();
    return m_hFile;
}

BOOL CFileData::WriteText(LPCWSTR text) {
    if (!m_hFile || !text) return 0;
    int len = static_cast<int>(wcslen(text));
    if (len == 0) {
        DWORD written = 0;
        return WriteFile(m_hFile, "", 0, &written, nullptr);
    }
    // Sized by the conversion itself: a multi-byte code page may need more than two bytes a character.
    int need = WideCharToMultiByte(CP_ACP, 0, text, len, nullptr, 0, nullptr, nullptr);
    if (need <= 0) return 0;
    std::vector<char> bytes(static_cast<size_t>(need) + 1, 0);
    int n = WideCharToMultiByte(CP_ACP, 0, text, len, bytes.data(), need, nullptr, nullptr);
    if (n <= 0) return 0;
    DWORD written = 0;
    return WriteFile(m_hFile, bytes.data(), static_cast<DWORD>(n), &written, nullptr) && written == static_cast<DWORD>(n);
}

BOOL CFileData::Printf(LPCWSTR fmt, ...) {
    wchar_t buf[kTextMax];
    va_list args;
    va_start(args, fmt);
    FormatTextV(buf, kTextMax, fmt, args);
    va_end(args);
    return WriteText(buf);
}
