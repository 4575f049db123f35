#include "camera/usb2/nox/NoxCcdModels.h"

CModel56Sdk::CModel56Sdk() { InitModel(56); }
CModel56Sdk::~CModel56Sdk() = default;
int CModel56Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel57Sdk::CModel57Sdk() { InitModel(57); }
CModel57Sdk::~CModel57Sdk() = default;
int CModel57Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel58Sdk::CModel58Sdk() { InitModel(58); }
CModel58Sdk::~CModel58Sdk() = default;
int CModel58Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel59Sdk::CModel59Sdk() { InitModel(59); }
CModel59Sdk::~CModel59Sdk() = default;
int CModel59Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel60Sdk::CModel60Sdk() { InitModel(60); }
CModel60Sdk::~CModel60Sdk() = default;
int CModel60Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel61Sdk::CModel61Sdk() { InitModel(61); }
CModel61Sdk::~CModel61Sdk() = default;
int CModel61Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel64Sdk::CModel64Sdk() { InitModel(64); }
CModel64Sdk::~CModel64Sdk() = default;
int CModel64Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel65Sdk::CModel65Sdk() { InitModel(65); }
CModel65Sdk::~CModel65Sdk() = default;
int CModel65Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel66Sdk::CModel66Sdk() { InitModel(66); }
CModel66Sdk::~CModel66Sdk() = default;
int CModel66Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }
