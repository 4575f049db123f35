#include "camera/usb2/nox/NoxCmosModels.h"

CModel44Sdk::CModel44Sdk() { InitModel(44); }
CModel44Sdk::~CModel44Sdk() = default;
int CModel44Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }
int CModel44Sdk::SetAutoGain(int) { return 0; }

CModel45Sdk::CModel45Sdk() { InitModel(45); }
CModel45Sdk::~CModel45Sdk() = default;
int CModel45Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel46Sdk::CModel46Sdk() { InitModel(46); }
CModel46Sdk::~CModel46Sdk() = default;
int CModel46Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel47Sdk::CModel47Sdk() { InitModel(47); }
CModel47Sdk::~CModel47Sdk() = default;
int CModel47Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel48Sdk::CModel48Sdk() { InitModel(48, false); }
CModel48Sdk::~CModel48Sdk() = default;
int CModel48Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel49Sdk::CModel49Sdk() { InitModel(49, false); }
CModel49Sdk::~CModel49Sdk() = default;
int CModel49Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel50Sdk::CModel50Sdk() { InitModel(50); }
CModel50Sdk::~CModel50Sdk() = default;
int CModel50Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel51Sdk::CModel51Sdk() { InitModel(51); }
CModel51Sdk::~CModel51Sdk() = default;
int CModel51Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }
