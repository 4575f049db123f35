#include "camera/usb2/Usb3Models.h"

CModel02Sdk::CModel02Sdk() { InitModel(); }
CModel02Sdk::~CModel02Sdk() = default;

CModel03Sdk::CModel03Sdk() { InitModel(); }
CModel03Sdk::~CModel03Sdk() = default;

CModel04Sdk::CModel04Sdk() { InitModel(); }
CModel04Sdk::~CModel04Sdk() = default;

CModel05Sdk::CModel05Sdk() { InitModel(); }
CModel05Sdk::~CModel05Sdk() = default;

CModel06Sdk::CModel06Sdk() { InitModel(); }
CModel06Sdk::~CModel06Sdk() = default;

CModel07Sdk::CModel07Sdk() { InitModel(); }
CModel07Sdk::~CModel07Sdk() = default;

CModel08Sdk::CModel08Sdk() { InitModel(); }
CModel08Sdk::~CModel08Sdk() = default;

CModel09Sdk::CModel09Sdk() { InitModel(); }
CModel09Sdk::~CModel09Sdk() = default;

CModel10Sdk::CModel10Sdk() { InitModel(); }
CModel10Sdk::~CModel10Sdk() = default;

CModel11Sdk::CModel11Sdk() { InitModel(); }
CModel11Sdk::~CModel11Sdk() = default;

CModel12Sdk::CModel12Sdk() { InitModel(); }
CModel12Sdk::~CModel12Sdk() = default;

CModel13Sdk::CModel13Sdk() { InitModel(); }
CModel13Sdk::~CModel13Sdk() = default;

CModel14Sdk::CModel14Sdk() { InitModel(); }
CModel14Sdk::~CModel14Sdk() = default;

CModel15Sdk::CModel15Sdk() { InitModel(); }
CModel15Sdk::~CModel15Sdk() = default;

CModel16Sdk::CModel16Sdk() { InitModel(); }
CModel16Sdk::~CModel16Sdk() = default;

CModel17Sdk::CModel17Sdk() { InitModel(); }
CModel17Sdk::~CModel17Sdk() = default;
