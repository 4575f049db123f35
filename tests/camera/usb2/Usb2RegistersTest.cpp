// Register, user-byte and EEPROM exchanges of the USB 2.0 adapter base against the simulated
// camera: the packets, the values read back, the waits, the refused addresses and the failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "camera/usb2/Usb2SimFixture.h"

namespace {

using dv::sim::SimPacket;
using usb2test::Packet;

// Fixture with one simulated camera at device 0, already selected through the test adapter, so
// each test starts from a selected device.
class Usb2Registers : public usb2test::Usb2SimTest {
protected:
    // The camera must exist before SelectDevice opens device 0 of the test base name. ClearCalls
    // then drops whatever selection sent, so Sent() holds only the test's own packets.
    void SetUp() override {
        m_camera = AddCamera(0);
        ASSERT_EQ(m_adapter.SelectDevice(0), 0);
        m_camera->ClearCalls();
    }
    std::vector<SimPacket> Sent() const { return m_camera->SentPackets(); }

    std::shared_ptr<dv::sim::SimUsb2Camera> m_camera;
    // As a member of the derived fixture, the adapter is built after the base has installed the
    // manual clock and the simulated bus, so the probe in its constructor already goes through the
    // simulation.
    usb2test::TestAdapter m_adapter;
};

TEST_F(Usb2Registers, EightBitAddressReadAndWrite) {
    m_camera->SetRegister(0x2C, 0x1234);
    int value = -1;
    ASSERT_EQ(m_adapter.ReadRegister(0x2C, &value), 1);
    EXPECT_EQ(value, 0x1234);
    ASSERT_EQ(m_adapter.WriteRegister(0x09, 0xABCD), 1);
    EXPECT_EQ(m_camera->Register(0x09), 0xABCD);
    // A read is one packet, command 12 and the address. A write is command 4, the address, then
    // the value high byte first (0xABCD goes as 0xAB, 0xCD).
    EXPECT_EQ(Sent(), (std::vector<SimPacket>{Packet({12, 0x2C}), Packet({4, 0x09, 0xAB, 0xCD})}));
    EXPECT_EQ(m_bus.OpenHandles(), 0);  // each exchange closes its handle
}

TEST_F(Usb2Registers, ReadSucceedsOnTheSecondReplyAlone) {
    m_camera->SetRegister(0x10, 0x0102);
    m_camera->Faults().failReceives = 1;  // the first reply is lost
    int value = 0;
    // The read waits for two replies and takes the value from the second, so losing only the first
    // still succeeds.
    EXPECT_EQ(m_adapter.ReadRegister(0x10, &value), 1);
    EXPECT_EQ(value, 0x0102);
    m_camera->Faults().dropReplies = 1;  // no reply at all: failure, value 0
    value = -1;
    EXPECT_EQ(m_adapter.ReadRegister(0x10, &value), 0);
    EXPECT_EQ(value, 0);
    // A failed send reports 0 and leaves the camera's register at its earlier 0x0102.
    m_camera->Faults().failSends = 1;
    EXPECT_EQ(m_adapter.WriteRegister(0x10, 1), 0);
    EXPECT_EQ(m_camera->Register(0x10), 0x0102);
}

TEST_F(Usb2Registers, SixteenBitAddressesCarryTheWideReadMarkers) {
    // A second camera of type 71 at device 1. Selecting it sends the adapter's later exchanges
    // there instead of to the fixture's camera.
    auto wide = m_bus.AddCamera(71, usb2test::kBaseName, 1);
    ASSERT_EQ(m_adapter.SelectDevice(1), 0);
    wide->ClearCalls();
    ASSERT_EQ(m_adapter.WriteRegister16(0x3040, 0xC041), 1);
    EXPECT_EQ(wide->Register(0x3040), 0xC041);
    int value = 0;
    ASSERT_EQ(m_adapter.ReadRegister16(0x3040, &value), 1);
    EXPECT_EQ(value, 0xC041);
    // The 16-bit address goes high byte first (0x3040 as 0x30, 0x40). The write follows it with
    // the value in the same order, and the read follows it with the two 0x88 marker bytes.
    EXPECT_EQ(wide->SentPackets(),
              (std::vector<SimPacket>{Packet({4, 0x30, 0x40, 0xC0, 0x41}),
                                      Packet({12, 0x30, 0x40, 0x88, 0x88})}));
    wide->Faults().dropReplies = 1;
    EXPECT_EQ(m_adapter.ReadRegister16(0x3040, &value), 0);
}

TEST_F(Usb2Registers, UserBytesAreTheCameraStoreFromEightWithTheirWait) {
    const DWORD start = m_clock.TimeGetTime();
    ASSERT_EQ(m_adapter.WriteUserByte(7, 0x5A), 1);
    // User index 7 lands at camera address 15, eight above the index.
    EXPECT_EQ(m_camera->UserByte(15), 0x5A);
    unsigned char value = 0;
    ASSERT_EQ(m_adapter.ReadUserByte(7, &value), 1);
    EXPECT_EQ(value, 0x5A);
    EXPECT_EQ(m_clock.TimeGetTime() - start, 20u);  // 10 ms after each exchange
    // The write is command 32 with the address and the byte, and the read is command 33 with the
    // address alone.
    EXPECT_EQ(Sent(), (std::vector<SimPacket>{Packet({32, 15, 0x5A}), Packet({33, 15})}));

    m_camera->ClearCalls();
    // Index 8 is refused before anything reaches the camera, and so is 0x108, whose low byte is 8.
    EXPECT_EQ(m_adapter.ReadUserByte(8, &value), 0);
    EXPECT_EQ(m_adapter.WriteUserByte(0x108, 1), 0);  // the low byte counts
    EXPECT_TRUE(Sent().empty());
    ASSERT_EQ(m_adapter.ReadUserByte(0x107, &value), 1);  // low byte 7: address 15
    EXPECT_EQ(value, 0x5A);
}

// The exchange's own result counts: a lost write or read is reported, not taken for success.
TEST_F(Usb2Registers, UserDataReportsAFailedExchange) {
    m_camera->Faults().failSends = 1;
    EXPECT_EQ(m_adapter.WriteUserData(9, 3), 0);
    EXPECT_EQ(m_camera->UserByte(9), 0);
    m_camera->Faults().dropReplies = 1;
    unsigned char value = 9;
    EXPECT_EQ(m_adapter.ReadUserData(9, &value), 0);
    // A failed read clears the output to 0 rather than leaving the caller's 9.
    EXPECT_EQ(value, 0);
}

TEST_F(Usb2Registers, EepromFromTheReachableAddressOnWithItsWaits) {
    unsigned char value = 0x77;
    // 0x17FF lies below the reachable EEPROM range, so both calls are refused with no packet sent
    // and the output untouched at 0x77.
    EXPECT_EQ(m_adapter.ReadEepromByte(0x17FF, &value), 0);
    EXPECT_EQ(m_adapter.WriteEepromByte(0x17FF, 1), 0);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(value, 0x77);

    DWORD start = m_clock.TimeGetTime();
    ASSERT_EQ(m_adapter.WriteEepromByte(0x1800, 0x42), 1);
    // On the manual clock a write waits 10 ms and a read 12 ms.
    EXPECT_EQ(m_clock.TimeGetTime() - start, 10u);
    EXPECT_EQ(m_camera->EepromByte(0x1800), 0x42);
    start = m_clock.TimeGetTime();
    ASSERT_EQ(m_adapter.ReadEepromByte(0x1800, &value), 1);
    EXPECT_EQ(m_clock.TimeGetTime() - start, 12u);
    EXPECT_EQ(value, 0x42);
    // In both packets the EEPROM address goes high byte first (0x1800 as 0x18, 0x00), and the
    // write's byte follows it.
    EXPECT_EQ(Sent(), (std::vector<SimPacket>{Packet({0x40, 0x51, 3, 0x18, 0x00, 0x42}),
                                              Packet({0x41, 0x51, 2, 1, 0x18, 0x00})}));
    // The low 16 bits decide.
    ASSERT_EQ(m_adapter.ReadEepromByte(0x11800, &value), 1);
    EXPECT_EQ(value, 0x42);
    m_camera->Faults().dropReplies = 1;
    value = 0x33;
    // Unlike the register and user-data reads, a failed EEPROM read leaves its output as it was
    // (0x33 stays).
    EXPECT_EQ(m_adapter.ReadEepromByte(0x1801, &value), 0);
    EXPECT_EQ(value, 0x33);
}

// The timing word: data above the 10-bit address, the data width + 10 before it, the value kept
// unmasked for the read-back.
TEST_F(Usb2Registers, TimingRegistersPackTheirWidthAndKeepTheUnmaskedValue) {
    // Each row holds the address, the value to write, the expected result, the packet's width byte
    // and the 32-bit word expected after it; a zero result means a refused address.
    struct Row {
        int address;
        int value;
        int result;
        int widthByte;
        uint32_t word;
    };
    // Width byte = data bits + 10. For {256, 0x12345}, 26 gives 16 data bits, so 0x2345 sits above
    // the 10-bit address: 0x2345*1024+256. For 191, 16 leaves 6 bits and 0x7F keeps 0x3F. For 384,
    // 32 leaves 22 bits and 0x400001 keeps 1.
    const Row rows[] = {
        {191, 0x7F, 1, 16, 0x3Fu * 1024 + 191},
        {200, 1, 0, 0, 0},
        {255, 1, 0, 0, 0},
        {256, 0x12345, 1, 26, 0x2345u * 1024 + 256},
        {384, 0x400001, 1, 32, 1u * 1024 + 384},
        {1023, static_cast<int>(0xFFFFFFFFu), 1, 32, 0xFFFFFFFFu},
        {1024, 0, 0, 0, 0},
        {0x10000 + 5, 2, 1, 16, 2u * 1024 + 5},  // the address is taken as 16 bits
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address);
        m_camera->ClearCalls();
        EXPECT_EQ(m_adapter.WriteTimingRegister(row.address, row.value), row.result);
        // A refused address sends nothing, and reading the same address fails as well.
        if (!row.result) {
            EXPECT_TRUE(Sent().empty());
            int value = -7;
            EXPECT_EQ(m_adapter.ReadTimingRegister(row.address, &value), 0);
            continue;
        }
        const uint32_t w = row.word;
        // The packet is command 4, the width byte, then the word low byte first.
        EXPECT_EQ(Sent(), (std::vector<SimPacket>{Packet(
                              {4, row.widthByte, static_cast<int>(w & 0xFF),
                               static_cast<int>(w >> 8 & 0xFF), static_cast<int>(w >> 16 & 0xFF),
                               static_cast<int>(w >> 24)})}));
        int value = 0;
        ASSERT_EQ(m_adapter.ReadTimingRegister(row.address, &value), 1);
        // The read-back returns the value as written, not the masked field in the word, because
        // the adapter keeps the unmasked value.
        EXPECT_EQ(value, row.value);
    }
    EXPECT_EQ(m_bus.OpenHandles(), 0);
}

TEST_F(Usb2Registers, AFailedTimingWriteKeepsTheShadow) {
    ASSERT_EQ(m_adapter.WriteTimingRegister(300, 7), 1);
    m_camera->Faults().failSends = 1;
    EXPECT_EQ(m_adapter.WriteTimingRegister(300, 9), 0);
    int value = 0;
    ASSERT_EQ(m_adapter.ReadTimingRegister(300, &value), 1);
    // The failed write of 9 did not replace the kept 7.
    EXPECT_EQ(value, 7);
}

TEST_F(Usb2Registers, EveryExchangeFailsWithoutTheDevice) {
    // Once unplugged, every register, user-byte and EEPROM call returns 0, the register read still
    // clears its output, and no handle is left open.
    m_camera->Unplug();
    int value = 5;
    unsigned char byte = 5;
    EXPECT_EQ(m_adapter.ReadRegister(1, &value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(m_adapter.WriteRegister(1, 1), 0);
    EXPECT_EQ(m_adapter.ReadRegister16(1, &value), 0);
    EXPECT_EQ(m_adapter.WriteRegister16(1, 1), 0);
    EXPECT_EQ(m_adapter.ReadUserByte(0, &byte), 0);
    EXPECT_EQ(m_adapter.WriteUserByte(0, 1), 0);
    EXPECT_EQ(m_adapter.ReadEepromByte(0x1800, &byte), 0);
    EXPECT_EQ(m_adapter.WriteEepromByte(0x1800, 1), 0);
    EXPECT_EQ(m_bus.OpenHandles(), 0);
}

}  // namespace
