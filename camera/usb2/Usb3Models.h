// Disk-class USB 3.0 camera models of types 2..17, each named after its type code. The
// constructor counts the camera disks of the model and opens index 0 when one exists.
#pragma once
#include "camera/usb2/disk/DualTapModels.h"
#include "camera/usb2/disk/TavrelUSB3Lib.h"
#include "camera/usb2/TavrelUSB3Lib2.h"

class CModel02Sdk : public CTavrelUSB3Lib2 {
public:
    CModel02Sdk();
    ~CModel02Sdk() override;
};

class CModel03Sdk : public CTavrelUSB3CMOSLib {
public:
    CModel03Sdk();
    ~CModel03Sdk() override;
};

class CModel04Sdk : public CTavrelUSB3CMOSLib {
public:
    CModel04Sdk();
    ~CModel04Sdk() override;
};

class CModel05Sdk : public CTavrelUSB3CMOSLib {
public:
    CModel05Sdk();
    ~CModel05Sdk() override;
};

class CModel06Sdk : public CTavrelUSB3CMOSLib {
public:
    CModel06Sdk();
    ~CModel06Sdk() override;
};

class CModel07Sdk : public CTavrelUSB3CCDLib {
public:
    CModel07Sdk();
    ~CModel07Sdk() override;
};

class CModel08Sdk : public CTavrelUSB3CCDLib {
public:
    CModel08Sdk();
    ~CModel08Sdk() override;
};

class CModel09Sdk : public CTavrelUSB3CCDLib {
public:
    CModel09Sdk();
    ~CModel09Sdk() override;
};

class CModel10Sdk : public CTavrelUSB3CCDLib {
public:
    CModel10Sdk();
    ~CModel10Sdk() override;
};

class CModel11Sdk : public CTavrelUSB3CCDLib {
public:
    CModel11Sdk();
    ~CModel11Sdk() override;
};

