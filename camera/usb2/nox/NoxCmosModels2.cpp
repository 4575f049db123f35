#include "camera/usb2/nox/NoxCmosModels2.h"

CModel52Sdk::CModel52Sdk() { InitModel(52); }
CModel52Sdk::~CModel52Sdk() = default;
int CModel52Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel53Sdk::CModel53Sdk() { InitModel(53); }
CModel53Sdk::~CModel53Sdk() = default;
int CModel53Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel55Sdk::CModel55Sdk() { InitModel(55); }
CModel55Sdk::~CModel55Sdk() = default;
int CModel55Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel62Sdk::CModel62Sdk() { InitModel(62); }
CModel62Sdk::~CModel62Sdk() = default;
int CModel62Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }

CModel63Sdk::CModel63Sdk() { InitModel(63); }
CModel63Sdk::~CModel63Sdk() = default;
int CModel63Sdk::SelectDevice(int deviceNumber, int) { return SelectAbsentDevice(deviceNumber); }
