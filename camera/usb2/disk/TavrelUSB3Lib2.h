// Disk-class USB 3.0 adapter of the camera that presents itself as two disks (type 2): it opens
// the two disks of a camera as a pair; device index i is disk pair i.
#pragma once
#include "camera/usb2/disk/TavrelUSB3Lib.h"

class CTavrelUSB3Lib2 : public CTavrelUSB3Lib {
public:
    CTavrelUSB3Lib2();
    ~CTavrelUSB3Lib2() override;
};
