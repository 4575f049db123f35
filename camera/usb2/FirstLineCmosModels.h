// First-line USB 2.0 CMOS camera models of types 67..72, 75 and 91..95.
// Each class is named after its camera type code. The constructor sets the driver base name,
// probes the device files and selects device 0; SelectDevice opens a
// device and programs the sensor. Until the driver transport exists, selection fails as with
// no device attached.
#pragma once
#include "camera/usb2/QVMSdkLib.h"

class CModel67Sdk : public CQVMSdkLib {
public:
    CModel67Sdk();
    ~CModel67Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel68Sdk : public CQVMSdkLib {
public:
    CModel68Sdk();
    ~CModel68Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel69Sdk : public CQVMSdkLib {
public:
    CModel69Sdk();
    ~CModel69Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel70Sdk : public CQVMSdkLib {
public:
    CModel70Sdk();
    ~CModel70Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel71Sdk : public CQVMSdkLib {
public:
    CModel71Sdk();
    ~CModel71Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel72Sdk : public CQVMSdkLib {
public:
    CModel72Sdk();
    ~CModel72Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel75Sdk : public CQVMSdkLib {
public:
    CModel75Sdk();
    ~CModel75Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel91Sdk : public CQVMSdkLib {
public:
    CModel91Sdk();
    ~CModel91Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel92Sdk : public CQVMSdkLib {
public:
    CModel92Sdk();
    ~CModel92Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel93Sdk : public CQVMSdkLib {
public:
    CModel93Sdk();
    ~CModel93Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel94Sdk : public CQVMSdkLib {
public:
    CModel94Sdk();
    ~CModel94Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel95Sdk : public CQVMSdkLib {
public:
    CModel95Sdk();
    ~CModel95Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};
