// The Nox base against simulated cameras: FPGA registers, the general I2C read, user bytes in the
// EEPROM, the transfer programming at the end of a window with its large-frame switch, the depth
// switch per type group, refused device numbers and deletion through the base pointer.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <vector>

#include "camera/usb2/nox/NoxCmosModels.h"
#include "camera/usb2/nox/NoxSimFixture.h"

namespace {

using noxtest::Writes;
using usb2test::Packet;

class NoxBase : public noxtest::NoxTest {};

// Writing 0x1A5 sends only its low byte 0xA5 under command 37, and the read under command 38
// carries just the register address, so FPGA registers keep 8 bits.
TEST_F(NoxBase, FpgaRegistersHoldOneByte) {
    auto model = Make<CModel45Sdk>(45);
    m_camera->ClearCalls();
    EXPECT_EQ(model->WriteFpgaRegister(48, 0x1A5), 1);
    EXPECT_EQ(m_camera->SentPackets(), (std::vector<dv::sim::SimPacket>{Packet({37, 48, 0xA5})}));
    int value = -1;
    EXPECT_EQ(model->ReadFpgaRegister(48, &value), 1);
    EXPECT_EQ(value, 0xA5);
    EXPECT_EQ(m_camera->SentPackets().back(), Packet({38, 48}));

    // Unplugged: the read fails and leaves the caller's preset value alone.
    m_camera->Unplug();
    value = 0;
    EXPECT_EQ(model->ReadFpgaRegister(48, &value), 0);
    EXPECT_EQ(value, 0);
    value = 77;
    EXPECT_EQ(model->ReadFpgaRegister(48, &value), 0);
    EXPECT_EQ(value, 77);
    EXPECT_EQ(model->WriteFpgaRegister(48, 1), 0);
    // A reply that never comes: 0 with the value 0.
    m_camera->Plug();
    // The camera stays plugged but loses one reply; unlike the unplugged reads above, this failure
    // overwrites the preset 77 with 0.
    m_camera->Faults().dropReplies = 1;
    EXPECT_EQ(model->ReadFpgaRegister(48, &value), 0);
    EXPECT_EQ(value, 0);
    // No device handle may stay open after these failed exchanges.
    EXPECT_EQ(m_bus.OpenHandles(), 0);
}

TEST_F(NoxBase, I2cReadLengthsAndAddressWidths) {
    auto model = Make<CModel45Sdk>(45);
    ASSERT_EQ(model->WriteEepromByte(0x1800, 0x34), 1);
    ASSERT_EQ(model->WriteEepromByte(0x1801, 0x12), 1);
    m_camera->ClearCalls();
    uint32_t value = 0xFFFFFFFF;
    // The packet carries 0x41, the device, the address width, the length, then the address high
    // byte first; 0x34 at 0x1800 and 0x12 at 0x1801 come back as 0x1234, the first byte lowest.
    EXPECT_EQ(model->ReadI2c(0x51, 2, 0x1800, 2, &value), 0);
    EXPECT_EQ(value, 0x1234u);
    EXPECT_EQ(m_camera->SentPackets(),
              (std::vector<dv::sim::SimPacket>{Packet({0x41, 0x51, 2, 2, 0x18, 0x00})}));
    value = 0xFFFFFFFF;
    // Five bytes do not fit a 32-bit value: the call still returns 0 but clears the value from
    // 0xFFFFFFFF to 0.
    EXPECT_EQ(model->ReadI2c(0x51, 2, 0x1800, 5, &value), 0);  // too long for the value
    EXPECT_EQ(value, 0u);
    // A device beside the sensor with one address byte.
    m_camera->SetI2cByte(0x48, 0x9A, 0x5E);
    m_camera->SetI2cByte(0x48, 0x9B, 0x01);
    m_camera->ClearCalls();
    // With address width 1 only the single byte 0x9A is sent; 0x5E and 0x01 read back as 0x015E.
    EXPECT_EQ(model->ReadI2c(0x48, 1, 0x9A, 2, &value), 0);
    EXPECT_EQ(value, 0x015Eu);
    EXPECT_EQ(m_camera->SentPackets(),
              (std::vector<dv::sim::SimPacket>{Packet({0x41, 0x48, 1, 2, 0x9A})}));
    // The record's form: 1 with the bytes.
    unsigned char bytes[2] = {};
    EXPECT_EQ(model->ReadI2c(0x51, 2, 0x1800, 2, bytes), 1);
    EXPECT_EQ(bytes[0], 0x34);
    EXPECT_EQ(bytes[1], 0x12);

    m_camera->Unplug();
    value = 5;
    // Unplugged, the value form returns nonzero while the byte form returns 0, so the two forms
    // use opposite success codes.
    EXPECT_NE(model->ReadI2c(0x51, 2, 0x1800, 1, &value), 0);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(model->ReadI2c(0x51, 2, 0x1800, 1, bytes), 0);
    EXPECT_EQ(m_bus.OpenHandles(), 0);
}

TEST_F(NoxBase, UserBytesLiveInTheEepromFrom0x1800) {
    auto model = Make<CModel45Sdk>(45);
    m_camera->ClearCalls();
    // User offset 200 lands at EEPROM 0x1800 + 200; the write packet names device 0x51, then 3 for
    // the three bytes that follow: 0x18, 200 and the value.
    EXPECT_EQ(model->WriteUserByte(200, 0x5C), 1);
    EXPECT_EQ(m_camera->EepromByte(0x1800 + 200), 0x5C);
    EXPECT_EQ(m_camera->SentPackets(),
              (std::vector<dv::sim::SimPacket>{Packet({0x40, 0x51, 3, 0x18, 200, 0x5C})}));
    unsigned char value = 0;
    EXPECT_EQ(model->ReadUserByte(200, &value), 1);
    EXPECT_EQ(value, 0x5C);
    // Offset 3 was never written, so it reads as 0xFF, through a read packet of width 2 and length
    // 1.
    EXPECT_EQ(model->ReadUserByte(3, &value), 1);
    EXPECT_EQ(value, 0xFF);  // an erased byte
    EXPECT_EQ(m_camera->SentPackets().back(), Packet({0x41, 0x51, 2, 1, 0x18, 3}));
}

TEST_F(NoxBase, TransferProgrammingAndTheLargeFrameSwitch) {
    auto model = Make<CModel45Sdk>(45);
    // In 8-bit mode the second pair turns on from 3072000 bytes (3070976 stays off); in 16-bit
    // mode from 1536000 (1535000 stays off), half the byte count.
    struct Row {
        int bytes, sixteen, secondPair;
    } rows[] = {
        {1310720, 0, 0}, {1310720, 1, 0}, {3145728, 0, 1}, {3072000, 0, 1},
        {3070976, 0, 0}, {1536000, 1, 1}, {1535000, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        ASSERT_EQ(model->SetBitMode16(row.sixteen), 1);
        m_camera->ClearCalls();
        const DWORD before = m_clock.TimeGetTime();
        EXPECT_EQ(model->ProgramFrameTransfer(row.bytes), 0);
        // Each programming advances the manual clock by exactly 100 ms, so the wait is part of the
        // sequence.
        EXPECT_EQ(m_clock.TimeGetTime() - before, 100u);
        // The count goes to FPGA registers 0 to 3 low byte first: 1310720 is 0x140000, giving
        // 0x00, 0x00, 0x14, 0x00.
        EXPECT_EQ(FpgaWrites(), (Writes{{0, row.bytes & 0xFF}, {1, (row.bytes >> 8) & 0xFF},
                                        {2, (row.bytes >> 16) & 0xFF}, {3, row.bytes >> 24}}));
        EXPECT_EQ(model->GetProgrammedTransfer(), row.bytes);
        EXPECT_EQ(model->GetSecondPair(), row.secondPair);
        EXPECT_EQ(model->GetSyncSecondPair(), row.secondPair);
    }
    m_camera->Unplug();
    // A failed exchange here reports USB2_PACKET_FAILED, not the 0 of success.
    EXPECT_EQ(model->ProgramFrameTransfer(4096), USB2_PACKET_FAILED);
}

TEST_F(NoxBase, WindowsSwitchToTheSecondPairFromThreeMillionBytes) {
    auto model = Make<CModel45Sdk>(45);
    EXPECT_EQ(model->GetTransferBytes(), 1310720);
    EXPECT_EQ(model->GetSecondPair(), 0);
    ASSERT_EQ(model->SetBitMode16(1), 1);
    ASSERT_EQ(model->SetCaptureWindow(0, 0, 1280, 1024, 0), 0);
    EXPECT_EQ(model->GetSecondPair(), 0);  // 2,621,440 bytes moved
    // Make puts a type-50 camera in m_camera while the type-45 model still exists; its default
    // 3145728 bytes is above 3072000, so both pair flags start on.
    auto big = Make<CModel50Sdk>(50);
    EXPECT_EQ(big->GetTransferBytes(), 3145728);
    EXPECT_EQ(big->GetSecondPair(), 1);
    EXPECT_EQ(big->GetSyncSecondPair(), 1);
}

TEST_F(NoxBase, DepthSwitchPerTypeGroup) {
    struct Row {
        int type, value16, value8;
        bool start;
    } rows[] = {{44, 1, 0, false}, {45, 1, 0, false}, {50, 1, 0, false}, {51, 0x85, 0x84, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        m_camera = m_bus.AddCamera(row.type, 0);
        std::unique_ptr<CQVMSdkLib> model;
        switch (row.type) {
        case 44: model = std::make_unique<CModel44Sdk>(); break;
        case 45: model = std::make_unique<CModel45Sdk>(); break;
        case 50: model = std::make_unique<CModel50Sdk>(); break;
        default: model = std::make_unique<CModel51Sdk>(); break;
        }
        // Switching on and then off checks both values and that the simulated camera follows each.
        for (int on : {1, 0}) {
            m_camera->ClearCalls();
            EXPECT_EQ(model->SetBitMode16(on), 1);
            std::vector<dv::sim::SimPacket> expected = {Packet({10, 1}),
                                                        Packet({37, 14, on ? row.value16 : row.value8})};
            if (row.start) expected.push_back(Packet({1}));
            EXPECT_EQ(m_camera->SentPackets(), expected);
            EXPECT_EQ(model->GetBitMode16(), on);
            EXPECT_EQ(m_camera->SixteenBit(), on == 1);
        }
        m_camera->Unplug();
        EXPECT_EQ(model->SetBitMode16(1), 0);  // the exchanges' real result
        // The model is destroyed before its camera is removed, and the next row adds a new camera
        // at device 0 for the next type.
        model.reset();
        m_bus.RemoveCamera(m_camera->Path());
    }
}

TEST_F(NoxBase, DeviceNumberAboveEightIsRefusedBeforeAnyExchange) {
    auto model = Make<CModel45Sdk>(45);
    m_camera->ClearCalls();
    // Number 9 is refused with no packet sent, while 1 passes the range check and fails only
    // because no camera is there.
    EXPECT_EQ(model->SelectDevice(9), USB2_BAD_DEVICE_NUMBER);
    EXPECT_TRUE(m_camera->SentPackets().empty());
    EXPECT_EQ(model->SelectDevice(1), USB2_OPEN_FAILED);  // no camera there
}

// Deleting models through the base pointer runs their whole destructor chain: the ring slots,
// the transfer buffer and every device handle are given back, so many models in turn take no
// more address space than one.
TEST_F(NoxBase, DeletionThroughTheBasePointerFreesEverything) {
    m_camera = m_bus.AddCamera(45, 0);
    auto available = [] {
        MEMORYSTATUSEX status{};
        status.dwLength = sizeof(status);
        GlobalMemoryStatusEx(&status);
        return status.ullAvailVirtual;
    };
    // The first model pays one-time process costs, so measuring starts after it.
    delete static_cast<CQVMSdkLib*>(new CModel45Sdk);  // first-use costs of the process
    const unsigned long long before = available();
    constexpr int kModels = 40;  // about 17 MB of buffers each
    for (int i = 0; i < kModels; ++i) {
        CQVMSdkLib* model = new CModel45Sdk;
        // At least four ring slots must exist for slot 3 to be asked for.
        ASSERT_GE(model->m_nBufferCount, 4);
        ASSERT_NE(model->GetRingSlot(3), nullptr);
        // Only the first model runs a capture, so the loop also covers a model that started and
        // stopped one.
        if (i == 0) {
            ASSERT_EQ(model->StartCapture(), 0);
            EXPECT_EQ(model->StopCapture(), 0);
        }
        delete model;
    }
    const unsigned long long after = available();
    // The drop is clamped at zero when memory grew; 40 models at about 17 MB each would lose some
    // 680 MB, far above the 64 MB bound.
    EXPECT_LT(before > after ? before - after : 0, 64ull << 20) << "address space kept by deleted models";
    EXPECT_EQ(m_bus.OpenHandles(), 0);
}

}  // namespace
