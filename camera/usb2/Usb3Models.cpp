#include "camera/usb2/Usb3Models.h"

// STANDIN: a type-2 camera is two disks; until the two-drive adapter exists only the first is opened.
CModel02Sdk::CModel02Sdk() { InitModel(2, 2); }
CModel02Sdk::~CModel02Sdk() { CloseDevice(); }

CModel03Sdk::CModel03Sdk() { InitModel(3); }
CModel03Sdk::~CModel03Sdk() { CloseDevice(); }

CModel04Sdk::CModel04Sdk() { InitModel(4); }
CModel04Sdk::~CModel04Sdk() { CloseDevice(); }

CModel05Sdk::CModel05Sdk() { InitModel(5); }
CModel05Sdk::~CModel05Sdk() { CloseDevice(); }

CModel06Sdk::CModel06Sdk() { InitModel(6); }
CModel06Sdk::~CModel06Sdk() { CloseDevice(); }
