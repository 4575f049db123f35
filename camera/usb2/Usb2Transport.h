// The only code that talks to the maker's USB 2.0 camera driver: the driver device of one camera
// is opened by its path, 64-byte command packets go out on pipe 0, reply packets come back on
// pipe 1 and image data on pipe 2, each through DeviceIoControl; the driver's transfer timeout is
// set with its own request. The calls go through the driver I/O seam (platform/Usb2DriverIo.h),
// the timer calls through the injectable clock (platform/Clock.h).
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "FrameSignal.h"

// IOCTL codes of the driver, used exactly as listed whatever their transfer method suggests: the
// pipe number decides where the data goes.
constexpr DWORD kIoctlUsb2Send = 0x222051;       // commands on pipe 0, image reads on pipe 2
constexpr DWORD kIoctlUsb2Receive = 0x22204E;    // replies on pipe 1, the frame request on pipe 0
constexpr DWORD kIoctlUsb2SendEx = 0x2220A9;     // image reads on pipe 2 (second pair)
constexpr DWORD kIoctlUsb2ReceiveEx = 0x2220A6;  // receiving member of the second pair
constexpr DWORD kIoctlUsb2Timeout = 0x2220A0;    // transfer timeout

constexpr DWORD kUsb2PipeCommand = 0;
constexpr DWORD kUsb2PipeReply = 1;
constexpr DWORD kUsb2PipeImage = 2;

// The command and reply packet: byte 0 the command, bytes 1..63 its payload (0 when unused).
struct DriverPacket {
    unsigned char bytes[64];
};
static_assert(sizeof(DriverPacket) == 64, "a driver packet is 64 bytes");
constexpr DWORD kDriverPacketBytes = sizeof(DriverPacket);

// Input of the timeout request: word 0 is always 1, word 1 the timeout in milliseconds.
struct DriverTimeoutParam {
    uint32_t one;
    uint32_t timeoutMs;
    uint32_t reserved[9];
};
static_assert(sizeof(DriverTimeoutParam) == 44, "the timeout block is 44 bytes");

// Commands of the whole USB 2.0 family (byte 0 of a packet).
enum Usb2Command : unsigned char {
    USB2_CMD_START = 1,
    USB2_CMD_FRAME_REQUEST = 2,
    USB2_CMD_WRITE_REGISTER = 4,
    USB2_CMD_INITIALISE = 6,
    USB2_CMD_TRANSFER_SIZE = 9,
    USB2_CMD_PIXEL_DEPTH = 10,
    USB2_CMD_READ_REGISTER = 12,
    USB2_CMD_NOX_MODEL = 14,
    USB2_CMD_WRITE_USER = 32,
    USB2_CMD_READ_USER = 33,
    USB2_CMD_WRITE_CLOCK = 35,
    USB2_CMD_READ_CLOCK = 36,
    USB2_CMD_WRITE_FPGA = 37,
    USB2_CMD_READ_FPGA = 38,
    USB2_CMD_WRITE_CONTROL = 40,
    USB2_CMD_READ_CONTROL = 41,
    USB2_CMD_WRITE_MODEL32 = 49,
    USB2_CMD_WRITE_MODEL16 = 50,
    USB2_CMD_I2C_WRITE = 0x40,
    USB2_CMD_I2C_READ = 0x41,
};

// One slot of an adapter's frame ring: a global memory block and its locked pointer.
struct RingSlot {
    HGLOBAL handle;
    unsigned char* data;
};

// What an adapter hands to its capture thread. Everything the thread and the adapter's callers
// both touch while it runs is atomic.
struct CaptureThreadBlock {
    int bytesPerFrame = 0;           // transfer bytes, doubled for 16-bit samples
    HANDLE endEvent = nullptr;       // manual reset, set when the thread ends
    // Set at each published frame and when the thread ends; owned by the adapter, which keeps it
    // for its whole life so that a waiter never waits on a freed signal.
    dv::FrameSignal* frameSignal = nullptr;
    std::atomic<DWORD> runTime{0};   // ms from the first image request to the end
    std::atomic<int> frames{0};      // frames delivered in this run
    std::atomic<int> endCode{0};     // 0 stopped, 10 no device, 19 image read failed
    std::atomic<int> stopFlag{1};    // 1 stopped or asked to stop, 0 running
    std::atomic<int> errorFlag{0};   // 1 when the run ended with an end code other than 0
    int ringCount = 0;
    RingSlot* ring = nullptr;
    std::atomic<int> writeIndex{0};  // slot the thread fills next
    std::atomic<int> readIndex{0};   // slot the application reads
    int secondPair = 0;              // 1: image reads with 0x2220A9
    const char* devicePath = nullptr;
    std::atomic<float> framesPerSecond{0.0f};
    // A model's check of each frame after its image read, on the thread's own handle (type 54's
    // bridge status): true drops the frame, which is neither counted nor published, and the
    // slot is requested again. Set before the thread starts.
    using FrameCheck = bool (*)(void* context, HANDLE device);
    FrameCheck frameCheck = nullptr;
    void* frameCheckContext = nullptr;
};

// Result codes of the transfer functions.
constexpr int kTransferOk = 0;
constexpr int kTransferFailed = -1;
constexpr int kTransferNoBuffer = -2;
constexpr int kTransferNoHandle = -3;

// 1 with the handle stored when the path opened; 0 (handle untouched) when absent or failed.
int OpenDriver(HANDLE* handle, const char* path);
// 1 after closing a non-null handle (cleared); 0 for a null handle.
int CloseDriver(HANDLE* handle);
// One transfer: 0, -1 (DeviceIoControl failed), -2 (no buffer), -3 (no handle).
int DriverBulkTransfer(HANDLE handle, DWORD pipe, DWORD size, void* buffer, DWORD* bytes,
                       int send);
int DriverBulkTransferEx(HANDLE handle, DWORD pipe, DWORD size, void* buffer, DWORD* bytes,
                         int send);
// The timeout request; the success flag (0 for a null handle).
int SetDriverTimeout(HANDLE handle, const DriverTimeoutParam* block);
// 0, 10 (no handle) or 12 (failed or another byte count than size).
int SendPacket(HANDLE handle, DWORD pipe, DWORD size, void* packet);
int ReceivePacket(HANDLE handle, DWORD pipe, DWORD size, void* packet);
// Read exchanges: the command, a reply discarded, a second reply whose code is the result.
int ReadRegisterPacket(HANDLE handle, int address, unsigned char* out, int length);
int ReadRegister16Packet(HANDLE handle, int address, unsigned char* out, int length);
int ReadUserPacket(HANDLE handle, int address, unsigned char* out);
int WriteRegisterPacket(HANDLE handle, int count, const unsigned char* bytes);
int WriteUserPacket(HANDLE handle, int address, int value);
// A read exchange of any command: sends `request`, answers with the second reply in `reply`.
int ExchangePacket(HANDLE handle, const DriverPacket& request, DriverPacket& reply);

// The capture thread of an adapter (argument: its CaptureThreadBlock); returns 0.
DWORD WINAPI CaptureThreadProc(LPVOID block);
