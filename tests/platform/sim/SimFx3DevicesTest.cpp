// The simulated T2 camera's register devices and memory: the sensor register files with their
// address and value widths, the second on-board device, the two-bank and 16-bit register
// requests, camera memory behind "AU3R"/"AU3W" command blocks, and the endpoint 0x83 stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "Clock.h"
#include "Fx3DriverIo.h"
#include "sim/SimFx3Bus.h"
#include "support/Fx3Frames.h"

using dv::Fx3TransferHeader;
using dv::sim::SimFx3Bus;
using dv::sim::SimFx3Camera;
using testing_support::Fx3Le;
using testing_support::Fx3VendorFrame;

namespace {

class SimFx3Devices : public ::testing::Test {
protected:
    // m_clockScope is built from m_clock, which works only because m_clock is declared before it;
    // the manual clock then stays installed for the whole test, and tests move time only through
    // m_clock.Advance.
    SimFx3Devices() : m_clockScope(m_clock) {}
    ~SimFx3Devices() override {
        // The destructor body runs before any member is destroyed, so m_bus still exists while
        // every handle opened through Open is closed here.
        for (HANDLE h : m_handles) m_bus.Close(h);
    }
    HANDLE Open(const std::shared_ptr<SimFx3Camera>& camera) {
        // The handle is recorded unchecked so the destructor closes it; a test that needs a
        // working handle finds out through its first request failing.
        m_handles.push_back(m_bus.Open(camera->Path().c_str(), false));
        return m_handles.back();
    }
    // A vendor request; the data that came back.
    bool Request(HANDLE h, std::vector<uint8_t> frame, std::vector<uint8_t>* reply = nullptr) {
        // The frame is taken by value and serves as both the input and the output buffer, as the
        // driver's control transfer expects.
        DWORD moved = 0;
        if (!m_bus.Control(h, dv::kFx3IoctlControlTransfer, frame.data(),
                           static_cast<DWORD>(frame.size()), frame.data(),
                           static_cast<DWORD>(frame.size()), &moved, nullptr))
            return false;
        // The reply is everything after the 38-byte frame header up to the count moved; for
        // example, an answer of 38 + 64 bytes yields 64 data bytes.
        if (reply) reply->assign(frame.begin() + 38, frame.begin() + moved);
        return true;
    }
    bool WriteI2c(HANDLE h, uint8_t device, std::initializer_list<int> bytes) {
        // For an I2C write, the request's length field carries the byte count and its index field
        // carries the device address.
        return Request(h, Fx3VendorFrame(0x40, 0x30, static_cast<uint16_t>(bytes.size()), device,
                                         bytes));
    }
    std::vector<uint8_t> ReadI2c(HANDLE h, uint8_t device, int count) {
        std::vector<uint8_t> reply;
        // A read uses the device address with its low bit set (0x20 becomes 0x21); on failure the
        // result is empty, which cannot be told apart from a zero-byte read.
        if (!Request(h, Fx3VendorFrame(0xC0, 0x31, static_cast<uint16_t>(count), device | 1),
                     &reply))
            return {};
        return reply;
    }
    DWORD Direct(HANDLE h, uint8_t endpoint, void* buffer, DWORD size) {
        Fx3TransferHeader header{};
        header.endpoint = endpoint;
        DWORD moved = 0;
        // The header names the endpoint: 0x01 carries data out, while 0x81 and 0x83 return data. A
        // result of 0 covers both a failure and an empty transfer.
        if (!m_bus.Control(h, dv::kFx3IoctlDirectTransfer, &header, sizeof(header), buffer, size,
                           &moved, nullptr))
            return 0;
        return moved;
    }

    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope;
    SimFx3Bus m_bus;
    std::vector<HANDLE> m_handles;
};

TEST_F(SimFx3Devices, SensorFilesTakeTheirHeadsAddressAndWidths) {
    auto aptina = m_bus.AddCamera(18);   // 16-bit addresses and values at 0x20
    auto imx = m_bus.AddCamera(22);      // 16-bit addresses, 8-bit values at 0x48
    auto mt9p = m_bus.AddCamera(20);     // 8-bit addresses, 16-bit values at 0x90
    auto ccd = m_bus.AddCamera(24);      // programmed through the FPGA: no sensor file
    HANDLE a = Open(aptina), i = Open(imx), p = Open(mt9p), c = Open(ccd);

    // Two-byte address 0x301A, then two 16-bit values sent high byte first; the second value lands
    // at 0x301B, so each value moves the address on by one.
    ASSERT_TRUE(WriteI2c(a, 0x20, {0x30, 0x1A, 0x10, 0xDC, 0x00, 0x05}));  // two registers on
    EXPECT_EQ(aptina->SensorRegister(0x20, 0x301A), 0x10DCu);
    EXPECT_EQ(aptina->SensorRegister(0x20, 0x301B), 0x0005u);
    // A write holding only the address sets where the following read starts.
    ASSERT_TRUE(WriteI2c(a, 0x20, {0x30, 0x1A}));
    EXPECT_EQ(ReadI2c(a, 0x20, 4), (std::vector<uint8_t>{0x10, 0xDC, 0x00, 0x05}));

    // With 8-bit values, the bytes 0x01 and 0x02 fill the consecutive registers 0x3000 and 0x3001.
    ASSERT_TRUE(WriteI2c(i, 0x48, {0x30, 0x00, 0x01, 0x02}));
    EXPECT_EQ(imx->SensorRegister(0x48, 0x3000), 0x01u);
    EXPECT_EQ(imx->SensorRegister(0x48, 0x3001), 0x02u);
    ASSERT_TRUE(WriteI2c(i, 0x48, {0x30, 0x01}));
    EXPECT_EQ(ReadI2c(i, 0x48, 1), std::vector<uint8_t>{0x02});

    // One address byte, 0x09, then the 16-bit value 0x04B0 sent high byte first.
    ASSERT_TRUE(WriteI2c(p, 0x90, {0x09, 0x04, 0xB0}));
    EXPECT_EQ(mt9p->SensorRegister(0x90, 0x09), 0x04B0u);
    ASSERT_TRUE(WriteI2c(p, 0x90, {0x09}));
    EXPECT_EQ(ReadI2c(p, 0x90, 2), (std::vector<uint8_t>{0x04, 0xB0}));

    // With no register file at 0x48 on this camera, the write fails.
    EXPECT_FALSE(WriteI2c(c, 0x48, {0x30, 0x00, 0x01}));
    EXPECT_FALSE(ccd->HasSensor(0x48));
    // The write below shows the widths this file takes: the address 0x00 0x10 and the one-byte
    // value 0x33 set register 0x10 to 0x33.
    ccd->AddSensor(0x6C, 2, 1);  // tests add what a head needs
    ASSERT_TRUE(WriteI2c(c, 0x6C, {0x00, 0x10, 0x33}));
    EXPECT_EQ(ccd->SensorRegister(0x6C, 0x10), 0x33u);
    ccd->SetSensorRegister(0x6C, 0x0000, 0x2E);
    ASSERT_TRUE(WriteI2c(c, 0x6C, {0x00, 0x00}));
    EXPECT_EQ(ReadI2c(c, 0x6C, 1), std::vector<uint8_t>{0x2E});
}

TEST_F(SimFx3Devices, TheSecondDeviceKeepsItsRegisters) {
    auto camera = m_bus.AddCamera(18);
    HANDLE h = Open(camera);
    // Register byte 0x28, then value 3; the read below starts at 0x28 and continues into 0x29.
    ASSERT_TRUE(WriteI2c(h, 0x5A, {0x28, 0x03}));
    EXPECT_EQ(camera->Device2Register(0x28), 3);
    camera->SetDevice2Register(0x29, 0x44);
    ASSERT_TRUE(WriteI2c(h, 0x5A, {0x28}));
    EXPECT_EQ(ReadI2c(h, 0x5A, 2), (std::vector<uint8_t>{0x03, 0x44}));
}

TEST_F(SimFx3Devices, RegisterRequestsReadBackWhatWasWritten) {
    auto camera = m_bus.AddCamera(21);
    HANDLE h = Open(camera);
    // The request value 0x8000 with index 0x10 reaches bank register 0x8010, while value 0 with
    // the same index reaches 0x0010, so the two banks are kept apart; data arrives low byte first.
    ASSERT_TRUE(Request(h, Fx3VendorFrame(0x40, 0xD0, 0x8000, 0x0010, {0x78, 0x56, 0x34, 0x12})));
    ASSERT_TRUE(Request(h, Fx3VendorFrame(0x40, 0xD0, 0, 0x0010, {0x01, 0, 0, 0})));
    EXPECT_EQ(camera->BankRegister(0x8010), 0x12345678u);
    EXPECT_EQ(camera->BankRegister(0x0010), 1u);
    std::vector<uint8_t> reply;
    ASSERT_TRUE(Request(h, Fx3VendorFrame(0xC0, 0xD1, 0, 0x8010), &reply));
    // The read reply always holds 64 bytes, and the register sits in the first four.
    ASSERT_EQ(reply.size(), 64u);
    EXPECT_EQ(Fx3Le(reply.data(), 4), 0x12345678u);

    // The data carries a big-endian address and a big-endian value, yet the read below returns the
    // value low byte first (0xB0, 0x04) and takes the address in its value field.
    ASSERT_TRUE(Request(h, Fx3VendorFrame(0x40, 0x3E, 0, 0, {0x30, 0x12, 0x04, 0xB0})));
    EXPECT_EQ(camera->Register3E(0x3012), 0x04B0);
    ASSERT_TRUE(Request(h, Fx3VendorFrame(0xC0, 0x3F, 0x3012, 0), &reply));
    EXPECT_EQ(reply, (std::vector<uint8_t>{0xB0, 0x04}));

    ASSERT_TRUE(Request(h, Fx3VendorFrame(0x40, 0x3C, 0, 0, {0x9A})));
    ASSERT_TRUE(Request(h, Fx3VendorFrame(0xC0, 0x3D, 0, 0), &reply));
    EXPECT_EQ(reply, std::vector<uint8_t>{0x9A});
    // 0xD0 accepts only the host-to-device type 0x40.
    EXPECT_FALSE(Request(h, Fx3VendorFrame(0xC0, 0xD0, 0, 0)));  // wrong direction
}

TEST_F(SimFx3Devices, MemoryFollowsItsCommandBlocks) {
    auto camera = m_bus.AddCamera(38);
    HANDLE h = Open(camera);
    // Block layout: a four-byte signature, version 2 at byte 4, a 64-bit address at byte 8 and a
    // 32-bit length at byte 16, each copied in host byte order.
    auto command = [](const char* signature, uint64_t address, uint32_t length) {
        std::vector<uint8_t> block(32, 0);
        std::memcpy(block.data(), signature, 4);
        block[4] = 2;
        std::memcpy(&block[8], &address, 8);
        std::memcpy(&block[16], &length, 4);
        return block;
    };
    auto write = command("AU3W", 0x1000, 8);
    // The block on 0x01 announces an 8-byte write to 0x1000, and the next transfer on 0x01 carries
    // that data.
    ASSERT_EQ(Direct(h, 0x01, write.data(), 32), 32u);
    uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(Direct(h, 0x01, data, 8), 8u);
    EXPECT_EQ(camera->MemoryByte(0x1003), 4);
    // Memory that was never written holds SimFx3Memory::Pattern of its address.
    EXPECT_EQ(camera->MemoryByte(0x1008), dv::sim::SimFx3Memory::Pattern(0x1008));
    auto read = command("AU3R", 0x1004, 6);
    ASSERT_EQ(Direct(h, 0x01, read.data(), 32), 32u);
    uint8_t back[16] = {};
    // A 6-byte read from 0x1004 returns 5, 6, 7, 8 followed by the pattern at 0x1008 and 0x1009;
    // the 16-byte buffer receives only those 6 bytes.
    ASSERT_EQ(Direct(h, 0x81, back, 16), 6u);  // only what was announced
    EXPECT_EQ(back[0], 5);
    EXPECT_EQ(back[3], 8);
    EXPECT_EQ(back[4], dv::sim::SimFx3Memory::Pattern(0x1008));
    EXPECT_EQ(camera->MemoryCommands(), 2);
    // A block of another signature or version is data, and data nobody announced is dropped.
    auto other = command("AU3X", 0, 4);
    ASSERT_EQ(Direct(h, 0x01, other.data(), 32), 32u);
    EXPECT_EQ(camera->MemoryCommands(), 2);
    // After the announced read the endpoint gives frame headers again.
    uint8_t header[64];
    // Counter 1: none of the memory traffic used up a frame number.
    ASSERT_EQ(Direct(h, 0x81, header, 64), 64u);
    EXPECT_EQ(Fx3Le(header + 32, 4), 1u);
}

TEST_F(SimFx3Devices, Endpoint83GivesFramesWithoutHeaders) {
    auto camera = m_bus.AddCamera(21);
    camera->SetWindow(16, 2);
    camera->SetFramePeriodMs(20);
    HANDLE h = Open(camera);
    for (uint32_t n = 1; n <= 2; ++n) {
        std::vector<uint8_t> frame(32);
        ASSERT_EQ(Direct(h, 0x83, frame.data(), 10), 10u);
        // A read never runs past the frame: the 32-byte frame at 16×2 gives 10 bytes and then the
        // remaining 22, even though 100 were asked for.
        ASSERT_EQ(Direct(h, 0x83, frame.data() + 10, 100), 22u);
        std::vector<uint8_t> expected;
        camera->RenderFrame(n, &expected);
        EXPECT_EQ(frame, expected) << n;
    }
    EXPECT_EQ(camera->FramesSent(), 2u);
}

}  // namespace

// The frame-memory cameras (types 38-41): once their head has told the FPGA a frame size, reads
// announced by "AU3R" give frames of the window in FPGA registers 82/83 and 88/89, padded to
// 16 KB; a frame read short ends at the next block.
TEST_F(SimFx3Devices, FrameMemoryGivesFramesOfTheProgrammedWindow) {
    auto camera = m_bus.AddCamera(41);  // 0x3340: width in units of 12, height in pairs of lines
    HANDLE h = Open(camera);
    auto readBlock = [&](uint32_t length) {
        std::vector<uint8_t> block(32, 0);
        std::memcpy(block.data(), "AU3R", 4);
        block[4] = 2;
        std::memcpy(&block[16], &length, 4);
        return Direct(h, 0x01, block.data(), 32) == 32;
    };
    // Register 88 = 2 gives a width of 2 × 12 = 24, and register 82 = 3 gives a height of 3 pairs
    // = 6 lines, so an 8-bit frame is 144 bytes.
    for (auto [reg, value] : {std::pair<int, int>{88, 2}, {82, 3}}) ASSERT_TRUE(WriteI2c(h, 0x40, {reg, 0, value}));
    ASSERT_TRUE(readBlock(64));
    uint8_t before[64];
    ASSERT_EQ(Direct(h, 0x81, before, 64), 64u);
    EXPECT_EQ(before[0], dv::sim::SimFx3Memory::Pattern(0)) << "no frame size yet: plain memory";
    EXPECT_EQ(camera->FramesSent(), 0u);

    // Writing register 124 is the frame-size signal that turns announced reads from plain memory
    // into frames.
    ASSERT_TRUE(WriteI2c(h, 0x40, {124, 0, 1}));
    EXPECT_EQ(camera->Width(), 24);
    EXPECT_EQ(camera->Height(), 6);
    EXPECT_EQ(camera->BitDepth(), 8) << "powered up with 8-bit samples";
    std::vector<uint8_t> frame;
    camera->RenderFrame(1, &frame);
    ASSERT_TRUE(readBlock(16384));
    std::vector<uint8_t> got(16384, 0xEE);
    ASSERT_EQ(Direct(h, 0x81, got.data(), 16384), 16384u);
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), got.begin()));
    // The frame fills bytes 0 through 143, and zeros pad the rest up to the 16384 announced.
    EXPECT_TRUE(std::all_of(got.begin() + 144, got.end(), [](uint8_t b) { return b == 0; })) << "padding";
    EXPECT_EQ(camera->FramesSent(), 1u);

    m_clock.Advance(100);
    ASSERT_TRUE(readBlock(100));
    // A read of only 100 bytes of frame 2; the next block starts frame 3 instead of the rest of
    // frame 2.
    ASSERT_EQ(Direct(h, 0x81, got.data(), 100), 100u);
    m_clock.Advance(100);
    ASSERT_TRUE(readBlock(144));
    ASSERT_EQ(Direct(h, 0x81, got.data(), 144), 144u);
    camera->RenderFrame(3, &frame);
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), got.begin())) << "a new frame for the new block";
    EXPECT_EQ(camera->FramesSent(), 2u);

    // Writing register 56 with 0 switches the samples to 16 bits.
    ASSERT_TRUE(WriteI2c(h, 0x40, {56, 0, 0}));
    EXPECT_EQ(camera->BitDepth(), 16);
    // Because << binds tighter than |, register 142 is the low byte and register 143 the high
    // byte.
    EXPECT_EQ(camera->FpgaRegister(142) | camera->FpgaRegister(143) << 8, 0x9C40) << "the die temperature";
}

TEST_F(SimFx3Devices, FrameMemoryBridgeLogsAWordOnEachRisingStrobe) {
    auto camera = m_bus.AddCamera(39);  // 0x3320: 10-bit addresses, 22-bit values
    HANDLE h = Open(camera);
    // Register 0x2AB, value 0x123456 & 0x3FFFFF: 0x20 = 0xAA, 0x21 = 0xC0 | 0x12, 0x22 = 0x34, 0x23 = 0x56.
    for (auto [reg, value] : {std::pair<int, int>{0x20, 0xAA}, {0x21, 0xD2}, {0x22, 0x34}, {0x23, 0x56}, {0x30, 1}, {0x30, 1}})
        ASSERT_TRUE(WriteI2c(h, 0x40, {reg, 0, value}));
    // The two writes of 1 to 0x30 log a single word, since only a change from 0 to 1 counts as a
    // strobe.
    EXPECT_EQ(camera->SensorWords(), (std::vector<dv::sim::SimSensorWord>{{0x2AB, 0x123456}}));
    ASSERT_TRUE(WriteI2c(h, 0x40, {0x30, 0, 0}));
    // The drop to 0 and the return to 1 form a new rising edge, so a second word is logged.
    ASSERT_TRUE(WriteI2c(h, 0x40, {0x30, 0, 1}));
    EXPECT_EQ(camera->SensorWords().size(), 2u);
    // The type 24 camera keeps no bridge words.
    EXPECT_TRUE(m_bus.AddCamera(24)->SensorWords().empty());
}
