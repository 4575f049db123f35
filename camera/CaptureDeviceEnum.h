// Where the DirectShow capture device gets the system device enumerator: the system's own, or
// one a test installs (no device at all, ten devices) for the lifetime of a scope.
#pragma once
#include <windows.h>
#include <strmif.h>

using CreateDeviceEnumFn = HRESULT (*)(ICreateDevEnum** out);

// The system device enumerator (CLSID_SystemDeviceEnum), or the installed replacement.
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
