#include "camera/usb2/QVMSdkLib.h"

#include "camera/CameraModelTable.h"

CQVMSdkLib::CQVMSdkLib() = default;
CQVMSdkLib::~CQVMSdkLib() = default;

void CQVMSdkLib::InitModel(int type, bool selectFirstDevice) {
    const CameraModelInfo* model = FindCameraModel(type);
    if (model) {
        // The driver base name is plain ASCII model data.
        int i = 0;
        for (; i < kDriverBaseNameBytes - 1 && model->shortName[i]; ++i)
            m_szDriverBaseName[i] = static_cast<char>(model->shortName[i] & 0x7F);
        m_szDriverBaseName[i] = 0;
    }
    ProbeDevices();
    if (selectFirstDevice) SelectDevice(0);
}

void CQVMSdkLib::ProbeDevices() {
    for (int& flag : m_ProbeFlags) flag = 0;
    m_nDeviceNumber = 0;
}

int CQVMSdkLib::SelectAbsentDevice(int deviceNumber) {
    if (deviceNumber < 0 || deviceNumber > kMaxDeviceNumber) return USB2_BAD_DEVICE_NUMBER;
    m_nDeviceNumber = deviceNumber;
    return USB2_OPEN_FAILED;
}

int CQVMSdkLib::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

int CQVMSdkLib::IsDeviceAvailable(int deviceNumber) {
    if (deviceNumber < 0 || deviceNumber >= kMaxDeviceCount) return 0;
    return m_ProbeFlags[deviceNumber];
}

int CQVMSdkLib::StartCapture() { return USB2_OPEN_FAILED; }
int CQVMSdkLib::StopCapture() { return USB2_OK; }
int CQVMSdkLib::GetFrameStatus() { return 1; }

int CQVMSdkLib::GetImage(void* buffer, int, int, int) {
    return buffer ? USB2_OPEN_FAILED : USB2_NO_BUFFER;
}
int CQVMSdkLib::GetLastImage(void* buffer, int, int, int) {
    return buffer ? USB2_OPEN_FAILED : USB2_NO_BUFFER;
}

int CQVMSdkLib::ReadFrameSync() {
    m_nSyncResult = USB2_OPEN_FAILED;
    return m_nSyncResult;
}
int CQVMSdkLib::GetCaptureResult() { return m_nSyncResult; }
int CQVMSdkLib::SendStartCommand() { return 0; }
int CQVMSdkLib::SendInitCommand() { return 0; }
void CQVMSdkLib::SetTimeout(int milliseconds) { m_nTimeout = milliseconds; }
int CQVMSdkLib::SetBitMode16(int on) {
    m_bBitMode16 = on ? 1 : 0;
    return 0;
}
int CQVMSdkLib::SetColorMode(int mode) {
    m_nColorMode = mode < 3 ? mode : 1;
    return 1;
}

int CQVMSdkLib::SetAutoGain(int) { return 0; }
int CQVMSdkLib::SetCaptureWindow(int, int, int, int, int) { return USB2_OPEN_FAILED; }
int CQVMSdkLib::SetExposure(int) { return 0; }
int CQVMSdkLib::GetExposure() { return 0; }
int CQVMSdkLib::SetGain(int) { return 0; }
int CQVMSdkLib::GetGain() { return 0; }

static int NoValue(int* value) {
    if (value) *value = 0;
    return 0;
}

int CQVMSdkLib::SetColorGain(int, int) { return 0; }
int CQVMSdkLib::ReadColorGain(int, int* value) { return NoValue(value); }
int CQVMSdkLib::GetColorGainMin(int, int* value) { return NoValue(value); }
int CQVMSdkLib::GetColorGainMax(int, int* value) { return NoValue(value); }
int CQVMSdkLib::GetDefaultColorGain(int, int* value) { return NoValue(value); }
int CQVMSdkLib::SetMirrorH(int) { return 0; }
int CQVMSdkLib::SetMirrorV(int) { return 0; }
int CQVMSdkLib::SetTriggerMode(int, int) { return 0; }
int CQVMSdkLib::SetClock(int) { return 0; }
int CQVMSdkLib::GetClock(unsigned char* selection) {
    if (selection) *selection = 0;
    return 0;
}
int CQVMSdkLib::ApplyClock() { return 0; }
int CQVMSdkLib::ResyncSensor() { return 0; }

int CQVMSdkLib::ReadRegister(int, int* value) { return NoValue(value); }
int CQVMSdkLib::WriteRegister(int, int) { return 0; }
int CQVMSdkLib::ReadRegister16(int, int* value) { return NoValue(value); }
int CQVMSdkLib::WriteRegister16(int, int) { return 0; }
int CQVMSdkLib::ReadTimingRegister(int, int* value) { return NoValue(value); }
int CQVMSdkLib::WriteTimingRegister(int, int) { return 0; }
int CQVMSdkLib::ReadFpgaRegister(int, int* value) { return NoValue(value); }
int CQVMSdkLib::WriteFpgaRegister(int, int) { return 0; }
int CQVMSdkLib::ReadUserData(int, unsigned char* value) {
    if (value) *value = 0;
    return 0;
}
int CQVMSdkLib::ReadEepromByte(int, unsigned char* value) {
    if (value) *value = 0;
    return 0;
}
int CQVMSdkLib::ReadI2c(int, int, int, int, unsigned char*) { return 0; }

int CQVMSdkLib::SetBrightness(int) { return 0; }
int CQVMSdkLib::SetContrast(int) { return 0; }
int CQVMSdkLib::SetHue(int) { return 0; }
int CQVMSdkLib::SetSaturation(int) { return 0; }
