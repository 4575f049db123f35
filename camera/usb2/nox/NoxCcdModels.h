// Nox-line CCD camera models of types 56..61 and 64..66.
// Each class is named after its camera type code. The constructor sets the driver base name,
// probes the device files and selects device 0; SelectDevice opens a
// device and programs the sensor. Until the driver transport exists, selection fails as with
// no device attached.
#pragma once
#include "camera/usb2/nox/QVMSdkLibNox.h"

class CModel56Sdk : public CQVMSdkLibNox {
public:
    CModel56Sdk();
    ~CModel56Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel57Sdk : public CQVMSdkLibNox {
public:
    CModel57Sdk();
    ~CModel57Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel58Sdk : public CQVMSdkLibNox {
public:
    CModel58Sdk();
    ~CModel58Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel59Sdk : public CQVMSdkLibNox {
public:
    CModel59Sdk();
    ~CModel59Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel60Sdk : public CQVMSdkLibNox {
public:
    CModel60Sdk();
    ~CModel60Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel61Sdk : public CQVMSdkLibNox {
public:
    CModel61Sdk();
    ~CModel61Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel64Sdk : public CQVMSdkLibNox {
public:
    CModel64Sdk();
    ~CModel64Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel65Sdk : public CQVMSdkLibNox {
public:
    CModel65Sdk();
    ~CModel65Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel66Sdk : public CQVMSdkLibNox {
public:
    CModel66Sdk();
    ~CModel66Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};
