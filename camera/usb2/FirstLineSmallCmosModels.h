// First-line USB 2.0 small CMOS camera models of types 74, 76 and 77 (type 73 is with the
// first-line CMOS models, camera/usb2/FirstLineCmosModels.h).
// Each class is named after its camera type code. The constructor sets the driver base name,
// probes the device files and selects device 0; SelectDevice opens a
// device and programs the sensor. Until the driver transport exists, selection fails as with
// no device attached.
#pragma once
#include "camera/usb2/QVMSdkLib.h"

class CModel74Sdk : public CQVMSdkLib {
public:
    CModel74Sdk();
    ~CModel74Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};

class CModel76Sdk : public CQVMSdkLib {
public:
    CModel76Sdk();
    ~CModel76Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
    int IsDeviceAvailable(int deviceNumber) override;  // probes on first use
};

class CModel77Sdk : public CQVMSdkLib {
public:
    CModel77Sdk();
    ~CModel77Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};
