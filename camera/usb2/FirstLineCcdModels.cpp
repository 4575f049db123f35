#include "camera/usb2/FirstLineCcdModels.h"

CModel78Sdk::CModel78Sdk() { InitModel(78); }
CModel78Sdk::~CModel78Sdk() = default;
int CModel78Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel79Sdk::CModel79Sdk() { InitModel(79); }
CModel79Sdk::~CModel79Sdk() = default;
int CModel79Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel80Sdk::CModel80Sdk() { InitModel(80); }
CModel80Sdk::~CModel80Sdk() = default;
int CModel80Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel81Sdk::CModel81Sdk() { InitModel(81); }
CModel81Sdk::~CModel81Sdk() = default;
int CModel81Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel82Sdk::CModel82Sdk() { InitModel(82); }
CModel82Sdk::~CModel82Sdk() = default;
int CModel82Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel83Sdk::CModel83Sdk() { InitModel(83); }
CModel83Sdk::~CModel83Sdk() = default;
int CModel83Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel84Sdk::CModel84Sdk() { InitModel(84); }
CModel84Sdk::~CModel84Sdk() = default;
int CModel84Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel85Sdk::CModel85Sdk() { InitModel(85); }
CModel85Sdk::~CModel85Sdk() = default;
int CModel85Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel86Sdk::CModel86Sdk() { InitModel(86); }
CModel86Sdk::~CModel86Sdk() = default;
int CModel86Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel87Sdk::CModel87Sdk() { InitModel(87); }
CModel87Sdk::~CModel87Sdk() = default;
int CModel87Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel88Sdk::CModel88Sdk() { InitModel(88); }
CModel88Sdk::~CModel88Sdk() = default;
int CModel88Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel89Sdk::CModel89Sdk() { InitModel(89); }
CModel89Sdk::~CModel89Sdk() = default;
int CModel89Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel90Sdk::CModel90Sdk() { InitModel(90); }
CModel90Sdk::~CModel90Sdk() = default;
int CModel90Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel96Sdk::CModel96Sdk() { InitModel(96); }
CModel96Sdk::~CModel96Sdk() = default;
int CModel96Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel97Sdk::CModel97Sdk() { InitModel(97); }
CModel97Sdk::~CModel97Sdk() = default;
int CModel97Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel98Sdk::CModel98Sdk() { InitModel(98); }
CModel98Sdk::~CModel98Sdk() = default;
int CModel98Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel99Sdk::CModel99Sdk() { InitModel(99); }
CModel99Sdk::~CModel99Sdk() = default;
int CModel99Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }
