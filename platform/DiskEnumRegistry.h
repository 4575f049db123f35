// The seam between the disk-class camera count and the system's registry list of disks
// (HKEY_LOCAL_MACHINE "SYSTEM\CurrentControlSet\Services\Disk\Enum": the DWORD "Count" and one
// text per disk under "0", "1", ...). The calls are the ANSI registry functions the count makes;
// the Win32 backend passes them on, the simulated backend (platform/sim/SimDiskBus.h) answers the
// disk list of its simulated cameras and nothing else. Selection as for the drives
// (platform/DiskDriveIo.h): one simulation serves both seams.
#pragma once
#include <windows.h>

namespace dv {

// The key of the disk list below HKEY_LOCAL_MACHINE.
constexpr char kDiskEnumKey[] = "SYSTEM\\CurrentControlSet\\Services\\Disk\\Enum";

class IDiskEnumRegistry {
public:
    virtual ~IDiskEnumRegistry() = default;
    // RegOpenKeyExA(root, subKey, 0, access, key).
    virtual LSTATUS OpenKey(HKEY root, const char* subKey, REGSAM access, HKEY* key) = 0;
    // RegQueryValueExA(key, name, none, type, data, size).
    virtual LSTATUS QueryValue(HKEY key, const char* name, DWORD* type, BYTE* data,
                               DWORD* size) = 0;
    virtual LSTATUS CloseKey(HKEY key) = 0;
    // RegEnumKeyExA(key, index, name, chars, none, none, none, none): the device enumeration
    // walks the sub-keys of the device interface classes with it. A backend without sub-keys
    // answers ERROR_NO_MORE_ITEMS.
    virtual LSTATUS EnumKey(HKEY key, DWORD index, char* name, DWORD* chars);
};

class Win32DiskEnumRegistry final : public IDiskEnumRegistry {
public:
    LSTATUS OpenKey(HKEY root, const char* subKey, REGSAM access, HKEY* key) override;
    LSTATUS QueryValue(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* size) override;
    LSTATUS CloseKey(HKEY key) override;
    LSTATUS EnumKey(HKEY key, DWORD index, char* name, DWORD* chars) override;
};

// The disk list text under the value named `index` ("%lu") of an open key: at most `bytes` bytes
// into `text`, which holds bytes + 1 and is always terminated.
bool ReadDiskListText(IDiskEnumRegistry& registry, HKEY key, DWORD index, char* text, DWORD bytes);

// The backend in use: an installed one, else the one the environment selects.
IDiskEnumRegistry& CurrentDiskEnumRegistry();
// Installs a backend (nullptr: back to the environment's choice); returns the one installed before.
IDiskEnumRegistry* SetDiskEnumRegistry(IDiskEnumRegistry* registry);

Win32DiskEnumRegistry& Win32DiskEnum();

class ScopedDiskEnumRegistry {
public:
    explicit ScopedDiskEnumRegistry(IDiskEnumRegistry* registry)
        : m_previous(SetDiskEnumRegistry(registry)) {}
    ~ScopedDiskEnumRegistry() { SetDiskEnumRegistry(m_previous); }
    ScopedDiskEnumRegistry(const ScopedDiskEnumRegistry&) = delete;
    ScopedDiskEnumRegistry& operator=(const ScopedDiskEnumRegistry&) = delete;

private:
    IDiskEnumRegistry* m_previous;
};

}  // namespace dv
