// First-line USB 2.0 CCD camera models of types 78..90 and 96..99.
// Each class is named after its camera type code. The constructor sets the driver base name,
// probes the device files and selects device 0; SelectDevice opens a
// device and programs the sensor. Until the driver transport exists, selection fails as with
// no device attached.
#pragma once
#include "camera/usb2/QVMSdkLib.h"

class CModel78Sdk : public CQVMSdkLib {
public:
    CModel78Sdk();
    ~CModel78Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel79Sdk : public CQVMSdkLib {
public:
    CModel79Sdk();
    ~CModel79Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel80Sdk : public CQVMSdkLib {
public:
    CModel80Sdk();
    ~CModel80Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel81Sdk : public CQVMSdkLib {
public:
    CModel81Sdk();
    ~CModel81Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel82Sdk : public CQVMSdkLib {
public:
    CModel82Sdk();
    ~CModel82Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel83Sdk : public CQVMSdkLib {
public:
    CModel83Sdk();
    ~CModel83Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel84Sdk : public CQVMSdkLib {
public:
    CModel84Sdk();
    ~CModel84Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel85Sdk : public CQVMSdkLib {
public:
    CModel85Sdk();
    ~CModel85Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel86Sdk : public CQVMSdkLib {
public:
    CModel86Sdk();
    ~CModel86Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel87Sdk : public CQVMSdkLib {
public:
    CModel87Sdk();
    ~CModel87Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel88Sdk : public CQVMSdkLib {
public:
    CModel88Sdk();
    ~CModel88Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel89Sdk : public CQVMSdkLib {
public:
    CModel89Sdk();
    ~CModel89Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel90Sdk : public CQVMSdkLib {
public:
    CModel90Sdk();
    ~CModel90Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel96Sdk : public CQVMSdkLib {
public:
    CModel96Sdk();
    ~CModel96Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel97Sdk : public CQVMSdkLib {
public:
    CModel97Sdk();
    ~CModel97Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel98Sdk : public CQVMSdkLib {
public:
    CModel98Sdk();
    ~CModel98Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel99Sdk : public CQVMSdkLib {
public:
    CModel99Sdk();
    ~CModel99Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};
