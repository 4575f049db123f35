// The seam between the USB 2.0 camera transport and the maker's USB 2.0 camera driver: opening a
// driver device file by its path, DeviceIoControl on an open handle, and closing it. The Win32
// backend makes exactly these system calls; the simulated backend (platform/sim) answers the same
// calls for simulated cameras.
//
// Selection: with the environment variable DRAVION_SIMULATE naming camera type codes (for example
// "67" or "67,18"), every listed USB 2.0 code (44..99, 101, 102) becomes one simulated camera, and
// each gets the next device number of its driver base name, counting from 0 ("67,67" gives
// devices 0 and 1 of type 67); other codes belong to other device families and are skipped here.
// Paths of simulated cameras go to the simulation, every other path to Win32. Without the
// variable only the Win32 backend is used. Tests install a backend directly.
#pragma once
#include <windows.h>

namespace dv {

class IUsb2DriverIo {
public:
    virtual ~IUsb2DriverIo() = default;
    // CreateFileA(path, GENERIC_WRITE, FILE_SHARE_WRITE, none, OPEN_EXISTING, 0, none): the
    // handle, or INVALID_HANDLE_VALUE with the last error set.
    virtual HANDLE Open(const char* path) = 0;
    // DeviceIoControl without an overlapped structure.
    virtual BOOL Control(HANDLE handle, DWORD code, void* in, DWORD inSize, void* out,
                         DWORD outSize, DWORD* returned) = 0;
    virtual BOOL Close(HANDLE handle) = 0;
    // CreateFileA(path, GENERIC_READ, read, write and delete sharing, none, OPEN_EXISTING, 0,
    // none): the device enumeration's test whether a device file is there; the caller closes the
    // handle at once. A backend without its own answer opens as Open does.
    virtual HANDLE Probe(const char* path) { return Open(path); }
};

class Win32Usb2DriverIo final : public IUsb2DriverIo {
public:
    HANDLE Open(const char* path) override;
    BOOL Control(HANDLE handle, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                 DWORD* returned) override;
    BOOL Close(HANDLE handle) override;
    HANDLE Probe(const char* path) override;
};

// The backend in use: an installed one, else the one the environment selects (made once).
IUsb2DriverIo& CurrentUsb2DriverIo();
// Installs a backend (nullptr: back to the environment's choice). The caller keeps it alive.
void SetUsb2DriverIo(IUsb2DriverIo* io);

// The Win32 backend shared by every user.
Win32Usb2DriverIo& Win32Usb2Driver();

class ScopedUsb2DriverIo {
public:
    explicit ScopedUsb2DriverIo(IUsb2DriverIo& io) { SetUsb2DriverIo(&io); }
    ~ScopedUsb2DriverIo() { SetUsb2DriverIo(nullptr); }
    ScopedUsb2DriverIo(const ScopedUsb2DriverIo&) = delete;
    ScopedUsb2DriverIo& operator=(const ScopedUsb2DriverIo&) = delete;
};

}  // namespace dv
