// The simulated USB 2.0 camera and driver: the environment's camera list, what the camera keeps
// (registers, ID registers, user bytes, EEPROM, FPGA registers), its frames (exact sizes, check
// samples, the moving scene, the mosaic at its bit depth and phase) and their pacing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Clock.h"
#include "Usb2DriverIo.h"
#include "sim/SimScene.h"
#include "sim/SimUsb2Bus.h"

using dv::sim::SimPacket;
using dv::sim::SimUsb2Bus;
using dv::sim::SimUsb2Camera;

namespace {

constexpr DWORD kSend = 0x222051, kReceive = 0x22204E, kSendEx = 0x2220A9, kTimeout = 0x2220A0;

// Runs before any other test of this program touches the driver backend: the environment's list
// is read once, on first use.
TEST(SimUsb2Environment, TheListMakesOneCameraPerUsb2Code) {
    SetEnvironmentVariableA("DRAVION_SIMULATE", "67, 18,67,100,abc,44");
    dv::IUsb2DriverIo& io = dv::CurrentUsb2DriverIo();
    SetEnvironmentVariableA("DRAVION_SIMULATE", nullptr);
    auto* bus = dynamic_cast<SimUsb2Bus*>(&io);
    ASSERT_NE(bus, nullptr);
    const std::string base67 = SimUsb2Bus::DriverBaseName(67);
    ASSERT_FALSE(base67.empty());
    ASSERT_EQ(bus->Cameras().size(), 3u);  // 67 twice and 44; 18 and 100 are no USB 2.0 cameras
    EXPECT_NE(bus->Find("\\\\.\\" + base67 + "-0"), nullptr);
    EXPECT_NE(bus->Find("\\\\.\\" + base67 + "-1"), nullptr);
    EXPECT_NE(bus->Find("\\\\.\\" + SimUsb2Bus::DriverBaseName(44) + "-0"), nullptr);
    // Other paths go to the Win32 driver, where nothing of the kind exists.
    HANDLE h = io.Open("\\\\.\\nosuchcamera-0");
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    h = io.Open(("\\\\.\\" + base67 + "-1").c_str());
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(io.Close(h), TRUE);
}

class SimCamera : public ::testing::Test {
protected:
    SimCamera() : m_clockScope(m_clock) {
        m_camera = m_bus.AddCamera(67, "simtest", 0);
        m_handle = m_bus.Open("\\\\.\\simtest-0");
    }
    ~SimCamera() override { m_bus.Close(m_handle); }

    BOOL Send(std::initializer_list<int> bytes) {
        SimPacket p{};
        int i = 0;
        for (int b : bytes) p[i++] = static_cast<unsigned char>(b);
        DWORD pipe = 0, moved = 0;
        return m_bus.Control(m_handle, kSend, &pipe, 4, p.data(), 64, &moved);
    }
    // The second reply of a read command.
    SimPacket Read(std::initializer_list<int> bytes) {
        EXPECT_TRUE(Send(bytes));
        SimPacket reply{};
        DWORD pipe = 1, moved = 0;
        EXPECT_TRUE(m_bus.Control(m_handle, kReceive, &pipe, 4, reply.data(), 64, &moved));
        EXPECT_TRUE(m_bus.Control(m_handle, kReceive, &pipe, 4, reply.data(), 64, &moved));
        return reply;
    }
    BOOL ReadImage(std::vector<unsigned char>& out, DWORD* moved, DWORD code = kSend) {
        DWORD pipe = 2;
        return m_bus.Control(m_handle, code, &pipe, 4, out.data(), static_cast<DWORD>(out.size()),
                             moved);
    }

    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope;
    SimUsb2Bus m_bus;
    std::shared_ptr<SimUsb2Camera> m_camera;
    HANDLE m_handle;
};

TEST_F(SimCamera, RegistersReadBackWhatWasWrittenAndIdRegistersStay) {
    SimPacket r = Read({12, 0x00});
    EXPECT_EQ(r[0] << 8 | r[1], 0x1311);  // identification
    EXPECT_TRUE(Send({4, 0x00, 0x12, 0x34}));
    r = Read({12, 0x00});
    EXPECT_EQ(r[0] << 8 | r[1], 0x1311);
    r = Read({12, 0x09});
    EXPECT_EQ(r[0] << 8 | r[1], 1049);  // power-up value
    EXPECT_TRUE(Send({4, 0x09, 0x03, 0xE8}));
    r = Read({12, 0x09});
    EXPECT_EQ(r[0] << 8 | r[1], 1000);
    EXPECT_EQ(m_camera->Register(0x09), 1000);
}

TEST_F(SimCamera, TheReadoutFollowsTheWindowRegisters) {
    struct Case {
        int height, width, r30, r32;
        dv::sim::SimReadout readout;
    };
    const Case cases[] = {
        {1024, 1280, 0x8000, 0x1104, {1524, 241, 1280, 1044, 0, 1024}},  // power-up: full window
        {480, 640, 0x8000, 0x1104 | 0x18, {564, 241, 320, 260, 0, 240}},  // subsampled by 2
        {480, 100, 0x8000, 0x1104, {553, 241, 100, 500, 0, 480}},         // narrow: 553 samples
        {1024, 1280, 0x8000 | 0x0C, 0x1104, {564, 241, 320, 276, 0, 256}},  // by 4
        {1024, 1280, 0x8000 | 0x30, 0x1104, {553, 241, 160, 148, 0, 128}},  // by 8
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Send({4, 0x1E, c.r30 >> 8, c.r30 & 0xFF}));
        EXPECT_TRUE(Send({4, 0x20, c.r32 >> 8, c.r32 & 0xFF}));
        EXPECT_TRUE(Send({4, 0x03, (c.height - 1) >> 8, (c.height - 1) & 0xFF}));
        EXPECT_TRUE(Send({4, 0x04, (c.width - 1) >> 8, (c.width - 1) & 0xFF}));
        const dv::sim::SimReadout r = m_camera->Readout();
        EXPECT_EQ(std::vector<int>({r.lineLength, r.lineOffset, r.pictureWidth, r.frameLines,
                                    r.firstLine, r.lines}),
                  std::vector<int>({c.readout.lineLength, c.readout.lineOffset,
                                    c.readout.pictureWidth, c.readout.frameLines,
                                    c.readout.firstLine, c.readout.lines}))
            << c.width << "x" << c.height;
    }
    // The window start moves the mosaic: an odd column starts on green.
    EXPECT_TRUE(Send({4, 0x02, 0, 21}));
    EXPECT_TRUE(Send({4, 0x01, 0, 12}));
    EXPECT_EQ(m_camera->Readout().windowX, 1);
    EXPECT_EQ(m_camera->Readout().windowY, 0);
    m_camera->SetReadout({200, 24, 160, 130, 4, 120});  // pinned by a test
    EXPECT_TRUE(Send({4, 0x04, 0x01, 0x3F}));
    EXPECT_EQ(m_camera->Readout().lineLength, 200);
}

TEST_F(SimCamera, CameraMemoriesReadBackWhatWasWritten) {
    EXPECT_TRUE(Send({32, 0x10, 0xA5}));
    EXPECT_EQ(Read({33, 0x10})[0], 0xA5);
    EXPECT_TRUE(Send({35, 1}));
    EXPECT_EQ(Read({36})[0], 1);
    EXPECT_TRUE(Send({37, 48, 0x78, 0x56}));
    SimPacket r = Read({38, 48});
    EXPECT_EQ(r[0] | r[1] << 8, 0x5678);
    EXPECT_TRUE(Send({40, 0x0C}));
    EXPECT_EQ(Read({41})[0], 0x0C);
    // EEPROM at I2C device 0x51: [device, n, address high, address low, data...].
    EXPECT_TRUE(Send({0x40, 0x51, 5, 0x01, 0x00, 'a', 'b', 'c'}));
    r = Read({0x41, 0x51, 2, 3, 0x01, 0x00});
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.data()), 3), "abc");
    EXPECT_EQ(m_camera->EepromByte(0x102), 'c');
    EXPECT_EQ(m_camera->UserByte(0x10), 0xA5);
}

TEST_F(SimCamera, ReadsWithNothingQueuedTimeOut) {
    SimPacket reply{};
    DWORD pipe = 1, moved = 5;
    const DWORD before = m_clock.TimeGetTime();
    EXPECT_FALSE(m_bus.Control(m_handle, kReceive, &pipe, 4, reply.data(), 64, &moved));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SEM_TIMEOUT));
    EXPECT_EQ(moved, 0u);
    EXPECT_EQ(m_clock.TimeGetTime() - before, 3000u);
    // Images wait for the start command the same way.
    std::vector<unsigned char> frame(1024);
    EXPECT_FALSE(ReadImage(frame, &moved));
    // Codes that do not belong to a pipe are refused.
    EXPECT_FALSE(m_bus.Control(m_handle, kSend, &pipe, 4, reply.data(), 64, &moved));
    pipe = 2;
    EXPECT_FALSE(m_bus.Control(m_handle, kReceive, &pipe, 4, frame.data(), 1024, &moved));
}

TEST_F(SimCamera, ImageReadsReturnExactlyTheBytesAskedWithValidLines) {
    ASSERT_TRUE(Send({1}));
    const dv::sim::SimReadout r = m_camera->Model().readout;  // type 67: 1524 x 1044, 10 bits
    EXPECT_EQ(r.lineLength, 1524);
    for (DWORD size : {DWORD{1000}, static_cast<DWORD>(r.lineLength * r.frameLines + 4000)}) {
        std::vector<unsigned char> frame(size, 0xCC);
        DWORD moved = 0;
        ASSERT_TRUE(ReadImage(frame, &moved));
        EXPECT_EQ(moved, size);
    }
    std::vector<unsigned char> frame(r.lineLength * r.frameLines);
    DWORD moved = 0;
    ASSERT_TRUE(ReadImage(frame, &moved, kSendEx));
    const dv::sim::SimFrameFormat f = m_camera->FrameFormat(false);
    EXPECT_EQ(dv::sim::SimFrameNumber(f, frame.data()), 2u);
    for (int y = 0; y < r.frameLines; ++y) {  // the check sample after each line's samples
        const unsigned char* line = frame.data() + y * r.lineLength;
        unsigned sum = 0;
        for (int i = 0; i < r.lineOffset + r.pictureWidth; ++i) sum += line[i];
        ASSERT_EQ(line[r.lineOffset + r.pictureWidth], sum & 0xFF) << y;
    }
}

TEST_F(SimCamera, TheSceneMovesAndIsAMosaicAtTheSensorDepth) {
    dv::sim::SimFrameFormat f = m_camera->FrameFormat(true);
    f.readout = {120, 8, 100, 82, 2, 80};
    const size_t size = 2 * f.readout.lineLength * f.readout.frameLines;
    std::vector<unsigned char> a(size), b(size);
    dv::sim::RenderSimFrame(f, 10, a.data(), size);
    dv::sim::RenderSimFrame(f, 11, b.data(), size);
    // Blanking apart, the pictures differ: the shapes moved.
    EXPECT_NE(std::memcmp(a.data() + 2 * f.readout.lineLength * 2, b.data() + 2 * f.readout.lineLength * 2,
                          size - 4 * f.readout.lineLength),
              0);
    // 10-bit words: high byte only bits 0-1; the sample is the site's colour at 10 bits.
    const int lineBytes = 2 * f.readout.lineLength;
    for (int y = 0; y < f.readout.lines; ++y)
        for (int x = 0; x < f.readout.pictureWidth; ++x) {
            const unsigned char* w = a.data() + (f.readout.firstLine + y) * lineBytes + 2 * (f.readout.lineOffset + x);
            ASSERT_EQ(w[1] & ~3, 0);
            int rgb[3];
            dv::sim::SimSceneColour(x, y, f.readout.pictureWidth, f.readout.lines, 10, rgb);
            ASSERT_EQ(w[0] << 2 | w[1], dv::sim::SimMosaicSample(x, y, rgb, f.bayerPhase, 10));
        }
    // Phase 0: red on even rows and columns, blue on odd ones, green between.
    const int white[3] = {1023, 0, 0}, blue[3] = {0, 0, 1023};
    EXPECT_EQ(dv::sim::SimMosaicSample(0, 0, white, 0, 10), 1023);
    EXPECT_EQ(dv::sim::SimMosaicSample(1, 0, white, 0, 10), 0);
    EXPECT_EQ(dv::sim::SimMosaicSample(1, 1, blue, 0, 10), 1023);
    EXPECT_EQ(dv::sim::SimMosaicSample(0, 0, blue, 3, 10), 1023);  // phase 3 starts on blue
    EXPECT_EQ(dv::sim::SimMosaicSample(0, 0, white, 0, 12), 4095);
}

TEST_F(SimCamera, FramesArePacedAtTheCameraRate) {
    ASSERT_TRUE(Send({1}));
    m_camera->SetReadout({200, 24, 160, 130, 4, 120});
    std::vector<unsigned char> frame(200 * 130);
    DWORD moved = 0;
    ASSERT_TRUE(ReadImage(frame, &moved));
    const DWORD start = m_clock.TimeGetTime();
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(ReadImage(frame, &moved));
    EXPECT_EQ(m_clock.TimeGetTime() - start, 10 * m_camera->FramePeriodMs());
    EXPECT_EQ(m_camera->FramesSent(), 11u);
    // A full-size 16-bit frame is limited by the bus.
    m_camera->SetReadout(m_camera->Model().readout);
    ASSERT_TRUE(Send({10, 1}));
    EXPECT_GT(m_camera->FramePeriodMs(), 50u);
}

TEST_F(SimCamera, FaultsAndUnplugging) {
    ASSERT_TRUE(Send({1}));
    std::vector<unsigned char> frame(4096);
    DWORD moved = 0;
    m_camera->Faults().shortImageReads = 1;
    ASSERT_TRUE(ReadImage(frame, &moved));
    EXPECT_EQ(moved, 2048u);
    m_camera->Faults().failImageReads = 1;
    EXPECT_FALSE(ReadImage(frame, &moved));
    m_camera->Faults().failOpens = 1;
    EXPECT_EQ(m_bus.Open("\\\\.\\simtest-0"), INVALID_HANDLE_VALUE);
    HANDLE second = m_bus.Open("\\\\.\\simtest-0");
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    EXPECT_EQ(m_bus.OpenHandles(), 2);
    m_bus.Close(second);
    m_camera->Unplug();
    EXPECT_FALSE(ReadImage(frame, &moved));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_FALSE(Send({6}));
    EXPECT_EQ(m_bus.Open("\\\\.\\simtest-0"), INVALID_HANDLE_VALUE);
    m_camera->Plug();
    EXPECT_TRUE(Send({6}));
    EXPECT_EQ(m_camera->InitCount(), 1);
    // Unknown handles are refused without a fallback.
    EXPECT_FALSE(m_bus.Close(reinterpret_cast<HANDLE>(0x44)));
}

TEST_F(SimCamera, TimeoutBlockSetsTheDriverTimeout) {
    unsigned char block[44] = {1, 0, 0, 0, 0xF4, 0x01};
    DWORD moved = 9;
    EXPECT_TRUE(m_bus.Control(m_handle, kTimeout, block, 44, nullptr, 0, &moved));
    EXPECT_EQ(m_camera->TimeoutMs(), 500u);
    EXPECT_FALSE(m_bus.Control(m_handle, kTimeout, block, 40, nullptr, 0, &moved));
}

}  // namespace

namespace {

// Simulated cameras of the first-line small CMOS and CCD types, each on its own base name.
class SimModelCamera : public ::testing::Test {
protected:
    SimModelCamera() : m_clockScope(m_clock) {}
    ~SimModelCamera() override {
        if (m_handle) m_bus.Close(m_handle);
    }
    void Open(int type) {
        if (m_handle) m_bus.Close(m_handle);
        const std::string name = "simmodel" + std::to_string(type);
        m_camera = m_bus.AddCamera(type, name, 0);
        m_handle = m_bus.Open(("\\\\.\\" + name + "-0").c_str());
    }
    BOOL Send(std::initializer_list<int> bytes) {
        SimPacket p{};
        int i = 0;
        for (int b : bytes) p[i++] = static_cast<unsigned char>(b);
        DWORD pipe = 0, moved = 0;
        return m_bus.Control(m_handle, kSend, &pipe, 4, p.data(), 64, &moved);
    }
    SimPacket Read(std::initializer_list<int> bytes) {
        EXPECT_TRUE(Send(bytes));
        SimPacket reply{};
        DWORD pipe = 1, moved = 0;
        EXPECT_TRUE(m_bus.Control(m_handle, kReceive, &pipe, 4, reply.data(), 64, &moved));
        EXPECT_TRUE(m_bus.Control(m_handle, kReceive, &pipe, 4, reply.data(), 64, &moved));
        return reply;
    }

    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope;
    SimUsb2Bus m_bus;
    std::shared_ptr<SimUsb2Camera> m_camera;
    HANDLE m_handle = nullptr;
};

TEST_F(SimModelCamera, SmallCmosBuses) {
    Open(74);  // [address, value], one reply byte; chip version 0x41
    EXPECT_EQ(Read({12, 0x0B})[0], 0x41);
    EXPECT_TRUE(Send({4, 0x12, 0x60}));
    EXPECT_EQ(m_camera->Register(0x12), 0x60);
    EXPECT_EQ(Read({12, 0x12})[0], 0x60);

    Open(76);  // register 0xF0 is the page of the others
    EXPECT_TRUE(Send({4, 0xF0, 0x00, 0x01}));
    EXPECT_TRUE(Send({4, 0xC6, 0xA1, 0x02}));
    EXPECT_EQ(m_camera->Register(0x1C6), 0xA102);
    SimPacket r = Read({12, 0xC6});
    EXPECT_EQ(r[0] << 8 | r[1], 0xA102);
    EXPECT_TRUE(Send({4, 0xF0, 0x00, 0x00}));
    r = Read({12, 0x00});
    EXPECT_EQ(r[0] << 8 | r[1], 0x1229);
}

TEST_F(SimModelCamera, CcdBuses) {
    Open(79);  // timing words and 8-bit-address registers
    const uint32_t word = 0x2345u << 10 | 300;
    EXPECT_TRUE(Send({4, 26, static_cast<int>(word & 0xFF), static_cast<int>(word >> 8 & 0xFF),
                      static_cast<int>(word >> 16 & 0xFF), static_cast<int>(word >> 24)}));
    EXPECT_EQ(m_camera->TimingRegister(300), 0x2345);
    EXPECT_TRUE(Send({4, 1, 0x04, 0x2C}));
    EXPECT_EQ(m_camera->Register(1), 0x042C);

    Open(85);  // long registers, short and long form
    EXPECT_TRUE(Send({4, 0x20, 0xFE, 162, 0, 0x92}));
    EXPECT_TRUE(Send({4, 0x30, 0xFE, 0x34, 0x12, 0x78, 0x56, 0x34}));
    EXPECT_EQ(m_camera->LongRegister(162), 0x92);
    EXPECT_EQ(m_camera->LongRegister(0x1234), 0x345678);

    Open(80);  // values low byte first; the status read answers gain and exposure
    EXPECT_TRUE(Send({4, 0, 0x80, 0}));
    EXPECT_TRUE(Send({4, 1, 0xA5, 0x02}));
    const SimPacket status = Read({12, 0});
    EXPECT_EQ(status[0], 0x80);
    EXPECT_EQ(status[2], 0xA5);
    EXPECT_EQ(status[3], 0x02);

    Open(84);  // a read of 0x80 + n answers register n
    EXPECT_TRUE(Send({4, 0, 0x55, 0x01}));
    const SimPacket gain = Read({12, 0x80});
    EXPECT_EQ(gain[0] | gain[1] << 8, 0x155);

    EXPECT_TRUE(Send({35, 1}));  // clock byte and its reply
    EXPECT_EQ(Read({36})[0], 1);
}

// Type 88 sends each line as two taps: column k, then column width - 1 - k.
TEST_F(SimModelCamera, TwoTapLinesInterleaveBothEnds) {
    Open(88);
    dv::sim::SimFrameFormat folded = m_camera->FrameFormat(false);
    ASSERT_TRUE(folded.twoTap);
    dv::sim::SimFrameFormat plain = folded;
    plain.twoTap = false;
    const dv::sim::SimReadout& r = plain.readout;
    const size_t bytes = static_cast<size_t>(r.lineLength) * r.frameLines;
    std::vector<unsigned char> a(bytes), b(bytes);
    dv::sim::RenderSimFrame(plain, 3, a.data(), bytes);
    dv::sim::RenderSimFrame(folded, 3, b.data(), bytes);
    const size_t line = static_cast<size_t>(r.firstLine + 100) * r.lineLength + r.lineOffset;
    const int w = r.pictureWidth;
    // (Its line holds 2436 picture samples: the columns compared lie inside both lines.)
    for (int k : {20, 21, 500, 1000}) {
        EXPECT_EQ(b[line + 2 * k], a[line + k]) << k;
        EXPECT_EQ(b[line + 2 * k + 1], a[line + w - 1 - k]) << k;
    }
}

// Type 76 sends YUV 4:2:2 (Y0 U Y1 V) in the picture samples of each line.
TEST_F(SimModelCamera, YuvFramesCarryLumaAndChroma) {
    Open(76);
    dv::sim::SimFrameFormat f = m_camera->FrameFormat(true);
    ASSERT_TRUE(f.yuv);
    f.brightness = dv::sim::kSimNominalBrightness;  // the chart as drawn, whatever the exposure
    const dv::sim::SimReadout& r = f.readout;
    std::vector<unsigned char> frame(static_cast<size_t>(r.lineLength) * r.frameLines * 2);
    dv::sim::RenderSimFrame(f, 0, frame.data(), frame.size());
    // The colour bars (top rows) carry chroma; luma rises along the grey ramp (middle rows).
    const unsigned char* ramp = frame.data() + static_cast<size_t>(r.lines / 2) * r.lineLength * 2;
    const unsigned char* bars = frame.data() + static_cast<size_t>(r.lines / 20) * r.lineLength * 2;
    int barChroma = 0;
    for (int x = 0; x < r.pictureWidth; x += 2) {
        barChroma = std::max(barChroma, std::abs(bars[2 * x + 1] - 128));
    }
    EXPECT_GT(barChroma, 40);
    EXPECT_GT(ramp[2 * (r.pictureWidth - 10)], ramp[2 * 10]);  // luma rises along the ramp
}

}  // namespace
