// The no-camera adapter (type 100): the USB 2.0 base with nothing added. No driver base name, no
// probe, no selection; the camera record only creates and destroys it.
#pragma once
#include "camera/usb2/QVMSdkLib.h"

class CTavrelDummy : public CQVMSdkLib {
public:
    CTavrelDummy();
    ~CTavrelDummy() override;
};
