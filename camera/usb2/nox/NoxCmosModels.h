// Nox-line CMOS camera models of types 44..51.
// Each class is named after its camera type code. The constructor sets the driver base name,
// probes the device files and (but for types 48 and 49) selects device 0; SelectDevice opens a
// device and programs the sensor. Until the driver transport exists, selection fails as with
// no device attached.
#pragma once
#include "camera/usb2/nox/QVMSdkLibNox.h"

class CModel44Sdk : public CQVMSdkLibNox {
public:
    CModel44Sdk();
    ~CModel44Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
    int SetAutoGain(int on) override;  // bit 1 of sensor register 0xAF
};

class CModel45Sdk : public CQVMSdkLibNox {
public:
    CModel45Sdk();
    ~CModel45Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel46Sdk : public CQVMSdkLibNox {
public:
    CModel46Sdk();
    ~CModel46Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel47Sdk : public CQVMSdkLibNox {
public:
    CModel47Sdk();
    ~CModel47Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel48Sdk : public CQVMSdkLibNox {
public:
    CModel48Sdk();
    ~CModel48Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel49Sdk : public CQVMSdkLibNox {
public:
    CModel49Sdk();
    ~CModel49Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel50Sdk : public CQVMSdkLibNox {
public:
    CModel50Sdk();
    ~CModel50Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel51Sdk : public CQVMSdkLibNox {
public:
    CModel51Sdk();
    ~CModel51Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};
