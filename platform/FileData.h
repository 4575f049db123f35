// A file or a resource held whole in memory, or one open file handle for writing.
#pragma once
#include <windows.h>
#include <cstdarg>
#include <cstdint>

class CFileData {
public:
    CFileData() = default;
    virtual ~CFileData() { Close(); }
    CFileData(const CFileData&) = delete;
    CFileData& operator=(const CFileData&) = delete;

    // Frees the owned buffer and closes the handle; returns the result of closing the handle, 0 when none.
    BOOL Close();
    // With a resource type: the resource `name` of that type in `module` (not owned). Without one:
    // the file at path `name`, read whole into an owned buffer. Returns the data or NULL.
    const BYTE* Load(LPCWSTR name, HMODULE module, LPCWSTR resourceType, DWORD shareMode);
    // Load with the program's own module; a NULL type reads the file of that name.
    const BYTE* LoadFromExe(LPCWSTR name, LPCWSTR resourceType, DWORD shareMode);
    // An existing file for reading, not shared.
    HANDLE OpenRead(LPCWSTR path);
    // An existing file emptied for writing, else a new file; not shared.
    HANDLE OpenWrite(LPCWSTR path);
    // For writing, created when missing, not emptied, positioned at its start; not shared.
    HANDLE OpenAlways(LPCWSTR path);
    BOOL RefreshSize();
    // Writes the text in the ANSI code page, without its terminator.
    BOOL WriteText(LPCWSTR text);
    // Formats into a buffer of 1024 characters (longer results are cut) and writes it with WriteText.
    BOOL Printf(LPCWSTR fmt, ...);

    HANDLE m_hFile = nullptr;
    BYTE* m_pBuffer = nullptr;
    const BYTE* m_pData = nullptr;
    const BYTE* m_pEnd = nullptr;
    const BYTE* m_pBegin = nullptr;
    uint32_t m_nSize = 0;
    uint64_t m_nSize64 = 0;

private:
    HANDLE OpenHandle(LPCWSTR path, DWORD access, DWORD share, DWORD disposition);
    const BYTE* LoadFile(LPCWSTR path, DWORD shareMode);
};
