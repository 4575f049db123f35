// A controller for the command-bank heads: command 1 on register 160 copies the first write bank
// (192-223) to its read-back (64-95), command 4 the second (224-255 to 96-127). Register 32 reads
// busy while `stuckBusy` is set; the status device 0x5F answers `status` (one byte); the FPGA
// ready flag and the user EEPROM answer `fpgaReady` and `eeprom`; reads of `failingReadRegister` fail.
#pragma once
#include <cstring>

#include "RegisterFakeController.h"

class BankFakeController : public RegisterFakeController {
public:
    BankFakeController() : RegisterFakeController(0x5E, 1) {}
    int WriteFpgaRegister(uint8_t reg, uint8_t value) override {
        if (!RegisterFakeController::WriteFpgaRegister(reg, value)) return 0;
        if (reg == 160 && (value & 1)) std::memcpy(fpga + 64, fpga + 192, 32);
        if (reg == 160 && (value & 4)) std::memcpy(fpga + 96, fpga + 224, 32);
        return 1;
    }
    int ReadFpgaRegister(uint8_t reg, uint8_t* value) override {
        if (reg == failingReadRegister) return 0;
        if (!RegisterFakeController::ReadFpgaRegister(reg, value)) return 0;
        if (reg == 32 && stuckBusy) *value |= 1;
        return 1;
    }
    int ReadI2c(uint8_t address, uint8_t* bytes, int length, int) override {
        if (!answer || address != 0x5F || length != 1) return 0;
        ++statusReads;
        bytes[0] = status;
        return 1;
    }
    int GetFpgaReadyFlag(uint8_t* flag) override {
        if (!answer) return 0;
        *flag = fpgaReady;
        return 1;
    }
    int ReadEepromByte(uint16_t address, uint8_t* value) override {
        if (!answer) return 0;
        *value = eeprom[address];
        return 1;
    }
    // The head type word in registers 18 and 19.
    void SetHeadType(uint16_t type) {
        fpga[18] = static_cast<uint8_t>(type);
        fpga[19] = static_cast<uint8_t>(type >> 8);
    }

    bool stuckBusy = false;
    int failingReadRegister = -1;  // reads of it fail
    uint8_t status = 0;
    int statusReads = 0;
    uint8_t fpgaReady = 1;
    std::map<uint16_t, uint8_t> eeprom;
};
