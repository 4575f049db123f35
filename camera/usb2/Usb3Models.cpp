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

CModel07Sdk::CModel07Sdk() { InitModel(7); }
CModel07Sdk::~CModel07Sdk() { CloseDevice(); }

CModel08Sdk::CModel08Sdk() { InitModel(8); }
CModel08Sdk::~CModel08Sdk() { CloseDevice(); }

CModel09Sdk::CModel09Sdk() { InitModel(9); }
CModel09Sdk::~CModel09Sdk() { CloseDevice(); }

CModel10Sdk::CModel10Sdk() { InitModel(10); }
CModel10Sdk::~CModel10Sdk() { CloseDevice(); }

CModel11Sdk::CModel11Sdk() { InitModel(11); }
CModel11Sdk::~CModel11Sdk() { CloseDevice(); }

CModel12Sdk::CModel12Sdk() { InitModel(12); }
CModel12Sdk::~CModel12Sdk() { CloseDevice(); }

CModel13Sdk::CModel13Sdk() { InitModel(13); }
CModel13Sdk::~CModel13Sdk() { CloseDevice(); }

CModel14Sdk::CModel14Sdk() { InitModel(14); }
CModel14Sdk::~CModel14Sdk() { CloseDevice(); }

CModel15Sdk::CModel15Sdk() { InitModel(15); }
CModel15Sdk::~CModel15Sdk() { CloseDevice(); }

CModel16Sdk::CModel16Sdk() { InitModel(16); }
CModel16Sdk::~CModel16Sdk() { CloseDevice(); }

CModel17Sdk::CModel17Sdk() { InitModel(17); }
CModel17Sdk::~CModel17Sdk() { CloseDevice(); }
