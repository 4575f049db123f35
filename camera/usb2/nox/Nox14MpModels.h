// The Nox-line 14-megapixel camera of type 54: CModel54BaseSdk carries its FPGA register access
// (16-bit values), CModel54Sdk the camera itself. Until the driver transport exists, selection
// fails as with no device attached.
#pragma once
#include "camera/usb2/nox/QVMSdkLibNox.h"

class CModel54BaseSdk : public CQVMSdkLibNox {
public:
    CModel54BaseSdk();
    ~CModel54BaseSdk() override;
};

class CModel54Sdk : public CModel54BaseSdk {
public:
    CModel54Sdk();
    ~CModel54Sdk() override;
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
};
