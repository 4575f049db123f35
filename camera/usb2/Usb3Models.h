// Disk-class USB 3.0 camera models of types 2..17, each named after its type code. The
// constructor counts the camera disks of the model and opens index 0 when one exists.
#pragma once
#include "camera/usb2/disk/DiskCcdModels.h"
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


