#include "camera/usb2/nox/QVMSdkLibNox.h"

CQVMSdkLibNox::CQVMSdkLibNox() = default;
CQVMSdkLibNox::~CQVMSdkLibNox() = default;
