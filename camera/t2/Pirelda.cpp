/*
 * Implements the control side of CPirelda. Each vendor request is a frame built by MakeFrame and
 * sent by VendorRequest on a handle opened for the selected index and closed right after, with its
 * data stage copied back through VendorReply. I2C reads and writes are vendor requests 0x31 and
 * 0x30 whose index carries the bus address. The FPGA, second-device and EEPROM accesses are
 * sequences of those: a register or address write, then a read. SelectDevice and Boot set up the
 * index and the transfer buffer that the long-lived handle's transfers need, and EnsureOpen,
 * CloseDevice and Close manage both.
 */
#include "camera/t2/Pirelda.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Clock.h"
#include "camera/t2/Fx3DisplayNames.h"

using dv::CurrentClock;

namespace {

// Setup packet values of the vendor requests.
constexpr uint8_t kToDevice = 0x40;
// These follow the USB bmRequestType layout: 0x40 is a vendor request to the device, 0xC0 a vendor
// request from the device, and 0x42 a vendor request to the device addressed to an endpoint.
constexpr uint8_t kFromDevice = 0xC0;
constexpr uint8_t kToEndpoint = 0x42;
// The length field carries the whole frame, header plus 64-byte data stage, which the header's
// static_assert fixes at 102 bytes.
constexpr uint16_t kFrameLengthField = sizeof(Fx3VendorRequestFrame);
constexpr uint32_t kRequestTimeoutSeconds = 3;
constexpr uint32_t kDataStageBytes = 64;

// Request codes.
constexpr uint8_t kRequestDeviceInfo = 0xB0;
constexpr uint8_t kRequestDeviceInfoB1 = 0xB1;
constexpr uint8_t kRequestC0 = 0xC0;
constexpr uint8_t kRequestC2 = 0xC2;
constexpr uint8_t kRequestReadyFlag = 0xC3;
constexpr uint8_t kRequestCC = 0xCC;
constexpr uint8_t kRequestI2cWrite = 0x30;
constexpr uint8_t kRequestI2cRead = 0x31;
constexpr uint8_t kRequestWriteD0 = 0xD0;
constexpr uint8_t kRequestReadD1 = 0xD1;
constexpr uint8_t kRequestWrite3C = 0x3C;
constexpr uint8_t kRequestRead3D = 0x3D;
constexpr uint8_t kRequestWrite3E = 0x3E;
constexpr uint8_t kRequestRead3F = 0x3F;

// WriteRequestD0 splits a 16-bit address on this bit: the bit goes into the setup value and the
// other 15 bits into the index.
constexpr uint16_t kBankBit = 0x8000;
// GetFpgaVersion reads these two FPGA registers and joins them, low byte first.
constexpr uint8_t kFpgaVersionLow = 0x10;
constexpr uint8_t kFpgaVersionHigh = 0x11;

// The vendor request frame with its fixed fields set.
Fx3VendorRequestFrame MakeFrame(uint8_t requestType, uint8_t request, uint16_t value,
                                uint16_t index) {
    // Value-initialised, so the data stage and any header field not set below start as zeros.
    // Every request carries the same 64-byte data stage whatever its direction.
    Fx3VendorRequestFrame frame{};
    frame.header.requestType = requestType;
    frame.header.request = request;
    frame.header.value = value;
    frame.header.index = index;
    frame.header.length = kFrameLengthField;
    frame.header.timeoutSeconds = kRequestTimeoutSeconds;
    frame.header.endpoint = 0;
    frame.header.dataOffset = dv::kFx3HeaderBytes;
    frame.header.dataLength = kDataStageBytes;
    return frame;
}

}  // namespace

CPirelda::CPirelda(const GUID* interfaceGuid, const wchar_t* mappingName)
    : CFx3Api(mappingName) {
    // A null GUID falls back to the FX3 driver's interface class.
    SetInterfaceGuid(interfaceGuid ? interfaceGuid : &dv::kFx3DriverInterfaceGuid);
}

// Close both closes the long-lived handle and frees the transfer buffer.
CPirelda::~CPirelda() { Close(); }

uint16_t CPirelda::SelectedProductId() const {
    // The selected entry's product id switches the header retry in ReadFrameHeader and the memory
    // command pattern in ReadMemory.
    return GetDeviceEntry(m_nSelectedIndex).productId;
}

// Vendor requests.

int CPirelda::VendorRequestOn(HANDLE handle, Fx3VendorRequestFrame* frame, VendorReply* reply) {
    DWORD returned = 0;
    // A failed transfer returns 0 and leaves reply untouched.
    if (!ControlTransfer(handle, frame, sizeof(*frame), &returned)) return 0;
    if (!reply) return 1;
    // A count that does not even hold the header carries no data.
    reply->dataBytes = returned >= dv::kFx3HeaderBytes ? returned - dv::kFx3HeaderBytes : 0;
    // The driver's count includes the header, so the header plus 64 bytes gives dataBytes 64. The
    // whole data stage is copied whatever the count, so callers check dataBytes before they use
    // it.
    reply->dataBytes = std::min<DWORD>(reply->dataBytes, sizeof(frame->data));
    std::memcpy(reply->data, frame->data, sizeof(frame->data));
    return 1;
}

int CPirelda::VendorRequest(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                            const uint8_t* data, int dataLength, VendorReply* reply) {
    Fx3VendorRequestFrame frame = MakeFrame(requestType, request, value, index);
    // Data longer than 64 bytes is cut to the data stage, and shorter data leaves the rest zero.
    if (data && dataLength > 0)
        std::memcpy(frame.data, data, std::min<size_t>(dataLength, sizeof(frame.data)));
    HANDLE handle = nullptr;
    // Each request opens its own handle for the selected index, so it works whether or not
    // m_hDevice is open. That handle is closed whether or not the request succeeded.
    if (!OpenDevice(&handle, m_nSelectedIndex, FALSE)) return 0;
    const int ok = VendorRequestOn(handle, &frame, reply);
    CloseDeviceHandle(&handle);
    return ok;
}

int CPirelda::ReadBlockRequest(uint8_t request, uint8_t* block) {
    if (!block) return 0;
    VendorReply reply;
    if (!VendorRequest(kFromDevice, request, 0, 0, nullptr, 0, &reply)) return 0;
    if (reply.dataBytes < kDataStageBytes) return 0;  // a short reply leaves the block as it was
    std::memcpy(block, reply.data, kDataStageBytes);
    return 1;
}

int CPirelda::ReadDeviceInfo(uint8_t* block) { return ReadBlockRequest(kRequestDeviceInfo, block); }

int CPirelda::WriteDeviceInfo(uint8_t* block) {
    return ReadBlockRequest(kRequestDeviceInfoB1, block);
}

int CPirelda::SendRequestC0() {
    return VendorRequest(kToDevice, kRequestC0, 0, 0, nullptr, 0, nullptr);
}

int CPirelda::SendRequestC2(HANDLE handle) {
    // Without a handle argument the request goes on the long-lived handle. When neither exists it
    // fails rather than opening a handle of its own.
    if (!handle) handle = m_hDevice.load();
    if (!handle) return 0;
    Fx3VendorRequestFrame frame = MakeFrame(kToEndpoint, kRequestC2, 0, 0);
    return VendorRequestOn(handle, &frame, nullptr);
}

int CPirelda::SendRequestCC() {
    return VendorRequest(kToEndpoint, kRequestCC, 0, 0, nullptr, 0, nullptr);
}

int CPirelda::GetFpgaReadyFlag(uint8_t* flag) {
    uint8_t block[kDataStageBytes];
    if (!ReadBlockRequest(kRequestReadyFlag, block)) return 0;
    // The flag is the first byte of the 64-byte reply. With a null flag the call still reports
    // success.
    if (flag) *flag = block[0];
    return 1;
}

int CPirelda::WriteI2c(uint8_t address, const uint8_t* bytes, int length, int) {
    // The length must be 1..64, the data stage size. The timeout argument is unused, and the
    // frame's 3-second time-out applies.
    if (!bytes || length < 1 || length > kMaxI2cBytes) return 0;
    // The setup value is the byte count and the index the bus address; three bytes to 0x40 give
    // value 3, index 0x40.
    return VendorRequest(kToDevice, kRequestI2cWrite, static_cast<uint16_t>(length), address,
                         bytes, length, nullptr);
}

int CPirelda::ReadI2c(uint8_t address, uint8_t* bytes, int length, int) {
    if (!bytes || length < 1 || length > kMaxI2cBytes) return 0;
    VendorReply reply;
    // The low bit, the I2C read bit, is set here, so both 0x40 and 0x41 read from 0x41.
    if (!VendorRequest(kFromDevice, kRequestI2cRead, static_cast<uint16_t>(length),
                       static_cast<uint16_t>(address | 1), nullptr, 0, &reply))
        return 0;
    // Fewer bytes back than asked is a failure and leaves bytes unchanged.
    if (reply.dataBytes < static_cast<DWORD>(length)) return 0;
    std::memcpy(bytes, reply.data, length);
    return 1;
}

int CPirelda::WriteRequestD0(uint16_t address, uint32_t value, int) {
    // Little-endian: 0x11223344 goes out as 44 33 22 11.
    const uint8_t data[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                             static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    // For example, address 0x8012 goes out as value 0x8000 and index 0x0012.
    return VendorRequest(kToDevice, kRequestWriteD0, address & kBankBit,
                         static_cast<uint16_t>(address & ~kBankBit), data, sizeof(data), nullptr);
}

int CPirelda::ReadRequestD1(uint16_t address, uint32_t* value, int) {
    if (!value) return 0;
    VendorReply reply;
    if (!VendorRequest(kFromDevice, kRequestReadD1, 0, address, nullptr, 0, &reply)) return 0;
    // The full 64-byte stage is required, though only the first two bytes form the value,
    // little-endian, with the upper 16 bits zero.
    if (reply.dataBytes < kDataStageBytes) return 0;
    *value = static_cast<uint32_t>(reply.data[0] | reply.data[1] << 8);
    return 1;
}

int CPirelda::WriteRequest3C(uint8_t value) {
    return VendorRequest(kToDevice, kRequestWrite3C, 0, 0, &value, 1, nullptr);
}

int CPirelda::ReadRequest3D(uint8_t* value) {
    if (!value) return 0;
    VendorReply reply;
    if (!VendorRequest(kFromDevice, kRequestRead3D, 0, 0, nullptr, 0, &reply)) return 0;
    // A single byte back is enough.
    if (reply.dataBytes == 0) return 0;
    *value = reply.data[0];
    return 1;
}

int CPirelda::WriteRequest3E(uint16_t address, uint16_t value, int) {
    // Big-endian pairs, unlike D0: address 0x1234 and value 0xABCD go out as 12 34 AB CD.
    const uint8_t data[4] = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                             static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return VendorRequest(kToDevice, kRequestWrite3E, 0, 0, data, sizeof(data), nullptr);
}

int CPirelda::ReadRequest3F(uint16_t address, uint32_t* value, int) {
    if (!value) return 0;
    VendorReply reply;
    // The address rides in the setup value here, not in the index as for D1.
    if (!VendorRequest(kFromDevice, kRequestRead3F, address, 0, nullptr, 0, &reply)) return 0;
    // Any non-zero count is accepted, although two bytes are combined.
    if (reply.dataBytes == 0) return 0;
    *value = static_cast<uint32_t>(reply.data[0] | reply.data[1] << 8);
    return 1;
}

// The I2C devices of the camera.

int CPirelda::WriteFpgaRegister(uint8_t reg, uint8_t value) {
    // The register number, a zero byte, then the value.
    const uint8_t bytes[3] = {reg, 0, value};
    // ReadFpgaRegister shares this lock, so no write lands between another thread's register write
    // and its read.
    std::lock_guard<std::mutex> hold(m_csFpga);
    return WriteI2c(kFpgaI2c, bytes, sizeof(bytes), kRegisterTimeoutMs);
}

int CPirelda::ReadFpgaRegister(uint8_t reg, uint8_t* value) {
    if (!value) return 0;
    uint8_t reply[2] = {};
    std::lock_guard<std::mutex> hold(m_csFpga);
    // Writes the register number, then reads two bytes, of which the second is the value.
    if (!WriteI2c(kFpgaI2c, &reg, 1, kRegisterTimeoutMs)) return 0;
    if (!ReadI2c(kFpgaI2c | 1, reply, sizeof(reply), kRegisterTimeoutMs)) return 0;
    *value = reply[1];
    return 1;
}

int CPirelda::WriteI2cDevice2(uint8_t reg, uint8_t value) {
    const uint8_t bytes[2] = {reg, value};
    return WriteI2c(kDevice2I2c, bytes, sizeof(bytes), kRegisterTimeoutMs);
}

int CPirelda::ReadI2cDevice2(uint8_t reg, uint8_t* value) {
    if (!value) return 0;
    // A one-byte register write, then a one-byte read.
    if (!WriteI2c(kDevice2I2c, &reg, 1, kRegisterTimeoutMs)) return 0;
    return ReadI2c(kDevice2I2c | 1, value, 1, kRegisterTimeoutMs);
}

// The 16-bit EEPROM address goes big-endian, then the data byte: 0x0123 with 0x5A gives 01 23 5A.
int CPirelda::WriteEepromByte(uint16_t address, uint8_t value) {
    const uint8_t bytes[3] = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                              value};
    std::lock_guard<std::mutex> hold(m_csEeprom);
    // The pause runs even after a failed write, and inside the lock, so the next EEPROM access
    // waits out the write cycle.
    const int ok = WriteI2c(kEepromI2c, bytes, sizeof(bytes), kRegisterTimeoutMs);
    CurrentClock().Sleep(kEepromWritePauseMs);  // the EEPROM's write cycle
    return ok;
}

int CPirelda::ReadEepromByte(uint16_t address, uint8_t* value) {
    if (!value) return 0;
    const uint8_t bytes[2] = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
    std::lock_guard<std::mutex> hold(m_csEeprom);
    if (!WriteI2c(kEepromI2c, bytes, sizeof(bytes), kRegisterTimeoutMs)) return 0;
    // A pause between the address write and the read, also held under the lock.
    CurrentClock().Sleep(kEepromReadPauseMs);
    return ReadI2c(kEepromI2c | 1, value, 1, kRegisterTimeoutMs);
}

int CPirelda::GetFpgaVersion(uint16_t* version) {
    uint8_t low = 0, high = 0;
    if (!ReadFpgaRegister(kFpgaVersionLow, &low)) return 0;
    if (!ReadFpgaRegister(kFpgaVersionHigh, &high)) return 0;
    // Low 0x05 and high 0x02 give 0x0205. A null version still reads both registers.
    if (version) *version = static_cast<uint16_t>(high << 8 | low);
    return 1;
}

// The device.

int CPirelda::EnsureOpen() {
    // An open handle is reused. The long-lived handle is opened with TRUE, where the per-request
    // handles pass FALSE.
    if (m_hDevice.load()) return 1;
    HANDLE handle = nullptr;
    if (!OpenDevice(&handle, m_nSelectedIndex, TRUE)) return 0;
    m_hDevice.store(handle);
    return 1;
}

int CPirelda::CloseDevice() {
    // exchange takes the handle out atomically, so when two threads close at once only one gets it
    // and the other passes null on.
    HANDLE handle = m_hDevice.exchange(nullptr);
    CloseDeviceHandle(&handle);
    return 1;
}

int CPirelda::Close() {
    CloseDevice();
    // Without the transfer buffer, DirectTransfer, ReceiveBulk and SendBulk fail until Boot
    // allocates it again.
    m_pTransferBuffer.reset();
    return 1;
}

int CPirelda::SelectDevice(int index) {
    // The open handle is closed even when the index is then rejected. A rejected index keeps the
    // previous selection.
    CloseDevice();
    if (index < 0 || index >= GetDeviceTableCount()) return 0;
    if (!IsDeviceIndexValid(index)) return 0;
    m_nSelectedIndex = index;
    return 1;
}

int CPirelda::Boot() {
    if (!m_pTransferBuffer) {
        // The buffer is allocated only when absent, so repeated Boots keep one buffer. A failed
        // nothrow allocation returns 0.
        m_pTransferBuffer.reset(new (std::nothrow) uint8_t[kTransferBufferBytes]);
        if (!m_pTransferBuffer) return 0;
    }
    // The port reset's result is ignored: Boot returns 1 once the buffer exists.
    ResetDevicePort();
    return 1;
}

int CPirelda::ResetDevicePort() {
    HANDLE handle = nullptr;
    if (!OpenDevice(&handle, m_nSelectedIndex, FALSE)) return 0;
    // Uses a short-lived handle, like VendorRequest.
    const int ok = ResetPort(handle);
    CloseDeviceHandle(&handle);
    return ok;
}

int CPirelda::ResetDevicePipe(uint8_t endpoint) {
    HANDLE handle = nullptr;
    if (!OpenDevice(&handle, m_nSelectedIndex, FALSE)) return 0;
    const int ok = ResetPipe(handle, endpoint);
    CloseDeviceHandle(&handle);
    return ok;
}

int CPirelda::QueryDeviceStatus(DWORD* word) {
    HANDLE handle = nullptr;
    if (!OpenDevice(&handle, m_nSelectedIndex, FALSE)) return 0;
    const int ok = QueryDevice(handle, word);
    CloseDeviceHandle(&handle);
    return ok;
}

int CPirelda::AbortPipe() {
    // Reports 1 whether or not a handle was open.
    AbortPipe(m_hDevice.load(), kImageEndpoint);
    return 1;
}

int CPirelda::GetDeviceDisplayName(int index, wchar_t* text, size_t capacity) {
    if (!text || capacity == 0) return 0;
    if (!IsDeviceIndexValid(index)) return 0;
    const Fx3DeviceEntry entry = GetDeviceEntry(index);
    // Product 0x3020 with instance 3 gives "T2-MODEL-3020_03". An id with no row, or text too
    // small, gives 0.
    return FormatFx3DisplayName(entry.productId, entry.instance, text, capacity) ? 1 : 0;
}
