// The seam between the T2 camera transport and the FX3 USB driver: the list of present device
// interfaces of an interface class, opening a device by its interface path, DeviceIoControl with
// or without an overlapped record, the overlapped result, waiting for a transfer's event, and
// closing. The Win32 backend makes exactly these SetupAPI and kernel32 calls; the simulated
// backend (platform/sim/SimFx3Bus) answers them for simulated cameras and never reaches the
// host's devices.
//
// Selection: with the environment variable DRAVION_SIMULATE naming camera type codes, every
// listed T2 code (18..43) becomes one simulated camera with that type's USB product id, and the
// simulation is then the whole driver (host devices stay out of sight). Without the variable, or
// without a T2 code in it, only the Win32 backend is used. Tests install a backend directly.
#pragma once
#include <windows.h>
#include <setupapi.h>

#include <cstddef>
#include <cstdint>

namespace dv {

// The driver's interface class.
inline constexpr GUID kFx3DriverInterfaceGuid = {
    0x328184C5, 0x93E6, 0x49B7, {0x94, 0xB8, 0x2A, 0xDA, 0x13, 0xAA, 0xBB, 0x39}};

// The driver's operations.
inline constexpr DWORD kFx3IoctlControlTransfer = 0x220020;
inline constexpr DWORD kFx3IoctlBufferedTransfer = 0x220024;
inline constexpr DWORD kFx3IoctlResetPipe = 0x22002C;
inline constexpr DWORD kFx3IoctlResetPort = 0x220030;
inline constexpr DWORD kFx3IoctlAbortPipe = 0x220044;
inline constexpr DWORD kFx3IoctlDirectTransfer = 0x22004B;
inline constexpr DWORD kFx3IoctlQuery = 0x22004C;

// The driver's single-transfer header, little-endian; fields not named here stay zero.
#pragma pack(push, 1)
struct Fx3TransferHeader {
    uint8_t requestType;   // setup packet of a control transfer
    uint8_t request;
    uint16_t value;
    uint16_t index;
    uint16_t length;
    uint32_t timeoutSeconds;
    uint8_t reserved12;
    uint8_t endpoint;      // endpoint address
    uint32_t status;       // returned by the driver
    uint32_t usbStatus;    // returned by the driver
    uint8_t reserved22[8];
    uint32_t dataOffset;   // 38 when the data follows the header, 0 for a direct transfer
    uint32_t dataLength;   // 0 for a direct transfer
};
#pragma pack(pop)
static_assert(sizeof(Fx3TransferHeader) == 38, "the driver's transfer header is 38 bytes");
static_assert(offsetof(Fx3TransferHeader, timeoutSeconds) == 8 &&
                  offsetof(Fx3TransferHeader, endpoint) == 13 &&
                  offsetof(Fx3TransferHeader, status) == 14 &&
                  offsetof(Fx3TransferHeader, usbStatus) == 18 &&
                  offsetof(Fx3TransferHeader, dataOffset) == 30 &&
                  offsetof(Fx3TransferHeader, dataLength) == 34,
              "the driver's header fields sit where the driver reads them");
inline constexpr DWORD kFx3HeaderBytes = sizeof(Fx3TransferHeader);

class IFx3DriverIo {
public:
    virtual ~IFx3DriverIo() = default;
    // SetupDiGetClassDevsW(guid, none, none, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE):
    // INVALID_HANDLE_VALUE on failure.
    virtual HDEVINFO GetInterfaceList(const GUID& guid) = 0;
    // SetupDiEnumDeviceInterfaces(list, none, guid, index, data).
    virtual BOOL EnumInterface(HDEVINFO list, const GUID& guid, DWORD index,
                               SP_DEVICE_INTERFACE_DATA* data) = 0;
    // SetupDiGetDeviceInterfaceDetailW(list, data, detail, size, required, none).
    virtual BOOL InterfaceDetail(HDEVINFO list, SP_DEVICE_INTERFACE_DATA* data,
                                 SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD size,
                                 DWORD* required) = 0;
    // SetupDiDestroyDeviceInfoList.
    virtual BOOL DestroyInterfaceList(HDEVINFO list) = 0;

    // CreateFileW(path, GENERIC_WRITE, FILE_SHARE_WRITE, none, OPEN_EXISTING,
    // FILE_FLAG_OVERLAPPED when asked, none): INVALID_HANDLE_VALUE with the last error on failure.
    virtual HANDLE Open(const wchar_t* path, bool overlapped) = 0;
    // DeviceIoControl; with an overlapped record a pending start returns FALSE with the last
    // error ERROR_IO_PENDING (997) and signals the record's event when done.
    virtual BOOL Control(HANDLE handle, DWORD code, void* in, DWORD inSize, void* out,
                         DWORD outSize, DWORD* returned, OVERLAPPED* overlapped) = 0;
    // GetOverlappedResult.
    virtual BOOL OverlappedResult(HANDLE handle, OVERLAPPED* overlapped, DWORD* returned,
                                  BOOL wait) = 0;
    // WaitForSingleObject on a transfer's event: WAIT_OBJECT_0 or WAIT_TIMEOUT.
    virtual DWORD WaitEvent(HANDLE event, DWORD milliseconds) = 0;
    virtual BOOL Close(HANDLE handle) = 0;

    // The device of an interface: SetupDiGetDeviceInterfaceDetailW(list, data, none, 0, none,
    // device), which fails with ERROR_INSUFFICIENT_BUFFER when it found the device. And a device's
    // registry property: SetupDiGetDeviceRegistryPropertyW(list, device, property, none, buffer,
    // size, none). The device enumeration reads interface names with them; a backend without
    // them fails both with ERROR_NOT_SUPPORTED.
    virtual BOOL InterfaceDevice(HDEVINFO list, SP_DEVICE_INTERFACE_DATA* data,
                                 SP_DEVINFO_DATA* device);
    virtual BOOL DeviceProperty(HDEVINFO list, SP_DEVINFO_DATA* device, DWORD property,
                                BYTE* buffer, DWORD size);
};

class Win32Fx3DriverIo final : public IFx3DriverIo {
public:
    HDEVINFO GetInterfaceList(const GUID& guid) override;
    BOOL EnumInterface(HDEVINFO list, const GUID& guid, DWORD index,
                       SP_DEVICE_INTERFACE_DATA* data) override;
    BOOL InterfaceDetail(HDEVINFO list, SP_DEVICE_INTERFACE_DATA* data,
                         SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD size,
                         DWORD* required) override;
    BOOL DestroyInterfaceList(HDEVINFO list) override;
    HANDLE Open(const wchar_t* path, bool overlapped) override;
    BOOL Control(HANDLE handle, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                 DWORD* returned, OVERLAPPED* overlapped) override;
    BOOL OverlappedResult(HANDLE handle, OVERLAPPED* overlapped, DWORD* returned,
                          BOOL wait) override;
    DWORD WaitEvent(HANDLE event, DWORD milliseconds) override;
    BOOL Close(HANDLE handle) override;
    BOOL InterfaceDevice(HDEVINFO list, SP_DEVICE_INTERFACE_DATA* data,
                         SP_DEVINFO_DATA* device) override;
    BOOL DeviceProperty(HDEVINFO list, SP_DEVINFO_DATA* device, DWORD property, BYTE* buffer,
                        DWORD size) override;
};

// The backend in use: an installed one, else the one the environment selects (made once).
IFx3DriverIo& CurrentFx3DriverIo();
// Installs a backend (nullptr: back to the environment's choice). The caller keeps it alive.
void SetFx3DriverIo(IFx3DriverIo* io);

// The Win32 backend shared by every user.
Win32Fx3DriverIo& Win32Fx3Driver();

class ScopedFx3DriverIo {
public:
    explicit ScopedFx3DriverIo(IFx3DriverIo& io) { SetFx3DriverIo(&io); }
    ~ScopedFx3DriverIo() { SetFx3DriverIo(nullptr); }
    ScopedFx3DriverIo(const ScopedFx3DriverIo&) = delete;
    ScopedFx3DriverIo& operator=(const ScopedFx3DriverIo&) = delete;
};

}  // namespace dv
