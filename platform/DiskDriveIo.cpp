/*
 * Win32DiskDriveIo passes each call to the matching file API. CurrentDiskDriveIo picks the backend
 * on each call: an installed one first, then the environment's simulated bus, then the shared
 * Win32 one.
 */
#include "DiskDriveIo.h"

#include <atomic>

#include "sim/SimDiskBus.h"

namespace dv {

HANDLE Win32DiskDriveIo::Open(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

BOOL Win32DiskDriveIo::Seek(HANDLE handle, LONGLONG offset) {
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    return SetFilePointerEx(handle, distance, nullptr, FILE_BEGIN);
}

BOOL Win32DiskDriveIo::Read(HANDLE handle, void* buffer, DWORD bytes, DWORD* done) {
    return ReadFile(handle, buffer, bytes, done, nullptr);
}

BOOL Win32DiskDriveIo::Write(HANDLE handle, const void* buffer, DWORD bytes, DWORD* done) {
    return WriteFile(handle, buffer, bytes, done, nullptr);
}

BOOL Win32DiskDriveIo::Close(HANDLE handle) { return CloseHandle(handle); }

Win32DiskDriveIo& Win32DiskDrives() {
    static Win32DiskDriveIo io;
    return io;
}

namespace {
std::atomic<IDiskDriveIo*> g_installed{nullptr};
}  // namespace

IDiskDriveIo& CurrentDiskDriveIo() {
    if (IDiskDriveIo* io = g_installed.load(std::memory_order_acquire)) return *io;
    // Checked on each call that finds no installed backend, so whenever the bus exists the
    // simulation takes the place of the host's drives.
    if (sim::SimDiskBus* bus = sim::EnvironmentDiskBus()) return *bus;
    return Win32DiskDrives();
}

// The exchange returns the previous backend so that ScopedDiskDriveIo can put it back, which lets
// scopes nest.
IDiskDriveIo* SetDiskDriveIo(IDiskDriveIo* io) {
    return g_installed.exchange(io, std::memory_order_acq_rel);
}

}  // namespace dv
