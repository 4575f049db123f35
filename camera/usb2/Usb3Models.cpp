#include "camera/usb2/Usb3Models.h"

// STANDIN: a type-2 camera is two disks; until the two-drive adapter exists only the first is opened.
CModel02Sdk::CModel02Sdk() { InitModel(2, 2); }
CModel02Sdk::~CModel02Sdk() { CloseDevice(); }
