#include "camera/usb2/disk/TavrelUSB3Lib.h"

namespace {
constexpr int kNotOpened = 1;
constexpr int kMaxPollCount = 10000;

int NoValue(int* value) {
    if (value) *value = 0;
    return 0;
}
}  // namespace

CTavrelUSB3Lib::CTavrelUSB3Lib() = default;
CTavrelUSB3Lib::~CTavrelUSB3Lib() = default;

void CTavrelUSB3Lib::InitModel() {
    m_nDeviceCount = GetDeviceCount();
    if (m_nDeviceCount > 0) SetDeviceIndex(0);
}

int CTavrelUSB3Lib::GetDeviceCount() { return m_nDeviceCount; }
int CTavrelUSB3Lib::IsValidDevice(int index) { return index >= 0 && index < m_nDeviceCount ? 1 : 0; }
int CTavrelUSB3Lib::GetDeviceIndex() { return m_nDeviceIndex; }

int CTavrelUSB3Lib::SetDeviceIndex(int index) {
    if (!IsValidDevice(index)) return kNotOpened;
    m_nDeviceIndex = index;
    return kNotOpened;  // no disk protocol yet: the drive cannot be opened
}

int CTavrelUSB3Lib::StartCapture() { return kNotOpened; }
int CTavrelUSB3Lib::StopCapture() { return 0; }
int CTavrelUSB3Lib::GetFrameStatus() { return 1; }
int CTavrelUSB3Lib::GetImage(void*, int, int, int) { return 1; }
int CTavrelUSB3Lib::GetSnapshot(void*, int, int, int) { return 1; }
int CTavrelUSB3Lib::SetTriggerMode(int) { return 0; }

int CTavrelUSB3Lib::SetTimeout(int pollCount) {
    if (pollCount >= 1 && pollCount <= kMaxPollCount) m_nPollCount = pollCount;
    return 1;
}

int CTavrelUSB3Lib::SetCaptureWindow(int, int, int, int, int) { return kNotOpened; }
int CTavrelUSB3Lib::SetMirrorH(int) { return 0; }
int CTavrelUSB3Lib::SetMirrorV(int) { return 0; }
int CTavrelUSB3Lib::SetClock(int) { return 0; }
int CTavrelUSB3Lib::GetClock(int* selection) { return NoValue(selection); }

int CTavrelUSB3Lib::WriteRegister16(int, int) { return 0; }
int CTavrelUSB3Lib::ReadRegister16(int, int* value) { return NoValue(value); }
int CTavrelUSB3Lib::ReadRegister(int, int* value) { return NoValue(value); }
int CTavrelUSB3Lib::WriteRegister(int, int) { return 0; }
int CTavrelUSB3Lib::SetExposure(int) { return 0; }
int CTavrelUSB3Lib::GetExposure() { return 0; }
int CTavrelUSB3Lib::SetGain(int) { return 0; }
int CTavrelUSB3Lib::GetGain() { return 0; }
int CTavrelUSB3Lib::SetColorGain(int, int) { return 0; }
int CTavrelUSB3Lib::ReadColorGain(int, int* value) { return NoValue(value); }
