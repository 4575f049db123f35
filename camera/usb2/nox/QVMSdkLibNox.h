// Base of the Nox line of USB 2.0 cameras (types 44..66): FPGA, timing-generator and I2C access
// on top of the USB 2.0 adapter base. The per-model classes derive it.
#pragma once
#include "camera/usb2/QVMSdkLib.h"

class CQVMSdkLibNox : public CQVMSdkLib {
public:
    CQVMSdkLibNox();
    ~CQVMSdkLibNox() override;
};
