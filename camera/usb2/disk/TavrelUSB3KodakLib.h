// Disk-class USB 3.0 adapter of the dual-tap KAI CCD camera (type 17).
#pragma once
#include "camera/usb2/disk/TavrelUSB3Lib.h"

class CTavrelUSB3KodakLib : public CTavrelUSB3Lib {
public:
    CTavrelUSB3KodakLib();
    ~CTavrelUSB3KodakLib() override;
};
