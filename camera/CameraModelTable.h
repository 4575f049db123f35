// The static camera model table, indexed by camera type code (0..113). Read only.
#pragma once
#include "camera/CameraTypes.h"

constexpr int kModelTextChars = 64;  // every column: 64 wide characters, terminator included

struct CameraModelInfo {
    wchar_t displayName[kModelTextChars];        // shown to the user
    wchar_t registryKey[kModelTextChars];        // below HKEY_CURRENT_USER, under "Software\Velmor"
    wchar_t deviceDescription[kModelTextChars];  // "N/A" for rows 0..17 and 103..111
    wchar_t driverServiceKey[kModelTextChars];   // USB 2.0 driver service key, empty elsewhere
    wchar_t shortName[kModelTextChars];          // disk model string, T2 id text, or driver base name
};
static_assert(sizeof(CameraModelInfo) == 640, "a model table row is 640 bytes");

extern const CameraModelInfo CameraModelTable[kCameraTypeCount];

// The row of a type code, or null outside 0..113.
inline const CameraModelInfo* FindCameraModel(int type) {
    return type >= 0 && type < kCameraTypeCount ? &CameraModelTable[type] : nullptr;
}
