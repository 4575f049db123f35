#include "camera/usb2/FirstLineSmallCmosModels.h"

CModel74Sdk::CModel74Sdk() { InitModel(74); }
CModel74Sdk::~CModel74Sdk() = default;
int CModel74Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel76Sdk::CModel76Sdk() { InitModel(76); }
CModel76Sdk::~CModel76Sdk() = default;
int CModel76Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }
int CModel76Sdk::IsDeviceAvailable(int deviceNumber) { return CQVMSdkLib::IsDeviceAvailable(deviceNumber); }

CModel77Sdk::CModel77Sdk() { InitModel(77); }
CModel77Sdk::~CModel77Sdk() = default;
int CModel77Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }
