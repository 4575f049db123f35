#include "camera/usb2/disk/TavrelUSB3Lib2.h"

CTavrelUSB3Lib2::CTavrelUSB3Lib2() = default;
CTavrelUSB3Lib2::~CTavrelUSB3Lib2() = default;
