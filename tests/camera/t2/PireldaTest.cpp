// The T2 controller's requests on the control endpoint: each frame byte for byte as the camera
// got it, the values that come back, the I2C devices behind the requests (FPGA, second device,
// EEPROM) with their framing, locks' pauses and limits, short and failed replies, the device
// selection, the port and pipe operations and the display names.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "PireldaFixture.h"
#include "camera/t2/Fx3DisplayNames.h"

using dv::sim::SimFx3I2c;
using testing_support::Fx3Le;
using testing_support::Fx3VendorFrame;

namespace {

// Gives the tests a short fixture name; each test starts from the fixture's 0x3020 camera, already
// enumerated, selected and booted, with its request and I2C logs cleared.
class Pirelda : public PireldaFixture {};

// Every vendor request: the 102-byte frame the camera got, and a handle of its own closed after.
TEST_F(Pirelda, EachRequestFrameIsByteExact) {
    // Receives the 64-byte device-info block for B0 and is the source for B1.
    uint8_t block[64];
    uint8_t byte = 0;
    uint32_t word = 0;
    // Payload for the 0x30 row: the frame carries these three bytes as its data, 3 as its length
    // field and 0x20 as the device address.
    const uint8_t i2c[3] = {0x30, 0x1A, 0x5C};
    // The 0x31 row reads 2 bytes. The expected frame shows the read address as 0x21, the given
    // 0x20 with its low bit set.
    uint8_t i2cIn[2];
    // Each row pairs a call with the frame it must produce. The first bytes 0x40 and 0xC0 are the
    // USB vendor request types for host-to-device and device-to-host, and 0x42 is the vendor type
    // with an endpoint recipient. The D0 rows show address 0x8123 split into 0x8000 and 0x0123,
    // while the 3E row sends both address and value big-endian in the data.
    const struct {
        const char* name;
        std::function<int()> call;
        std::vector<uint8_t> expected;
    } rows[] = {
        {"B0", [&] { return m_pirelda.ReadDeviceInfo(block); }, Fx3VendorFrame(0xC0, 0xB0, 0, 0)},
        {"B1", [&] { return m_pirelda.WriteDeviceInfo(block); }, Fx3VendorFrame(0xC0, 0xB1, 0, 0)},
        {"C0", [&] { return m_pirelda.SendRequestC0(); }, Fx3VendorFrame(0x40, 0xC0, 0, 0)},
        {"C3", [&] { return m_pirelda.GetFpgaReadyFlag(&byte); }, Fx3VendorFrame(0xC0, 0xC3, 0, 0)},
        {"CC", [&] { return m_pirelda.SendRequestCC(); }, Fx3VendorFrame(0x42, 0xCC, 0, 0)},
        {"30", [&] { return m_pirelda.WriteI2c(0x20, i2c, 3, 3000); },
         Fx3VendorFrame(0x40, 0x30, 3, 0x20, {0x30, 0x1A, 0x5C})},
        {"31", [&] { return m_pirelda.ReadI2c(0x20, i2cIn, 2, 3000); },
         Fx3VendorFrame(0xC0, 0x31, 2, 0x21)},
        {"D0", [&] { return m_pirelda.WriteRequestD0(0x8123, 0x11223344, 3000); },
         Fx3VendorFrame(0x40, 0xD0, 0x8000, 0x0123, {0x44, 0x33, 0x22, 0x11})},
        {"D0 first bank", [&] { return m_pirelda.WriteRequestD0(0x0042, 7, 3000); },
         Fx3VendorFrame(0x40, 0xD0, 0, 0x0042, {7, 0, 0, 0})},
        {"D1", [&] { return m_pirelda.ReadRequestD1(0x8123, &word, 3000); },
         Fx3VendorFrame(0xC0, 0xD1, 0, 0x8123)},
        {"3C", [&] { return m_pirelda.WriteRequest3C(0xA5); }, Fx3VendorFrame(0x40, 0x3C, 0, 0, {0xA5})},
        {"3D", [&] { return m_pirelda.ReadRequest3D(&byte); }, Fx3VendorFrame(0xC0, 0x3D, 0, 0)},
        {"3E", [&] { return m_pirelda.WriteRequest3E(0x1234, 0xABCD, 3000); },
         Fx3VendorFrame(0x40, 0x3E, 0, 0, {0x12, 0x34, 0xAB, 0xCD})},
        {"3F", [&] { return m_pirelda.ReadRequest3F(0x1234, &word, 3000); },
         Fx3VendorFrame(0xC0, 0x3F, 0x1234, 0)},
    };
    // Clearing the log per row leaves exactly one request to inspect. Counting opens around the
    // call checks that the request opened one handle of its own and closed it again.
    for (const auto& row : rows) {
        m_camera->ClearLogs();
        const int opensBefore = m_bus.OpenCalls();
        EXPECT_EQ(row.call(), 1) << row.name;
        const auto log = m_camera->Requests();
        ASSERT_EQ(log.size(), 1u) << row.name;
        EXPECT_EQ(log[0].code, dv::kFx3IoctlControlTransfer) << row.name;
        // The first 38 bytes of the expected frame are the header. Anything past them is the
        // payload, which the log keeps separately in its data field.
        EXPECT_EQ(std::memcmp(log[0].header.data(), row.expected.data(), 38), 0) << row.name;
        EXPECT_EQ(log[0].data, std::vector<uint8_t>(row.expected.begin() + 38, row.expected.end()))
            << row.name;
        // Reads and writes alike go out with a 102-byte buffer, which leaves 64 bytes beyond the
        // 38-byte header.
        EXPECT_EQ(log[0].outSize, 102u) << row.name;
        EXPECT_EQ(m_bus.OpenCalls() - opensBefore, 1) << row.name;
        EXPECT_EQ(m_bus.OpenHandles(), 0) << row.name;
    }
}

// C2 is the one request that needs the handle from EnsureOpen: without that handle it returns 0
// and sends nothing. With it, no new open happens and the handle stays open until CloseDevice.
TEST_F(Pirelda, RequestC2GoesOnTheLongLivedHandle) {
    EXPECT_EQ(m_pirelda.SendRequestC2(), 0);  // no handle yet
    EXPECT_TRUE(m_camera->Requests().empty());
    ASSERT_EQ(m_pirelda.EnsureOpen(), 1);
    const int opens = m_bus.OpenCalls();
    ASSERT_EQ(m_pirelda.SendRequestC2(), 1);
    EXPECT_EQ(m_bus.OpenCalls(), opens);
    const auto log = Controls();
    ASSERT_EQ(log.size(), 1u);
    const auto expected = Fx3VendorFrame(0x42, 0xC2, 0, 0);
    EXPECT_EQ(std::memcmp(log[0].header.data(), expected.data(), 38), 0);
    EXPECT_EQ(m_bus.OpenHandles(), 1);
    m_pirelda.CloseDevice();
    EXPECT_EQ(m_bus.OpenHandles(), 0);
}

// Replies reach the caller's buffers. The FPGA-ready flag follows the simulated camera's state,
// and it is overwritten even when the camera reports not ready.
TEST_F(Pirelda, RepliesComeBackToTheCaller) {
    uint8_t block[64] = {};
    ASSERT_EQ(m_pirelda.ReadDeviceInfo(block), 1);
    EXPECT_EQ(std::memcmp(block, m_camera->DeviceInfo().data(), 64), 0);
    uint8_t flag = 9;
    ASSERT_EQ(m_pirelda.GetFpgaReadyFlag(&flag), 1);
    EXPECT_EQ(flag, 1);
    m_camera->SetFpgaReady(false);
    ASSERT_EQ(m_pirelda.GetFpgaReadyFlag(&flag), 1);
    EXPECT_EQ(flag, 0);
    // The two banks of 0xD0/0xD1 are apart; a read gives the low 16 bits.
    ASSERT_EQ(m_pirelda.WriteRequestD0(0x0123, 0x00050006, 3000), 1);
    // Bit 15 of the address picks the bank, so this write leaves the 0x0123 value untouched. The
    // read of 0x0123 then returns 0x0006, only the low 16 bits of 0x00050006.
    ASSERT_EQ(m_pirelda.WriteRequestD0(0x8123, 0x0000BEEF, 3000), 1);
    uint32_t word = 0xFFFFFFFF;
    ASSERT_EQ(m_pirelda.ReadRequestD1(0x0123, &word, 3000), 1);
    EXPECT_EQ(word, 0x0006u);
    ASSERT_EQ(m_pirelda.ReadRequestD1(0x8123, &word, 3000), 1);
    EXPECT_EQ(word, 0xBEEFu);
    ASSERT_EQ(m_pirelda.WriteRequest3E(0x3012, 0x04B0, 3000), 1);
    EXPECT_EQ(m_camera->Register3E(0x3012), 0x04B0);
    word = 0xFFFFFFFF;
    ASSERT_EQ(m_pirelda.ReadRequest3F(0x3012, &word, 3000), 1);
    EXPECT_EQ(word, 0x04B0u);
    // 0x3C/0x3D hold one byte with no address, so a write followed by a read returns the same
    // byte.
    ASSERT_EQ(m_pirelda.WriteRequest3C(0x77), 1);
    uint8_t byte = 0;
    ASSERT_EQ(m_pirelda.ReadRequest3D(&byte), 1);
    EXPECT_EQ(byte, 0x77);
}

// The FPGA sits at I2C address 0x40 for writes and 0x41 for reads. Each register read is a
// one-byte write of the register number followed by a read. The version combines register 0x11 as
// the high byte with 0x10 as the low byte, so 0x01 and 0x05 give 0x0105.
TEST_F(Pirelda, FpgaRegistersGoThroughTheFpgasI2cFraming) {
    m_camera->SetFpgaRegister(0x10, 0x05);
    m_camera->SetFpgaRegister(0x11, 0x01);
    uint16_t version = 0;
    ASSERT_EQ(m_pirelda.GetFpgaVersion(&version), 1);
    EXPECT_EQ(version, 0x0105);
    ASSERT_EQ(m_pirelda.WriteFpgaRegister(0x6C, 0x5A), 1);
    EXPECT_EQ(m_camera->FpgaRegister(0x6C), 0x5A);
    const std::vector<SimFx3I2c> log = m_camera->I2cLog();
    const std::vector<SimFx3I2c> expected = {
        {0x40, {0x10}}, {0x41, {0x10, 0x05}}, {0x40, {0x11}}, {0x41, {0x11, 0x01}},
        {0x40, {0x6C, 0x00, 0x5A}}};
    ASSERT_EQ(log.size(), expected.size());
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].address, expected[i].address) << i;
        EXPECT_EQ(log[i].bytes, expected[i].bytes) << i;
    }
    // With a control transfer failing, the version read reports 0 instead of a stale value.
    m_camera->Faults().failControls = 1;
    EXPECT_EQ(m_pirelda.GetFpgaVersion(&version), 0);
}

// The second device is addressed at 0x5A/0x5B with one-byte registers. The EEPROM is at 0xA2/0xA3
// with a big-endian 16-bit address, so 0x1234 goes out as 0x12, 0x34.
TEST_F(Pirelda, TheSecondDeviceAndTheEepromWithTheirPauses) {
    ASSERT_EQ(m_pirelda.WriteI2cDevice2(0x28, 3), 1);
    EXPECT_EQ(m_camera->Device2Register(0x28), 3);
    uint8_t value = 0;
    ASSERT_EQ(m_pirelda.ReadI2cDevice2(0x28, &value), 1);
    EXPECT_EQ(value, 3);

    // The clock is manual, so the elapsed time is exactly the pause the controller takes: 14 for
    // an EEPROM write and 10 for a read.
    DWORD start = m_clock.TimeGetTime();
    ASSERT_EQ(m_pirelda.WriteEepromByte(0x1234, 0xC7), 1);
    EXPECT_EQ(m_clock.TimeGetTime() - start, 14u);
    EXPECT_EQ(m_camera->EepromByte(0x1234), 0xC7);
    start = m_clock.TimeGetTime();
    ASSERT_EQ(m_pirelda.ReadEepromByte(0x1234, &value), 1);
    EXPECT_EQ(m_clock.TimeGetTime() - start, 10u);
    EXPECT_EQ(value, 0xC7);

    const std::vector<SimFx3I2c> log = m_camera->I2cLog();
    const std::vector<SimFx3I2c> expected = {{0x5A, {0x28, 3}}, {0x5A, {0x28}}, {0x5B, {3}},
                                             {0xA2, {0x12, 0x34, 0xC7}}, {0xA2, {0x12, 0x34}},
                                             {0xA3, {0xC7}}};
    ASSERT_EQ(log.size(), expected.size());
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].address, expected[i].address) << i;
        EXPECT_EQ(log[i].bytes, expected[i].bytes) << i;
    }
}

// The sensor behind 0x20 uses big-endian 16-bit registers and values: bytes 0x30 0x1A 0x10 0xDC
// store 0x10DC at 0x301A.
TEST_F(Pirelda, SensorRegistersThroughRawI2c) {
    // The 0x3020 camera's sensor: 16-bit addresses and values at 0x20.
    const uint8_t write[4] = {0x30, 0x1A, 0x10, 0xDC};
    ASSERT_EQ(m_pirelda.WriteI2c(0x20, write, 4, 3000), 1);
    EXPECT_EQ(m_camera->SensorRegister(0x20, 0x301A), 0x10DCu);
    // Sending only the two address bytes sets the register to read. The read at 0x21 then returns
    // the value high byte first.
    ASSERT_EQ(m_pirelda.WriteI2c(0x20, write, 2, 3000), 1);
    uint8_t read[2] = {};
    ASSERT_EQ(m_pirelda.ReadI2c(0x21, read, 2, 3000), 1);
    EXPECT_EQ(read[0], 0x10);
    EXPECT_EQ(read[1], 0xDC);
    // No device answers at 0x22, so the write reports 0.
    EXPECT_EQ(m_pirelda.WriteI2c(0x22, write, 4, 3000), 0);  // nobody there
}

// Lengths of 0 and 65 are refused before any request is sent, so the log stays empty. 64 goes
// through, and the two header bytes at offset 2 carry that length.
TEST_F(Pirelda, I2cTakesAtMost64Bytes) {
    std::vector<uint8_t> bytes(65, 0);
    bytes[0] = 0x00;
    bytes[1] = 0x10;  // EEPROM address 0x0010
    EXPECT_EQ(m_pirelda.WriteI2c(0xA2, bytes.data(), 65, 3000), 0);
    EXPECT_EQ(m_pirelda.ReadI2c(0xA3, bytes.data(), 65, 3000), 0);
    EXPECT_EQ(m_pirelda.WriteI2c(0xA2, bytes.data(), 0, 3000), 0);
    EXPECT_TRUE(m_camera->Requests().empty());
    EXPECT_EQ(m_pirelda.WriteI2c(0xA2, bytes.data(), 64, 3000), 1);
    EXPECT_EQ(m_pirelda.ReadI2c(0xA3, bytes.data(), 64, 3000), 1);
    const auto log = Controls();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(Fx3Le(&log[0].header[2], 2), 64u);
    EXPECT_EQ(Fx3Le(&log[1].header[2], 2), 64u);
}

// A reply shorter than asked fails and leaves the caller's data as it was.
TEST_F(Pirelda, ShortRepliesFailAndLeaveTheCallersDataAlone) {
    uint8_t block[64];
    std::memset(block, 0xEE, sizeof(block));
    uint8_t byte = 0xEE;
    uint32_t word = 0xEEEEEEEE;
    uint8_t bytes[2] = {0xEE, 0xEE};
    const struct {
        const char* name;
        std::function<int()> call;
    } rows[] = {
        {"B0", [&] { return m_pirelda.ReadDeviceInfo(block); }},
        {"B1", [&] { return m_pirelda.WriteDeviceInfo(block); }},
        {"C3", [&] { return m_pirelda.GetFpgaReadyFlag(&byte); }},
        {"D1", [&] { return m_pirelda.ReadRequestD1(0x10, &word, 3000); }},
        {"31", [&] { return m_pirelda.ReadI2c(0xA3, bytes, 2, 3000); }},
        {"3F", [&] { return m_pirelda.ReadRequest3F(0x10, &word, 3000); }},
        {"3D", [&] { return m_pirelda.ReadRequest3D(&byte); }},
    };
    // Each row runs three faults in turn: a short reply, a reply with no data, and a failed
    // control transfer. Only 0x3F accepts a short reply, because one of its two bytes still
    // arrives.
    for (const auto& row : rows) {
        m_camera->Faults().shortReplies = 1;
        // Any data is enough for 0x3F (one of its two bytes comes); none fails.
        EXPECT_EQ(row.call(), row.name == std::string("3F") ? 1 : 0) << row.name;
        m_camera->Faults().shortReplies = 0;
        m_camera->Faults().silentReplies = 1;
        EXPECT_EQ(row.call(), 0) << row.name;
        m_camera->Faults().failControls = 1;
        EXPECT_EQ(row.call(), 0) << row.name;
    }
    // No failing call, B1 included, wrote into the caller's block or byte array.
    for (uint8_t b : block) EXPECT_EQ(b, 0xEE);
    EXPECT_EQ(bytes[0], 0xEE);
    EXPECT_EQ(bytes[1], 0xEE);
}

// A failed selection still closes the handle EnsureOpen opened. Indexes past the enumerated table,
// negative ones, and entries that no longer open are all refused.
TEST_F(Pirelda, SelectDeviceAcceptsOnlyEntriesThatOpen) {
    ASSERT_EQ(m_pirelda.EnsureOpen(), 1);
    EXPECT_EQ(m_pirelda.SelectDevice(1), 0);  // beyond the table
    EXPECT_EQ(m_pirelda.DeviceHandle(), nullptr);  // closed all the same
    EXPECT_EQ(m_pirelda.SelectDevice(-1), 0);
    auto second = m_bus.AddCamera(19);
    ASSERT_EQ(m_pirelda.EnumerateDevices(), 2);
    ASSERT_EQ(m_pirelda.SelectDevice(1), 1);
    EXPECT_EQ(m_pirelda.SelectedIndex(), 1);
    second->Unplug();
    EXPECT_EQ(m_pirelda.SelectDevice(1), 0);
    // A refused selection keeps the index of the last accepted device.
    EXPECT_EQ(m_pirelda.SelectedIndex(), 1);  // the last accepted one stays
    EXPECT_EQ(m_bus.OpenHandles(), 0);
}

// The fixture's SetUp already booted once, so the buffer exists from the start. Boot's only
// request is a port reset, and Close releases both the transfer buffer and the handle.
TEST_F(Pirelda, BootResetsThePortAndCloseFreesTheBuffer) {
    EXPECT_TRUE(m_pirelda.HasTransferBuffer());
    ASSERT_EQ(m_pirelda.Boot(), 1);
    const auto log = m_camera->Requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].code, dv::kFx3IoctlResetPort);
    ASSERT_EQ(m_pirelda.EnsureOpen(), 1);
    EXPECT_EQ(m_pirelda.Close(), 1);
    EXPECT_FALSE(m_pirelda.HasTransferBuffer());
    EXPECT_EQ(m_pirelda.DeviceHandle(), nullptr);
    EXPECT_EQ(m_bus.OpenHandles(), 0);
}

// Query, pipe reset and port reset each open and close a handle of their own; the pipe reset
// carries endpoint 0x81 as its one data byte. Once the camera is unplugged, they fail with 0.
TEST_F(Pirelda, PortPipeAndQueryEachOnAHandleOfTheirOwn) {
    m_camera->SetQueryWord(0xCAFE0001);
    DWORD word = 0;
    ASSERT_EQ(m_pirelda.QueryDeviceStatus(&word), 1);
    EXPECT_EQ(word, 0xCAFE0001u);
    ASSERT_EQ(m_pirelda.ResetDevicePipe(0x81), 1);
    ASSERT_EQ(m_pirelda.ResetDevicePort(), 1);
    const auto log = m_camera->Requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].code, dv::kFx3IoctlQuery);
    EXPECT_EQ(log[1].code, dv::kFx3IoctlResetPipe);
    EXPECT_EQ(log[1].data, std::vector<uint8_t>{0x81});
    EXPECT_EQ(log[2].code, dv::kFx3IoctlResetPort);
    EXPECT_EQ(m_bus.OpenHandles(), 0);
    m_camera->Unplug();
    EXPECT_EQ(m_pirelda.QueryDeviceStatus(&word), 0);
    EXPECT_EQ(m_pirelda.ResetDevicePort(), 0);
}

// Index 0 is the fixture's 0x3020 camera, index 1 a model with no display name, and index 2 a
// second 0x3020.
TEST_F(Pirelda, DisplayNamesCarryTheInstanceNumber) {
    m_bus.AddCameraWithProductId(0x3090);  // a model without a display name
    m_bus.AddCameraWithProductId(0x3020);
    ASSERT_EQ(m_pirelda.EnumerateDevices(), 3);
    wchar_t name[64];
    ASSERT_EQ(m_pirelda.GetDeviceDisplayName(0, name, 64), 1);
    wchar_t expected[64];
    dv::FormatWide(expected, FindFx3DisplayNameFormat(0x3020), 0);
    EXPECT_EQ(std::wstring(name), expected);
    EXPECT_EQ(std::wstring(name).substr(std::wstring(name).size() - 3), L"_00");
    ASSERT_EQ(m_pirelda.GetDeviceDisplayName(2, name, 64), 1);
    // The instance number counts cameras of the same model, so the 0x3020 at index 2 gets _01, not
    // _02.
    EXPECT_EQ(std::wstring(name).substr(std::wstring(name).size() - 3), L"_01");
    // A model without a name fails, as do indexes past the three entries and negative ones.
    EXPECT_EQ(m_pirelda.GetDeviceDisplayName(1, name, 64), 0);
    EXPECT_EQ(m_pirelda.GetDeviceDisplayName(3, name, 64), 0);
    EXPECT_EQ(m_pirelda.GetDeviceDisplayName(-1, name, 64), 0);
}

// Every table entry must end in _%02d with no other field and have a distinct product id.
TEST(Fx3DisplayNames, FourteenDistinctModelsEachWithOneInstanceField) {
    for (int i = 0; i < kFx3DisplayNameCount; ++i) {
        const std::wstring format = kFx3DisplayNames[i].format;
        EXPECT_EQ(format.substr(format.size() - 5), L"_%02d") << i;
        // In the five-character tail "_%02d" the '%' sits four characters from the end, so finding
        // it there first means it is the only field.
        EXPECT_EQ(format.find(L'%'), format.size() - 4) << i;  // no other field
        for (int j = 0; j < i; ++j) EXPECT_NE(kFx3DisplayNames[i].productId, kFx3DisplayNames[j].productId);
    }
    EXPECT_EQ(FindFx3DisplayNameFormat(0x3350), nullptr);
    wchar_t small[4];
    // A 4-character buffer cannot hold the name, so formatting fails instead of cutting it short.
    EXPECT_FALSE(FormatFx3DisplayName(0x3020, 1, small, 4));  // does not fit
}

}  // namespace
