/*
 * Defaulted constructor and destructor of an adapter that adds nothing.
 */
#include "camera/usb2/TavrelDummy.h"

CTavrelDummy::CTavrelDummy() = default;
CTavrelDummy::~CTavrelDummy() = default;
