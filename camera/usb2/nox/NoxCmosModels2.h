// Nox-line CMOS camera models of types 52, 53, 55, 62 and 63.
// Each class is named after its camera type code. The constructor sets the driver base name,
// probes the device files and selects device 0; SelectDevice opens a
// device and programs the sensor. Until the driver transport exists, selection fails as with
// no device attached.
#pragma once
#include "camera/usb2/nox/QVMSdkLibNox.h"

class CModel52Sdk : public CQVMSdkLibNox {
public:
    CModel52Sdk();
    ~CModel52Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel53Sdk : public CQVMSdkLibNox {
public:
    CModel53Sdk();
    ~CModel53Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel55Sdk : public CQVMSdkLibNox {
public:
    CModel55Sdk();
    ~CModel55Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel62Sdk : public CQVMSdkLibNox {
public:
    CModel62Sdk();
    ~CModel62Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel63Sdk : public CQVMSdkLibNox {
public:
    CModel63Sdk();
    ~CModel63Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};
