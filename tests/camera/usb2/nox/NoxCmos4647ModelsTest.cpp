// Nox CMOS models 46 and 47 against simulated cameras: type 46's own register bus, shadow and
// bottom-counted window; type 47's window in the FPGA, its exposure and gain there, and the extra
// frame line its raw copy leaves out.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "camera/CameraUnit.h"
#include "camera/usb2/nox/NoxCmosModels.h"
#include "camera/usb2/nox/NoxSimFixture.h"
#include "sim/SimScene.h"
#include "sim/SimUsb2Nox46.h"

namespace {

using noxtest::Writes;
using usb2test::Packet;

class Nox46 : public noxtest::NoxTest {
protected:
    // The cast relies on the fixture giving type 46 a SimUsb2Nox46 family object.
    dv::sim::SimUsb2Nox46& Sensor() { return *static_cast<dv::sim::SimUsb2Nox46*>(m_camera->Family()); }
    // Writes of [4, 3, address | 0x80, value high, value low].
    Writes BusWrites() const {
        Writes writes;
        for (const dv::sim::SimPacket& p : m_camera->SentPackets())
            if (p[0] == 4 && p[1] == 3 && (p[2] & 0x80)) writes.push_back({p[2] & 0x7F, p[3] << 8 | p[4]});
        return writes;
    }
};

TEST_F(Nox46, SelectionReadsTheFpgaAndSetsTheFullWindow) {
    auto model = Make<CModel46Sdk>(46);
    EXPECT_EQ(m_camera->InitCount(), 0);  // no initialise command
    std::vector<int> fpgaReads;
    for (const dv::sim::SimPacket& p : m_camera->SentPackets())
        if (p[0] == 38) fpgaReads.push_back(p[1]);
    ASSERT_GE(fpgaReads.size(), 3u);
    EXPECT_EQ(std::vector<int>(fpgaReads.begin(), fpgaReads.begin() + 3), (std::vector<int>{29, 30, 31}));
    const Writes writes = BusWrites();
    ASSERT_GE(writes.size(), 6u);
    EXPECT_EQ(Writes(writes.begin(), writes.begin() + 6),
              (Writes{{10, 0x200}, {18, 6}, {19, 1024}, {20, 6}, {21, 1280}, {14, 0}}));
    EXPECT_EQ(model->m_nBufferCount, 10);
    EXPECT_EQ(model->GetExposure(), 64);
    EXPECT_EQ(model->GetGain(), 0);
    EXPECT_EQ(model->GetSecondPair(), 0);
    EXPECT_EQ(model->GetProgrammedTransfer(), 1280 * 1024);
    // 1280 * 1024 = 1310720, and shifted right by 16 this gives 20 in FPGA register 2.
    EXPECT_EQ(m_camera->FpgaRegister(2), (1280 * 1024) >> 16);
    // The value checked here is the start-up state of register 7; the mirror test below clears
    // 0x80 and 0x40 from it.
    EXPECT_EQ(Sensor().SensorRegister(7), 0x0A01 + 0x80 + 0x40 + 0x400);
}

TEST_F(Nox46, OwnRegisterBusWithShadowAndWaits) {
    auto model = Make<CModel46Sdk>(46);
    m_camera->ClearCalls();
    const DWORD before = m_clock.TimeGetTime();
    EXPECT_EQ(model->WriteRegister(0x35, 0x1234), 1);
    // Each bus write costs 5 ms on the manual clock.
    EXPECT_EQ(m_clock.TimeGetTime() - before, 5u);
    EXPECT_EQ(m_camera->SentPackets(), (std::vector<dv::sim::SimPacket>{Packet({4, 3, 0xB5, 0x12, 0x34})}));
    EXPECT_EQ(model->ShadowValue(0x35), 0x1234);
    EXPECT_EQ(Sensor().SensorRegister(0x35), 0x1234);
    // Reads name the address and get nothing back: a failure, not a value.
    m_camera->ClearCalls();
    int value = 9;
    // value starts at 9 so the test can show that a failed read sets it to 0 and does not leave it
    // as it was.
    EXPECT_EQ(model->ReadRegister(0x35, &value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(m_camera->SentPackets(), (std::vector<dv::sim::SimPacket>{Packet({4, 3, 0x35})}));
    EXPECT_EQ(Sensor().AddressReads(), 1);
    m_camera->Unplug();
    EXPECT_EQ(model->WriteRegister(0x36, 1), 0);
    // A write to an unplugged camera fails and leaves the shadow at 0.
    EXPECT_EQ(model->ShadowValue(0x36), 0);
}

TEST_F(Nox46, WindowsCountFromTheBottomAndWaitWhenTheyChange) {
    auto model = Make<CModel46Sdk>(46);
    ASSERT_EQ(model->SetExposure(700), 1);
    m_camera->ClearCalls();
    DWORD before = m_clock.TimeGetTime();
    ASSERT_EQ(model->SetCaptureWindow(0, 0, 640, 480, 1), 0);
    // A changed window waits at least 800 ms.
    EXPECT_GE(m_clock.TimeGetTime() - before, 800u);
    // The window is counted from the bottom: 1024 - 480 = 544 is the window's Y, and register 18
    // gets 544 + 6 = 550. Mode 1 adds 1 to register 10, and register 14 keeps the exposure of 700.
    EXPECT_EQ(BusWrites(), (Writes{{10, 0x201}, {18, 550}, {19, 480}, {20, 6}, {21, 640}, {14, 700}}));
    // Mode 1 halves the picture: 640 x 480 gives 320 x 240.
    EXPECT_EQ(model->GetPictureWidth(), 320);
    EXPECT_EQ(model->GetPictureLines(), 240);
    EXPECT_EQ(model->GetWindowY(), 544);
    EXPECT_EQ(Sensor().Readout().pictureWidth, 320);
    // The same window again: no wait beyond the writes' own.
    before = m_clock.TimeGetTime();
    ASSERT_EQ(model->SetCaptureWindow(0, 0, 640, 480, 1), 0);
    // An unchanged window costs only its six bus writes at 5 ms each, 30 ms in all.
    EXPECT_EQ(m_clock.TimeGetTime() - before, 6u * 5u + 4u * 0u);
    m_camera->ClearCalls();
    EXPECT_EQ(model->SetCaptureWindow(0, 0, 640, 480, 2), USB2_BAD_WINDOW);
    EXPECT_EQ(model->SetCaptureWindow(0, 0, 1281, 480, 0), USB2_BAD_WINDOW);
    // Mode 2 and a width of 1281 are refused before any packet is sent.
    EXPECT_TRUE(m_camera->SentPackets().empty());
}

TEST_F(Nox46, SettingsMirrorsTriggerAndClock) {
    auto model = Make<CModel46Sdk>(46);
    m_camera->ClearCalls();
    EXPECT_EQ(model->SetGain(300), 1);
    // A gain above 255 is limited to 255.
    EXPECT_EQ(model->GetGain(), 255);
    EXPECT_EQ(model->SetExposure(65534), 1);
    EXPECT_EQ(model->GetExposure(), 65534);
    EXPECT_EQ(BusWrites(), (Writes{{17, 255}, {14, 65534}}));
    EXPECT_EQ(model->SetMirrorH(1), 1);
    // Horizontal mirroring clears 0x80 from register 7 and vertical mirroring then clears 0x40;
    // each check is against the start-up value 0x0A01 + 0x80 + 0x40 + 0x400.
    EXPECT_EQ(Sensor().SensorRegister(7), 0x0A01 + 0x40 + 0x400);
    EXPECT_EQ(model->SetMirrorV(1), 1);
    EXPECT_EQ(Sensor().SensorRegister(7), 0x0A01 + 0x400);
    EXPECT_TRUE(Sensor().Readout().mirrorV);
    EXPECT_EQ(model->SetTriggerMode(1, 0), 1);
    // Trigger on writes 37 to FPGA register 11 and trigger off writes 0.
    EXPECT_EQ(m_camera->FpgaRegister(11), 37);
    EXPECT_EQ(model->SetTriggerMode(0, 0), 1);
    EXPECT_EQ(m_camera->FpgaRegister(11), 0);
    EXPECT_EQ(model->SetClock(2), 1);
    // Clock selection 2 puts 3 in FPGA register 15, and GetClock still reports 2.
    EXPECT_EQ(m_camera->FpgaRegister(15), 3);
    unsigned char clock = 0;
    EXPECT_EQ(model->GetClock(&clock), 1);
    EXPECT_EQ(clock, 2);
    EXPECT_EQ(model->GetClockSetting(), 2);
}

class Nox47 : public noxtest::NoxTest {};

TEST_F(Nox47, ProgrammeAndWindowInTheFpga) {
    auto model = Make<CModel47Sdk>(47);
    const Writes fpga = FpgaWrites();
    ASSERT_GE(fpga.size(), 4u);
    // The first FPGA write is skipped; the next three are the writes to 128, 131 and 132.
    EXPECT_EQ(Writes(fpga.begin() + 1, fpga.begin() + 4), (Writes{{128, 1}, {131, 0}, {132, 0}}));
    m_camera->ClearCalls();
    ASSERT_EQ(model->SetCaptureWindow(8, 6, 640, 480, 0), 0);
    const Writes window = FpgaWrites();
    ASSERT_GE(window.size(), 10u);
    // The window is bracketed by 32 = 0 and 32 = 1. Y = 6 is written as 7 to 135/136, X = 8 to
    // 139/140, and 480 = 0x1E0 and 640 = 0x280 are each split low byte first into 137/138 and
    // 141/142.
    EXPECT_EQ(Writes(window.begin(), window.begin() + 10),
              (Writes{{32, 0}, {135, 7}, {136, 0}, {139, 8}, {140, 0}, {137, 0xE0}, {138, 1},
                      {141, 0x80}, {142, 2}, {32, 1}}));
    EXPECT_EQ(LastWrite(1), 7);
    EXPECT_EQ(LastWrite(2), 8);
    EXPECT_EQ(LastWrite(3), 480);
    EXPECT_EQ(LastWrite(4), 640);
    EXPECT_EQ(LastWrite(5), 19);
    EXPECT_EQ(LastWrite(6), 25);
    // The frame has one line more than the picture the caller gets: 481 against 480.
    EXPECT_EQ(model->GetPictureLines(), 481);
    EXPECT_EQ(model->GetDeliveredLines(), 480);
    EXPECT_EQ(m_camera->Readout().lines, 481);
}

TEST_F(Nox47, ExposureExtendsTheFrameBeyondTheRows) {
    auto model = Make<CModel47Sdk>(47);
    ASSERT_EQ(model->SetCaptureWindow(0, 0, 640, 480, 0), 0);
    struct Row {
        int value, e, extra;
    } rows[] = {{0, 1, 0}, {488, 488, 0}, {1000, 1000, 512}, {9000, 8512, 8024}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        m_camera->ClearCalls();
        EXPECT_EQ(model->SetExposure(row.value), 1);
        // The extra is written before the exposure, each as a low byte then a high byte.
        EXPECT_EQ(FpgaWrites(), (Writes{{131, row.extra & 0xFF}, {132, row.extra >> 8},
                                        {129, row.e & 0xFF}, {130, row.e >> 8}}));
        EXPECT_EQ(model->GetExposure(), row.e);
    }
    m_camera->ClearCalls();
    EXPECT_EQ(model->SetGain(0x9B), 1);
    // Gain 0x9B is written as 0x1B and read back as 0x0B.
    EXPECT_EQ(FpgaWrites(), (Writes{{133, 0x1B}}));
    EXPECT_EQ(model->GetGain(), 0x0B);
    int value = 3;
    // This model has no colour gain: both calls fail, and the read sets value to 0.
    EXPECT_EQ(model->SetColorGain(0x2B, 5), 0);
    EXPECT_EQ(model->ReadColorGain(0x2B, &value), 0);
    EXPECT_EQ(value, 0);
}

TEST_F(Nox47, RawCopyLeavesTheExtraLineOut) {
    m_camera = m_bus.AddCamera(47, 0);
    CCameraUnit unit;
    ASSERT_EQ(unit.CreateCamera(47), 1);
    ASSERT_EQ(unit.SetOutputSize(0, 0, 320, 240, 0, 0, GUID{}), 0);
    // 64 bytes of 0xA5 after the 320 x 240 picture catch any copy that writes the frame's extra
    // line.
    std::vector<unsigned char> picture(320 * 240 + 64, 0xA5);
    EXPECT_EQ(noxtest::StreamFrames(unit, picture.data(), 2), 2);
    for (size_t i = 320 * 240; i < picture.size(); ++i) ASSERT_EQ(picture[i], 0xA5) << i;
    const dv::sim::SimUsb2Model& sim = m_camera->Model();
    for (int x = 0; x < 320; ++x) {
        int rgb[3];
        // The scene is rendered for 320 x 241, the frame with its extra line, and the first
        // picture row must match row 0 of that frame, shifted down 4 bits.
        dv::sim::SimSceneColour(x, 0, 320, 241, 0, rgb);
        ASSERT_EQ(picture[x], dv::sim::SimMosaicSample(x, 0, rgb, sim.bayerPhase, sim.bitDepth) >> 4) << x;
    }
    unit.DestroyAdapter();
    // DestroyAdapter must close every handle the unit opened on the simulated bus.
    EXPECT_EQ(m_bus.OpenHandles(), 0);
}

}  // namespace
