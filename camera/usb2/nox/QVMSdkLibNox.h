// Base of the Nox line of USB 2.0 cameras (types 44..66). Each camera carries an FPGA with its own
// 8-bit register file and an I2C master: FPGA registers through commands 37 [register, value] and
// 38 [register], a general I2C read (command 0x41), user bytes kept in the EEPROM from 0x1800,
// the end of every window set-up (the transfer size into FPGA registers 0-3, and the second
// IOCTL pair for frames of 3,072,000 bytes and more), and the depth switch through FPGA register
// 14 that every model uses in place of the plain command 10. Adapters are deleted through the
// virtual destructor.
//
// Every Nox constructor starts with both second pair flags at 0. The depth switch and the
// transfer programming report whether their exchanges went through.
#pragma once
#include <cstdint>

#include "camera/usb2/QVMSdkLib.h"

// FPGA registers every Nox model shares.
enum NoxFpgaRegister : int {
    NOX_FPGA_TRANSFER_0 = 0,  // 0..3: transfer byte count of a frame, lowest byte first
    NOX_FPGA_TRIGGER = 11,
    NOX_FPGA_DEPTH = 14,
    NOX_FPGA_CLOCK = 15,
};

class CQVMSdkLibNox : public CQVMSdkLib {
public:
    // Frames of this many bytes and more (as moved, doubled for 16-bit samples) are read through
    // the second IOCTL pair.
    static constexpr long long kLargeFrameBytes = 3072000;
    static constexpr DWORD kTransferWaitMs = 100;
    static constexpr int kUserEepromBase = 0x1800;

    CQVMSdkLibNox();
    ~CQVMSdkLibNox() override;

    // [37, register, value]: 1 when the device opened and took the packet.
    int WriteFpgaRegister(int reg, int value) override;
    // [38, register]: the value is byte 0 of the second reply; 1 on success, else 0 with the value
    // 0 (a device that does not open leaves the value untouched).
    int ReadFpgaRegister(int reg, int* value) override;

    // [0x41, device, address width, length, address (1 or 2 bytes, high first)]: the first length
    // bytes of the second reply, lowest first, when length is at most 4 (else the value stays 0).
    // The code of the second receive: 0 success, 10 or 12.
    int ReadI2c(int device, int addressWidth, int address, int length, uint32_t* value);
    // The record's form: 1 on success with the bytes in `out`.
    int ReadI2c(int device, int addressWidth, int address, int length, unsigned char* out) override;

    // User bytes are EEPROM bytes 0x1800 + index (any index 0..255).
    int ReadUserByte(int index, unsigned char* value) override;
    int WriteUserByte(int index, int value) override;

    // The end of a window set-up: the transfer byte count into FPGA 0-3, 100 ms, the count kept,
    // and the second IOCTL pair for large frames. 0, or 12 when an FPGA write failed.
    int ProgramFrameTransfer(int transferBytes);
    int GetProgrammedTransfer() const { return m_nProgrammedTransfer; }
    int GetSecondPair() const { return m_bSecondPair; }
    int GetSyncSecondPair() const { return m_bSyncSecondPair; }

    // Exposure times in microseconds that type 48 keeps (all 0 and not valid for the others).
    struct ExposureTimes {
        int minimum = 0, maximum = 0, current = 0, defaultValue = 0;
        int valid = 0;
    };
    const ExposureTimes& GetExposureTimes() const { return m_ExposureTimes; }

protected:
    // The transfer byte count into FPGA registers 0-3, lowest byte first; 1 when all four went.
    int WriteTransferSize(int transferBytes);
    // The depth switch: the 16-bit flag, command 10 [1] whatever the depth, then FPGA register 14
    // = the model's value for the depth. 1 when both went out.
    int SwitchDepth(int on, int value16, int value8);

    int m_nProgrammedTransfer = 0;
    ExposureTimes m_ExposureTimes;
};
