#include "camera/usb2/disk/TavrelUSB3KodakLib.h"

CTavrelUSB3KodakLib::CTavrelUSB3KodakLib() = default;
CTavrelUSB3KodakLib::~CTavrelUSB3KodakLib() = default;
