#include "camera/usb2/converter/ZorvikSdk.h"

#include "camera/CameraTypes.h"

CZorvikSdk::CZorvikSdk(int ringCount) : m_nRingCount(ringCount) {
    InitModel(kCameraTypeConverter);
}
CZorvikSdk::~CZorvikSdk() = default;

int CZorvikSdk::SelectDevice(int deviceNumber, int videoStandard) {
    m_nVideoStandard = videoStandard;
    return SelectAbsentDevice(deviceNumber);
}

CZorvikBoreSdk::CZorvikBoreSdk(int ringCount) : m_nRingCount(ringCount) {
    InitModel(kCameraTypeConverterBore);
}
CZorvikBoreSdk::~CZorvikBoreSdk() = default;

int CZorvikBoreSdk::SelectDevice(int deviceNumber, int videoStandard) {
    m_nVideoStandard = videoStandard;
    return SelectAbsentDevice(deviceNumber);
}

int CZorvikBoreSdk::SetBrightness(int) { return 1; }
int CZorvikBoreSdk::SetContrast(int) { return 1; }
int CZorvikBoreSdk::SetHue(int) { return 1; }
int CZorvikBoreSdk::SetSaturation(int) { return 1; }
