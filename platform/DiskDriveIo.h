// The seam between the disk-class USB 3.0 camera protocol and the raw disks those cameras present:
// opening a physical drive by its name ("\\.\PhysicalDrive%d"), seeking to a byte offset from the
// start of the disk, whole-sector reads and writes, and closing. The Win32 backend makes exactly
// these system calls; the simulated backend (platform/sim/SimDiskBus.h) answers them for
// simulated cameras.
//
// Selection: with the environment variable DRAVION_SIMULATE set (even empty), the disks are the
// simulation's: every listed disk-class code (2..17) adds one simulated camera (type 2: two
// drives), and the host's own drives stay out of sight, so a simulated run never reads a real
// disk. Without the variable only the Win32 backend is used. Tests install a backend directly.
#pragma once
#include <windows.h>

namespace dv {

class IDiskDriveIo {
public:
    virtual ~IDiskDriveIo() = default;
    // CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, none,
    // OPEN_EXISTING, 0, none): the handle, or INVALID_HANDLE_VALUE with the last error set.
    virtual HANDLE Open(const wchar_t* name) = 0;
    // The file pointer to `offset` bytes from the start of the disk.
    virtual BOOL Seek(HANDLE handle, LONGLONG offset) = 0;
    // ReadFile / WriteFile without an overlapped structure, at the file pointer.
    virtual BOOL Read(HANDLE handle, void* buffer, DWORD bytes, DWORD* done) = 0;
    virtual BOOL Write(HANDLE handle, const void* buffer, DWORD bytes, DWORD* done) = 0;
    virtual BOOL Close(HANDLE handle) = 0;
};

class Win32DiskDriveIo final : public IDiskDriveIo {
public:
    HANDLE Open(const wchar_t* name) override;
    BOOL Seek(HANDLE handle, LONGLONG offset) override;
    BOOL Read(HANDLE handle, void* buffer, DWORD bytes, DWORD* done) override;
    BOOL Write(HANDLE handle, const void* buffer, DWORD bytes, DWORD* done) override;
    BOOL Close(HANDLE handle) override;
};

// The backend in use: an installed one, else the one the environment selects (made once).
IDiskDriveIo& CurrentDiskDriveIo();
// Installs a backend (nullptr: back to the environment's choice); returns the one installed
// before. The caller keeps it alive while installed.
IDiskDriveIo* SetDiskDriveIo(IDiskDriveIo* io);

// The Win32 backend shared by every user.
Win32DiskDriveIo& Win32DiskDrives();

// Installs a backend for the life of a scope, then puts back the one installed before.
class ScopedDiskDriveIo {
public:
    explicit ScopedDiskDriveIo(IDiskDriveIo* io) : m_previous(SetDiskDriveIo(io)) {}
    ~ScopedDiskDriveIo() { SetDiskDriveIo(m_previous); }
    ScopedDiskDriveIo(const ScopedDiskDriveIo&) = delete;
    ScopedDiskDriveIo& operator=(const ScopedDiskDriveIo&) = delete;

private:
    IDiskDriveIo* m_previous;
};

}  // namespace dv
