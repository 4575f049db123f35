// One connected camera device as the device enumeration finds it and the camera selection dialog
// lists it: a plain record copied by value.
#pragma once
#include <cstdint>

// Device kinds; the selection dialog looks only at bits 8..11.
enum CameraDeviceKind : int32_t {
    DEVKIND_USB2_DRIVER = 256,   // a USB 2.0 driver device file; device number 0..7
    DEVKIND_DIRECTSHOW = 512,    // a video input device; type code 1
    DEVKIND_USB3_DISK = 1280,    // a disk-class USB 3.0 camera
    DEVKIND_USB3_T2 = 1536,      // a T2 camera of the FX3 controller scan
};

constexpr int kCameraDeviceNameChars = 64;

struct CameraDeviceInfo {
    int32_t nKind;
    int32_t nType;     // camera type code, the row of the camera model table
    int32_t nDevice;   // device number for CCameraUnit::SelectDevice
    wchar_t szName[kCameraDeviceNameChars];  // zero-terminated, cut to 63 characters
};
static_assert(sizeof(CameraDeviceInfo) == 140, "a camera device entry is 140 bytes");
