/*
 * The Win32 backend forwards each driver-IO call unchanged to SetupAPI or kernel32. The
 * interface's two optional device queries get a failing default. Backend selection uses an
 * installed backend when present, otherwise one built once from the environment. That is a
 * simulated bus when DRAVION_SIMULATE lists cameras it accepts, and the Win32 singleton in every
 * other case, including a list too long for its buffer.
 */
#include "Fx3DriverIo.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "sim/SimFx3Bus.h"

namespace dv {

HDEVINFO Win32Fx3DriverIo::GetInterfaceList(const GUID& guid) {
    return SetupDiGetClassDevsW(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
}

BOOL Win32Fx3DriverIo::EnumInterface(HDEVINFO list, const GUID& guid, DWORD index,
                                     SP_DEVICE_INTERFACE_DATA* data) {
    return SetupDiEnumDeviceInterfaces(list, nullptr, &guid, index, data);
}

BOOL Win32Fx3DriverIo::InterfaceDetail(HDEVINFO list, SP_DEVICE_INTERFACE_DATA* data,
                                       SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD size,
                                       DWORD* required) {
    return SetupDiGetDeviceInterfaceDetailW(list, data, detail, size, required, nullptr);
}

BOOL Win32Fx3DriverIo::DestroyInterfaceList(HDEVINFO list) {
    return SetupDiDestroyDeviceInfoList(list);
}

HANDLE Win32Fx3DriverIo::Open(const wchar_t* path, bool overlapped) {
    return CreateFileW(path, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       overlapped ? FILE_FLAG_OVERLAPPED : 0, nullptr);
}

BOOL Win32Fx3DriverIo::Control(HANDLE handle, DWORD code, void* in, DWORD inSize, void* out,
                               DWORD outSize, DWORD* returned, OVERLAPPED* overlapped) {
    return DeviceIoControl(handle, code, in, inSize, out, outSize, returned, overlapped);
}

BOOL Win32Fx3DriverIo::OverlappedResult(HANDLE handle, OVERLAPPED* overlapped, DWORD* returned,
                                        BOOL wait) {
    return GetOverlappedResult(handle, overlapped, returned, wait);
}

DWORD Win32Fx3DriverIo::WaitEvent(HANDLE event, DWORD milliseconds) {
    return WaitForSingleObject(event, milliseconds);
}

BOOL Win32Fx3DriverIo::Close(HANDLE handle) { return CloseHandle(handle); }

BOOL Win32Fx3DriverIo::InterfaceDevice(HDEVINFO list, SP_DEVICE_INTERFACE_DATA* data,
                                       SP_DEVINFO_DATA* device) {
    // With no detail buffer the call only fills the device record; the call still reports failure
    // then, as the interface describes.
    return SetupDiGetDeviceInterfaceDetailW(list, data, nullptr, 0, nullptr, device);
}

BOOL Win32Fx3DriverIo::DeviceProperty(HDEVINFO list, SP_DEVINFO_DATA* device, DWORD property,
                                      BYTE* buffer, DWORD size) {
    return SetupDiGetDeviceRegistryPropertyW(list, device, property, nullptr, buffer, size,
                                             nullptr);
}

BOOL IFx3DriverIo::InterfaceDevice(HDEVINFO, SP_DEVICE_INTERFACE_DATA*, SP_DEVINFO_DATA*) {
    // Backends that do not override the device queries fail them with a last error the enumeration
    // can tell apart.
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

BOOL IFx3DriverIo::DeviceProperty(HDEVINFO, SP_DEVINFO_DATA*, DWORD, BYTE*, DWORD) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

Win32Fx3DriverIo& Win32Fx3Driver() {
    static Win32Fx3DriverIo io;
    return io;
}

namespace {

std::atomic<IFx3DriverIo*> g_installed{nullptr};

// The simulated cameras the environment asks for, made on first use and kept for the process.
IFx3DriverIo& EnvironmentBackend() {
    static std::unique_ptr<sim::SimFx3Bus> bus;
    static std::once_flag once;
    // call_once builds the bus at most once, even when several threads ask first; later calls only
    // read bus.
    std::call_once(once, [] {
        char list[256] = {};
        DWORD n = GetEnvironmentVariableA("DRAVION_SIMULATE", list, sizeof(list));
        // GetEnvironmentVariableA returns 0 when the variable is unset, and the needed size (at
        // least the buffer size) when the value does not fit; both leave bus empty.
        if (n == 0 || n >= sizeof(list)) return;
        auto made = std::make_unique<sim::SimFx3Bus>();
        if (made->AddCamerasFromList(list) <= 0) return;
        // DRAVION_SIMULATE_UNPLUG_AFTER=<n>: every simulated camera goes away after n frames.
        char after[16] = {};
        n = GetEnvironmentVariableA("DRAVION_SIMULATE_UNPLUG_AFTER", after, sizeof(after));
        // -1 when unset or too long keeps unplugging off; any text atoi reads as 0 sets unplugging
        // after 0 frames.
        const int frames = n > 0 && n < sizeof(after) ? std::atoi(after) : -1;
        if (frames >= 0)
            for (auto& camera : made->Cameras()) camera->Faults().unplugAfterFrames = frames;
        bus = std::move(made);
    });
    if (bus) return *bus;
    return Win32Fx3Driver();
}

}  // namespace

IFx3DriverIo& CurrentFx3DriverIo() {
    IFx3DriverIo* io = g_installed.load(std::memory_order_acquire);
    return io ? *io : EnvironmentBackend();
}

// A plain store: the previous backend is not returned, and only another call replaces this one.
void SetFx3DriverIo(IFx3DriverIo* io) { g_installed.store(io, std::memory_order_release); }

}  // namespace dv
