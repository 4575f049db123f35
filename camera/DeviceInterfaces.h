// Present device interfaces of the machine by device name (whether a USB 2.0 camera that stopped
// delivering frames is back), and the hexadecimal and GUID text parsers it needs.
#pragma once
#include <windows.h>

// The key whose sub-keys name the device interface classes, below HKEY_LOCAL_MACHINE.
constexpr char kDeviceClassesKey[] = "System\\CurrentControlSet\\Control\\DeviceClasses";

// The number of present device interfaces, over every interface class, whose device's friendly
// name (else its description) equals `name` exactly. 0 when nothing matches or the classes key
// does not open.
int CountDeviceInterfaces(const wchar_t* name);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and nothing after it: 1 with the GUID in `out`,
// else 0 (fields parsed before the fault may have been stored).
int ParseGuidString(GUID* out, const wchar_t* text);

// Exactly 8, 4 or 2 hexadecimal digits at the cursor, most significant first. The cursor moves
// one character per digit read, also past a character that is no digit: then 0 and `out` keeps
// its value.
int ParseHexDword(const wchar_t** cursor, DWORD* out);
int ParseHexWord(const wchar_t** cursor, WORD* out);
int ParseHexByte(const wchar_t** cursor, BYTE* out);
