/*
 * Defines the Nox adapter's constructor and destructor, both with default bodies.
 */
#include "camera/usb2/QVMSdkLibNox.h"

CQVMSdkLibNox::CQVMSdkLibNox() = default;
CQVMSdkLibNox::~CQVMSdkLibNox() = default;
