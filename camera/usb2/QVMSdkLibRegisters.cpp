// Register, user-byte and EEPROM exchanges of the USB 2.0 adapters. Each opens the driver device,
// makes one exchange and closes it again; the fixed waits go through the replaceable clock.
// Every exchange's result is checked: a failed send or reply is reported as failure.
#include <windows.h>

#include <mutex>

#include "Clock.h"
#include "camera/usb2/QVMSdkLib.h"

namespace {

constexpr int kUserStoreBase = 8;     // user bytes 0..7 are the camera's user addresses 8..15
constexpr int kUserBytes = 8;
constexpr DWORD kUserWaitMs = 10;
constexpr int kEepromFirst = 0x1800;  // the adapter reaches only the EEPROM from here on
constexpr int kEepromDevice = 0x51;
constexpr DWORD kEepromReadWaitMs = 6;
constexpr DWORD kEepromWriteWaitMs = 10;
// Fills bytes 3 and 4 of a read request that carries a 16-bit register address, where an 8-bit
// read has its address in byte 1 only.
constexpr unsigned char kWideReadMarker = 0x88;

// Keeps only the low eight bits, so 0x1234 gives 0x34; callers shift first to take a high byte.
unsigned char Byte(int value) { return static_cast<unsigned char>(value & 0xFF); }

// The device of one exchange, closed when the exchange ends.
class DeviceHandle {
public:
    explicit DeviceHandle(const char* path) { OpenDriver(&m_handle, path); }
    ~DeviceHandle() { CloseDriver(&m_handle); }
    DeviceHandle(const DeviceHandle&) = delete;
    DeviceHandle& operator=(const DeviceHandle&) = delete;
    // The handle starts null, so this tells whether OpenDriver left a handle; every exchange
    // checks it before sending.
    explicit operator bool() const { return m_handle != nullptr; }
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle = nullptr;
};

// Reports 1 only when the command pipe took the packet, 0 otherwise; it reads no reply.
int SendOn(HANDLE handle, DriverPacket packet) {
    return SendPacket(handle, kUsb2PipeCommand, kDriverPacketBytes, packet.bytes) == USB2_OK;
}

// The data width of a timing register address, 0 for a refused one.
int TimingWidth(unsigned address) {
    // Worked cases: 100 gives 6, 200 gives 0, 300 gives 16, 500 gives 22 and 1024 gives 0.
    if (address > 1023 || (address >= 192 && address <= 255)) return 0;
    if (address < 192) return 6;
    return address < 384 ? 16 : 22;
}

}  // namespace

int CQVMSdkLib::WriteTimingRegister(int address, int value) {
    // Masking to 16 bits turns a negative address such as -1 into 0xFFFF, which TimingWidth
    // refuses as above 1023.
    const unsigned a = static_cast<unsigned>(address) & 0xFFFF;
    const int width = TimingWidth(a);
    if (!width) return 0;
    // Bits above the width are dropped: writing 0x7F to address 5, a 6-bit register, sends 0x3F.
    const uint32_t mask = (1u << width) - 1;
    // The masked value sits above the 10 address bits. For example, address 300 with value 0x1234
    // gives 0x48D000 | 0x12C = 0x48D12C.
    const uint32_t word = (static_cast<uint32_t>(value) & mask) << 10 | a;
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_WRITE_REGISTER;
    // Byte 1 gives the bit count: the data width plus 10 address bits, so 26 for a 16-bit register
    // and 32 at most.
    packet.bytes[1] = static_cast<unsigned char>(width + 10);
    // The word goes least significant byte first in bytes 2..5.
    for (int i = 0; i < 4; ++i) packet.bytes[2 + i] = Byte(static_cast<int>(word >> (8 * i)));
    if (!SendCommand(packet)) return 0;
    // Only a successful send updates the shadow, so a failed write leaves the previous read
    // answer. The value is stored unmasked, and a is at most 1023 here.
    m_aTimingShadow[a] = value;
    return 1;
}

int CQVMSdkLib::ReadTimingRegister(int address, int* value) {
    const unsigned a = static_cast<unsigned>(address) & 0xFFFF;
    if (!TimingWidth(a)) return 0;
    if (value) *value = m_aTimingShadow[a];
    return 1;
}

int CQVMSdkLib::ReadRegister(int address, int* value) {
    // The out value is cleared first, so every failure path leaves 0 in it.
    if (value) *value = 0;
    DeviceHandle device(m_szDevicePath);
    if (!device) return 0;
    unsigned char reply[2] = {};
    // Held from the request through the reply, so another thread's exchange cannot take this
    // reply.
    std::lock_guard<std::mutex> replies(m_ReplyLock);
    if (ReadRegisterPacket(device.get(), Byte(address), reply, 2) != USB2_OK) return 0;
    // The reply is big-endian: 0x12, 0x34 gives 0x1234.
    if (value) *value = reply[0] << 8 | reply[1];
    return 1;
}

int CQVMSdkLib::ReadRegister16(int address, int* value) {
    if (value) *value = 0;
    DriverPacket request{}, reply{};
    request.bytes[0] = USB2_CMD_READ_REGISTER;
    request.bytes[1] = Byte(address >> 8);
    request.bytes[2] = Byte(address);
    request.bytes[3] = kWideReadMarker;
    request.bytes[4] = kWideReadMarker;
    if (!ExchangeCommand(request, reply)) return 0;
    if (value) *value = reply.bytes[0] << 8 | reply.bytes[1];
    return 1;
}

// Sends the address, then the value's high and low bytes. No reply is read, so the reply lock is
// not taken.
int CQVMSdkLib::WriteRegister(int address, int value) {
    const unsigned char bytes[3] = {Byte(address), Byte(value >> 8), Byte(value)};
    DeviceHandle device(m_szDevicePath);
    return device && WriteRegisterPacket(device.get(), 3, bytes) == USB2_OK ? 1 : 0;
}

int CQVMSdkLib::WriteRegister16(int address, int value) {
    const unsigned char bytes[4] = {Byte(address >> 8), Byte(address), Byte(value >> 8),
                                    Byte(value)};
    DeviceHandle device(m_szDevicePath);
    return device && WriteRegisterPacket(device.get(), 4, bytes) == USB2_OK ? 1 : 0;
}

int CQVMSdkLib::ReadUserData(int address, unsigned char* value) {
    if (value) *value = 0;
    DeviceHandle device(m_szDevicePath);
    if (!device) return 0;
    unsigned char byte = 0;
    // Released before the wait, so other exchanges are not held for the 10 ms; the wait runs even
    // when the read failed.
    std::unique_lock<std::mutex> replies(m_ReplyLock);
    const int result = ReadUserPacket(device.get(), Byte(address), &byte);
    replies.unlock();
    dv::CurrentClock().Sleep(kUserWaitMs);
    if (result != USB2_OK) return 0;
    if (value) *value = byte;
    return 1;
}

int CQVMSdkLib::WriteUserData(int address, int value) {
    DeviceHandle device(m_szDevicePath);
    if (!device) return 0;
    const int result = WriteUserPacket(device.get(), Byte(address), Byte(value));
    // The wait runs whatever the outcome, and only then is the result reported.
    dv::CurrentClock().Sleep(kUserWaitMs);
    return result == USB2_OK ? 1 : 0;
}

int CQVMSdkLib::ReadUserByte(int index, unsigned char* value) {
    // The index is cut to its low byte before the range check: 3 and 259 both reach address 11,
    // and -1 becomes 255 and is refused.
    if ((index & 0xFF) >= kUserBytes) return 0;
    return ReadUserData((index & 0xFF) + kUserStoreBase, value);
}

int CQVMSdkLib::WriteUserByte(int index, int value) {
    if ((index & 0xFF) >= kUserBytes) return 0;
    return WriteUserData((index & 0xFF) + kUserStoreBase, value);
}

// The two-packet I2C transactions of different threads must not interleave: the lock is held
// across the exchange and its waits.
int CQVMSdkLib::ReadEepromByte(int address, unsigned char* value) {
    // The address is masked to 16 bits, so 0x11800 passes as 0x1800. A refused address returns
    // before any lock or open.
    if ((address & 0xFFFF) < kEepromFirst) return 0;
    std::lock_guard<std::mutex> hold(m_EepromLock);
    DeviceHandle device(m_szDevicePath);
    if (!device) return 0;
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_I2C_READ;
    packet.bytes[1] = kEepromDevice;
    packet.bytes[2] = 2;  // address bytes
    packet.bytes[3] = 1;  // data bytes
    packet.bytes[4] = Byte(address >> 8);
    packet.bytes[5] = Byte(address);
    // Nested inside the EEPROM lock and held across the send, the wait and both receives.
    std::unique_lock<std::mutex> replies(m_ReplyLock);
    if (!SendOn(device.get(), packet)) return 0;
    dv::CurrentClock().Sleep(kEepromReadWaitMs);
    // The first reply is discarded; the data byte and the success test come from the second.
    ReceivePacket(device.get(), kUsb2PipeReply, kDriverPacketBytes, packet.bytes);
    const int result = ReceivePacket(device.get(), kUsb2PipeReply, kDriverPacketBytes, packet.bytes);
    replies.unlock();
    // The reply lock is free again here, but the EEPROM lock still holds back other EEPROM
    // transactions during this wait.
    dv::CurrentClock().Sleep(kEepromReadWaitMs);
    if (result != USB2_OK) return 0;
    // The packet doubles as the receive buffer, so the byte comes from its first position.
    if (value) *value = packet.bytes[0];
    return 1;
}

int CQVMSdkLib::WriteEepromByte(int address, int value) {
    if ((address & 0xFFFF) < kEepromFirst) return 0;
    std::lock_guard<std::mutex> hold(m_EepromLock);
    DeviceHandle device(m_szDevicePath);
    if (!device) return 0;
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_I2C_WRITE;
    packet.bytes[1] = kEepromDevice;
    packet.bytes[2] = 3;  // address bytes and the data byte
    packet.bytes[3] = Byte(address >> 8);
    packet.bytes[4] = Byte(address);
    packet.bytes[5] = Byte(value);
    // The result is the send alone, with no reply read; the 10 ms wait still runs under the EEPROM
    // lock.
    const int sent = SendOn(device.get(), packet);
    dv::CurrentClock().Sleep(kEepromWriteWaitMs);
    return sent;
}
