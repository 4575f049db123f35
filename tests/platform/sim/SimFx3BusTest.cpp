// The simulated FX3 driver and T2 camera: the environment's camera list, the interface list,
// the vendor requests with their replies, the I2C devices behind them, frames on endpoint 0x81
// with their pacing, and the injected faults.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Clock.h"
#include "Fx3DriverIo.h"
#include "WideFormat.h"
#include "camera/CameraModelTable.h"
#include "camera/CameraTypes.h"
#include "sim/SimFx3Bus.h"
#include "support/Fx3Frames.h"

using dv::Fx3TransferHeader;
using dv::sim::SimFx3Bus;
using dv::sim::SimFx3Camera;
using dv::sim::SimFx3I2c;
using testing_support::Fx3Le;
using testing_support::Fx3VendorFrame;

namespace {

// Reads the environment's list once, before anything else of this program asks for the backend.
TEST(SimFx3Environment, TheListMakesOneCameraPerT2Code) {
    SetEnvironmentVariableA("DRAVION_SIMULATE", "18, 67,43,18,abc,100");
    dv::IFx3DriverIo& io = dv::CurrentFx3DriverIo();
    SetEnvironmentVariableA("DRAVION_SIMULATE", nullptr);
    auto* bus = dynamic_cast<SimFx3Bus*>(&io);
    ASSERT_NE(bus, nullptr);
    const auto cameras = bus->Cameras();
    ASSERT_EQ(cameras.size(), 3u);
    const int types[] = {18, 43, 18};
    for (size_t i = 0; i < cameras.size(); ++i) {
        EXPECT_EQ(cameras[i]->Type(), types[i]);
        EXPECT_EQ(cameras[i]->ProductId(), T2ProductIdOfType(types[i]));
        wchar_t prefix[40];
        dv::FormatWide(prefix, L"\\\\?\\usb#vid_d5a0&pid_%04x#", cameras[i]->ProductId());
        EXPECT_EQ(cameras[i]->Path().rfind(prefix, 0), 0u) << i;
    }
    EXPECT_NE(cameras[0]->Path(), cameras[2]->Path());
    // The simulation is the whole driver: other paths fail.
    EXPECT_EQ(io.Open(L"\\\\?\\usb#vid_1234&pid_5678#host", true), INVALID_HANDLE_VALUE);
}

class SimFx3 : public ::testing::Test {
protected:
    SimFx3() : m_clockScope(m_clock) {
        m_camera = m_bus.AddCamera(24);
        m_handle = m_bus.Open(m_camera->Path().c_str(), false);
    }
    ~SimFx3() override { m_bus.Close(m_handle); }

    // A vendor request through the driver; the frame comes back in place.
    BOOL Request(std::vector<uint8_t>& frame, DWORD* moved) {
        return m_bus.Control(m_handle, dv::kFx3IoctlControlTransfer, frame.data(),
                             static_cast<DWORD>(frame.size()), frame.data(),
                             static_cast<DWORD>(frame.size()), moved, nullptr);
    }
    bool WriteI2c(uint8_t device, std::initializer_list<int> bytes) {
        auto frame = Fx3VendorFrame(0x40, 0x30, static_cast<uint16_t>(bytes.size()), device, bytes);
        DWORD moved = 0;
        return Request(frame, &moved) != FALSE;
    }
    std::vector<uint8_t> ReadI2c(uint8_t device, int count) {
        auto frame = Fx3VendorFrame(0xC0, 0x31, static_cast<uint16_t>(count), device | 1);
        DWORD moved = 0;
        if (!Request(frame, &moved) || moved < 38u + count) return {};
        return std::vector<uint8_t>(frame.begin() + 38, frame.begin() + 38 + count);
    }
    // A direct transfer from endpoint 0x81 on the plain handle.
    DWORD ReadStream(void* out, DWORD size) {
        Fx3TransferHeader header{};
        header.endpoint = 0x81;
        DWORD moved = 0;
        if (!m_bus.Control(m_handle, dv::kFx3IoctlDirectTransfer, &header, sizeof(header), out,
                           size, &moved, nullptr))
            return 0;
        return moved;
    }

    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope;
    SimFx3Bus m_bus;
    std::shared_ptr<SimFx3Camera> m_camera;
    HANDLE m_handle;
};

TEST_F(SimFx3, TheInterfaceListHoldsThePluggedCamerasInOrder) {
    auto second = m_bus.AddCamera(19);
    auto third = m_bus.AddCamera(20);
    third->Unplug();
    HDEVINFO list = m_bus.GetInterfaceList(dv::kFx3DriverInterfaceGuid);
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof(data);
    ASSERT_TRUE(m_bus.EnumInterface(list, dv::kFx3DriverInterfaceGuid, 1, &data));
    DWORD required = 0;
    EXPECT_FALSE(m_bus.InterfaceDetail(list, &data, nullptr, 0, &required));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buffer(required);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    ASSERT_TRUE(m_bus.InterfaceDetail(list, &data, detail, required, &required));
    EXPECT_EQ(std::wstring(detail->DevicePath), second->Path());
    EXPECT_FALSE(m_bus.EnumInterface(list, dv::kFx3DriverInterfaceGuid, 2, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    EXPECT_TRUE(m_bus.DestroyInterfaceList(list));
    EXPECT_EQ(m_bus.Open(third->Path().c_str(), true), INVALID_HANDLE_VALUE);
}

TEST_F(SimFx3, TheDeviceInformationNamesTheCamera) {
    m_camera->SetBoardFlag(1);
    auto frame = Fx3VendorFrame(0xC0, 0xB0, 0, 0);
    DWORD moved = 0;
    ASSERT_TRUE(Request(frame, &moved));
    EXPECT_EQ(moved, 38u + 64u);
    const uint8_t* info = frame.data() + 38;
    EXPECT_EQ(Fx3Le(info + 2, 2), static_cast<uint32_t>(T2ProductIdOfType(24)));
    std::string id(reinterpret_cast<const char*>(info + 8), 16);
    id.resize(std::strlen(id.c_str()));
    std::string expected;
    for (const wchar_t* c = FindCameraModel(24)->shortName; *c && expected.size() < 16; ++c)
        expected += static_cast<char>(*c);
    EXPECT_EQ(id, expected);
    EXPECT_GE(Fx3Le(info + 24, 2), 0x1101u);  // a controller version that counts as ready
    EXPECT_GE(Fx3Le(info + 26, 2), 2000u);
    EXPECT_GE(info[28], 1);
    EXPECT_LE(info[28], 12);
    EXPECT_GE(info[29], 1);
    EXPECT_LE(info[29], 31);
    EXPECT_EQ(info[52], 1);
}

TEST_F(SimFx3, RequestsWithoutDataAndTheReadyFlag) {
    const struct {
        uint8_t type, request;
        DWORD moved;
    } rows[] = {{0x40, 0xC0, 38 + 64}, {0x42, 0xC2, 38 + 64}, {0x42, 0xCC, 38 + 64},
                {0xC0, 0xC3, 38 + 64}};
    for (const auto& row : rows) {
        auto frame = Fx3VendorFrame(row.type, row.request, 0, 0);
        DWORD moved = 0;
        EXPECT_TRUE(Request(frame, &moved)) << int(row.request);
        EXPECT_EQ(moved, row.moved) << int(row.request);
    }
    m_camera->SetFpgaReady(false);
    auto frame = Fx3VendorFrame(0xC0, 0xC3, 0, 0);
    DWORD moved = 0;
    ASSERT_TRUE(Request(frame, &moved));
    EXPECT_EQ(frame[38], 0);
    auto unknown = Fx3VendorFrame(0xC0, 0x77, 0, 0);
    EXPECT_FALSE(Request(unknown, &moved));
    EXPECT_NE(Fx3Le(&unknown[14], 4), 0u);  // the status word tells the failure
    EXPECT_EQ(m_camera->Requests().size(), 6u);
}

TEST_F(SimFx3, I2cDevicesKeepWhatIsWritten) {
    // FPGA: "register, 0, value"; a read writes the register, then reads it back as the second byte.
    ASSERT_TRUE(WriteI2c(0x40, {0x6C, 0, 0x5A}));
    ASSERT_TRUE(WriteI2c(0x40, {0x6C}));
    EXPECT_EQ(ReadI2c(0x40, 2), (std::vector<uint8_t>{0x6C, 0x5A}));
    EXPECT_EQ(m_camera->FpgaRegister(0x6C), 0x5A);
    // EEPROM: two address bytes, then the value; read from the address written.
    ASSERT_TRUE(WriteI2c(0xA2, {0xFF, 0xFE, 0x11}));
    ASSERT_TRUE(WriteI2c(0xA2, {0xFF, 0xFE}));
    EXPECT_EQ(ReadI2c(0xA2, 1), std::vector<uint8_t>{0x11});
    EXPECT_EQ(m_camera->EepromByte(0xFFFE), 0x11);
    // Status device: 0 once the head is up.
    EXPECT_EQ(ReadI2c(0x5E, 2), (std::vector<uint8_t>{0, 0}));
    m_camera->SetStatusByte(0, 0x03);
    EXPECT_EQ(ReadI2c(0x5E, 1), std::vector<uint8_t>{0x03});
    // 64 bytes go, 65 do not; nobody answers at other addresses.
    EXPECT_EQ(ReadI2c(0xA2, 64).size(), 64u);
    EXPECT_TRUE(ReadI2c(0xA2, 65).empty());
    EXPECT_FALSE(WriteI2c(0x22, {1, 2}));
    const std::vector<SimFx3I2c> log = m_camera->I2cLog();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0].address, 0x40);
    EXPECT_EQ(log[0].bytes, (std::vector<uint8_t>{0x6C, 0, 0x5A}));
    EXPECT_EQ(log[2].address, 0x41);
    EXPECT_EQ(log[2].bytes, (std::vector<uint8_t>{0x6C, 0x5A}));
}

TEST_F(SimFx3, FramesFollowTheirHeaderAtTheWindowAndDepthAndArePaced) {
    m_camera->SetWindow(32, 6);
    m_camera->SetBitDepth(12);
    m_camera->SetFramePeriodMs(50);
    for (uint32_t n = 1; n <= 2; ++n) {
        uint8_t header[64];
        const DWORD start = m_clock.TimeGetTime();
        ASSERT_EQ(ReadStream(header, 64), 64u);
        if (n == 2) {
            EXPECT_EQ(m_clock.TimeGetTime() - start, 50u);  // waited for its time
        }
        EXPECT_EQ(Fx3Le(header + 16, 4), 32u * 6u * 2u);
        EXPECT_EQ(Fx3Le(header + 32, 4), n);
        std::vector<uint8_t> frame(32 * 6 * 2);
        ASSERT_EQ(ReadStream(frame.data(), 100), 100u);  // in pieces
        ASSERT_EQ(ReadStream(frame.data() + 100, 1000), frame.size() - 100);
        std::vector<uint8_t> expected;
        m_camera->RenderFrame(n, &expected);
        EXPECT_EQ(frame, expected);
        for (size_t i = 1; i < frame.size(); i += 2) EXPECT_LT(frame[i], 0x10);  // 12 bits
    }
    EXPECT_EQ(m_camera->FramesSent(), 2u);
    std::vector<uint8_t> first, second;
    m_camera->RenderFrame(1, &first);
    m_camera->RenderFrame(40, &second);
    EXPECT_NE(first, second);  // the scene moves
}

// A wait on the test's clock with nothing due on the devices: only another thread can end it (a
// capture thread that ends or publishes a frame), so its bound passes in real time too; a clock that
// ran ahead on its own timed out threads a busy machine had not yet run. An event set meanwhile ends
// it at once.
TEST_F(SimFx3, AWaitWithNothingDueTakesItsBoundInRealTime) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    constexpr DWORD kBoundMs = 300;
    const ULONGLONG before = GetTickCount64();
    const DWORD clockBefore = m_clock.TimeGetTime();
    EXPECT_EQ(m_bus.WaitEvent(event, kBoundMs), static_cast<DWORD>(WAIT_TIMEOUT));
    // A lower bound only: a busy machine makes the wait longer, never shorter. GetTickCount64 may
    // step in ticks of up to 16 ms.
    EXPECT_GE(GetTickCount64() - before + 16, kBoundMs) << "the bound passed on the test's clock alone";
    EXPECT_EQ(m_clock.TimeGetTime() - clockBefore, kBoundMs);

    SetEvent(event);
    EXPECT_EQ(m_bus.WaitEvent(event, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(event);
}

// The camera's frames keep to its own frame clock: a reader late by less than a period gets the
// next frame on time, one late by more gets the frame at once and the one after at the clock's
// next tick (not a period after it came), and missed frames are never sent in a burst.
TEST_F(SimFx3, ALateReaderKeepsTheFrameClock) {
    m_camera->SetWindow(8, 2);
    m_camera->SetFramePeriodMs(50);
    const DWORD start = m_clock.TimeGetTime();
    // Milliseconds after the first frame at which the reader asks for a header (0: at once,
    // waiting for the frame if it is not due), and the time it gets it.
    const struct {
        DWORD asksAt, getsAt;
    } reads[] = {{0, 50}, {70, 100}, {260, 260}, {270, 300}, {300, 350}, {445, 445}, {445, 450}};
    uint8_t header[64];
    std::vector<uint8_t> frame(8 * 2);
    ASSERT_EQ(ReadStream(header, 64), 64u);
    ASSERT_EQ(ReadStream(frame.data(), 16), 16u);
    uint32_t counter = 1;
    for (const auto& r : reads) {
        const DWORD now = m_clock.TimeGetTime() - start;
        if (r.asksAt > now) m_clock.Advance(r.asksAt - now);
        ASSERT_EQ(ReadStream(header, 64), 64u) << r.asksAt;
        EXPECT_EQ(m_clock.TimeGetTime() - start, r.getsAt) << "asked at " << r.asksAt;
        EXPECT_EQ(Fx3Le(header + 32, 4), ++counter) << "one frame per header, none sent twice";
        ASSERT_EQ(ReadStream(frame.data(), 16), 16u);
    }
}

TEST_F(SimFx3, ARequestC0DropsTheRestOfAFrame) {
    m_camera->SetWindow(16, 4);
    uint8_t header[64];
    std::vector<uint8_t> part(10);
    ASSERT_EQ(ReadStream(header, 64), 64u);
    ASSERT_EQ(ReadStream(part.data(), 10), 10u);
    auto frame = Fx3VendorFrame(0x40, 0xC0, 0, 0);
    DWORD moved = 0;
    ASSERT_TRUE(Request(frame, &moved));
    ASSERT_EQ(ReadStream(header, 64), 64u);
    EXPECT_EQ(Fx3Le(header + 32, 4), 2u);
}

TEST_F(SimFx3, FaultsSilenceShortenFailAndUnplug) {
    auto frame = Fx3VendorFrame(0xC0, 0xB0, 0, 0);
    DWORD moved = 0;
    m_camera->Faults().silentReplies = 1;
    ASSERT_TRUE(Request(frame, &moved));
    EXPECT_EQ(moved, 38u);
    EXPECT_EQ(Fx3Le(&frame[38 + 2], 2), 0u);  // data untouched
    m_camera->Faults().shortReplies = 1;
    ASSERT_TRUE(Request(frame, &moved));
    EXPECT_EQ(moved, 38u + 63u);
    m_camera->Faults().failControls = 1;
    EXPECT_FALSE(Request(frame, &moved));
    ASSERT_TRUE(Request(frame, &moved));
    m_camera->Faults().stuckTransfers = 1;
    uint8_t header[64];
    EXPECT_EQ(ReadStream(header, 64), 0u);  // a plain handle times out instead of hanging
    m_camera->Unplug();
    EXPECT_FALSE(Request(frame, &moved));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(m_bus.Open(m_camera->Path().c_str(), false), INVALID_HANDLE_VALUE);
}

}  // namespace
