// Where the DirectShow capture device gets the system device enumerator: the system's own (with
// DRAVION_SIMULATE set, even empty, its video input devices cut to the simulated capture source
// when the list names camera type 1 and to none otherwise), or one a test installs (no device at
// all, ten devices) for the lifetime of a scope.
#pragma once
#include <windows.h>
#include <strmif.h>

using CreateDeviceEnumFn = HRESULT (*)(ICreateDevEnum** out);

// The program's system device enumerator, or the installed replacement.
HRESULT CreateCaptureDeviceEnum(ICreateDevEnum** out);

class ScopedCaptureDeviceEnum {
public:
    explicit ScopedCaptureDeviceEnum(CreateDeviceEnumFn create);
    ~ScopedCaptureDeviceEnum();
    ScopedCaptureDeviceEnum(const ScopedCaptureDeviceEnum&) = delete;
    ScopedCaptureDeviceEnum& operator=(const ScopedCaptureDeviceEnum&) = delete;

private:
    CreateDeviceEnumFn m_previous;
};
