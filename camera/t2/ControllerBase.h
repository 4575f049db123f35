// The controller interface the T2 head drivers use to reach their camera: FPGA registers, the I2C
// devices (the sensor, the second on-board device), the user EEPROM, vendor requests and the image
// pipe's abort. A head never talks to the USB driver itself. The class holds no fields; every
// operation answers 0 (failure) here, and the FX3 controller CPirelda implements them. The order
// of the operations is the order of the interface.
#pragma once
#include <cstdint>

class CControllerBase {
public:
    virtual ~CControllerBase();
    virtual int Reserved1(int argument);
    // Closes the device and frees the transfer buffer.
    virtual int Close();
    // Closes the device, then selects device table index n when its device opens.
    virtual int SelectDevice(int index);
    // FPGA register 0x11 in the high byte, 0x10 in the low byte.
    virtual int GetFpgaVersion(uint16_t* version);
    // The FPGA-ready status byte (1 = ready).
    virtual int GetFpgaReadyFlag(uint8_t* flag);
    virtual int SendRequestCC();
    // Raw I2C transfers of 1 to 64 bytes; the address is the 8-bit write (or read) form.
    virtual int WriteI2c(uint8_t address, const uint8_t* bytes, int length, int timeoutMs);
    virtual int ReadI2c(uint8_t address, uint8_t* bytes, int length, int timeoutMs);
    // Register access through vendor requests; bit 15 of a 0xD0 address selects the second bank.
    virtual int WriteRequestD0(uint16_t address, uint32_t value, int timeoutMs);
    virtual int ReadRequestD1(uint16_t address, uint32_t* value, int timeoutMs);
    virtual int WriteRequest3E(uint16_t address, uint16_t value, int timeoutMs);
    virtual int ReadRequest3F(uint16_t address, uint32_t* value, int timeoutMs);
    virtual int WriteFpgaRegister(uint8_t reg, uint8_t value);
    virtual int ReadFpgaRegister(uint8_t reg, uint8_t* value);
    virtual int WriteI2cDevice2(uint8_t reg, uint8_t value);
    virtual int ReadI2cDevice2(uint8_t reg, uint8_t* value);
    virtual int WriteEepromByte(uint16_t address, uint8_t value);
    virtual int ReadEepromByte(uint16_t address, uint8_t* value);
    // Aborts the pending transfers on the image endpoint.
    virtual int AbortPipe();
};
