// First-line CCD models 78..90 and 96..99 against simulated cameras of their types: the frame
// layout of each selection, the packets of exposure, gain, trigger, clock, long, timing and FPGA
// registers, the control words of 78 and 82, the presets of 83 and the failures.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "camera/usb2/FirstLineCcdModels.h"
#include "camera/usb2/Usb2SimFixture.h"
#include "sim/SimScene.h"

namespace {

using dv::sim::SimPacket;
using usb2test::Packet;
using Packets = std::vector<SimPacket>;

// Builds each model on a simulated camera and inspects the packets that camera received. m_camera
// is the camera of the latest Make.
class FirstLineCcd : public usb2test::Usb2SimTest {
protected:
    template <typename Model>
    std::unique_ptr<Model> Make(int type) {
        // The camera goes on the bus before the model is built, because construction selects
        // device 0. Clearing the calls afterwards drops the selection's packets, so Sent() holds
        // only what the check itself caused.
        m_camera = m_bus.AddCamera(type, 0);
        auto model = std::make_unique<Model>();
        m_camera->ClearCalls();
        return model;
    }
    Packets Sent() const { return m_camera->SentPackets(); }
    // The packets with the given command byte.
    Packets SentWith(int command) const {
        Packets out;
        for (const SimPacket& p : Sent())
            if (p[0] == command) out.push_back(p);
        return out;
    }
    // A timing register write: [4, width + 10, word low byte first].
    static SimPacket Timing(int address, int data, int width) {
        // The data sits above a 10-bit address. Timing(158, 13, 6) packs 13 << 10 | 158 = 0x349E
        // and gives [4, 16, 0x9E, 0x34, 0, 0], where 16 is the width plus 10.
        const uint32_t w = static_cast<uint32_t>(data) << 10 | static_cast<uint32_t>(address);
        return Packet({4, width + 10, static_cast<int>(w & 0xFF), static_cast<int>(w >> 8 & 0xFF),
                       static_cast<int>(w >> 16 & 0xFF), static_cast<int>(w >> 24)});
    }
    // The address is 16 bits and the value 24 bits, both low byte first. Bits of the value above
    // 24 are not sent. Long(0x1234, 0x345678) gives [4, 0x30, 0xFE, 0x34, 0x12, 0x78, 0x56, 0x34].
    static SimPacket Long(int address, int value) {
        return Packet({4, 0x30, 0xFE, address & 0xFF, address >> 8, value & 0xFF,
                       value >> 8 & 0xFF, value >> 16 & 0xFF});
    }

    std::shared_ptr<dv::sim::SimUsb2Camera> m_camera;
};

// ---- selection ---------------------------------------------------------------------------------

struct LayoutRow {
    int type;
    int lineLength, offset, pictureWidth, frameLines, firstLine, lines;
    int bayerStart, secondPair, twoTap;
};
// One row per type that MakeOfType builds. Types 81, 86, 96 and 97 share the same layout.
const LayoutRow kLayouts[] = {
    {78, 780, 140, 640, 504, 14, 480, 2, 0, 0},
    {79, 781, 146, 640, 495, 15, 480, 0, 0, 0},
    {80, 1790, 418, 1360, 1060, 13, 1024, 0, 1, 0},
    {81, 1791, 424, 1360, 1060, 14, 1024, 0, 1, 0},
    {82, 2280, 430, 1600, 1290, 3, 1282, 2, 0, 0},
    {83, 2288, 0, 2288, 1701, 0, 1700, 0, 1, 0},
    {84, 2894, 0, 2894, 2028, 0, 2027, 0, 1, 0},
    {85, 2894, 0, 2894, 2060, 0, 2060, 0, 1, 0},
    {86, 1791, 424, 1360, 1060, 14, 1024, 0, 1, 0},
    {87, 1921, 308, 1600, 1225, 5, 1200, 0, 1, 0},
    {88, 3848, 1412, 2456, 2070, 11, 2058, 0, 1, 1},
    {89, 1600, 221, 1280, 962, 2, 960, 3, 1, 0},
    {90, 1600, 320, 1280, 976, 2, 950, 2, 1, 0},
    {96, 1791, 424, 1360, 1060, 14, 1024, 0, 1, 0},
    {97, 1791, 424, 1360, 1060, 14, 1024, 0, 1, 0},
    {98, 1600, 221, 1280, 976, 1, 960, 2, 1, 0},
    {99, 1600, 320, 1280, 976, 2, 960, 1, 1, 0},
};

// Any type outside the listed cases, 99 included, builds a type-99 model, so a new table row needs
// its own case here.
std::unique_ptr<CFirstLineCcdSdk> MakeOfType(int type) {
    switch (type) {
    case 78: return std::make_unique<CModel78Sdk>();
    case 79: return std::make_unique<CModel79Sdk>();
    case 80: return std::make_unique<CModel80Sdk>();
    case 81: return std::make_unique<CModel81Sdk>();
    case 82: return std::make_unique<CModel82Sdk>();
    case 83: return std::make_unique<CModel83Sdk>();
    case 84: return std::make_unique<CModel84Sdk>();
    case 85: return std::make_unique<CModel85Sdk>();
    case 86: return std::make_unique<CModel86Sdk>();
    case 87: return std::make_unique<CModel87Sdk>();
    case 88: return std::make_unique<CModel88Sdk>();
    case 89: return std::make_unique<CModel89Sdk>();
    case 90: return std::make_unique<CModel90Sdk>();
    case 96: return std::make_unique<CModel96Sdk>();
    case 97: return std::make_unique<CModel97Sdk>();
    case 98: return std::make_unique<CModel98Sdk>();
    default: return std::make_unique<CModel99Sdk>();
    }
}

// Each pass adds its camera before building the model, and resets the model before removing the
// camera, so one camera of the row's type is on the bus at a time.
TEST_F(FirstLineCcd, EachTypeSelectsItsFullWindowFrame) {
    for (const LayoutRow& row : kLayouts) {
        SCOPED_TRACE(row.type);
        auto camera = m_bus.AddCamera(row.type, 0);
        auto m = MakeOfType(row.type);
        EXPECT_EQ(m->GetLineLength(), row.lineLength);
        EXPECT_EQ(m->GetLineOffset(), row.offset);
        EXPECT_EQ(m->GetPictureWidth(), row.pictureWidth);
        EXPECT_EQ(m->GetFrameLines(), row.frameLines);
        EXPECT_EQ(m->GetFirstLine(), row.firstLine);
        EXPECT_EQ(m->GetPictureLines(), row.lines);
        EXPECT_EQ(m->GetBayerStart(), row.bayerStart);
        EXPECT_EQ(m->GetSecondPair(), row.secondPair);
        EXPECT_EQ(m->GetTwoTap(), row.twoTap);
        EXPECT_EQ(m->m_nBufferCount, 10);
        EXPECT_EQ(camera->InitCount(), 1);  // command 6 on the selection of device 0
        // The simulated camera sends the frame the adapter expects.
        const dv::sim::SimReadout r = camera->Readout();
        EXPECT_EQ(r.lineLength, row.lineLength);
        EXPECT_EQ(r.frameLines, row.frameLines);
        m.reset();
        m_bus.RemoveCamera(camera->Path());
    }
}

// With no camera, device 0 gives USB2_OPEN_FAILED while device 9 gives the other code,
// USB2_BAD_DEVICE_NUMBER. Every setter then reports 0.
TEST_F(FirstLineCcd, AnAbsentDeviceFailsTheSelectionAndEverySetter) {
    CModel79Sdk m;  // no camera on the bus
    EXPECT_EQ(m.SelectDevice(0), USB2_OPEN_FAILED);
    EXPECT_EQ(m.SelectDevice(9), USB2_BAD_DEVICE_NUMBER);
    EXPECT_EQ(m.SetExposure(100), 0);
    EXPECT_EQ(m.SetGain(100), 0);
    EXPECT_EQ(m.SetTriggerMode(1, 0), 0);
    EXPECT_EQ(m.SetClock(1), 0);
    EXPECT_EQ(m.GetStoredGain(), 0);
}

// Types 78 and 82 send command 6 once per device number, device 8 included.
TEST_F(FirstLineCcd, ControlWordModelsInitialiseOncePerDeviceNumber) {
    // Make already built the model on device 0, so selecting 0 again sends no command 6. Device 8
    // is initialised at its first selection and not at its second.
    auto m = Make<CModel78Sdk>(78);
    auto eight = m_bus.AddCamera(78, 8);
    ASSERT_EQ(m->SelectDevice(0), 0);
    EXPECT_TRUE(SentWith(6).empty());
    ASSERT_EQ(m->SelectDevice(8), 0);
    EXPECT_EQ(eight->InitCount(), 1);
    EXPECT_EQ(m->IsDeviceInitialised(8), 1);
    ASSERT_EQ(m->SelectDevice(8), 0);
    EXPECT_EQ(eight->InitCount(), 1);
}

// ---- timing generator ----------------------------------------------------------------------------

TEST_F(FirstLineCcd, Type79ExposureIsLimitedAndSplitOverFourTimingRegisters) {
    auto m = Make<CModel79Sdk>(79);
    // 600 is limited to 525, and 525 = 8 * 64 + 13. Registers 158 and 161 take the low six bits,
    // 13, and registers 159 and 162 take the rest, 8, each as a width-6 timing write.
    ASSERT_EQ(m->SetExposure(600), 1);  // sent as 525
    EXPECT_EQ(Sent(), (Packets{Timing(158, 13, 6), Timing(159, 8, 6), Timing(161, 13, 6),
                               Timing(162, 8, 6)}));
    EXPECT_EQ(m->GetExposure(), 525);
    m_camera->ClearCalls();
    // The lower limit is 11. Below 64 the whole value fits in the low register, so the high one
    // gets 0.
    ASSERT_EQ(m->SetExposure(0), 1);  // sent as 11
    EXPECT_EQ(m_camera->TimingRegister(158), 11);
    EXPECT_EQ(m_camera->TimingRegister(159), 0);
    EXPECT_EQ(m->GetExposure(), 11);
}

// Every register goes out even when one failed; the stored value stays.
TEST_F(FirstLineCcd, Type79SendsEveryRegisterAndKeepsTheOldValueOnAFailure) {
    // Gain splits the same way with a 4-bit high part: 700 gives 700 & 63 = 60 in register 6 and
    // (700 >> 6) & 15 = 10 in register 7. With one failing send, both gain registers and all four
    // exposure registers still go out, the setter returns 0 and the getters keep 700 and 11.
    auto m = Make<CModel79Sdk>(79);
    ASSERT_EQ(m->SetGain(700), 1);
    EXPECT_EQ(m_camera->TimingRegister(6), 700 & 63);
    EXPECT_EQ(m_camera->TimingRegister(7), (700 >> 6) & 15);
    m_camera->ClearCalls();
    m_camera->Faults().failSends = 1;
    EXPECT_EQ(m->SetGain(5), 0);
    EXPECT_EQ(Sent().size(), 2u);
    EXPECT_EQ(m->GetGain(), 700);
    m_camera->ClearCalls();
    m_camera->Faults().failSends = 1;
    EXPECT_EQ(m->SetExposure(100), 0);
    EXPECT_EQ(Sent().size(), 4u);
    EXPECT_EQ(m->GetExposure(), 11);
}

// Type 90 stops at its first failed register.
TEST_F(FirstLineCcd, Type90StopsAtTheFirstFailedRegister) {
    // With one failing send, a single packet goes out before the setter gives up, for exposure and
    // for gain alike. Exposure 2000 is limited to 1068.
    auto m = Make<CModel90Sdk>(90);
    m_camera->Faults().failSends = 1;
    EXPECT_EQ(m->SetExposure(100), 0);
    EXPECT_EQ(Sent().size(), 1u);
    m_camera->ClearCalls();
    m_camera->Faults().failSends = 1;
    EXPECT_EQ(m->SetGain(100), 0);
    EXPECT_EQ(Sent().size(), 1u);
    ASSERT_EQ(m->SetExposure(2000), 1);  // limited to 1068
    EXPECT_EQ(m->GetExposure(), 1068 & 0x7FF);
}

// Mode 1 sends command 40 with 1, then 0 into register 32 and 12 into 33. Mode 0 sends 0x10 and 1.
// After a direct write of 0x30 to register 33, mode 1 gives 0x30 | 12 = 0x3C, so the switch starts
// from the shadowed value.
TEST_F(FirstLineCcd, Type79TriggerSwitchesRegisters32And33FromTheirShadow) {
    auto m = Make<CModel79Sdk>(79);
    ASSERT_EQ(m->SetTriggerMode(1, 0), 1);
    EXPECT_EQ(Sent(), (Packets{Packet({40, 1}), Timing(32, 0, 6), Timing(33, 12, 6)}));
    m_camera->ClearCalls();
    ASSERT_EQ(m->SetTriggerMode(0, 0), 1);
    EXPECT_EQ(Sent(), (Packets{Packet({40, 0}), Timing(32, 0x10, 6), Timing(33, 1, 6)}));
    // The other bits of the registers are kept.
    ASSERT_EQ(m->WriteTimingRegister(33, 0x30), 1);
    ASSERT_EQ(m->SetTriggerMode(1, 0), 1);
    EXPECT_EQ(m_camera->TimingRegister(33), 0x3C);
}

// Type 90 sends 0x10 with command 40 and 14 into register 33. Type 80 sends the opposite byte to
// type 79: 0 for mode 1 and 1 for mode 0. Type 99 returns 0 without any packet.
TEST_F(FirstLineCcd, TriggerBytesByType) {
    auto m90 = Make<CModel90Sdk>(90);
    ASSERT_EQ(m90->SetTriggerMode(1, 0), 1);
    EXPECT_EQ(Sent()[0], Packet({40, 0x10}));
    EXPECT_EQ(m_camera->TimingRegister(33), 14);
    m90.reset();

    auto m80 = Make<CModel80Sdk>(80);
    ASSERT_EQ(m80->SetTriggerMode(1, 0), 1);
    ASSERT_EQ(m80->SetTriggerMode(0, 0), 1);
    EXPECT_EQ(Sent(), (Packets{Packet({40, 0}), Packet({40, 1})}));
    m80.reset();

    auto m99 = Make<CModel99Sdk>(99);
    EXPECT_EQ(m99->SetTriggerMode(1, 0), 0);  // not offered
    EXPECT_TRUE(Sent().empty());
}

// A raw write reaches the timing writer with its whole value: a 16-bit register sends the low 16
// bits and the shadow keeps the value.
TEST_F(FirstLineCcd, RawTimingWriteKeepsTheWholeValueInTheShadow) {
    // 0x10005 reaches register 300 as 5, in a width-16 packet, while ReadTimingRegister answers
    // from the shadow with all of 0x10005.
    auto m = Make<CModel81Sdk>(81);
    ASSERT_EQ(m->WriteTimingRegister(300, 0x10005), 1);
    EXPECT_EQ(Sent(), (Packets{Timing(300, 5, 16)}));
    int value = 0;
    ASSERT_EQ(m->ReadTimingRegister(300, &value), 1);
    EXPECT_EQ(value, 0x10005);
}

// ---- long registers ------------------------------------------------------------------------------

TEST_F(FirstLineCcd, Type85ExposureWritesSixShortRegisters) {
    // Exposure 100 goes out as six short writes to registers 162 to 167. The third holds 100 =
    // 0x64, which the register read returns. Address 0x1234 is at least 256, so it takes the long
    // packet, and all 24 bits come back from the shadow.
    auto m = Make<CModel85Sdk>(85);
    ASSERT_EQ(m->SetExposure(100), 1);
    const int bytes[] = {0x92, 0x93, 0x64, 0x80, 0xBE, 0x93};
    Packets expected;
    for (int i = 0; i < 6; ++i) expected.push_back(Packet({4, 0x20, 0xFE, 162 + i, 0, bytes[i]}));
    EXPECT_EQ(Sent(), expected);
    EXPECT_EQ(m->GetExposure(), 100);
    int value = 0;
    ASSERT_EQ(m->ReadRegister(164, &value), 1);
    EXPECT_EQ(value, 0x64);
    // From 256 the long form, and the shadow keeps the whole value.
    m_camera->ClearCalls();
    ASSERT_EQ(m->WriteRegister(0x1234, 0x345678), 1);
    EXPECT_EQ(Sent(), (Packets{Long(0x1234, 0x345678)}));
    ASSERT_EQ(m->ReadRegister(0x1234, &value), 1);
    EXPECT_EQ(value, 0x345678);
}

// Both settings go out as long packets: exposure to register 154 and gain to register 4. An
// exposure of 1 comes back as 3.
TEST_F(FirstLineCcd, Type88ExposureAndGainAreLongRegisters) {
    auto m = Make<CModel88Sdk>(88);
    ASSERT_EQ(m->SetExposure(1), 1);
    ASSERT_EQ(m->SetGain(5), 1);
    EXPECT_EQ(Sent(), (Packets{Long(154, 0x802003), Long(4, 0x8005)}));
    EXPECT_EQ(m->GetExposure(), 3);
    EXPECT_EQ(m->GetGain(), 5);
}

// Type 88's lines are 3848 samples with the picture from sample 1412: its last 20 samples
// (2436..2455) run into the start of the next line. The camera sends each line as two taps
// (sample 2k from the left edge, 2k + 1 from the right), so after the unfold those samples are
// the picture columns 1218..1237. A streamed frame's first row (the colour bars, where no moving
// shape reaches) must be the scene's in every column, those included.
TEST_F(FirstLineCcd, Type88StreamsTheSceneIntoTheColumnsPastTheLineEnd) {
    // Polls up to 20000 times for two frames. Any status other than 3 waits 1 ms, and status 1
    // fails at once. picture[0..2455] is the first row. The expected value is the scene's mosaic
    // sample, shifted right by bitDepth - 8 down to 8 bits.
    auto m = Make<CModel88Sdk>(88);
    constexpr int kWidth = 2456, kLines = 2058;
    ASSERT_EQ(m->GetPictureWidth(), kWidth);
    ASSERT_EQ(m->GetPictureLines(), kLines);
    ASSERT_EQ(m->StartCapture(), 0);
    std::vector<unsigned char> picture(static_cast<size_t>(kWidth) * kLines);
    int frames = 0;
    for (int i = 0; i < 20000 && frames < 2; ++i) {
        const int status = m->GetFrameStatus();
        ASSERT_NE(status, 1);
        if (status != 3) {
            Sleep(1);
            continue;
        }
        ASSERT_EQ(m->GetImage(picture.data(), 0, 0, 1), 0);
        ++frames;
    }
    EXPECT_EQ(m->StopCapture(), 0);
    ASSERT_EQ(frames, 2);
    const dv::sim::SimUsb2Model& sim = m_camera->Model();
    auto expected = [&](int x) {
        int rgb[3];
        dv::sim::SimSceneColour(x, 0, kWidth, kLines, 0, rgb);
        return dv::sim::SimMosaicSample(x, 0, rgb, sim.bayerPhase, sim.bitDepth) >> (sim.bitDepth - 8);
    };
    for (int x = 1218; x <= 1237; ++x) EXPECT_EQ(picture[x], expected(x)) << "column " << x;
    int wrong = 0;
    for (int x = 0; x < kWidth; ++x) wrong += picture[x] != expected(x);
    EXPECT_EQ(wrong, 0) << "columns of the first row that are not the scene's";
}

// The long writer fills the timing shadow, so raw reads and the trigger see what was written.
TEST_F(FirstLineCcd, LongWritesAreReadBackAndUsedByTheTrigger) {
    // The 0x50 written to register 33 survives both trigger switches: mode 1 sends 0x5E and mode 0
    // sends 0x51, each after registers 1, 129 and 32.
    auto m = Make<CModel88Sdk>(88);
    ASSERT_EQ(m->WriteRegister(33, 0x50), 1);
    int value = 0;
    ASSERT_EQ(m->ReadRegister(33, &value), 1);
    EXPECT_EQ(value, 0x50);
    m_camera->ClearCalls();
    ASSERT_EQ(m->SetTriggerMode(1, 0), 1);
    EXPECT_EQ(Sent(), (Packets{Packet({40, 1}), Long(1, 4), Long(129, 13), Long(32, 0),
                               Long(33, 0x5E)}));
    m_camera->ClearCalls();
    ASSERT_EQ(m->SetTriggerMode(0, 0), 1);
    EXPECT_EQ(Sent(), (Packets{Packet({40, 0}), Long(1, 6), Long(129, 0), Long(32, 0x10),
                               Long(33, 0x51)}));
}

// Command 10 with 1 turns on 16-bit output. The capture block's bytes per frame are then twice the
// transfer size read before the switch.
TEST_F(FirstLineCcd, SixteenBitSwitchAlsoSizesTheTransfer) {
    auto m = Make<CModel89Sdk>(89);
    const int bytes = m->GetTransferBytes();
    ASSERT_EQ(m->SetBitMode16(1), 1);
    EXPECT_EQ(Sent(), (Packets{Packet({10, 1})}));
    EXPECT_EQ(m->GetBitMode16(), 1);
    EXPECT_TRUE(m_camera->SixteenBit());
    ASSERT_EQ(m->StartCapture(), 0);
    EXPECT_EQ(m->GetCaptureBlock().bytesPerFrame, 2 * bytes);
    m->StopCapture();
}

// ---- monitor-output models -----------------------------------------------------------------------

TEST_F(FirstLineCcd, MonitorModelsWriteRegistersOneAndTwoAndTheirFpga) {
    // Exposure 5000 is limited to 1068 = 0x42C and goes to register 1 high byte first; gain 0x7FF
    // goes to register 2 as 3, 0xFF. FPGA register 15 is refused without a packet, while 0x11 goes
    // out under command 37 low byte first and reads back whole.
    auto m = Make<CModel96Sdk>(96);
    ASSERT_EQ(m->SetExposure(5000), 1);  // limited to 1068
    ASSERT_EQ(m->SetGain(0x7FF), 1);
    EXPECT_EQ(Sent(), (Packets{Packet({4, 1, 1068 >> 8, 1068 & 0xFF}), Packet({4, 2, 3, 0xFF})}));
    m_camera->ClearCalls();
    EXPECT_EQ(m->WriteFpgaRegister(15, 1), 0);
    EXPECT_TRUE(Sent().empty());
    ASSERT_EQ(m->WriteFpgaRegister(0x11, 0x1234), 1);
    EXPECT_EQ(Sent(), (Packets{Packet({37, 0x11, 0x34, 0x12})}));
    int value = 0;
    ASSERT_EQ(m->ReadFpgaRegister(0x11, &value), 1);
    EXPECT_EQ(value, 0x1234);
    // The stored values follow before the write, whatever its result.
    m_camera->Unplug();
    EXPECT_EQ(m->SetGain(9), 0);
    EXPECT_EQ(m->GetGain(), 9);
}

// ---- control words -------------------------------------------------------------------------------

TEST_F(FirstLineCcd, Type78ControlWordCarriesTheExposureBitReversed) {
    // The exposure travels in command 49's control word. Gain 1000 is limited to 767 = 0x2FF and
    // is sent with 0x400 set, as bytes 0x06 and 0xFF.
    auto m = Make<CModel78Sdk>(78);
    ASSERT_EQ(m->SetExposure(1), 1);
    EXPECT_EQ(Sent(), (Packets{Packet({49, 0x81, 0x00, 0x80, 0x20, 0x00, 0x00, 0x12, 0, 0})}));
    EXPECT_EQ(m->GetExposure(), 1);
    m_camera->ClearCalls();
    ASSERT_EQ(m->SetExposure(524), 1);
    // 524 = bits 2, 3 and 9: x bits 10, 11, 17, so e bits 11, 10 and 4.
    EXPECT_EQ(Sent(), (Packets{Packet({49, 0x81, 0x00, 0x80, 0x0C, 0x10, 0x00, 0x12, 0, 0})}));
    m_camera->ClearCalls();
    ASSERT_EQ(m->SetGain(1000), 1);  // limited to 767
    EXPECT_EQ(Sent(), (Packets{Packet({50, (767 | 0x400) >> 8, 767 & 0xFF})}));
    EXPECT_EQ(m->GetGain(), 767);
}

// Gains 1 and 600 give the words 0x3200 and 0x33FE. Exposure 6 sends the control word 0x60300100
// high byte first, and exposure 1 changes only its top byte, to 0x80. Any capture window is
// refused.
TEST_F(FirstLineCcd, Type82WordsForGainAndExposure) {
    auto m = Make<CModel82Sdk>(82);
    ASSERT_EQ(m->SetGain(1), 1);
    ASSERT_EQ(m->SetGain(600), 1);
    EXPECT_EQ(Sent(), (Packets{Packet({50, 0x32, 0x00}), Packet({50, 0x33, 0xFE})}));
    m_camera->ClearCalls();
    ASSERT_EQ(m->SetExposure(6), 1);
    EXPECT_EQ(Sent(), (Packets{Packet({49, 0x60, 0x30, 0x01, 0x00})}));
    ASSERT_EQ(m->SetExposure(1), 1);
    EXPECT_EQ(m->GetControlWord(), 0x80300100u);
    EXPECT_EQ(m->GetExposure(), 1);
    EXPECT_EQ(m->SetCaptureWindow(0, 0, 640, 480, 0), USB2_BAD_WINDOW);
}

// ---- model registers -----------------------------------------------------------------------------

TEST_F(FirstLineCcd, Type83PresetsWriteTheirRegistersWithWaits) {
    // Preset 8 is refused without a packet. Preset 3 writes 0 to register 12, 839 low byte first
    // to register 13 and 1 to 0x0B, and the manual clock moves 100 ms over the three writes. Mode
    // register 4 is refused, and gain 500 is limited to 231.
    auto m = Make<CModel83Sdk>(83);
    EXPECT_EQ(m->SetExposureWithArg(8, 0), 0);
    EXPECT_TRUE(Sent().empty());
    const DWORD before = m_clock.TimeGetTime();
    ASSERT_EQ(m->SetExposureWithArg(3, 0), 1);
    EXPECT_EQ(Sent(), (Packets{Packet({4, 12, 0, 0}), Packet({4, 13, 839 & 0xFF, 839 >> 8}),
                               Packet({4, 0x0B, 1, 0})}));
    EXPECT_EQ(m_clock.TimeGetTime() - before, 100u);
    EXPECT_EQ(m->GetKept(13), 839);
    EXPECT_EQ(m->SetModeRegister(4), 0);
    ASSERT_EQ(m->SetGainWithArg(500, 0), 1);  // limited to 231
    EXPECT_EQ(m_camera->Register(2), 231);
}

// Gain 300 is limited to 255, and exposure 0x3FF goes out low byte first. The getters then return
// what the camera's registers 0 and 1 hold, 77 and 0x2A5, not the values that were sent.
TEST_F(FirstLineCcd, Type80ReadsGainAndExposureFromItsStatus) {
    auto m = Make<CModel80Sdk>(80);
    ASSERT_EQ(m->SetGainWithArg(300, 0), 1);        // limited to 255
    ASSERT_EQ(m->SetExposureWithArg(0x3FF, 0), 1);
    EXPECT_EQ(Sent(), (Packets{Packet({4, 0, 255, 0}), Packet({4, 1, 0xFF, 0x03})}));
    m_camera->SetRegister(0, 77);
    m_camera->SetRegister(1, 0x2A5);
    EXPECT_EQ(m->GetGain(), 77);
    EXPECT_EQ(m->GetExposure(), 0x2A5);
    // Registers the start-up table does not open are refused.
    EXPECT_EQ(m->WriteRegister(0x20, 1), 0);
}

// Gain 0x555 is sent as 0x155 low byte first and is read back as 0x155. Exposure 0x1234 reads back
// as 0x234.
TEST_F(FirstLineCcd, Type84ReadsItsSettingsBackLowByteFirst) {
    auto m = Make<CModel84Sdk>(84);
    ASSERT_EQ(m->SetGainWithArg(0x555, 0), 1);
    EXPECT_EQ(Sent(), (Packets{Packet({4, 0, 0x55, 0x01})}));
    EXPECT_EQ(m->GetGain(), 0x155);
    ASSERT_EQ(m->SetExposureWithArg(0x1234, 0), 1);
    EXPECT_EQ(m->GetExposure(), 0x1234 & 0x7FF);
}

// ---- clock ---------------------------------------------------------------------------------------

TEST_F(FirstLineCcd, ClockIsSentAndTheDeviceSelectedAgain) {
    // Clock 5 goes out as command 35 with 1, followed by one new selection with command 6.
    // GetClock reports the camera's setting: 1 after the write, and 0 once the simulated camera
    // holds 0.
    auto m = Make<CModel81Sdk>(81);
    ASSERT_EQ(m->SetClock(5), 1);
    const Packets sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], Packet({35, 1}));
    EXPECT_EQ(SentWith(6).size(), 1u);  // the selection again
    unsigned char clock = 9;
    ASSERT_EQ(m->GetClock(&clock), 1);
    EXPECT_EQ(clock, 1);
    m_camera->SetClockSetting(0);
    ASSERT_EQ(m->GetClock(&clock), 1);
    EXPECT_EQ(clock, 0);
}

}  // namespace
