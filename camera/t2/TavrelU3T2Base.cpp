#include "camera/t2/TavrelU3T2Base.h"

namespace {
constexpr int kRingSize32D0 = 8;  // the one head that needs a longer ring
constexpr int kOpenFailed = -1;
}  // namespace

CTavrelU3T2Base::CTavrelU3T2Base() = default;
CTavrelU3T2Base::~CTavrelU3T2Base() = default;

int CTavrelU3T2Base::CreateController(const GUID*, void*) { return 0; }
int CTavrelU3T2Base::GetDeviceCount(int) { return 0; }

void CTavrelU3T2Base::SetProductId(int productId) {
    m_nProductId = productId;
    m_nRingSize = productId == 0x32D0 ? kRingSize32D0 : kDefaultRingSize;
}

int CTavrelU3T2Base::SelectDevice(int) { return kOpenFailed; }
int CTavrelU3T2Base::IsDevicePresent(int) { return 0; }
int CTavrelU3T2Base::GetDeviceIndex() { return m_nDeviceIndex; }

int CTavrelU3T2Base::StartCapture(int) { return 0; }
int CTavrelU3T2Base::StopCapture(int) { return 1; }
int CTavrelU3T2Base::WaitFrame(int) { return 1; }
int CTavrelU3T2Base::FetchFrame(void*, int, int, int, int) { return 0; }
void CTavrelU3T2Base::SetTimeout(int milliseconds) { m_nFrameTimeoutMs = milliseconds; }
void CTavrelU3T2Base::ResyncSensor() {}

int CTavrelU3T2Base::SetCaptureWindow(int, int, int, int, int) { return 0; }
int CTavrelU3T2Base::GetMaxWidth() { return 0; }
int CTavrelU3T2Base::GetMaxHeight() { return 0; }
int CTavrelU3T2Base::SetMirrorH(int) { return 0; }
int CTavrelU3T2Base::SetMirrorV(int) { return 0; }
int CTavrelU3T2Base::GetMirrorVDefault() { return 0; }
int CTavrelU3T2Base::SetClockMode(int) { return 0; }
int CTavrelU3T2Base::GetClockMode(int* selection) {
    if (selection) *selection = 0;
    return 0;
}
int CTavrelU3T2Base::SetBitMode16(int) { return 0; }
int CTavrelU3T2Base::SetTriggerMode(int, void*) { return 0; }

int CTavrelU3T2Base::SetShutterTime(int) { return 0; }
int CTavrelU3T2Base::GetShutterTime() { return 0; }
int CTavrelU3T2Base::GetShutterTimeMax() { return 0; }
int CTavrelU3T2Base::GetShutterTimeMin() { return 0; }
int CTavrelU3T2Base::GetShutterTimeDefault() { return 0; }
int CTavrelU3T2Base::IsExposureExSupported() { return 0; }
int CTavrelU3T2Base::SetExposureEx(double) { return 0; }
int CTavrelU3T2Base::SetGain(unsigned short) { return 0; }
int CTavrelU3T2Base::GetGain() { return 0; }
int CTavrelU3T2Base::GetGainMax() { return 0; }
int CTavrelU3T2Base::GetGainMin() { return 0; }
int CTavrelU3T2Base::GetGainDefault() { return 0; }
int CTavrelU3T2Base::SetColorGainG1(int) { return 0; }
int CTavrelU3T2Base::SetColorGainR(int) { return 0; }
int CTavrelU3T2Base::SetColorGainB(int) { return 0; }
int CTavrelU3T2Base::SetColorGainG2(int) { return 0; }
int CTavrelU3T2Base::GetColorGainG1() { return 0; }
int CTavrelU3T2Base::GetColorGainR() { return 0; }
int CTavrelU3T2Base::GetColorGainB() { return 0; }
int CTavrelU3T2Base::GetColorGainG2() { return 0; }
int CTavrelU3T2Base::GetColorGainMax() { return 0; }
int CTavrelU3T2Base::GetColorGainMin() { return 0; }
int CTavrelU3T2Base::GetColorGainDefault() { return 0; }

unsigned short CTavrelU3T2Base::ReadSensorRegister(int, unsigned short, int* ok) {
    if (ok) *ok = 0;
    return 0;
}
int CTavrelU3T2Base::WriteSensorRegister(int, unsigned short, unsigned short) { return 0; }
unsigned short CTavrelU3T2Base::ReadFpgaRegister(unsigned char, int* ok) {
    if (ok) *ok = 0;
    return 0;
}
int CTavrelU3T2Base::WriteFpgaRegister(unsigned char, unsigned short) { return 0; }
int CTavrelU3T2Base::ReadEeprom(int, unsigned char*) { return 0; }
int CTavrelU3T2Base::SetDefectCorrectionLevel(unsigned) { return 0; }
int CTavrelU3T2Base::IsDefectCorrectionLevelSupported() { return 0; }
int CTavrelU3T2Base::GetDefectCorrectionLevel() { return 0; }
int CTavrelU3T2Base::HasFpgaTemperature() { return 0; }
int CTavrelU3T2Base::GetFpgaTemperature(double* celsius) {
    if (celsius) *celsius = 0.0;
    return 0;
}

CTavrelUSB3T2SimpleSdk::CTavrelUSB3T2SimpleSdk() = default;
CTavrelUSB3T2SimpleSdk::~CTavrelUSB3T2SimpleSdk() = default;
