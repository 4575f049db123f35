// Nox CMOS models 48 and 49 against simulated cameras: the programme's structure and writing
// order, the 16-bit register bus, windows, the frame extension of the exposure, gain codes,
// trigger waits, type 49's mirrors and colour mode, and type 48's exposure times.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "camera/CameraUnit.h"
#include "camera/usb2/nox/NoxCmosModels.h"
#include "camera/usb2/nox/NoxSimFixture.h"

namespace {

using noxtest::Writes;
using usb2test::Packet;

class Nox4849 : public noxtest::NoxTest {
protected:
    // Writes of [4, address high, address low, value high, value low].
    Writes WideWrites() const {
        Writes writes;
        for (const dv::sim::SimPacket& p : m_camera->SentPackets())
            if (p[0] == 4) writes.push_back({p[1] << 8 | p[2], p[3] << 8 | p[4]});
        return writes;
    }
    int LastWide(int address) const {
        // -1 means the address was never written; if it was written more than once, the last value
        // wins.
        int value = -1;
        for (const auto& w : WideWrites())
            if (w.first == address) value = w.second;
        return value;
    }
    template <typename Model>
    std::unique_ptr<Model> Selected(int type) {
        // Selected builds the model and selects device 0, then clears the recorded calls so each
        // test sees only its own packets.
        auto model = Make<Model>(type);
        EXPECT_EQ(model->SelectDevice(0), 0);
        m_camera->ClearCalls();
        return model;
    }
};

TEST(Nox4849Programme, CountsOrderAndAddresses) {
    for (int type : {48, 49}) {
        SCOPED_TRACE(type);
        const NoxProgramme p = NoxCmosProgramme(type);
        // Two tables of 1536 words each, then 136 register words for type 48 or 135 for type 49.
        ASSERT_EQ(p.count, 2 * 1536 + (type == 48 ? 136 : 135));
        EXPECT_EQ(p.words[0].address, 0x8000);
        EXPECT_EQ(p.words[1].address, 0x8001);
        EXPECT_EQ(p.words[2].address, 0x8002);
        EXPECT_EQ(p.words[3].address, 0x8004);  // every fourth address left out
        EXPECT_EQ(p.words[1535].address, 0x87FE);
        EXPECT_EQ(p.words[1536].address, 0x8800);
        EXPECT_EQ(p.words[3071].address, 0x8FFE);
        // Addresses ending in binary 11 are left out, so 1536 words cover the 2048 addresses
        // 0x8000..0x87FF, and the second table starts at 0x8800.
        for (int i = 0; i < 3072; ++i) ASSERT_NE(p.words[i].address & 3, 3) << i;
        EXPECT_EQ(p.words[3072].address, 0x00);
        EXPECT_EQ(p.words[3072].value, type == 48 ? 0x0300 : 0x0202);
        // After the tables come register words from address 0 upward, in strictly rising order and
        // never above 0xFF.
        for (int i = 3073; i < p.count; ++i) ASSERT_GT(p.words[i].address, p.words[i - 1].address);
        EXPECT_LE(p.words[p.count - 1].address, 0xFF);
    }
    EXPECT_EQ(NoxCmosProgramme(47).count, 0);
}

TEST_F(Nox4849, ConstructionOnlyProbesAndSelectionProgrammes) {
    auto model = Make<CModel48Sdk>(48);
    EXPECT_TRUE(m_camera->SentPackets().empty());
    EXPECT_EQ(model->GetTransferBytes(), 0);
    ASSERT_EQ(model->SelectDevice(0), 0);
    const Writes writes = WideWrites();
    const NoxProgramme p = NoxCmosProgramme(48);
    ASSERT_GT(writes.size(), static_cast<size_t>(p.count) + 1);
    // The selection writes 0x3E = 0 first, then every programme word in table order.
    EXPECT_EQ(writes[0], (std::pair<int, int>{0x3E, 0}));
    for (int i = 0; i < p.count; ++i)
        ASSERT_EQ(writes[1 + i], (std::pair<int, int>{p.words[i].address, p.words[i].value})) << i;
    const Writes fpga = FpgaWrites();
    ASSERT_GE(fpga.size(), 4u);
    EXPECT_EQ(fpga[0], (std::pair<int, int>{14, 4}));  // 8-bit samples from the selection's start
    EXPECT_EQ(Writes(fpga.begin() + 1, fpga.begin() + 4), (Writes{{7, 0x33}, {12, 0x10}, {13, 0x89}}));
    EXPECT_EQ(m_camera->InitCount(), 1);
    EXPECT_EQ(model->GetPictureWidth(), 1292);
    EXPECT_EQ(model->GetPictureLines(), 1040);
    // The exposure times of 0, 32767 and 637 lines of 1388 pixel clocks.
    EXPECT_EQ(model->GetLineLength(), 1388);
    const CQVMSdkLibNox::ExposureTimes& t = model->GetExposureTimes();
    EXPECT_EQ(t.valid, 1);
    EXPECT_EQ(t.minimum, 0);
    // 32767 * 1388 * 0.0125 = 568507.45, truncated to 568507; the default 637 * 1388 * 0.0125 =
    // 11051.95 becomes 11051.
    EXPECT_EQ(t.maximum, static_cast<int>(32767 * 1388 * 0.0125));
    EXPECT_EQ(t.defaultValue, static_cast<int>(637 * 1388 * 0.0125));
}

TEST_F(Nox4849, WindowsAlwaysFullResolution) {
    auto model = Selected<CModel48Sdk>(48);
    ASSERT_EQ(model->SetCaptureWindow(3, 5, 641, 479, 2), 0);
    EXPECT_EQ(model->GetPictureWidth(), 641);
    EXPECT_EQ(model->GetPictureLines(), 479);
    EXPECT_EQ(model->GetSkipMode(), 2);
    // Register 4 gets Y + 64 = 69, register 5 gets 481 for 479 lines, register 6 gets 136 for X =
    // 3, and register 7 gets 642 for a width of 641.
    EXPECT_EQ(LastWide(4), 5 + 64);
    EXPECT_EQ(LastWide(5), 480 + 1);
    EXPECT_EQ(LastWide(6), 4 + 132);
    EXPECT_EQ(LastWide(7), 642);
    EXPECT_EQ(LastWide(15), 637);  // the exposure applied again
    // Refused: 1041 lines, a width of 3 and mode 5; mode 18 with a 4 x 1 window is accepted.
    EXPECT_EQ(model->SetCaptureWindow(0, 0, 1292, 1041, 0), USB2_BAD_WINDOW);
    EXPECT_EQ(model->SetCaptureWindow(0, 0, 3, 10, 0), USB2_BAD_WINDOW);
    EXPECT_EQ(model->SetCaptureWindow(0, 0, 4, 1, 5), USB2_BAD_WINDOW);
    EXPECT_EQ(model->SetCaptureWindow(0, 0, 4, 1, 18), 0);

    auto fortyNine = Selected<CModel49Sdk>(49);
    ASSERT_EQ(fortyNine->SetCaptureWindow(0, 0, 1280, 720, 0), 0);
    // Type 49 writes the 720 lines as they are, while type 48 writes 480 + 1 for 479 lines.
    EXPECT_EQ(LastWide(5), 720);
    EXPECT_EQ(m_camera->Readout().lines, 720);
    EXPECT_EQ(m_camera->Readout().pictureWidth, 1280);
}

TEST_F(Nox4849, FrameExtensionFollowsDepthAndTrigger) {
    auto model = Selected<CModel48Sdk>(48);
    const int r = 1040;  // the rows word of the full window
    struct Row {
        int sixteen, exposure, extension;
    } rows[] = {
        {0, 0, 124}, {0, r + 123, 124}, {0, r + 124, 125}, {0, 40000, 32767 - r + 1},
        {1, 5, 1218}, {1, r + 1217, 1218}, {1, r + 1218, 1219},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.exposure);
        ASSERT_EQ(model->SetBitMode16(row.sixteen), 1);
        m_camera->ClearCalls();
        EXPECT_EQ(model->SetExposure(row.exposure), 1);
        EXPECT_EQ(WideWrites(), (Writes{{14, row.extension}, {15, std::clamp(row.exposure, 1, 32767)}}));
    }
    EXPECT_EQ(model->GetExposure(), r + 1218);

    auto fortyNine = Selected<CModel49Sdk>(49);
    ASSERT_EQ(fortyNine->SetBitMode16(0), 1);
    m_camera->ClearCalls();
    fortyNine->SetExposure(720 + 63);
    // Type 49's rows word is 720, so its 8-bit base is 64 and its 16-bit base is 962.
    EXPECT_EQ(LastWide(14), 64);
    fortyNine->SetExposure(720 + 64);
    EXPECT_EQ(LastWide(14), 65);
    ASSERT_EQ(fortyNine->SetBitMode16(1), 1);
    fortyNine->SetExposure(720 + 961);
    EXPECT_EQ(LastWide(14), 962);
}

TEST_F(Nox4849, GainCodes) {
    auto model = Selected<CModel49Sdk>(49);
    // codes[12] is 0, so the top gain writes 0 and is read back as 0.
    const int codes[] = {2, 3, 20, 21, 22, 23, 56, 57, 58, 59, 60, 61, 0};
    for (int gain = 0; gain <= 12; ++gain) {
        SCOPED_TRACE(gain);
        m_camera->ClearCalls();
        EXPECT_EQ(model->SetGain(gain), 1);
        // The same code goes into both bytes of 0x23 and 0x24: code 61 for gain 11 gives 61 * 257
        // = 0x3D3D.
        EXPECT_EQ(WideWrites(), (Writes{{0x23, codes[gain] * 257}, {0x24, codes[gain] * 257}}));
        EXPECT_EQ(model->GetGain(), gain == 12 ? 0 : gain);
    }
    m_camera->ClearCalls();
    model->SetGain(11);
    EXPECT_EQ(LastWide(0x23), 0x3D3D);
    model->SetGain(40);  // limited to 12
    EXPECT_EQ(LastWide(0x24), 0);
}

TEST_F(Nox4849, TriggerWaitsForTheExposureAndReappliesIt) {
    auto model = Selected<CModel48Sdk>(48);
    const DWORD before = m_clock.TimeGetTime();
    EXPECT_EQ(model->SetTriggerMode(1, 0), 1);
    // The wait is the default exposure in ms plus 100: 637 * 1388 / 80000 = 11 in integer
    // arithmetic, so 111 ms.
    EXPECT_EQ(m_clock.TimeGetTime() - before, static_cast<DWORD>(637 * 1388 / 80000 + 100));
    EXPECT_EQ(LastWide(1), 1);
    EXPECT_EQ(m_camera->FpgaRegister(11), 1);
    EXPECT_EQ(LastWide(14), 6);  // triggered: the step is 6 lines
    EXPECT_EQ(LastWide(15), 637);
    // Type 48 sends no start command when the trigger is turned on.
    EXPECT_EQ(m_camera->StartCount(), 0);
    // A long exposure waits at most a second.
    m_camera->SetRegister(15, 32767);
    m_camera->SetRegister(46, 5000);
    const DWORD again = m_clock.TimeGetTime();
    EXPECT_EQ(model->SetTriggerMode(1, 0), 1);
    // The exposure set up in the simulated registers would mean a longer wait, but it stops at
    // 1000 ms.
    EXPECT_EQ(m_clock.TimeGetTime() - again, 1000u);

    auto fortyNine = Selected<CModel49Sdk>(49);
    EXPECT_EQ(fortyNine->SetTriggerMode(1, 0), 1);
    EXPECT_EQ(m_camera->StartCount(), 1);  // a start command before the wait
    m_camera->ClearCalls();
    EXPECT_EQ(fortyNine->SetTriggerMode(0, 0), 1);
    // Turning the trigger off begins with the wide write that sets register 1 to 0, and StartCount
    // stays at 1.
    EXPECT_EQ(Commands().front(), 4);  // register 1 = 0 first, no start command
    EXPECT_EQ(m_camera->StartCount(), 1);
    m_camera->Unplug();
    EXPECT_EQ(fortyNine->SetTriggerMode(1, 0), 0);
}

TEST_F(Nox4849, FortyNineMirrorsAndColourMode) {
    auto model = Selected<CModel49Sdk>(49);
    m_camera->SetRegister(2, 3);
    EXPECT_EQ(model->SetMirrorH(1), 0);
    // Each mirror write is bracketed by register 1 = 1 and register 1 = 0. Horizontal mirroring
    // clears bit 1 of register 2 (3 to 1) and vertical clears bit 0 (1 to 0); both calls return 0.
    EXPECT_EQ(WideWrites(), (Writes{{1, 1}, {2, 1}, {1, 0}}));
    EXPECT_TRUE(m_camera->Readout().mirrorH);
    m_camera->ClearCalls();
    EXPECT_EQ(model->SetMirrorV(1), 0);
    EXPECT_EQ(WideWrites(), (Writes{{1, 1}, {2, 0}, {1, 0}}));
    EXPECT_EQ(model->GetMirrorV(), 1);
    EXPECT_EQ(model->SetMirrorH(0), 0);
    // Turning the horizontal mirror off sets bit 1 again, 0 to 2.
    EXPECT_EQ(m_camera->Register(2), 2);

    m_camera->SetRegister(0x50, 0x10);
    EXPECT_EQ(model->SetColorMode(2), 1);
    // Colour mode 2 sets bit 0 of 0x50 and keeps the other bits (0x10 to 0x11); mode 0 clears it.
    EXPECT_EQ(m_camera->Register(0x50), 0x11);
    EXPECT_EQ(model->GetColorMode(), 2);
    EXPECT_EQ(model->SetColorMode(0), 1);
    EXPECT_EQ(m_camera->Register(0x50), 0x10);
}

TEST_F(Nox4849, FortyNineStreamsThroughTheRecord) {
    m_camera = m_bus.AddCamera(49, 0);
    CCameraUnit unit;
    ASSERT_EQ(unit.CreateCamera(49), 1);
    ASSERT_EQ(unit.SelectDevice(0, 0), 0);
    ASSERT_EQ(unit.SetOutputSize(0, 0, 640, 480, 0, 0, GUID{}), 0);
    ASSERT_EQ(unit.SetBitMode16(1), 1);
    std::vector<unsigned char> picture(640 * 480 * 2);
    EXPECT_EQ(noxtest::StreamFrames(unit, picture.data(), 3), 3);
    int lit = 0;
    // Samples are little-endian 16-bit; more than half of the pixels must be non-zero.
    for (size_t i = 0; i < picture.size(); i += 2) lit += (picture[i] | picture[i + 1] << 8) > 0;
    EXPECT_GT(lit, 640 * 480 / 2);
    unit.DestroyAdapter();
    EXPECT_EQ(m_bus.OpenHandles(), 0);
}

}  // namespace
