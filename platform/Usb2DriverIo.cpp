#include "Usb2DriverIo.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "sim/SimUsb2Bus.h"
#include "sim/SimUsb2Nox54.h"

namespace dv {

HANDLE Win32Usb2DriverIo::Open(const char* path) {
    return CreateFileA(path, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

BOOL Win32Usb2DriverIo::Control(HANDLE handle, DWORD code, void* in, DWORD inSize, void* out,
                                DWORD outSize, DWORD* returned) {
    return DeviceIoControl(handle, code, in, inSize, out, outSize, returned, nullptr);
}

BOOL Win32Usb2DriverIo::Close(HANDLE handle) { return CloseHandle(handle); }

HANDLE Win32Usb2DriverIo::Probe(const char* path) {
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

Win32Usb2DriverIo& Win32Usb2Driver() {
    static Win32Usb2DriverIo io;
    return io;
}

namespace {

std::atomic<IUsb2DriverIo*> g_installed{nullptr};

// The simulated cameras the environment asks for, made on first use and kept for the process.
IUsb2DriverIo& EnvironmentBackend() {
    static std::unique_ptr<sim::SimUsb2Bus> bus;
    static std::once_flag once;
    std::call_once(once, [] {
        char list[256] = {};
        DWORD n = GetEnvironmentVariableA("DRAVION_SIMULATE", list, sizeof(list));
        if (n == 0 || n >= sizeof(list)) return;
        auto made = std::make_unique<sim::SimUsb2Bus>(&Win32Usb2Driver());
        if (made->AddCamerasFromList(list) <= 0) return;
        // DRAVION_SIMULATE_UNPLUG_AFTER=<n>: every simulated camera goes away after n image reads,
        // so that a run of the whole program can show what an unplugged camera does.
        char after[16] = {};
        n = GetEnvironmentVariableA("DRAVION_SIMULATE_UNPLUG_AFTER", after, sizeof(after));
        const int reads = n > 0 && n < sizeof(after) ? std::atoi(after) : -1;
        if (reads >= 0)
            for (auto& camera : made->Cameras()) camera->Faults().unplugAfterImageReads = reads;
        // DRAVION_SIMULATE_REPLUG_AFTER_MS=<ms>: a camera gone that way is plugged in again after
        // ms milliseconds, so that a run shows the automatic reconnection.
        char replug[16] = {};
        n = GetEnvironmentVariableA("DRAVION_SIMULATE_REPLUG_AFTER_MS", replug, sizeof(replug));
        const int replugMs = n > 0 && n < sizeof(replug) ? std::atoi(replug) : -1;
        if (replugMs >= 0)
            for (auto& camera : made->Cameras()) camera->Faults().replugAfterMs = replugMs;
        // DRAVION_SIMULATE_BAD_FRAMES=<n>: the first n frames of every simulated type 54 camera
        // come with a bad bridge status, so that a run shows them dropped.
        char bad[16] = {};
        n = GetEnvironmentVariableA("DRAVION_SIMULATE_BAD_FRAMES", bad, sizeof(bad));
        const int badFrames = n > 0 && n < sizeof(bad) ? std::atoi(bad) : 0;
        for (auto& camera : made->Cameras())
            if (auto* bridge = dynamic_cast<sim::SimUsb2Nox54*>(camera->Family()); bridge && badFrames > 0)
                bridge->BadFrames(badFrames);
        bus = std::move(made);
    });
    if (bus) return *bus;
    return Win32Usb2Driver();
}

}  // namespace

IUsb2DriverIo& CurrentUsb2DriverIo() {
    IUsb2DriverIo* io = g_installed.load(std::memory_order_acquire);
    return io ? *io : EnvironmentBackend();
}

void SetUsb2DriverIo(IUsb2DriverIo* io) { g_installed.store(io, std::memory_order_release); }

}  // namespace dv
