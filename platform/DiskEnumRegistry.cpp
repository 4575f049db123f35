/*
 * Routes the disk-list registry reads through a replaceable backend. The Win32 backend forwards
 * each call unchanged to the ANSI registry functions. CurrentDiskEnumRegistry picks an installed
 * backend first, then a simulated disk bus the environment provides, then the Win32 singleton.
 * ReadDiskListText is built on the interface and names the value by its decimal index.
 */
#include "DiskEnumRegistry.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "sim/SimDiskBus.h"

namespace dv {

LSTATUS Win32DiskEnumRegistry::OpenKey(HKEY root, const char* subKey, REGSAM access, HKEY* key) {
    return RegOpenKeyExA(root, subKey, 0, access, key);
}

LSTATUS Win32DiskEnumRegistry::QueryValue(HKEY key, const char* name, DWORD* type, BYTE* data,
                                          DWORD* size) {
    return RegQueryValueExA(key, name, nullptr, type, data, size);
}

LSTATUS Win32DiskEnumRegistry::CloseKey(HKEY key) { return RegCloseKey(key); }

LSTATUS Win32DiskEnumRegistry::EnumKey(HKEY key, DWORD index, char* name, DWORD* chars) {
    return RegEnumKeyExA(key, index, name, chars, nullptr, nullptr, nullptr, nullptr);
}

bool ReadDiskListText(IDiskEnumRegistry& registry, HKEY key, DWORD index, char* text, DWORD bytes) {
    char name[16];
    std::snprintf(name, sizeof(name), "%lu", static_cast<unsigned long>(index));
    // Clears bytes + 1 bytes while the query may fill only bytes, so the last byte stays zero and
    // the text is terminated even when the stored value is not; on failure the text is empty.
    std::memset(text, 0, bytes + 1);
    DWORD size = bytes;
    return registry.QueryValue(key, name, nullptr, reinterpret_cast<BYTE*>(text), &size) ==
           ERROR_SUCCESS;
}

LSTATUS IDiskEnumRegistry::EnumKey(HKEY, DWORD, char*, DWORD*) { return ERROR_NO_MORE_ITEMS; }

Win32DiskEnumRegistry& Win32DiskEnum() {
    static Win32DiskEnumRegistry registry;
    return registry;
}

namespace {
std::atomic<IDiskEnumRegistry*> g_installed{nullptr};
}  // namespace

IDiskEnumRegistry& CurrentDiskEnumRegistry() {
    if (IDiskEnumRegistry* registry = g_installed.load(std::memory_order_acquire)) return *registry;
    if (sim::SimDiskBus* bus = sim::EnvironmentDiskBus()) return *bus;
    return Win32DiskEnum();
}

IDiskEnumRegistry* SetDiskEnumRegistry(IDiskEnumRegistry* registry) {
    // Exchange hands back the previous backend, which lets ScopedDiskEnumRegistry restore it and
    // lets scopes nest.
    return g_installed.exchange(registry, std::memory_order_acq_rel);
}

}  // namespace dv
