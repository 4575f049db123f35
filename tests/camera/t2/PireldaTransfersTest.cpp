// The T2 controller's bulk side: frame headers with their retries, frames in 512 KB pieces, the
// endpoint 0x83 stream, memory reads and writes with their command blocks, and the endpoint
// transfers' limits, time-outs and aborts.
#include <array>
#include <atomic>
#include <functional>
#include <cstring>
#include <thread>
#include <vector>

#include "PireldaFixture.h"

using dv::sim::SimFx3Bus;
using dv::sim::SimFx3I2c;
using dv::sim::SimFx3Request;
using testing_support::Fx3Le;

namespace {

// The 32 bytes of a memory command block.
std::vector<uint8_t> Command(const char* signature, uint64_t address, uint32_t length) {
    // Builds the block byte by byte: the four-character signature in bytes 0 to 3, the value 2 in
    // byte 4, the address little-endian in bytes 8 to 15 and the length little-endian in bytes 16
    // to 19. All other bytes stay zero. The tests compare these blocks whole against what goes out
    // on endpoint 0x01.
    std::vector<uint8_t> block(32, 0);
    std::memcpy(block.data(), signature, 4);
    block[4] = 2;
    for (int i = 0; i < 8; ++i) block[8 + i] = static_cast<uint8_t>(address >> (8 * i));
    for (int i = 0; i < 4; ++i) block[16 + i] = static_cast<uint8_t>(length >> (8 * i));
    return block;
}

// The capacity is the buffer's full size, so each test sets how much the controller may write by
// how it sizes the buffer. The record keeps a pointer into the vector, so the vector must outlive
// every call that uses the record.
FrameHeaderRecord RecordFor(std::vector<uint8_t>& buffer) {
    FrameHeaderRecord record{};
    record.pDestination = buffer.data();
    record.nCapacity = static_cast<uint32_t>(buffer.size());
    return record;
}

class PireldaFrames : public PireldaFixture {
protected:
    // The direct transfers of one endpoint: their buffer sizes in order.
    std::vector<DWORD> Reads(int endpoint) const {
        // Sizes come back in log order, so comparing them with an expected vector also checks the
        // order and number of the pieces.
        std::vector<DWORD> sizes;
        for (const SimFx3Request& r : Directs())
            if (EndpointOf(r) == endpoint) sizes.push_back(r.outSize);
        return sizes;
    }
    // The command blocks sent on endpoint 0x01.
    std::vector<std::vector<uint8_t>> CommandBlocks() const {
        std::vector<std::vector<uint8_t>> blocks;
        // Only 32-byte transfers on 0x01 are kept. This separates the command blocks from the data
        // that WriteMemory sends on the same endpoint, unless a data piece is itself 32 bytes.
        for (const SimFx3Request& r : Directs())
            if (EndpointOf(r) == 0x01 && r.outSize == 32) blocks.push_back(r.data);
        return blocks;
    }
    // Counts the I2C writes of the bytes 0x6C, 0, 1 to address 0x40; each one stands for one pulse
    // in the header-retry tests.
    int FpgaPulses() const {
        int n = 0;
        for (const SimFx3I2c& a : m_camera->I2cLog())
            if (a.address == 0x40 && a.bytes == std::vector<uint8_t>{0x6C, 0, 1}) ++n;
        return n;
    }
};

TEST_F(PireldaFrames, AHeaderThenItsFrame) {
    // A 64 by 8 window gives a 512-byte frame. That is the count the header carries in bytes 16 to
    // 19 and the size of the one frame read.
    m_camera->SetWindow(64, 8);
    std::vector<uint8_t> buffer(1024);
    FrameHeaderRecord record = RecordFor(buffer);
    ASSERT_EQ(m_pirelda.ReadFrameHeader(&record, 5000), 1);
    EXPECT_EQ(record.nCounter, 1u);
    EXPECT_EQ(Fx3Le(record.header + 16, 4), 512u);
    EXPECT_EQ(m_bus.OpenHandles(), 1);  // the handle stays open for the frame
    ASSERT_EQ(m_pirelda.ReadFrame(&record, 3000), 1);
    std::vector<uint8_t> expected;
    m_camera->RenderFrame(1, &expected);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin()));
    // Exactly three requests are expected: the 0x42/0xC2 control request, the 64-byte header read
    // on 0x81 and a single 512-byte frame read that reuses the open handle.
    const auto log = m_camera->Requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].code, dv::kFx3IoctlControlTransfer);
    EXPECT_EQ(log[0].header[0], 0x42);
    EXPECT_EQ(log[0].header[1], 0xC2);
    EXPECT_EQ(EndpointOf(log[1]), 0x81);
    EXPECT_EQ(log[1].outSize, 64u);
    EXPECT_EQ(log[2].outSize, 512u);
    m_pirelda.CloseDevice();
}

// Each row's expected pieces follow from width times height split into 524288-byte reads. 1024 by
// 1024 is 1048576, exactly two pieces and no empty third read. 1024 by 513 is 525312, which is
// 524288 plus 1024. 64 by 4 is 256, one short piece.
TEST_F(PireldaFrames, FramesGoIn512KbPiecesWithoutAnEmptyRemainder) {
    const struct {
        int width, height;
        std::vector<DWORD> pieces;
    } rows[] = {{1024, 1024, {524288, 524288}}, {1024, 513, {524288, 1024}}, {64, 4, {256}}};
    for (const auto& row : rows) {
        m_camera->SetWindow(row.width, row.height);
        std::vector<uint8_t> buffer(static_cast<size_t>(row.width) * row.height);
        FrameHeaderRecord record = RecordFor(buffer);
        ASSERT_EQ(m_pirelda.ReadFrameHeader(&record, 5000), 1);
        // Clearing after the header leaves only the frame pieces in the 0x81 log for this row.
        m_camera->ClearLogs();
        ASSERT_EQ(m_pirelda.ReadFrame(&record, 3000), 1) << row.height;
        EXPECT_EQ(Reads(0x81), row.pieces) << row.height;
        std::vector<uint8_t> expected;
        // The frame number comes from the record because each header read in the loop advances the
        // counter.
        m_camera->RenderFrame(record.nCounter, &expected);
        EXPECT_EQ(buffer, expected) << row.height;
    }
}

// The header announces 512 bytes but the destination holds 511, so ReadFrame answers 0 before
// sending any request.
TEST_F(PireldaFrames, AFrameLargerThanItsDestinationIsNotRead) {
    m_camera->SetWindow(64, 8);
    std::vector<uint8_t> buffer(511);
    FrameHeaderRecord record = RecordFor(buffer);
    ASSERT_EQ(m_pirelda.ReadFrameHeader(&record, 5000), 1);
    m_camera->ClearLogs();
    EXPECT_EQ(m_pirelda.ReadFrame(&record, 3000), 0);
    EXPECT_TRUE(m_camera->Requests().empty());
}

TEST_F(PireldaFrames, AFailedPieceFailsTheFrameAndClosesAHandleItOpened) {
    m_camera->SetWindow(64, 8);
    std::vector<uint8_t> buffer(512);
    FrameHeaderRecord record = RecordFor(buffer);
    ASSERT_EQ(m_pirelda.ReadFrameHeader(&record, 5000), 1);
    // Closing here makes ReadFrame open its own handle. After the short piece fails, that handle
    // must be closed again, leaving none open.
    m_pirelda.CloseDevice();
    m_camera->Faults().shortReplies = 1;
    EXPECT_EQ(m_pirelda.ReadFrame(&record, 3000), 0);
    EXPECT_EQ(m_bus.OpenHandles(), 0);
}

TEST_F(PireldaFrames, AMissingHeaderIsAskedForAgainWithAnFpgaPulse) {
    // The first two header reads never finish. Each costs a 400 ms wait plus a 10 ms pause, an
    // abort of the pipe and an FPGA pulse; the third read succeeds. That gives 3 reads, 2 pulses
    // and 2 aborts. Register 0x6C is back at 0 afterwards.
    m_camera->Faults().stuckTransfers = 2;
    std::vector<uint8_t> buffer(m_camera->FrameBytes());
    FrameHeaderRecord record = RecordFor(buffer);
    const DWORD start = m_clock.TimeGetTime();
    ASSERT_EQ(m_pirelda.ReadFrameHeader(&record, 5000), 1);
    EXPECT_EQ(m_clock.TimeGetTime() - start, 2u * (400 + 10));
    EXPECT_EQ(Reads(0x81).size(), 3u);
    EXPECT_EQ(FpgaPulses(), 2);
    EXPECT_EQ(Log(dv::kFx3IoctlAbortPipe).size(), 2u);
    EXPECT_EQ(m_camera->FpgaRegister(0x6C), 0);
    m_pirelda.CloseDevice();
}

TEST_F(PireldaFrames, TheHeaderReadGivesUpAfter15Reads) {
    // With 100 stuck transfers every attempt fails. The read stops after 15 tries, leaves the
    // counter at 77 and closes the handle it opened itself.
    m_camera->Faults().stuckTransfers = 100;
    std::vector<uint8_t> buffer(16);
    FrameHeaderRecord record = RecordFor(buffer);
    record.nCounter = 77;
    EXPECT_EQ(m_pirelda.ReadFrameHeader(&record, 5000), 0);
    EXPECT_EQ(Reads(0x81).size(), 15u);
    EXPECT_EQ(record.nCounter, 77u);
    EXPECT_EQ(m_bus.OpenHandles(), 0);  // the call opened the handle, so it closed it
    // With the handle open before, it stays open.
    m_camera->Faults().stuckTransfers = 1;
    // When the caller opened the handle beforehand, a header read that succeeds after one retry
    // leaves it open.
    ASSERT_EQ(m_pirelda.EnsureOpen(), 1);
    ASSERT_EQ(m_pirelda.ReadFrameHeader(&record, 5000), 1);
    EXPECT_EQ(m_bus.OpenHandles(), 1);
}

TEST_F(PireldaFrames, AFailedRequestC2EndsTheHeaderRead) {
    // When the 0xC2 control request fails, the header read ends before any direct transfer on any
    // endpoint.
    m_camera->Faults().failControls = 1;
    std::vector<uint8_t> buffer(16);
    FrameHeaderRecord record = RecordFor(buffer);
    EXPECT_EQ(m_pirelda.ReadFrameHeader(&record, 5000), 0);
    EXPECT_TRUE(Directs().empty());
}

class PireldaFrames32D0 : public PireldaFrames {
protected:
    // The default camera is swapped for one with product id 0x32D0 before the inherited SetUp
    // runs, so that setup runs against the new camera.
    void SetUp() override {
        m_bus.RemoveCamera(m_camera->Path());
        m_camera = m_bus.AddCameraWithProductId(0x32D0);
        PireldaFrames::SetUp();
    }
};

// For this product the first failed header read is not retried with a pulse. One read on 0x81 is
// followed by a 0x40/0xC0 control request, and the call returns 0.
TEST_F(PireldaFrames32D0, TheHeaderReadSendsC0AfterTheFirstFailureAndGivesUp) {
    m_camera->Faults().stuckTransfers = 1;
    std::vector<uint8_t> buffer(16);
    FrameHeaderRecord record = RecordFor(buffer);
    EXPECT_EQ(m_pirelda.ReadFrameHeader(&record, 5000), 0);
    EXPECT_EQ(Reads(0x81).size(), 1u);
    const auto controls = Controls();
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0].header[1], 0xC2);
    EXPECT_EQ(controls[1].header[0], 0x40);
    EXPECT_EQ(controls[1].header[1], 0xC0);
    EXPECT_EQ(FpgaPulses(), 0);
}

TEST_F(PireldaFrames, TheEndpoint83StreamGivesWholeFrames) {
    // 32 by 4 is a 128-byte frame. nByteCount sets the size of the single read on 0x83, which
    // follows the 0xC2 request and leaves the handle open.
    m_camera->SetWindow(32, 4);
    std::vector<uint8_t> buffer(256);
    FrameHeaderRecord record = RecordFor(buffer);
    record.nByteCount = 128;
    ASSERT_EQ(m_pirelda.ReadEndpoint83(&record, 0), 1);
    std::vector<uint8_t> expected;
    m_camera->RenderFrame(1, &expected);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin()));
    const auto log = m_camera->Requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].header[1], 0xC2);
    EXPECT_EQ(EndpointOf(log[1]), 0x83);
    EXPECT_EQ(log[1].outSize, 128u);
    EXPECT_EQ(m_bus.OpenHandles(), 1);
    m_pirelda.CloseDevice();
    // Short: fails and closes the handle it opened; a count beyond the destination is refused.
    m_camera->Faults().shortReplies = 1;
    EXPECT_EQ(m_pirelda.ReadEndpoint83(&record, 0), 0);
    EXPECT_EQ(m_bus.OpenHandles(), 0);
    // 257 is one byte beyond the 256-byte capacity. The call is refused before any direct
    // transfer, and the log was cleared just before so leftovers cannot hide one.
    record.nByteCount = 257;
    m_camera->ClearLogs();
    EXPECT_EQ(m_pirelda.ReadEndpoint83(&record, 0), 0);
    EXPECT_TRUE(Directs().empty());
}

TEST_F(PireldaFrames, ReadMemoryRoundsUpTo16Kb) {
    // Both 1 and 16384 become 16384. The count is rounded up to a multiple of 16384 and written
    // back through the pointer, then sent as one AU3R block at address 0 and one read on 0x81.
    for (uint64_t asked : {uint64_t{1}, uint64_t{16384}}) {
        m_camera->ClearLogs();
        std::vector<uint8_t> buffer(16384);
        FrameHeaderRecord record = RecordFor(buffer);
        uint64_t count = asked;
        ASSERT_EQ(m_pirelda.ReadMemory(&record, &count, 3000), 1) << asked;
        EXPECT_EQ(count, 16384u);
        EXPECT_EQ(CommandBlocks(), (std::vector<std::vector<uint8_t>>{Command("AU3R", 0, 16384)}));
        EXPECT_EQ(Reads(0x81), std::vector<DWORD>{16384});
        // Every 1021st byte is compared with the simulated memory, which samples the whole 16384
        // bytes without checking each one.
        for (size_t i = 0; i < buffer.size(); i += 1021)
            EXPECT_EQ(buffer[i], m_camera->MemoryByte(i)) << i;
    }
    // Each ReadMemory opened and closed its own handle, so none remain open.
    EXPECT_EQ(m_bus.OpenHandles(), 0);
}

TEST_F(PireldaFrames, ReadMemoryRefusesADestinationWithoutRoomForTheRoundedCount) {
    // Rounding 1 up needs 16384 bytes and the buffer has 16383. The call fails with the count
    // unchanged and no request sent.
    std::vector<uint8_t> buffer(16383);
    FrameHeaderRecord record = RecordFor(buffer);
    uint64_t count = 1;
    EXPECT_EQ(m_pirelda.ReadMemory(&record, &count, 3000), 0);
    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(m_camera->Requests().empty());
}

TEST_F(PireldaFrames, ReadMemoryAnnouncesTheWholeCountOnceAndReadsIn4MbPieces) {
    std::vector<uint8_t> buffer(4194304 + 16384);
    FrameHeaderRecord record = RecordFor(buffer);
    // 4194305 rounds up to 4194304 plus 16384. One command block announces that whole count, and
    // the data then arrives in reads of at most 4194304 bytes.
    uint64_t count = 4194304 + 1;
    ASSERT_EQ(m_pirelda.ReadMemory(&record, &count, 3000), 1);
    EXPECT_EQ(count, buffer.size());
    EXPECT_EQ(CommandBlocks(), (std::vector<std::vector<uint8_t>>{Command("AU3R", 0, 4194304 + 16384)}));
    EXPECT_EQ(Reads(0x81), (std::vector<DWORD>{4194304, 16384}));
    // This byte lies past the first piece, so it checks that the second read landed at offset
    // 4194304.
    EXPECT_EQ(buffer[4194304 + 5], m_camera->MemoryByte(4194304 + 5));
}

class PireldaFrames3310 : public PireldaFrames {
protected:
    void SetUp() override {
        m_bus.RemoveCamera(m_camera->Path());
        m_camera = m_bus.AddCameraWithProductId(0x3310);
        PireldaFrames::SetUp();
    }
};

// For product 0x3310 every piece gets its own AU3R block, each carrying the piece's length and
// address 0.
TEST_F(PireldaFrames3310, ReadMemoryAnnouncesEveryPiece) {
    std::vector<uint8_t> buffer(4194304 + 16384);
    FrameHeaderRecord record = RecordFor(buffer);
    uint64_t count = buffer.size();
    ASSERT_EQ(m_pirelda.ReadMemory(&record, &count, 3000), 1);
    EXPECT_EQ(CommandBlocks(), (std::vector<std::vector<uint8_t>>{Command("AU3R", 0, 4194304),
                                                                  Command("AU3R", 0, 16384)}));
}

TEST_F(PireldaFrames, AShortMemoryPieceFailsTheRead) {
    std::vector<uint8_t> buffer(16384);
    FrameHeaderRecord record = RecordFor(buffer);
    uint64_t count = 16384;
    // The stuck transfer hits the command block on 0x01, so no data read follows on 0x81.
    m_camera->Faults().stuckTransfers = 1;  // the command block
    EXPECT_EQ(m_pirelda.ReadMemory(&record, &count, 3000), 0);
    EXPECT_TRUE(Reads(0x81).empty());
    m_camera->Faults().badStatus = 1;
    EXPECT_EQ(m_pirelda.ReadMemory(&record, &count, 3000), 0);
}

// WriteMemory rounds up to a multiple of 4096, so 4096 stays and 4097 becomes 8192. It sends the
// 32-byte AU3W block, then all the data in one transfer on 0x01. ReadMemoryLarge reads the same
// rounded length back with an AU3R block at the same address.
TEST_F(PireldaFrames, WriteMemoryRoundsUpTo4KbAndReadsBackLarge) {
    const struct {
        uint64_t count;
        uint32_t sent;
    } rows[] = {{4096, 4096}, {4097, 8192}};
    for (const auto& row : rows) {
        m_camera->ClearLogs();
        std::vector<uint8_t> source(row.sent);
        // The fill depends on the row's count, so the second row's data differs from what the
        // first row left in memory.
        for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 3 + row.count);
        ASSERT_EQ(m_pirelda.WriteMemory(0x20000, source.data(), row.count, 0), 1) << row.count;
        EXPECT_EQ(CommandBlocks(), (std::vector<std::vector<uint8_t>>{Command("AU3W", 0x20000, row.sent)}));
        EXPECT_EQ(Reads(0x01), (std::vector<DWORD>{32, row.sent})) << row.count;
        std::vector<uint8_t> back(row.sent);
        m_camera->ClearLogs();
        ASSERT_EQ(m_pirelda.ReadMemoryLarge(0x20000, back.data(), row.count, 0), 1);
        EXPECT_EQ(back, source);
        EXPECT_EQ(CommandBlocks(), (std::vector<std::vector<uint8_t>>{Command("AU3R", 0x20000, row.sent)}));
        EXPECT_EQ(Reads(0x81), std::vector<DWORD>{row.sent});
    }
    EXPECT_EQ(m_bus.OpenHandles(), 0);
}

TEST_F(PireldaFrames, MemoryTransfersGoIn16MbPiecesAtAdvancingAddresses) {
    // The count is one 16777216-byte piece plus 4096 bytes. The second command block's address is
    // advanced by 0x1000000, so the byte at offset 16777216 lands at 0x101000000. The last byte of
    // the first piece, at 0x100FFFFFF, keeps 0x5C.
    const uint64_t count = 16777216 + 4096;
    std::vector<uint8_t> source(count, 0x5C);
    source[16777216] = 0xA1;
    ASSERT_EQ(m_pirelda.WriteMemory(0x100000000ull, source.data(), count, 0), 1);
    EXPECT_EQ(CommandBlocks(),
              (std::vector<std::vector<uint8_t>>{Command("AU3W", 0x100000000ull, 16777216),
                                                 Command("AU3W", 0x101000000ull, 4096)}));
    EXPECT_EQ(m_camera->MemoryByte(0x101000000ull), 0xA1);
    EXPECT_EQ(m_camera->MemoryByte(0x100FFFFFFull), 0x5C);
}

TEST_F(PireldaFrames, MemoryCountsThatWouldWrapFailWithoutARequest) {
    uint8_t byte = 0;
    EXPECT_EQ(m_pirelda.WriteMemory(0, &byte, 4294963200ull, 0), 0);
    // 4294967295 rounded up to a multiple of 4096 is 4294967296, which does not fit the block's
    // 32-bit length field.
    EXPECT_EQ(m_pirelda.ReadMemoryLarge(0, &byte, 4294967295ull, 0), 0);
    EXPECT_TRUE(m_camera->Requests().empty());
    EXPECT_EQ(m_bus.OpenHandles(), 0);
}

TEST_F(PireldaFrames, AFailedCommandBlockEndsTheMemoryTransfer) {
    std::vector<uint8_t> source(4096);
    // The bad status fails the command block. Only that one 32-byte transfer went out on 0x01, and
    // the data never followed.
    m_camera->Faults().badStatus = 1;
    EXPECT_EQ(m_pirelda.WriteMemory(0, source.data(), 4096, 0), 0);
    EXPECT_EQ(Reads(0x01).size(), 1u);
    EXPECT_EQ(m_bus.OpenHandles(), 0);
}

// For each call, one stuck transfer makes it wait its own time-out: the 250 ms passed in, 3000 ms
// for ReceiveBulkAsync and 5000 ms for ReceiveBulk. It then reports 0 moved, aborts only its
// endpoint, and the endpoint works on the next call. Only ReceiveBulk sends one control request
// first.
TEST_F(PireldaFrames, EndpointTransfersThatDoNotEndInTimeAreAborted) {
    ASSERT_EQ(m_pirelda.EnsureOpen(), 1);
    HANDLE handle = m_pirelda.DeviceHandle();
    uint8_t buffer[64];
    const struct {
        const char* name;
        std::function<int(DWORD*)> call;
        DWORD waited;
        int endpoint;
        size_t controls;  // requests sent first
    } rows[] = {
        {"SendBulkOut",
         [&](DWORD* n) { return m_pirelda.SendBulkOut(handle, buffer, 64, 0x81, n, 250); }, 250,
         0x81, 0},
        {"ReceiveBulkAsync",
         [&](DWORD* n) { return m_pirelda.ReceiveBulkAsync(handle, buffer, 64, 0x83, n); }, 3000,
         0x83, 0},
        {"ReceiveBulk", [&](DWORD* n) { return m_pirelda.ReceiveBulk(handle, buffer, 64, 0x81, n); },
         5000, 0x81, 1},
    };
    for (const auto& row : rows) {
        m_camera->ClearLogs();
        m_camera->Faults().stuckTransfers = 1;
        // Starting at 99 shows that the failing call resets the moved count to 0.
        DWORD moved = 99;
        const DWORD start = m_clock.TimeGetTime();
        EXPECT_EQ(row.call(&moved), 0) << row.name;
        EXPECT_EQ(m_clock.TimeGetTime() - start, row.waited) << row.name;
        EXPECT_EQ(moved, 0u) << row.name;
        EXPECT_EQ(Controls().size(), row.controls) << row.name;
        const auto aborts = Log(dv::kFx3IoctlAbortPipe);
        ASSERT_EQ(aborts.size(), 1u) << row.name;
        // The abort request's data is the single endpoint byte.
        EXPECT_EQ(aborts[0].data, std::vector<uint8_t>{static_cast<uint8_t>(row.endpoint)});
        // The endpoint works again.
        EXPECT_EQ(row.call(&moved), 1) << row.name;
        EXPECT_EQ(moved, 64u) << row.name;
    }
    m_pirelda.CloseDevice();
}

TEST_F(PireldaFrames, EndpointTransfersRefuseWhatTheyCannotTake) {
    ASSERT_EQ(m_pirelda.EnsureOpen(), 1);
    HANDLE handle = m_pirelda.DeviceHandle();
    uint8_t buffer[64];
    DWORD moved = 5;
    // 67108865 is one byte over 67108864. Each call refuses it, as SendBulkOut does a null handle,
    // without sending a request; the refusal also zeroes the moved count.
    EXPECT_EQ(m_pirelda.SendBulkOut(handle, buffer, 67108865, 0x81, &moved, 10), 0);
    EXPECT_EQ(moved, 0u);
    EXPECT_EQ(m_pirelda.ReceiveBulk(handle, buffer, 67108865, 0x81, &moved), 0);
    EXPECT_EQ(m_pirelda.SendBulk(handle, buffer, 67108865, 0x81, &moved), 0);
    EXPECT_EQ(m_pirelda.ReceiveBulkAsync(nullptr, buffer, 64, 0x81, &moved), 0);
    EXPECT_TRUE(m_camera->Requests().empty());
    m_pirelda.Close();  // no transfer buffer: no bulk transfer
    // After Close, EnsureOpen gives a handle again, yet the send still fails with no request.
    ASSERT_EQ(m_pirelda.EnsureOpen(), 1);
    EXPECT_EQ(m_pirelda.SendBulkOut(m_pirelda.DeviceHandle(), buffer, 64, 0x81, &moved, 10), 0);
    EXPECT_TRUE(m_camera->Requests().empty());
    m_pirelda.CloseDevice();
}

TEST_F(PireldaFrames, ANonZeroStatusFailsAfterAPause) {
    ASSERT_EQ(m_pirelda.EnsureOpen(), 1);
    // The transfer completes with 64 bytes moved but a non-zero status. The call then fails after
    // a 1 ms pause on the manual clock.
    m_camera->Faults().badStatus = 1;
    uint8_t buffer[64];
    DWORD moved = 0;
    const DWORD start = m_clock.TimeGetTime();
    EXPECT_EQ(m_pirelda.SendBulkOut(m_pirelda.DeviceHandle(), buffer, 64, 0x81, &moved, 100), 0);
    EXPECT_EQ(moved, 64u);
    EXPECT_EQ(m_clock.TimeGetTime() - start, 1u);
    m_pirelda.CloseDevice();
}

TEST_F(PireldaFrames, ATransferThatDoesNotStartFailsAtOnce) {
    ASSERT_EQ(m_pirelda.EnsureOpen(), 1);
    // Once unplugged, the transfer cannot start. The call returns without waiting out the 60000 ms
    // time-out and without an abort.
    m_camera->Unplug();
    uint8_t buffer[64];
    DWORD moved = 5;
    const DWORD start = m_clock.TimeGetTime();
    EXPECT_EQ(m_pirelda.SendBulkOut(m_pirelda.DeviceHandle(), buffer, 64, 0x81, &moved, 60000), 0);
    EXPECT_EQ(m_clock.TimeGetTime(), start);  // nothing to wait for or abort
    EXPECT_EQ(moved, 0u);
    EXPECT_TRUE(Log(dv::kFx3IoctlAbortPipe).empty());
    m_pirelda.CloseDevice();
}

TEST_F(PireldaFrames, SendBulkRunsABufferedTransferThroughTheTransferBuffer) {
    // A 16 by 4 window makes the frame 64 bytes, which is the count read back at offset 16. The
    // call goes out as one buffered transfer whose 38-byte header holds 0x81 at byte 13, 38 at
    // byte 30 and 64 at byte 34. Its output size is that header plus the 64 data bytes.
    m_camera->SetWindow(16, 4);
    ASSERT_EQ(m_pirelda.EnsureOpen(), 1);
    uint8_t header[64] = {};
    DWORD moved = 0;
    ASSERT_EQ(m_pirelda.SendBulk(m_pirelda.DeviceHandle(), header, 64, 0x81, &moved), 1);
    EXPECT_EQ(moved, 64u);
    EXPECT_EQ(Fx3Le(header + 16, 4), 64u);
    const auto log = Log(dv::kFx3IoctlBufferedTransfer);
    ASSERT_EQ(log.size(), 1u);
    std::array<uint8_t, 38> expected{};
    expected[13] = 0x81;
    expected[30] = 38;
    expected[34] = 64;
    EXPECT_EQ(log[0].header, expected);
    EXPECT_EQ(log[0].outSize, 38u + 64u);
    m_pirelda.CloseDevice();
}

// On the system clock: a stop aborts the image pipe while the capture side waits for a header.
TEST(PireldaThreads, AbortPipeEndsAWaitingRead) {
    // This test runs on a real bus and the system clock. The 600000 ms time-out means only an
    // abort can end the read in time.
    SimFx3Bus bus;
    dv::ScopedFx3DriverIo io(bus);
    auto camera = bus.AddCamera(18);
    CPirelda pirelda(nullptr, testing_support::UniqueFx3MappingName().c_str());
    ASSERT_EQ(pirelda.EnumerateDevices(), 1);
    ASSERT_EQ(pirelda.SelectDevice(0), 1);
    ASSERT_EQ(pirelda.Boot(), 1);
    ASSERT_EQ(pirelda.EnsureOpen(), 1);
    camera->Faults().stuckTransfers = 1;
    std::atomic<int> result{-1};
    std::thread capture([&] {
        uint8_t header[64];
        DWORD moved = 0;
        result = pirelda.SendBulkOut(pirelda.DeviceHandle(), header, 64, 0x81, &moved, 600000);
    });
    // Aborted until it ends: an abort before the read is pending finds nothing to end.
    while (result.load() < 0) {
        // AbortPipe answers 1 even when no read is pending yet. Repeating it every 5 ms lets a
        // later abort reach the read once it is waiting.
        EXPECT_EQ(pirelda.AbortPipe(), 1);
        Sleep(5);
    }
    capture.join();
    // The aborted read answers 0. After Close, no handles stay open on the bus.
    EXPECT_EQ(result.load(), 0);
    pirelda.Close();
    EXPECT_EQ(bus.OpenHandles(), 0);
}

}  // namespace
