// The controller of a T2 camera: an FX3 USB controller in front of the FPGA that drives the
// sensor. CPirelda speaks the camera's protocol over the FX3 transport (CFx3Api, first base) and
// implements the controller interface of the head drivers (CControllerBase, second base):
// vendor requests on the control endpoint, the FPGA registers and I2C devices behind them, the
// user EEPROM, frame headers and frames on endpoint 0x81, a second stream on endpoint 0x83, and
// memory transfers announced by 32-byte "AU3R"/"AU3W" blocks on endpoint 0x01.
//
// Every vendor request opens a handle of its own; frame, stream and memory reads use the
// long-lived overlapped handle m_hDevice, which the capture thread opens and closes while another
// thread may abort its transfers. The FPGA and EEPROM locks keep the address write and the value
// read of one access together.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "camera/t2/ControllerBase.h"
#include "camera/t2/Fx3Api.h"

// A vendor request as it goes to the driver: the transfer header, then a 64-byte data stage.
#pragma pack(push, 1)
struct Fx3VendorRequestFrame {
    dv::Fx3TransferHeader header;
    uint8_t data[64];
};
#pragma pack(pop)
static_assert(sizeof(Fx3VendorRequestFrame) == 102, "a vendor request frame is 102 bytes");

// The command block that announces a memory transfer on endpoint 0x01.
#pragma pack(push, 1)
struct Fx3MemoryCommand {
    char signature[4];  // "AU3R" read from the camera, "AU3W" write to it
    uint32_t version;   // 2
    uint64_t address;   // camera memory
    uint32_t length;    // bytes that follow this block
    uint8_t reserved[12];
};
#pragma pack(pop)
static_assert(sizeof(Fx3MemoryCommand) == 32 && offsetof(Fx3MemoryCommand, address) == 8 &&
                  offsetof(Fx3MemoryCommand, length) == 16,
              "a memory command block is 32 bytes");

// The caller's record of the header and frame reads; zero it before the first use.
struct FrameHeaderRecord {
    uint8_t header[64];          // the frame header as read
    uint32_t nCounter;           // header bytes 32..35, set by ReadFrameHeader
    uint8_t* pDestination;       // where the image bytes go
    uint32_t nCapacity;          // bytes the destination holds
    uint32_t nByteCount;         // bytes ReadEndpoint83 reads
    uint8_t reserved[8];
};

// The frame buffers that ReadMemory fills keep this many spare rows and columns, so that they
// hold a frame rounded up to ReadMemory's 16 KB granule.
inline constexpr int kT2FrameBufferMargin = 128;

// Frame header fields the program reads.
inline constexpr int kFrameHeaderBytes = 64;
inline constexpr int kFrameHeaderImageBytes = 16;
inline constexpr int kFrameHeaderCounter = 32;

class CPirelda : public CFx3Api, public CControllerBase {
public:
    static constexpr DWORD kMaxTransferBytes = 67108864;  // 64 MB
    static constexpr DWORD kTransferBufferBytes = kMaxTransferBytes + dv::kFx3HeaderBytes;
    static constexpr int kMaxI2cBytes = 64;
    static constexpr DWORD kFramePieceBytes = 524288;         // 512 KB
    static constexpr uint64_t kReadMemoryGranule = 16384;     // ReadMemory rounds up to this
    static constexpr uint64_t kReadMemoryPieceBytes = 4194304;   // 4 MB
    static constexpr uint64_t kMemoryGranule = 4096;          // WriteMemory / ReadMemoryLarge
    static constexpr uint64_t kMemoryPieceBytes = 16777216;   // 16 MB
    static constexpr uint64_t kMaxMemoryBytes = 4294963199;   // rounds up within 32 bits
    static constexpr int kHeaderReadAttempts = 15;
    static constexpr DWORD kHeaderReadTimeoutMs = 400;
    static constexpr DWORD kDefaultTransferTimeoutMs = 3000;
    static constexpr DWORD kStreamTimeoutMs = 5000;
    static constexpr int kRegisterTimeoutMs = 3000;
    static constexpr uint8_t kImageEndpoint = 0x81;
    static constexpr uint8_t kStreamEndpoint = 0x83;
    static constexpr uint8_t kCommandEndpoint = 0x01;
    static constexpr uint8_t kFpgaI2c = 0x40;
    static constexpr uint8_t kDevice2I2c = 0x5A;
    static constexpr uint8_t kEepromI2c = 0xA2;
    static constexpr uint8_t kHeaderRetryRegister = 0x6C;
    static constexpr DWORD kEepromWritePauseMs = 14;
    static constexpr DWORD kEepromReadPauseMs = 10;
    static constexpr uint16_t kProductIdNoHeaderRetry = 0x32D0;
    static constexpr uint16_t kProductIdPiecewiseMemory = 0x3310;

    static_assert(uint64_t{kT2FrameBufferMargin} * kT2FrameBufferMargin >= kReadMemoryGranule - 1,
                  "a frame buffer's margin holds ReadMemory's rounding");

    // Without a GUID the FX3 driver's interface class; the mapping name is the shared table's.
    explicit CPirelda(const GUID* interfaceGuid = nullptr,
                      const wchar_t* mappingName = kFx3MappingName);
    ~CPirelda() override;

    // Own operations.
    virtual int EnsureOpen();
    virtual int ReadFrameHeader(FrameHeaderRecord* record, DWORD timeoutMs);
    virtual int ReadFrame(FrameHeaderRecord* record, DWORD timeoutMs);
    virtual int ReadEndpoint83(FrameHeaderRecord* record, DWORD timeoutMs);
    // Reads the count (rounded up to 16 KB, which the destination must hold) from camera
    // address 0; the bytes read are written back to count.
    virtual int ReadMemory(FrameHeaderRecord* record, uint64_t* count, DWORD timeoutMs);
    virtual int CloseDevice();
    // The caller's buffer holds the count rounded up to 4 KB.
    virtual int WriteMemory(uint64_t address, const void* source, uint64_t count, int unused);
    virtual int ReadMemoryLarge(uint64_t address, void* destination, uint64_t count, int unused);
    virtual int WriteRequest3C(uint8_t value);
    virtual int ReadRequest3D(uint8_t* value);
    virtual int SendBulk(HANDLE handle, void* destination, DWORD count, uint8_t endpoint,
                         DWORD* moved);
    virtual int ReceiveBulk(HANDLE handle, void* destination, DWORD count, uint8_t endpoint,
                            DWORD* moved);
    virtual int SendBulkOut(HANDLE handle, void* buffer, DWORD count, uint8_t endpoint,
                            DWORD* moved, DWORD timeoutMs);
    virtual int ReceiveBulkAsync(HANDLE handle, void* buffer, DWORD count, uint8_t endpoint,
                                 DWORD* moved);

    // The controller interface.
    int Close() override;
    int SelectDevice(int index) override;
    int GetFpgaVersion(uint16_t* version) override;
    int GetFpgaReadyFlag(uint8_t* flag) override;
    int SendRequestCC() override;
    int WriteI2c(uint8_t address, const uint8_t* bytes, int length, int timeoutMs) override;
    int ReadI2c(uint8_t address, uint8_t* bytes, int length, int timeoutMs) override;
    int WriteRequestD0(uint16_t address, uint32_t value, int timeoutMs) override;
    int ReadRequestD1(uint16_t address, uint32_t* value, int timeoutMs) override;
    int WriteRequest3E(uint16_t address, uint16_t value, int timeoutMs) override;
    int ReadRequest3F(uint16_t address, uint32_t* value, int timeoutMs) override;
    int WriteFpgaRegister(uint8_t reg, uint8_t value) override;
    int ReadFpgaRegister(uint8_t reg, uint8_t* value) override;
    int WriteI2cDevice2(uint8_t reg, uint8_t value) override;
    int ReadI2cDevice2(uint8_t reg, uint8_t* value) override;
    int WriteEepromByte(uint16_t address, uint8_t value) override;
    int ReadEepromByte(uint16_t address, uint8_t* value) override;
    int AbortPipe() override;
    using CFx3Api::AbortPipe;

    // Used by the adapter and the device enumeration.
    int Boot();
    int ReadDeviceInfo(uint8_t* block);   // 64 bytes, vendor request 0xB0
    int WriteDeviceInfo(uint8_t* block);  // 64 bytes, vendor request 0xB1 (a read, as the camera has it)
    int SendRequestC0();
    int SendRequestC2(HANDLE handle = nullptr);
    int ResetDevicePort();
    int ResetDevicePipe(uint8_t endpoint);
    int QueryDeviceStatus(DWORD* word);
    // "<model>_NN" with the entry's instance number; 0 for an invalid index or an unnamed id.
    int GetDeviceDisplayName(int index, wchar_t* text, size_t capacity);

    HANDLE DeviceHandle() const { return m_hDevice.load(); }
    bool HasTransferBuffer() const { return m_pTransferBuffer != nullptr; }
    int SelectedIndex() const { return m_nSelectedIndex; }

protected:
    // One vendor request on a handle of its own. The data bytes that came back (the driver's
    // count less the header) and the data stage are returned through reply.
    struct VendorReply {
        DWORD dataBytes = 0;
        uint8_t data[64] = {};
    };
    int VendorRequest(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                      const uint8_t* data, int dataLength, VendorReply* reply);
    int VendorRequestOn(HANDLE handle, Fx3VendorRequestFrame* frame, VendorReply* reply);
    // A 64-byte reply copied to block only when all 64 bytes came back.
    int ReadBlockRequest(uint8_t request, uint8_t* block);
    // A direct transfer with the caller's time-out; aborted when it does not end in time.
    int DirectTransfer(HANDLE handle, void* buffer, DWORD count, uint8_t endpoint, DWORD* moved,
                       DWORD timeoutMs);
    bool EnsureOpenFor(bool* openedHere);
    void CloseIfOpenedHere(bool openedHere);
    uint16_t SelectedProductId() const;
    int SendMemoryCommand(bool write, uint64_t address, uint32_t length);
    int MemoryTransfer(bool write, uint64_t address, uint8_t* buffer, uint64_t count);

    std::atomic<HANDLE> m_hDevice{nullptr};
    std::unique_ptr<uint8_t[]> m_pTransferBuffer;
    uint8_t m_LastHeader[kFrameHeaderBytes] = {};
    std::mutex m_csFpga;
    std::mutex m_csEeprom;
};
