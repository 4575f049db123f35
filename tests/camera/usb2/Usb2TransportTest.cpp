// The driver transport against the simulated camera: the bytes and IOCTL codes of every packet
// helper, the two-reply read exchanges, time-outs and the results of absent handles and devices.
#include <gtest/gtest.h>

#include <cstring>

#include "Usb2SimFixture.h"
#include "camera/usb2/Usb2Transport.h"

using namespace usb2test;
using dv::sim::SimPacket;

namespace {

class Usb2Transport : public Usb2SimTest {
protected:
    // The test camera's driver path is opened directly, with no adapter, so each test drives the
    // transport functions on a raw handle.
    void SetUp() override {
        m_camera = AddCamera();
        ASSERT_EQ(OpenDriver(&m_handle, "\\\\.\\vlmu2test-0"), 1);
        ASSERT_NE(m_handle, nullptr);
    }
    // Closing the handle here lets every test also check its own cleanup: no handle and no timer
    // period may remain open.
    void TearDown() override {
        CloseDriver(&m_handle);
        EXPECT_EQ(m_bus.OpenHandles(), 0);
        EXPECT_EQ(m_clock.OpenPeriods(), 0);  // every timer bracket closed
    }
    std::shared_ptr<dv::sim::SimUsb2Camera> m_camera;
    HANDLE m_handle = nullptr;
};

TEST_F(Usb2Transport, PacketHelpersSendExactlyTheirBytesOnPipeZero) {
    const unsigned char reg[3] = {0x09, 0x04, 0x19};
    unsigned char longPayload[70];
    for (int i = 0; i < 70; ++i) longPayload[i] = static_cast<unsigned char>(i + 1);
    unsigned char value[2];
    unsigned char user = 0;

    // Packet helpers return 0 on success.
    EXPECT_EQ(WriteRegisterPacket(m_handle, 3, reg), 0);
    // Of a 70-byte payload only the 63 bytes after the command byte fit into the 64-byte packet.
    EXPECT_EQ(WriteRegisterPacket(m_handle, 70, longPayload), 0);
    // Command 32 carries the address and only the value's low byte, so 0x1AB is sent as 0xAB.
    EXPECT_EQ(WriteUserPacket(m_handle, 5, 0x1AB), 0);
    EXPECT_EQ(ReadRegisterPacket(m_handle, 0x35, value, 2), 0);
    // The 16-bit address goes high byte first (0x3703 as 0x37, 0x03).
    EXPECT_EQ(ReadRegister16Packet(m_handle, 0x3703, value, 2), 0);
    EXPECT_EQ(ReadUserPacket(m_handle, 5, &user), 0);

    SimPacket longExpected{};
    longExpected[0] = 4;
    for (int i = 0; i < 63; ++i) longExpected[1 + i] = static_cast<unsigned char>(i + 1);
    const std::vector<SimPacket> expected = {
        Packet({4, 0x09, 0x04, 0x19}), longExpected, Packet({32, 5, 0xAB}), Packet({12, 0x35}),
        Packet({12, 0x37, 0x03}), Packet({33, 5}),
    };
    EXPECT_EQ(m_camera->SentPackets(), expected);
    // The user read returns the byte written above.
    EXPECT_EQ(user, 0xAB);

    // Commands with 0x222051 on pipe 0, replies with 0x22204E on pipe 1, all 64 bytes.
    for (const dv::sim::SimUsb2Call& call : m_camera->Calls()) {
        EXPECT_EQ(call.size, 64u);
        EXPECT_EQ(call.code, call.pipe == 0 ? kIoctlUsb2Send : kIoctlUsb2Receive);
    }
    EXPECT_EQ(m_camera->Calls().size(), 6u + 3 * 2);  // three reads with two replies each
}

TEST_F(Usb2Transport, RegisterReadsTakeTheValueFromTheSecondReply) {
    unsigned char value[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(ReadRegisterPacket(m_handle, 0x09, value, 2), 0);
    EXPECT_EQ(value[0] << 8 | value[1], 1049);  // high byte first
    EXPECT_EQ(value[2], 0xEE);                    // only `length` bytes copied

    const unsigned char write[3] = {0x09, 0x02, 0x22};
    EXPECT_EQ(WriteRegisterPacket(m_handle, 3, write), 0);
    // The write's value bytes go high byte first, so 0x02, 0x22 becomes 0x222.
    EXPECT_EQ(m_camera->Register(0x09), 0x222);
    EXPECT_EQ(ReadRegisterPacket(m_handle, 0x09, value, 2), 0);
    EXPECT_EQ(value[0] << 8 | value[1], 0x222);
}

TEST_F(Usb2Transport, AFailedFirstReplyDoesNotFailTheRead) {
    m_camera->Faults().failReceives = 1;
    unsigned char value[2] = {};
    EXPECT_EQ(ReadRegisterPacket(m_handle, 0x35, value, 2), 0);
    // The value still comes from the second reply although the first receive failed.
    EXPECT_EQ(value[1], 14);
}

TEST_F(Usb2Transport, AFailedSecondReplyFailsTheReadButItsBytesAreStillCopied) {
    // The camera sends only the value reply: the first receive takes it, the second times out.
    m_camera->Faults().dropFirstReplies = 1;
    unsigned char value[2] = {};
    const DWORD before = m_clock.TimeGetTime();
    // The failed second receive decides the result, yet the value reply the first receive took has
    // already been copied.
    EXPECT_EQ(ReadRegisterPacket(m_handle, 0x35, value, 2), USB2_PACKET_FAILED);
    EXPECT_EQ(value[1], 14);
    EXPECT_EQ(m_clock.TimeGetTime() - before, 3000u);  // waited the driver's timeout
}

TEST_F(Usb2Transport, AFailedSendCopiesNothing) {
    m_camera->Faults().failSends = 1;
    unsigned char value[2] = {0x55, 0x55};
    // The send fails before any receive, so the buffer keeps 0x55.
    EXPECT_EQ(ReadRegisterPacket(m_handle, 0x35, value, 2), USB2_PACKET_FAILED);
    EXPECT_EQ(value[0], 0x55);
    unsigned char user = 0x77;
    // Each fault count covers that many calls, and the previous failure used this one up, so it is
    // set again.
    m_camera->Faults().failSends = 1;
    EXPECT_EQ(ReadUserPacket(m_handle, 1, &user), USB2_PACKET_FAILED);
    EXPECT_EQ(user, 0x77);
}

TEST_F(Usb2Transport, MissingRepliesTimeOutAfterTheDriverTimeout) {
    DriverTimeoutParam block{};
    block.one = 1;
    block.timeoutMs = 250;
    // SetDriverTimeout reports success as 1, unlike the packet helpers' 0.
    EXPECT_EQ(SetDriverTimeout(m_handle, &block), 1);
    m_camera->Faults().dropReplies = 1;
    unsigned char value[2] = {};
    const DWORD before = m_clock.TimeGetTime();
    EXPECT_EQ(ReadRegisterPacket(m_handle, 0x35, value, 2), USB2_PACKET_FAILED);
    EXPECT_EQ(m_clock.TimeGetTime() - before, 500u);  // both replies waited 250 ms
    SimPacket reply{};
    // A bare receive afterwards also fails, as no reply is queued.
    EXPECT_EQ(ReceivePacket(m_handle, kUsb2PipeReply, 64, reply.data()), USB2_PACKET_FAILED);
}

TEST_F(Usb2Transport, TimeoutRequestCarriesTheFortyFourByteBlock) {
    DriverTimeoutParam block{};
    block.one = 1;
    block.timeoutMs = 60000;
    EXPECT_EQ(SetDriverTimeout(m_handle, &block), 1);
    // A null handle returns 0 without a request, so the call list holds only the first one.
    EXPECT_EQ(SetDriverTimeout(nullptr, &block), 0);
    auto calls = m_camera->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].code, kIoctlUsb2Timeout);
    EXPECT_EQ(calls[0].size, 44u);
    // The block starts with one as a little-endian 32-bit 1, then 60000 = 0xEA60 little-endian as
    // 0x60, 0xEA.
    EXPECT_EQ(calls[0].data, Packet({1, 0, 0, 0, 0x60, 0xEA, 0, 0}));
    EXPECT_EQ(m_camera->TimeoutMs(), 60000u);
}

TEST_F(Usb2Transport, AShortReplyIsAFailedReceive) {
    DriverPacket request{}, reply{};
    request.bytes[0] = USB2_CMD_READ_CLOCK;
    // A bare send queues the command's replies, to be received one at a time below.
    ASSERT_EQ(SendPacket(m_handle, 0, 64, request.bytes), 0);
    m_camera->Faults().shortReceives = 1;
    EXPECT_EQ(ReceivePacket(m_handle, 1, 64, reply.bytes), USB2_PACKET_FAILED);  // 63 bytes
    // The next receive succeeds once the short fault is used up.
    EXPECT_EQ(ReceivePacket(m_handle, 1, 64, reply.bytes), 0);
    // A short reply followed by none fails the whole read.
    unsigned char value[2];
    m_camera->Faults().dropFirstReplies = 1;
    m_camera->Faults().shortReceives = 1;
    EXPECT_EQ(ReadRegisterPacket(m_handle, 0x35, value, 2), USB2_PACKET_FAILED);
}

TEST_F(Usb2Transport, BulkTransferResultsAndTimerBrackets) {
    unsigned char buffer[64] = {};
    DWORD moved = 7;
    // The buffer is checked before the handle: with both null the result is kTransferNoBuffer.
    EXPECT_EQ(DriverBulkTransfer(nullptr, 0, 64, nullptr, &moved, 1), kTransferNoBuffer);
    EXPECT_EQ(DriverBulkTransfer(nullptr, 0, 64, buffer, &moved, 1), kTransferNoHandle);
    EXPECT_EQ(DriverBulkTransferEx(nullptr, 0, 64, nullptr, &moved, 1), kTransferNoBuffer);
    EXPECT_EQ(DriverBulkTransferEx(nullptr, 0, 64, buffer, &moved, 1), kTransferNoHandle);
    m_camera->Faults().failSends = 1;
    EXPECT_EQ(DriverBulkTransfer(m_handle, 0, 64, buffer, &moved, 1), kTransferFailed);

    // BegunPeriods counts the timer brackets opened so far; TearDown checks that each was closed.
    const int begun = m_clock.BegunPeriods();
    EXPECT_EQ(DriverBulkTransfer(m_handle, 0, 64, buffer, &moved, 1), kTransferOk);
    EXPECT_EQ(m_clock.BegunPeriods(), begun + 1);
    EXPECT_EQ(DriverBulkTransferEx(m_handle, 0, 64, buffer, &moved, 0), kTransferFailed);
    EXPECT_EQ(m_clock.BegunPeriods(), begun + 1);  // the second pair has no bracket
    // The Ex form's receive goes out with its own IOCTL code.
    EXPECT_EQ(m_camera->Calls().back().code, kIoctlUsb2ReceiveEx);
}

TEST_F(Usb2Transport, PacketFunctionsWithoutAHandleAnswerTen) {
    SimPacket p{};
    unsigned char value[2] = {};
    // Without a handle every packet function returns USB2_OPEN_FAILED, and the camera records no
    // call.
    EXPECT_EQ(SendPacket(nullptr, 0, 64, p.data()), USB2_OPEN_FAILED);
    EXPECT_EQ(ReceivePacket(nullptr, 1, 64, p.data()), USB2_OPEN_FAILED);
    EXPECT_EQ(ReadRegisterPacket(nullptr, 1, value, 2), USB2_OPEN_FAILED);
    EXPECT_EQ(WriteUserPacket(nullptr, 1, 2), USB2_OPEN_FAILED);
    EXPECT_TRUE(m_camera->Calls().empty());
}

TEST_F(Usb2Transport, OpenAndCloseOfPresentAndAbsentDevices) {
    HANDLE other = reinterpret_cast<HANDLE>(0x1234);
    EXPECT_EQ(OpenDriver(&other, "\\\\.\\vlmu2test-1"), 0);  // no such device
    EXPECT_EQ(other, reinterpret_cast<HANDLE>(0x1234));      // left as it was
    // A null or empty path fails as well.
    EXPECT_EQ(OpenDriver(&other, nullptr), 0);
    EXPECT_EQ(OpenDriver(&other, ""), 0);
    HANDLE none = nullptr;
    // Closing a null handle returns 0.
    EXPECT_EQ(CloseDriver(&none), 0);

    HANDLE second = nullptr;
    ASSERT_EQ(OpenDriver(&second, "\\\\.\\vlmu2test-0"), 1);
    // The fixture's handle and this one.
    EXPECT_EQ(m_bus.OpenHandles(), 2);
    EXPECT_EQ(CloseDriver(&second), 1);
    // CloseDriver sets the closed handle to null.
    EXPECT_EQ(second, nullptr);

    m_camera->Unplug();
    // An unplugged device can no longer be opened.
    EXPECT_EQ(OpenDriver(&second, "\\\\.\\vlmu2test-0"), 0);
    SimPacket p{};
    EXPECT_EQ(SendPacket(m_handle, 0, 64, p.data()), USB2_PACKET_FAILED);  // the open handle fails too
}

// The device has one reply pipe: replies come in the order of the commands, whichever handle
// sent them and whichever reads them (the adapters keep each exchange whole under their lock).
TEST_F(Usb2Transport, RepliesComeOnTheDevicesOnePipe) {
    HANDLE second = nullptr;
    ASSERT_EQ(OpenDriver(&second, "\\\\.\\vlmu2test-0"), 1);
    DriverPacket a{}, b{}, reply{};
    a.bytes[0] = USB2_CMD_READ_REGISTER, a.bytes[1] = 0x09;
    b.bytes[0] = USB2_CMD_READ_REGISTER, b.bytes[1] = 0x4A;
    EXPECT_EQ(SendPacket(m_handle, 0, 64, a.bytes), 0);
    EXPECT_EQ(SendPacket(second, 0, 64, b.bytes), 0);
    // Both receives on the second handle take the replies to the first command, sent on the
    // fixture's handle.
    EXPECT_EQ(ReceivePacket(second, 1, 64, reply.bytes), 0);
    EXPECT_EQ(ReceivePacket(second, 1, 64, reply.bytes), 0);
    EXPECT_EQ(reply.bytes[0] << 8 | reply.bytes[1], 1049) << "the first command's reply";
    // The fixture's handle then receives the replies to the second handle's command.
    EXPECT_EQ(ReceivePacket(m_handle, 1, 64, reply.bytes), 0);
    EXPECT_EQ(ReceivePacket(m_handle, 1, 64, reply.bytes), 0);
    EXPECT_EQ(reply.bytes[1], 96);
    CloseDriver(&second);
}

TEST_F(Usb2Transport, ExchangeServesTheOtherReadCommands) {
    DriverPacket request{}, reply{};
    // The FPGA write carries address 28 and the value 0x1234 low byte first.
    request.bytes[0] = USB2_CMD_WRITE_FPGA, request.bytes[1] = 28, request.bytes[2] = 0x34,
    request.bytes[3] = 0x12;
    EXPECT_EQ(SendPacket(m_handle, 0, 64, request.bytes), 0);
    request = {};
    request.bytes[0] = USB2_CMD_READ_FPGA, request.bytes[1] = 28;
    // The exchange sends the read request and fills the reply.
    EXPECT_EQ(ExchangePacket(m_handle, request, reply), 0);
    EXPECT_EQ(reply.bytes[0] | reply.bytes[1] << 8, 0x1234);  // low byte first
}

TEST(Usb2DriverSelection, WithoutTheEnvironmentOnlyTheWin32DriverAnswers) {
    char value[16];
    // The test checks the default driver choice, which this variable changes, so it skips when the
    // variable is set.
    if (GetEnvironmentVariableA("DRAVION_SIMULATE", value, sizeof(value)) != 0)
        GTEST_SKIP() << "DRAVION_SIMULATE is set for this run";
    // With no I/O installed, the current driver is the Win32 one.
    dv::SetUsb2DriverIo(nullptr);
    EXPECT_EQ(&dv::CurrentUsb2DriverIo(), &dv::Win32Usb2Driver());
    HANDLE handle = nullptr;
    EXPECT_EQ(OpenDriver(&handle, "\\.\vlmu267-0"), 0);  // no camera driver on this machine
    EXPECT_EQ(handle, nullptr);
}

}  // namespace
