/*
 * Supplies the default bodies of the controller interface: every operation ignores its arguments,
 * writes no output and answers 0, so a controller that overrides only some of them reports failure
 * for the rest.
 */
#include "camera/t2/ControllerBase.h"

// Virtual, so a derived controller deleted through a base pointer runs its own destructor.
CControllerBase::~CControllerBase() = default;
int CControllerBase::Reserved1(int) { return 0; }
int CControllerBase::Close() { return 0; }
int CControllerBase::SelectDevice(int) { return 0; }
int CControllerBase::GetFpgaVersion(uint16_t*) { return 0; }
int CControllerBase::GetFpgaReadyFlag(uint8_t*) { return 0; }
int CControllerBase::SendRequestCC() { return 0; }
int CControllerBase::WriteI2c(uint8_t, const uint8_t*, int, int) { return 0; }
int CControllerBase::ReadI2c(uint8_t, uint8_t*, int, int) { return 0; }
int CControllerBase::WriteRequestD0(uint16_t, uint32_t, int) { return 0; }
int CControllerBase::ReadRequestD1(uint16_t, uint32_t*, int) { return 0; }
int CControllerBase::WriteRequest3E(uint16_t, uint16_t, int) { return 0; }
int CControllerBase::ReadRequest3F(uint16_t, uint32_t*, int) { return 0; }
int CControllerBase::WriteFpgaRegister(uint8_t, uint8_t) { return 0; }
int CControllerBase::ReadFpgaRegister(uint8_t, uint8_t*) { return 0; }
int CControllerBase::WriteI2cDevice2(uint8_t, uint8_t) { return 0; }
int CControllerBase::ReadI2cDevice2(uint8_t, uint8_t*) { return 0; }
int CControllerBase::WriteEepromByte(uint16_t, uint8_t) { return 0; }
int CControllerBase::ReadEepromByte(uint16_t, uint8_t*) { return 0; }
int CControllerBase::AbortPipe() { return 0; }
