#include "camera/Capture.h"

CCapture::CCapture() = default;
CCapture::~CCapture() = default;

int CCapture::EnumDeviceNames(wchar_t (*)[kDeviceNameChars]) {
    // No DirectShow graph yet: no device is listed.
    return 0;
}

int CCapture::SetDeviceIndex(int index) {
    if (index < 0 || index >= kMaxDirectShowDevices) {
        RecordError(5);
        return 0;
    }
    m_nDeviceNumber = index;
    return 1;
}
