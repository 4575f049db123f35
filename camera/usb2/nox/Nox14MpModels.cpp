#include "camera/usb2/nox/Nox14MpModels.h"

CModel54BaseSdk::CModel54BaseSdk() = default;
CModel54BaseSdk::~CModel54BaseSdk() = default;

CModel54Sdk::CModel54Sdk() { InitModel(54); }
CModel54Sdk::~CModel54Sdk() = default;
int CModel54Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }
