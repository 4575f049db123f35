#include "camera/usb2/FirstLineCmosModels.h"

CModel67Sdk::CModel67Sdk() { InitModel(67); }
CModel67Sdk::~CModel67Sdk() = default;
int CModel67Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel68Sdk::CModel68Sdk() { InitModel(68); }
CModel68Sdk::~CModel68Sdk() = default;
int CModel68Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel69Sdk::CModel69Sdk() { InitModel(69); }
CModel69Sdk::~CModel69Sdk() = default;
int CModel69Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel70Sdk::CModel70Sdk() { InitModel(70); }
CModel70Sdk::~CModel70Sdk() = default;
int CModel70Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel71Sdk::CModel71Sdk() { InitModel(71); }
CModel71Sdk::~CModel71Sdk() = default;
int CModel71Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel72Sdk::CModel72Sdk() { InitModel(72); }
CModel72Sdk::~CModel72Sdk() = default;
int CModel72Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel75Sdk::CModel75Sdk() { InitModel(75); }
CModel75Sdk::~CModel75Sdk() = default;
int CModel75Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel91Sdk::CModel91Sdk() { InitModel(91); }
CModel91Sdk::~CModel91Sdk() = default;
int CModel91Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel92Sdk::CModel92Sdk() { InitModel(92); }
CModel92Sdk::~CModel92Sdk() = default;
int CModel92Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel93Sdk::CModel93Sdk() { InitModel(93); }
CModel93Sdk::~CModel93Sdk() = default;
int CModel93Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel94Sdk::CModel94Sdk() { InitModel(94); }
CModel94Sdk::~CModel94Sdk() = default;
int CModel94Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel95Sdk::CModel95Sdk() { InitModel(95); }
CModel95Sdk::~CModel95Sdk() = default;
int CModel95Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }
