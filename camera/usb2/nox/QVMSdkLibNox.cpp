/*
 * Builds Nox command packets and exchanges them with the driver. FPGA writes go through
 * SendCommand, while FPGA and I2C reads open their own driver handle and hold m_ReplyLock only for
 * the request and reply exchange. ProgramFrameTransfer uses the 16-bit flag that SwitchDepth sets
 * to choose the second IOCTL pair, so the depth has to be switched before the transfer is
 * programmed.
 */
#include "camera/usb2/nox/QVMSdkLibNox.h"

#include <cstring>

#include "Clock.h"

namespace {

// Keeps the low 8 bits, so 0x1234 becomes 0x34.
unsigned char Byte(int value) { return static_cast<unsigned char>(value & 0xFF); }

}  // namespace

CQVMSdkLibNox::CQVMSdkLibNox() {
    m_bSecondPair = 0;
    m_bSyncSecondPair = 0;
}

CQVMSdkLibNox::~CQVMSdkLibNox() = default;

int CQVMSdkLibNox::WriteFpgaRegister(int reg, int value) {
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_WRITE_FPGA;
    packet.bytes[1] = Byte(reg);
    packet.bytes[2] = Byte(value);
    return SendCommand(packet);
}

int CQVMSdkLibNox::ReadFpgaRegister(int reg, int* value) {
    HANDLE handle = nullptr;
    if (!OpenDriver(&handle, m_szDevicePath)) return 0;
    DriverPacket request{}, reply{};
    request.bytes[0] = USB2_CMD_READ_FPGA;
    request.bytes[1] = Byte(reg);
    // The lock covers only the exchange and is released before the handle closes.
    std::unique_lock<std::mutex> replies(m_ReplyLock);
    const int result = ExchangePacket(handle, request, reply);
    replies.unlock();
    CloseDriver(&handle);
    if (value) *value = result == USB2_OK ? reply.bytes[0] : 0;
    return result == USB2_OK ? 1 : 0;
}

int CQVMSdkLibNox::ReadI2c(int device, int addressWidth, int address, int length,
                           uint32_t* value) {
    DriverPacket request{}, reply{};
    request.bytes[0] = USB2_CMD_I2C_READ;
    request.bytes[1] = Byte(device);
    request.bytes[2] = Byte(addressWidth);
    request.bytes[3] = Byte(length);
    // Width 2 splits 0x3012 into 0x30 and 0x12. Any other width sends only the low byte of the
    // address.
    if (addressWidth == 2) {
        request.bytes[4] = Byte(address >> 8);
        request.bytes[5] = Byte(address);
    } else {
        request.bytes[4] = Byte(address);
    }
    HANDLE handle = nullptr;
    OpenDriver(&handle, m_szDevicePath);  // a missing device fails the exchange below
    std::unique_lock<std::mutex> replies(m_ReplyLock);
    const int result = ExchangePacket(handle, request, reply);
    replies.unlock();
    CloseDriver(&handle);
    // Only a reply is copied: a failed exchange leaves the value 0.
    if (value) {
        *value = 0;
        // For length 2 with reply bytes 0x34 and 0x12, the value is 0x1234. A length outside 0..4
        // leaves 0.
        if (result == USB2_OK && length >= 0 && length <= 4)
            for (int i = 0; i < length; ++i) *value |= static_cast<uint32_t>(reply.bytes[i]) << (8 * i);
    }
    return result;
}

int CQVMSdkLibNox::ReadI2c(int device, int addressWidth, int address, int length,
                           unsigned char* out) {
    uint32_t value = 0;
    // Every non-OK code, 10 or 12, becomes 0 here.
    if (ReadI2c(device, addressWidth, address, length, &value) != USB2_OK) return 0;
    if (out && length > 0 && length <= 4)
        for (int i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
    return 1;
}

int CQVMSdkLibNox::ReadUserByte(int index, unsigned char* value) {
    // The mask wraps the index, so 0x105 reads 0x1805.
    return ReadEepromByte(kUserEepromBase + (index & 0xFF), value);
}

int CQVMSdkLibNox::WriteUserByte(int index, int value) {
    return WriteEepromByte(kUserEepromBase + (index & 0xFF), value);
}

int CQVMSdkLibNox::WriteTransferSize(int transferBytes) {
    int written = 1;
    // For example, 3,072,000 (0x2EE000) writes 0x00, 0xE0, 0x2E and 0x00 to registers 0 to 3. A
    // failure does not stop the remaining writes.
    for (int i = 0; i < 4; ++i)
        written &= WriteFpgaRegister(NOX_FPGA_TRANSFER_0 + i, transferBytes >> (8 * i));
    return written;
}

int CQVMSdkLibNox::ProgramFrameTransfer(int transferBytes) {
    const int written = WriteTransferSize(transferBytes);
    // The wait and the stored count happen even when a write failed.
    dv::CurrentClock().Sleep(kTransferWaitMs);
    m_nProgrammedTransfer = transferBytes;
    // The product is taken in long long. For example, 1,536,000 samples at 16 bits move 3,072,000
    // bytes and select the second pair; at 8 bits they do not.
    const long long moved = static_cast<long long>(transferBytes) * (m_bBitMode16 ? 2 : 1);
    const int large = moved >= kLargeFrameBytes ? 1 : 0;
    m_bSecondPair = large;
    m_bSyncSecondPair = large;
    return written ? USB2_OK : USB2_PACKET_FAILED;
}

int CQVMSdkLibNox::SwitchDepth(int on, int value16, int value8) {
    // The flag is set before either exchange and stays set even if both fail.
    m_bBitMode16 = on ? 1 : 0;
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_PIXEL_DEPTH;
    packet.bytes[1] = 1;
    const int sent = SendCommand(packet);
    const int written = WriteFpgaRegister(NOX_FPGA_DEPTH, on ? value16 : value8);
    return sent && written ? 1 : 0;
}
