/*
 * Counts the present device interfaces whose device carries a given name, over every interface
 * class listed under the device-classes registry key. Each sub-key name is widened and parsed as a
 * braced GUID by the hexadecimal parsers here. Each class that parses is opened as an interface
 * list through dv::CurrentFx3DriverIo, and each interface's friendly name, else its description,
 * is compared exactly.
 */
#include "camera/DeviceInterfaces.h"

#include <setupapi.h>

#include <cwchar>
#include <initializer_list>

#include "DiskEnumRegistry.h"
#include "Fx3DriverIo.h"

namespace {

constexpr DWORD kClassNameChars = 256;
constexpr DWORD kPropertyBytes = 1024;

int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    return -1;
}

// `digits` hexadecimal digits at the cursor into `value`; false at the first non-digit.
bool ParseHexDigits(const wchar_t** cursor, int digits, DWORD* value) {
    if (!cursor || !*cursor) return false;
    DWORD v = 0;
    // Digits go in most significant first: "1A" gives (1 << 4) | 10 = 0x1A. `value` is written
    // only after every digit parsed, and on false the cursor is already past the failing
    // character.
    for (int i = 0; i < digits; ++i) {
        const int d = HexDigit(**cursor);
        ++*cursor;
        if (d < 0) return false;
        v = (v << 4) | static_cast<DWORD>(d);
    }
    *value = v;
    return true;
}

// Moves the cursor one character whether or not it matched, so a failed parse leaves it past the
// mismatch.
bool Expect(const wchar_t** cursor, wchar_t c) { return *(*cursor)++ == c; }

// The device name of one interface: its friendly name, else its description.
bool InterfaceDeviceName(dv::IFx3DriverIo& io, HDEVINFO list, SP_DEVICE_INTERFACE_DATA* data,
                         wchar_t (&name)[kPropertyBytes / sizeof(wchar_t)]) {
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof(device);
    // Goes on only when this call reports failure with ERROR_INSUFFICIENT_BUFFER; a success or any
    // other error gives no name.
    if (io.InterfaceDevice(list, data, &device) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return false;
    for (DWORD property : {DWORD{SPDRP_FRIENDLYNAME}, DWORD{SPDRP_DEVICEDESC}}) {
        name[0] = 0;
        // One wide character less than the buffer is offered, and the last slot is zeroed after a
        // read, so the name is always terminated.
        if (io.DeviceProperty(list, &device, property, reinterpret_cast<BYTE*>(name),
                              sizeof(name) - sizeof(wchar_t))) {
            name[kPropertyBytes / sizeof(wchar_t) - 1] = 0;
            return true;
        }
    }
    return false;
}

// Present interfaces of one class whose device name is `name`.
int CountClassInterfaces(dv::IFx3DriverIo& io, const GUID& guid, const wchar_t* name) {
    HDEVINFO list = io.GetInterfaceList(guid);
    if (list == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    SP_DEVICE_INTERFACE_DATA data = {};
    data.cbSize = sizeof(data);
    // Members are visited from index 0 until the enumeration fails; each interface whose name
    // matches adds one.
    for (DWORD index = 0; io.EnumInterface(list, guid, index, &data); ++index) {
        wchar_t deviceName[kPropertyBytes / sizeof(wchar_t)] = {};
        if (InterfaceDeviceName(io, list, &data, deviceName) && std::wcscmp(deviceName, name) == 0)
            ++count;
    }
    io.DestroyInterfaceList(list);
    return count;
}

}  // namespace

int ParseHexDword(const wchar_t** cursor, DWORD* out) {
    DWORD v = 0;
    if (!ParseHexDigits(cursor, 8, &v)) return 0;
    *out = v;
    return 1;
}

int ParseHexWord(const wchar_t** cursor, WORD* out) {
    DWORD v = 0;
    if (!ParseHexDigits(cursor, 4, &v)) return 0;
    *out = static_cast<WORD>(v);
    return 1;
}

int ParseHexByte(const wchar_t** cursor, BYTE* out) {
    DWORD v = 0;
    if (!ParseHexDigits(cursor, 2, &v)) return 0;
    *out = static_cast<BYTE>(v);
    return 1;
}

int ParseGuidString(GUID* out, const wchar_t* text) {
    if (!out || !text) return 0;
    const wchar_t* p = text;
    if (!Expect(&p, L'{') || !ParseHexDword(&p, &out->Data1) || !Expect(&p, L'-') ||
        !ParseHexWord(&p, &out->Data2) || !Expect(&p, L'-') || !ParseHexWord(&p, &out->Data3) ||
        !Expect(&p, L'-') || !ParseHexByte(&p, &out->Data4[0]) ||
        !ParseHexByte(&p, &out->Data4[1]) || !Expect(&p, L'-'))
        return 0;
    for (int i = 2; i < 8; ++i)
        if (!ParseHexByte(&p, &out->Data4[i])) return 0;
    return Expect(&p, L'}') && *p == 0 ? 1 : 0;
}

int CountDeviceInterfaces(const wchar_t* name) {
    if (!name) return 0;
    dv::IDiskEnumRegistry& registry = dv::CurrentDiskEnumRegistry();
    HKEY classes = nullptr;
    if (registry.OpenKey(HKEY_LOCAL_MACHINE, kDeviceClassesKey, KEY_READ, &classes) !=
        ERROR_SUCCESS)
        return 0;
    dv::IFx3DriverIo& io = dv::CurrentFx3DriverIo();
    int count = 0;
    for (DWORD index = 0;; ++index) {
        char narrow[kClassNameChars + 1] = {};
        DWORD chars = kClassNameChars;
        if (registry.EnumKey(classes, index, narrow, &chars) != ERROR_SUCCESS) break;
        wchar_t wide[kClassNameChars + 1] = {};
        // Each byte of the sub-key name becomes one wide character, taken unsigned so bytes above
        // 0x7F stay positive; copying stops at the returned count or the first zero.
        for (DWORD i = 0; i < chars && narrow[i]; ++i) wide[i] = static_cast<unsigned char>(narrow[i]);
        GUID guid = {};
        // Sub-keys that are not braced GUIDs are skipped; a device with interfaces in several
        // classes counts once per matching interface.
        if (ParseGuidString(&guid, wide)) count += CountClassInterfaces(io, guid, name);
    }
    registry.CloseKey(classes);
    return count;
}
