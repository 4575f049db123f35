/*
 * Wraps every call to the USB 2.0 camera driver: opening and closing the device, raw control
 * transfers, fixed-size 64-byte packet sends and receives, the register and user-value command
 * exchanges built on them, and the capture thread. Each packet helper fills a zeroed DriverPacket
 * with the command in byte 0 and its arguments after it, sends it on the command pipe and, for
 * reads, takes two replies from the reply pipe into the same buffer. The capture thread opens its
 * own handle from the block's path, reads frames into the ring slot at writeIndex, and reports
 * through the block's atomics, its end event and its frame signal.
 */
#include "camera/usb2/Usb2Transport.h"

#include <algorithm>
#include <cstring>

#include "Clock.h"
#include "ThreadRoles.h"
#include "Usb2DriverIo.h"
#include "camera/usb2/QVMSdkLib.h"

namespace {

// The driver's handles are never the null handle nor INVALID_HANDLE_VALUE.
bool Usable(HANDLE handle) { return handle && handle != INVALID_HANDLE_VALUE; }

// The pipe number is the control input and the buffer the output in both directions, so the IOCTL
// code alone picks send or receive. The buffer check comes first, so a call with neither buffer
// nor handle reports -2. The byte count is written back even when the call fails.
int Transfer(HANDLE handle, DWORD code, DWORD pipe, DWORD size, void* buffer, DWORD* bytes) {
    if (!buffer) return kTransferNoBuffer;
    if (!handle) return kTransferNoHandle;
    DWORD moved = 0;
    BOOL ok = dv::CurrentUsb2DriverIo().Control(handle, code, &pipe, sizeof(pipe), buffer, size,
                                                &moved);
    if (bytes) *bytes = moved;
    return ok ? kTransferOk : kTransferFailed;
}

// Outcome of a packet transfer: the handle first, then the transfer and its byte count.
int PacketTransfer(HANDLE handle, DWORD pipe, DWORD size, void* packet, int send) {
    // A null handle gives 10 (no device) rather than the -3 of the transfer layer. A transfer that
    // moves another byte count than asked, such as 60 of 64, gives 12, the same as a failed one.
    if (!handle) return USB2_OPEN_FAILED;
    DWORD moved = 0;
    if (DriverBulkTransfer(handle, pipe, size, packet, &moved, send) != kTransferOk)
        return USB2_PACKET_FAILED;
    return moved == size ? USB2_OK : USB2_PACKET_FAILED;
}

// Every command goes out as the full 64-byte packet, zero padded, on the command pipe.
int SendCommand(HANDLE handle, DriverPacket& packet) {
    return SendPacket(handle, kUsb2PipeCommand, kDriverPacketBytes, packet.bytes);
}

// Sends the request, then receives two replies into the same buffer; the second's code counts.
int ReadExchange(HANDLE handle, DriverPacket& packet) {
    int result = SendCommand(handle, packet);
    if (result != USB2_OK) return result;
    ReceivePacket(handle, kUsb2PipeReply, kDriverPacketBytes, packet.bytes);
    return ReceivePacket(handle, kUsb2PipeReply, kDriverPacketBytes, packet.bytes);
}

int ReadRegisterExchange(HANDLE handle, DriverPacket& packet, unsigned char* out, int length) {
    int result = SendCommand(handle, packet);
    if (result != USB2_OK) return result;
    ReceivePacket(handle, kUsb2PipeReply, kDriverPacketBytes, packet.bytes);
    result = ReceivePacket(handle, kUsb2PipeReply, kDriverPacketBytes, packet.bytes);
    // The copy does not depend on the result, so a caller must check the return value before
    // trusting out. At most 64 bytes are copied, so a length of 100 copies 64.
    if (out && length > 0)
        std::memcpy(out, packet.bytes, std::min<int>(length, kDriverPacketBytes));
    return result;
}

}  // namespace

int OpenDriver(HANDLE* handle, const char* path) {
    // A null or empty path and a null out pointer are rejected before any driver call; the handle
    // is written only on success.
    if (!path || !*path || !handle) return 0;
    HANDLE opened = dv::CurrentUsb2DriverIo().Open(path);
    if (!Usable(opened)) return 0;
    *handle = opened;
    return 1;
}

int CloseDriver(HANDLE* handle) {
    // A null handle never reaches the driver. Clearing it afterwards makes a second call return 0
    // instead of closing twice.
    if (!handle || !*handle) return 0;
    dv::CurrentUsb2DriverIo().Close(*handle);
    *handle = nullptr;
    return 1;
}

int DriverBulkTransfer(HANDLE handle, DWORD pipe, DWORD size, void* buffer, DWORD* bytes,
                       int send) {
    if (!buffer) return kTransferNoBuffer;
    if (!handle) return kTransferNoHandle;
    dv::IClock& clock = dv::CurrentClock();
    // Each bulk transfer is bracketed by the clock's BeginPeriod and EndPeriod, so the period is
    // held only for the transfer. The Ex form below skips that bracket.
    clock.BeginPeriod();
    int result = Transfer(handle, send ? kIoctlUsb2Send : kIoctlUsb2Receive, pipe, size, buffer,
                          bytes);
    clock.EndPeriod();
    return result;
}

int DriverBulkTransferEx(HANDLE handle, DWORD pipe, DWORD size, void* buffer, DWORD* bytes,
                         int send) {
    return Transfer(handle, send ? kIoctlUsb2SendEx : kIoctlUsb2ReceiveEx, pipe, size, buffer,
                    bytes);
}

int SetDriverTimeout(HANDLE handle, const DriverTimeoutParam* block) {
    if (!handle || !block) return 0;
    // The block is copied so the driver gets a writable 44-byte input while the caller's stays
    // const; no output buffer is asked for.
    DriverTimeoutParam input = *block;
    DWORD moved = 0;
    dv::IClock& clock = dv::CurrentClock();
    clock.BeginPeriod();
    BOOL ok = dv::CurrentUsb2DriverIo().Control(handle, kIoctlUsb2Timeout, &input, sizeof(input),
                                                nullptr, 0, &moved);
    clock.EndPeriod();
    return ok ? 1 : 0;
}

int SendPacket(HANDLE handle, DWORD pipe, DWORD size, void* packet) {
    return PacketTransfer(handle, pipe, size, packet, 1);
}

int ReceivePacket(HANDLE handle, DWORD pipe, DWORD size, void* packet) {
    return PacketTransfer(handle, pipe, size, packet, 0);
}

int ReadRegisterPacket(HANDLE handle, int address, unsigned char* out, int length) {
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_READ_REGISTER;
    // Only the low byte of the address is sent, so 0x1234 goes out as 0x34. The 16-bit form below
    // sends the high byte first, 0x12 and then 0x34.
    packet.bytes[1] = static_cast<unsigned char>(address);
    return ReadRegisterExchange(handle, packet, out, length);
}

int ReadRegister16Packet(HANDLE handle, int address, unsigned char* out, int length) {
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_READ_REGISTER;
    packet.bytes[1] = static_cast<unsigned char>(address >> 8);
    packet.bytes[2] = static_cast<unsigned char>(address);
    return ReadRegisterExchange(handle, packet, out, length);
}

int ReadUserPacket(HANDLE handle, int address, unsigned char* out) {
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_READ_USER;
    packet.bytes[1] = static_cast<unsigned char>(address);
    int result = SendCommand(handle, packet);
    if (result != USB2_OK) return result;
    ReceivePacket(handle, kUsb2PipeReply, kDriverPacketBytes, packet.bytes);
    result = ReceivePacket(handle, kUsb2PipeReply, kDriverPacketBytes, packet.bytes);
    // Only the first byte of the second reply is taken as the value.
    if (out) *out = packet.bytes[0];
    return result;
}

int WriteRegisterPacket(HANDLE handle, int count, const unsigned char* bytes) {
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_WRITE_REGISTER;
    // The payload is capped at 63 bytes after the command byte: a count of 100 sends 63, and a
    // negative count or null bytes send the command alone.
    const int n = bytes ? std::clamp(count, 0, static_cast<int>(kDriverPacketBytes) - 1) : 0;
    if (n > 0) std::memcpy(packet.bytes + 1, bytes, n);
    return SendCommand(handle, packet);
}

int WriteUserPacket(HANDLE handle, int address, int value) {
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_WRITE_USER;
    packet.bytes[1] = static_cast<unsigned char>(address);
    packet.bytes[2] = static_cast<unsigned char>(value);
    return SendCommand(handle, packet);
}

int ExchangePacket(HANDLE handle, const DriverPacket& request, DriverPacket& reply) {
    // The reply starts as a copy of the request because the exchange sends and receives in the
    // same buffer.
    reply = request;
    return ReadExchange(handle, reply);
}

namespace {

// Wraps to slot 0 past the last slot: with 4 slots, slot 3 goes to 0.
int NextSlot(int index, int count) { return index + 1 >= count ? 0 : index + 1; }

// Fills the ring until asked to stop or an image read fails; the end code.
int StreamFrames(CaptureThreadBlock& b, HANDLE device, dv::IClock& clock, DWORD windowStart) {
    int rateCount = 0;
    bool shortReadAllowed = true;
    int endCode = 0;
    // Runs until another thread sets stopFlag or a failed read sets endCode; the test sees endCode
    // only after that slot has been published.
    while (b.stopFlag.load() == 0 && endCode != USB2_TRANSFER_FAILED) {
        DriverPacket request{};
        request.bytes[0] = USB2_CMD_FRAME_REQUEST;
        DWORD moved = 0;
        // The result of the frame request's own transfer is not looked at; only the image read
        // decides the outcome.
        DriverBulkTransfer(device, kUsb2PipeCommand, kDriverPacketBytes, request.bytes, &moved, 0);

        const int slot = b.writeIndex.load();
        unsigned char* target = b.ring[slot].data;
        const DWORD asked = static_cast<DWORD>(b.bytesPerFrame);
        moved = 0;
        // secondPair selects the Ex IOCTL for the image read. Either way the read goes straight
        // into the ring slot at writeIndex.
        const int result = b.secondPair
                               ? DriverBulkTransferEx(device, kUsb2PipeImage, asked, target, &moved, 1)
                               : DriverBulkTransfer(device, kUsb2PipeImage, asked, target, &moved, 1);
        // A dropped frame skips the result checks as well, so a failed read that the check rejects
        // is requested again into the same slot instead of ending the run.
        if (b.frameCheck && b.frameCheck(b.frameCheckContext, device)) continue;
        if (result != kTransferOk) {
            endCode = USB2_TRANSFER_FAILED;  // the slot still counts
        } else if (moved != asked) {
            if (shortReadAllowed) {  // one short read per run is forgiven and not counted
                shortReadAllowed = false;
                continue;
            }
            endCode = USB2_TRANSFER_FAILED;
        }
        // Count before publishing the slot, so a frame status that sees the new write index also
        // sees its frame. A failed read's slot is counted and passed as well, but holds no frame:
        // the error goes up first, so a frame status that sees the slot reports the error, never
        // a new frame.
        if (endCode != 0) b.errorFlag.store(1);
        b.frames.fetch_add(1);
        int next = NextSlot(slot, b.ringCount);
        // The writer never steps onto the slot being read: with 4 slots, slot 1 just written and
        // readIndex 2, the next slot is 3.
        if (next == b.readIndex.load()) next = NextSlot(next, b.ringCount);
        b.writeIndex.store(next);
        if (b.frameSignal) b.frameSignal->Set();
        ++rateCount;
        const DWORD now = clock.TimeGetTime();
        // Unsigned subtraction keeps the elapsed time right across a TimeGetTime wraparound. Once
        // a window passes one second, the rate is frames over elapsed ms: 31 frames in 1033 ms
        // store about 30.0.
        const DWORD elapsed = now - windowStart;
        if (elapsed > 1000) {
            b.framesPerSecond.store(static_cast<float>(rateCount * 1000.0 / elapsed));
            rateCount = 0;
            windowStart = now;
        }
    }
    return endCode;
}

}  // namespace

DWORD WINAPI CaptureThreadProc(LPVOID parameter) {
    auto& b = *static_cast<CaptureThreadBlock*>(parameter);
    dv::NameCurrentThread(L"USB 2.0 adapter capture");
    dv::IClock& clock = dv::CurrentClock();
    b.framesPerSecond.store(0.0f);
    const DWORD windowStart = clock.TimeGetTime();  // the first frame rate window
    b.frames.store(0);
    HANDLE device = nullptr;
    // Stays 10 (no device) when the path does not open; runTime and frames then stay 0.
    int endCode = USB2_OPEN_FAILED;
    DWORD runTime = 0;
    if (OpenDriver(&device, b.devicePath)) {
        const DWORD runStart = clock.TickCount();
        endCode = StreamFrames(b, device, clock, windowStart);
        CloseDriver(&device);
        // runTime covers streaming and closing and is measured with TickCount, while the rate
        // window uses TimeGetTime.
        runTime = clock.TickCount() - runStart;
    }
    b.runTime.store(runTime);
    b.endCode.store(endCode);
    // Any end but a requested stop is an error, so a missing device is reported, not taken
    // for a stopped stream.
    b.errorFlag.store(endCode != USB2_OK ? 1 : 0);
    // stopFlag and endEvent come after the results are stored, so a waiter woken by either reads
    // the final endCode, runTime and errorFlag. The frame signal is set last to release anyone
    // waiting for a frame.
    b.stopFlag.store(1);
    SetEvent(b.endEvent);
    if (b.frameSignal) b.frameSignal->Set();
    return 0;
}
