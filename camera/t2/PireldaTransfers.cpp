// The bulk side of the T2 protocol: endpoint transfers with their time-out and abort, frame
// headers and frames on endpoint 0x81, the stream on endpoint 0x83 and memory transfers.
#include <algorithm>
#include <cstring>

#include "Clock.h"
#include "camera/t2/Pirelda.h"

using dv::CurrentClock;
using dv::CurrentFx3DriverIo;

namespace {

constexpr char kReadSignature[4] = {'A', 'U', '3', 'R'};
constexpr char kWriteSignature[4] = {'A', 'U', '3', 'W'};
constexpr uint32_t kMemoryCommandVersion = 2;
constexpr DWORD kHeaderRetryPauseMs = 10;
constexpr DWORD kFailedDataPauseMs = 1;

// Little-endian: bytes 10 00 00 00 give 16.
uint32_t ReadLe32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// RoundUp(20000, 16384) is 32768. Zero and exact multiples stay as they are.
uint64_t RoundUp(uint64_t count, uint64_t granule) {
    return (count + granule - 1) / granule * granule;
}

}  // namespace

// openedHere is true only when this call opened the handle. Callers therefore close only what they
// opened and leave a handle they found open.
bool CPirelda::EnsureOpenFor(bool* openedHere) {
    *openedHere = false;
    if (m_hDevice.load()) return true;
    if (!EnsureOpen()) return false;
    *openedHere = true;
    return true;
}

void CPirelda::CloseIfOpenedHere(bool openedHere) {
    if (openedHere) CloseDevice();
}

// Endpoint transfers.

int CPirelda::DirectTransfer(HANDLE handle, void* buffer, DWORD count, uint8_t endpoint,
                             DWORD* moved, DWORD timeoutMs) {
    if (moved) *moved = 0;
    // Fails without the transfer buffer even though the data moves through the caller's buffer, so
    // Boot must have run.
    if (count > kMaxTransferBytes || !handle || !m_pTransferBuffer) return 0;
    Fx3ScopedEvent event;
    if (!event.handle) return 0;
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.handle;
    DWORD reached = 0;
    // BeginTransfer reports through m_dwLastError, which is read right after; only 0 and
    // kPendingError count as started.
    Fx3HeaderPtr header = BeginTransfer(handle, buffer, count, endpoint, &reached, &overlapped);
    // A transfer that did not start has nothing to wait for or abort.
    if (m_dwLastError != 0 && m_dwLastError != kPendingError) return 0;
    // Done in time: FinishTransfer supplies the result and the byte count.
    if (WaitTransfer(&overlapped, timeoutMs)) {
        const int ok = FinishTransfer(handle, std::move(header), &overlapped, &reached);
        if (moved) *moved = reached;
        return ok;
    }
    // Not done in time: abort, and make sure the driver is done with the buffer, the header and
    // the record before they go.
    dv::IFx3DriverIo& io = CurrentFx3DriverIo();
    // Aborts, then waits kAbortGraceMs for the event. If it stays unsignalled, aborts again and
    // blocks in OverlappedResult with wait TRUE until the driver lets go; otherwise it reads the
    // final count without waiting.
    CFx3Api::AbortPipe(handle, endpoint);
    if (io.WaitEvent(event.handle, kAbortGraceMs) != WAIT_OBJECT_0) {
        CFx3Api::AbortPipe(handle, endpoint);
        io.OverlappedResult(handle, &overlapped, &reached, TRUE);
    } else {
        io.OverlappedResult(handle, &overlapped, &reached, FALSE);
    }
    // A timed-out transfer returns 0 but still reports the bytes that arrived.
    if (moved) *moved = reached;
    return 0;
}

int CPirelda::SendBulkOut(HANDLE handle, void* buffer, DWORD count, uint8_t endpoint,
                          DWORD* moved, DWORD timeoutMs) {
    return DirectTransfer(handle, buffer, count, endpoint, moved, timeoutMs);
}

int CPirelda::ReceiveBulkAsync(HANDLE handle, void* buffer, DWORD count, uint8_t endpoint,
                               DWORD* moved) {
    // The default 3-second time-out.
    return DirectTransfer(handle, buffer, count, endpoint, moved, kDefaultTransferTimeoutMs);
}

int CPirelda::ReceiveBulk(HANDLE handle, void* destination, DWORD count, uint8_t endpoint,
                          DWORD* moved) {
    if (moved) *moved = 0;
    if (count > kMaxTransferBytes || !handle || !m_pTransferBuffer) return 0;
    // C2's result is ignored; the stream read gets 5 seconds.
    SendRequestC2(handle);
    return DirectTransfer(handle, destination, count, endpoint, moved, kStreamTimeoutMs);
}

int CPirelda::SendBulk(HANDLE handle, void* destination, DWORD count, uint8_t endpoint,
                       DWORD* moved) {
    if (moved) *moved = 0;
    if (count > kMaxTransferBytes || !handle || !m_pTransferBuffer || !destination) return 0;
    uint8_t* buffer = m_pTransferBuffer.get();
    // Clears the header plus count bytes of the shared buffer. Counts up to 64 MB fit, since the
    // buffer is kMaxTransferBytes plus the header.
    std::memset(buffer, 0, count + dv::kFx3HeaderBytes);
    auto* header = reinterpret_cast<dv::Fx3TransferHeader*>(buffer);
    header->endpoint = endpoint;
    header->dataOffset = dv::kFx3HeaderBytes;
    header->dataLength = count;
    DWORD returned = 0;
    if (!TransferWithTimeout(handle, buffer, count + dv::kFx3HeaderBytes, &returned)) return 0;
    // The driver's count includes the header, so header+100 gives 100 bytes of data. A count
    // shorter than the header is taken as data as is.
    const DWORD data = returned >= dv::kFx3HeaderBytes ? returned - dv::kFx3HeaderBytes : returned;
    // More data than the caller asked for is a failure, and nothing is copied.
    if (data > count) return 0;
    std::memcpy(destination, buffer + dv::kFx3HeaderBytes, data);
    if (moved) *moved = data;
    return 1;
}

// Frames.

int CPirelda::ReadFrameHeader(FrameHeaderRecord* record, DWORD) {
    if (!record) return 0;
    bool openedHere = false;
    if (!EnsureOpenFor(&openedHere)) return 0;
    HANDLE handle = m_hDevice.load();
    // Cleared first, so a failed read leaves zeros here.
    std::memset(m_LastHeader, 0, sizeof(m_LastHeader));
    uint8_t header[kFrameHeaderBytes] = {};
    // Every attempt starts with a C2 request, and a failing C2 ends the loop.
    bool requested = SendRequestC2(handle) != 0;
    for (int read = 0; requested && read < kHeaderReadAttempts; ++read) {
        DWORD moved = 0;
        // An attempt counts only when exactly 64 bytes arrive within 400 ms. There are at most 15
        // such attempts.
        if (SendBulkOut(handle, header, kFrameHeaderBytes, kImageEndpoint, &moved,
                        kHeaderReadTimeoutMs) &&
            moved == kFrameHeaderBytes) {
            std::memcpy(m_LastHeader, header, sizeof(header));
            std::memcpy(record->header, header, sizeof(header));
            record->nCounter = ReadLe32(header + kFrameHeaderCounter);
            // On success the handle stays open even when opened here, so a following ReadFrame
            // reuses it.
            return 1;
        }
        // For product 0x32D0, the first failed read sends C0 and ends the retries.
        if (SelectedProductId() == kProductIdNoHeaderRetry) {
            SendRequestC0();
            break;
        }
        // Nudge the FPGA to send the header again.
        WriteFpgaRegister(kHeaderRetryRegister, 1);
        WriteFpgaRegister(kHeaderRetryRegister, 0);
        CurrentClock().Sleep(kHeaderRetryPauseMs);
        requested = SendRequestC2(handle) != 0;
    }
    CloseIfOpenedHere(openedHere);
    return 0;
}

int CPirelda::ReadFrame(FrameHeaderRecord* record, DWORD timeoutMs) {
    if (!record) return 0;
    bool openedHere = false;
    if (!EnsureOpenFor(&openedHere)) return 0;
    HANDLE handle = m_hDevice.load();
    // Header bytes 16..19 give the image size. 1,200,000 bytes go in pieces of 524288, 524288 and
    // 151424.
    const uint32_t total = ReadLe32(record->header + kFrameHeaderImageBytes);
    // A zero total succeeds without any transfer.
    bool ok = total <= record->nCapacity && (total == 0 || record->pDestination);
    for (uint32_t done = 0; ok && done < total;) {
        const DWORD piece = std::min<DWORD>(kFramePieceBytes, total - done);
        DWORD moved = 0;
        ok = SendBulkOut(handle, record->pDestination + done, piece, kImageEndpoint, &moved,
                         timeoutMs) &&
             moved == piece;
        // Counted even when the piece failed; the loop stops on ok being false.
        done += piece;
    }
    // Closes only a handle opened here, whether the read succeeded or failed.
    CloseIfOpenedHere(openedHere);
    return ok ? 1 : 0;
}

int CPirelda::ReadEndpoint83(FrameHeaderRecord* record, DWORD) {
    if (!record) return 0;
    bool openedHere = false;
    if (!EnsureOpenFor(&openedHere)) return 0;
    std::memset(m_LastHeader, 0, sizeof(m_LastHeader));
    const DWORD count = record->nByteCount;
    DWORD moved = 0;
    const bool ok = count <= record->nCapacity && record->pDestination &&
                    ReceiveBulk(m_hDevice.load(), record->pDestination, count, kStreamEndpoint,
                                &moved) &&
                    moved == count;
    // On success the handle stays open even when opened here.
    if (!ok) CloseIfOpenedHere(openedHere);
    return ok ? 1 : 0;
}

// Memory.

int CPirelda::SendMemoryCommand(bool write, uint64_t address, uint32_t length) {
    // Value-initialised, so the reserved bytes are zero.
    Fx3MemoryCommand command{};
    std::memcpy(command.signature, write ? kWriteSignature : kReadSignature, 4);
    command.version = kMemoryCommandVersion;
    command.address = address;
    command.length = length;
    DWORD moved = 0;
    // Sent to endpoint 0x01 with the default 3-second time-out. It succeeds only when all 32 bytes
    // go.
    return ReceiveBulkAsync(m_hDevice.load(), &command, sizeof(command), kCommandEndpoint, &moved) &&
           moved == sizeof(command);
}

int CPirelda::ReadMemory(FrameHeaderRecord* record, uint64_t* count, DWORD timeoutMs) {
    if (!record || !count) return 0;
    // 20000 becomes 32768, and the rounded count must fit the record's capacity.
    const uint64_t total = RoundUp(*count, kReadMemoryGranule);
    // The destination holds the rounded count (frame buffers keep more than 16 KB to spare).
    if (total > record->nCapacity || (total && !record->pDestination)) return 0;
    bool openedHere = false;
    if (!EnsureOpenFor(&openedHere)) return 0;
    HANDLE handle = m_hDevice.load();
    // For product 0x3310 each piece gets its own command with the piece's length. Otherwise one
    // command announces the whole count before the first piece. For 10 MB that is one 10 MB
    // command, then reads of 4, 4 and 2 MB, against three commands piecewise. The address is
    // always 0.
    const bool piecewise = SelectedProductId() == kProductIdPiecewiseMemory;
    uint64_t done = 0;
    bool ok = true;
    while (ok && done < total) {
        const uint64_t remaining = total - done;
        const DWORD piece = static_cast<DWORD>(std::min(remaining, kReadMemoryPieceBytes));
        if (done == 0 || piecewise)
            ok = SendMemoryCommand(false, 0, static_cast<uint32_t>(piecewise ? piece : remaining));
        DWORD moved = 0;
        ok = ok && SendBulkOut(handle, record->pDestination + done, piece, kImageEndpoint,
                               &moved, timeoutMs);
        // Advances by the bytes actually moved, so a short piece ends the loop with done below
        // total.
        done += moved;
        ok = ok && moved == piece;
    }
    CloseIfOpenedHere(openedHere);
    // count is written back only on success, as the rounded total, for example 32768 for 20000.
    if (!ok) return 0;
    *count = done;
    return 1;
}

int CPirelda::MemoryTransfer(bool write, uint64_t address, uint8_t* buffer, uint64_t count) {
    // The limit is checked before rounding, so the rounded total fits 32 bits.
    if (count > kMaxMemoryBytes) return 0;
    const uint64_t total = RoundUp(count, kMemoryGranule);
    if (total && !buffer) return 0;
    bool openedHere = false;
    if (!EnsureOpenFor(&openedHere)) return 0;
    HANDLE handle = m_hDevice.load();
    bool ok = true;
    for (uint64_t done = 0; ok && done < total;) {
        const DWORD piece = static_cast<DWORD>(std::min(total - done, kMemoryPieceBytes));
        // Each piece is announced with its own command at the current address. 40 MB goes as 16,
        // 16 and 8 MB at address, address+16 MB and address+32 MB.
        ok = SendMemoryCommand(write, address, piece) != 0;
        if (!ok) break;
        DWORD moved = 0;
        const int sent =
            write ? ReceiveBulkAsync(handle, buffer + done, piece, kCommandEndpoint, &moved)
                  : SendBulkOut(handle, buffer + done, piece, kImageEndpoint, &moved,
                                kDefaultTransferTimeoutMs);
        // A failed data transfer is followed by a 1 ms pause before the loop ends.
        if (!sent) CurrentClock().Sleep(kFailedDataPauseMs);
        ok = sent && moved >= piece;
        done += piece;
        address += piece;
    }
    // A zero count opens and closes the handle if needed, moves nothing and returns 1.
    CloseIfOpenedHere(openedHere);
    return ok ? 1 : 0;
}

int CPirelda::WriteMemory(uint64_t address, const void* source, uint64_t count, int) {
    // The camera only reads the source; the transfer's buffer is not const.
    return MemoryTransfer(true, address, static_cast<uint8_t*>(const_cast<void*>(source)), count);
}

int CPirelda::ReadMemoryLarge(uint64_t address, void* destination, uint64_t count, int) {
    return MemoryTransfer(false, address, static_cast<uint8_t*>(destination), count);
}
