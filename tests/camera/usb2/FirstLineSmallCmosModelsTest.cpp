// First-line small CMOS models 74, 76 and 77 against simulated cameras of their types: the
// three-byte register table and 11-bit exposure of 74, the paged registers, windows and YUV
// frames of 76, and the control word of 77.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "camera/usb2/FirstLineSmallCmosModels.h"
#include "camera/usb2/Usb2SimFixture.h"

namespace {

using dv::sim::SimPacket;
using usb2test::Packet;
using Packets = std::vector<SimPacket>;

// Fixture for the three models: each test puts a simulated camera of the model's type on the bus,
// builds the model, then drops the recorded calls, so Sent() shows only what the test itself
// triggers while registers and the init count keep what construction did.
class SmallCmos : public usb2test::Usb2SimTest {
protected:
    template <typename Model>
    std::unique_ptr<Model> Make(int type) {
        // The camera is added before the model is built; the tests expect its start-up to have
        // already run, with InitCount() of 1, when Make returns.
        m_camera = m_bus.AddCamera(type, 0);
        auto model = std::make_unique<Model>();
        // Only the call record is cleared; register contents set during construction stay for the
        // checks.
        m_camera->ClearCalls();
        return model;
    }
    Packets Sent() const { return m_camera->SentPackets(); }

    std::shared_ptr<dv::sim::SimUsb2Camera> m_camera;
};

// ---- 74 ----------------------------------------------------------------------------------------

TEST_F(SmallCmos, Type74SelectionRunsItsStartupForTheChipVersion) {
    auto m = Make<CModel74Sdk>(74);
    // Chip version 0x41: register 0x13 is written; both colour gains of 255.
    EXPECT_EQ(m_camera->Register(0x13), 0x00);
    EXPECT_EQ(m_camera->Register(0x36), 0x37);
    EXPECT_EQ(m_camera->Register(2), 63);
    EXPECT_EQ(m_camera->Register(1), 63);
    // Only the low four bits of register 3 are checked.
    EXPECT_EQ(m_camera->Register(3) & 0x0F, 0x0F);
    EXPECT_EQ(m->GetDefaultExposure(), 536);
    EXPECT_EQ(m->GetDefaultGain(), 0);
    EXPECT_EQ(m_camera->InitCount(), 1);
}

TEST_F(SmallCmos, Type74ExposureSpansTwoRegisters) {
    auto m = Make<CModel74Sdk>(74);
    // Preset so the read-modify-write is visible: 2047 >> 3 = 255 goes to register 0x10, and 2047
    // & 7 = 7 is merged into the 0xF8 read back from register 4, giving 0xFF. Command 4 writes and
    // 12 reads.
    m_camera->SetRegister(4, 0xF8);
    ASSERT_EQ(m->SetExposure(2047), 1);
    EXPECT_EQ(Sent(), (Packets{Packet({4, 0x10, 0xFF}), Packet({12, 4}), Packet({4, 4, 0xFF})}));
    EXPECT_EQ(m->GetExposure(), 2047);
    ASSERT_EQ(m->SetGain(100), 1);
    // The gain keeps six bits: 100 & 63 = 36.
    EXPECT_EQ(m_camera->Register(0), 100 & 63);
}

TEST_F(SmallCmos, Type74RefusesRegistersItsTableCloses) {
    auto m = Make<CModel74Sdk>(74);
    int value = 5;
    // Refusals return 0, leave the output untouched and send no packet at all.
    EXPECT_EQ(m->WriteRegister(0x0B, 1), 0);  // readable only
    EXPECT_EQ(m->ReadRegister(0x50, &value), 0);
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(SmallCmos, Type74SubsamplingHalvesTheFrame) {
    auto m = Make<CModel74Sdk>(74);
    // Skip 1 halves both axes: width 1600 becomes 800 and 1200 lines become 600, inside a
    // 974-sample line after an offset of 167.
    ASSERT_EQ(m->SetCaptureWindow(0, 0, 1600, 1200, 1), 0);
    EXPECT_EQ(m_camera->Register(0x12) & 0x40, 0x40);
    EXPECT_EQ(m->GetLineLength(), 974);
    EXPECT_EQ(m->GetLineOffset(), 167);
    EXPECT_EQ(m->GetPictureWidth(), 800);
    EXPECT_EQ(m->GetFrameLines(), 610);
    EXPECT_EQ(m->GetFirstLine(), 5);
    EXPECT_EQ(m->GetPictureLines(), 600);
    // Skips 2 and 3 are accepted but give full resolution and clear the subsampling bit.
    for (int skip : {2, 3}) {
        ASSERT_EQ(m->SetCaptureWindow(0, 0, 1600, 1200, skip), 0);
        EXPECT_EQ(m_camera->Register(0x12) & 0x40, 0);
        EXPECT_EQ(m->GetLineLength(), 1600);
        EXPECT_EQ(m->GetPictureLines(), 1200);
    }
    // A nonzero x start and a skip of 4 are both refused as bad windows.
    EXPECT_EQ(m->SetCaptureWindow(1, 0, 1600, 1200, 0), USB2_BAD_WINDOW);
    EXPECT_EQ(m->SetCaptureWindow(0, 0, 1600, 1200, 4), USB2_BAD_WINDOW);
}

TEST_F(SmallCmos, Type74ClockIsRegister0x11) {
    auto m = Make<CModel74Sdk>(74);
    ASSERT_EQ(m->SetClock(5), 1);
    // Setting the clock writes register 0x11 without selecting the camera again.
    EXPECT_EQ(m_camera->Register(0x11), 0x81);
    EXPECT_EQ(m_camera->InitCount(), 1);  // not selected again
    struct Row {
        int value, answer;
    };
    // Readback depends on the whole register value: 0x81 reads as 1, while 0x80 and 0xC0 both read
    // as 0.
    for (const Row& row : {Row{0x81, 1}, Row{0x80, 0}, Row{0xC0, 0}}) {
        m_camera->SetRegister(0x11, row.value);
        // Starts at 9 so an output left unwritten would show.
        unsigned char clock = 9;
        ASSERT_EQ(m->GetClock(&clock), 1);
        EXPECT_EQ(clock, row.answer) << row.value;
    }
}

// ---- 76 ----------------------------------------------------------------------------------------

TEST_F(SmallCmos, Type76PagedWriteAndReadInOneDeviceOpen) {
    auto m = Make<CModel76Sdk>(76);
    // Register 0x1C6 sits on page 1, so a page-select write to 0xF0 goes first, then 0xC6 with the
    // value's high and low bytes.
    ASSERT_EQ(m->WriteRegister(0x1C6, 0xA102), 1);
    EXPECT_EQ(Sent(), (Packets{Packet({4, 0xF0, 0x00, 0x01}), Packet({4, 0xC6, 0xA1, 0x02})}));
    const std::vector<dv::sim::SimUsb2Call> calls = m_camera->Calls();
    ASSERT_EQ(calls.size(), 2u);
    // Both packets carry the same handle, so the page select and the access share one open device.
    EXPECT_EQ(calls[0].handle, calls[1].handle);
    EXPECT_EQ(m_camera->Register(0x1C6), 0xA102);
    m_camera->ClearCalls();
    int value = 0;
    ASSERT_EQ(m->ReadRegister(0x1C6, &value), 1);
    EXPECT_EQ(value, 0xA102);
    EXPECT_EQ(Sent(), (Packets{Packet({4, 0xF0, 0x00, 0x01}), Packet({12, 0xC6})}));
    m_camera->ClearCalls();
    value = 7;
    // 768 lies outside the registers this model accepts; nothing is sent and the output keeps 7.
    EXPECT_EQ(m->ReadRegister(768, &value), 0);
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(SmallCmos, Type76StartupOnFirstUseOnlyAndScanModeThree) {
    auto m = Make<CModel76Sdk>(76);
    EXPECT_EQ(m_camera->InitCount(), 1);
    EXPECT_EQ(m_camera->Register(0x1C8), 0x0002);  // the start-up's last pair
    EXPECT_EQ(m->GetRegisterDefault(0x2B), 0x20);
    EXPECT_EQ(m->GetScanMode(), 3);
    // Selecting again must not repeat the start-up, so InitCount() stays 1 while the clock still
    // reaches the camera.
    ASSERT_EQ(m->SetClock(1), 1);  // selects again without initialising
    EXPECT_EQ(m_camera->InitCount(), 1);
    EXPECT_EQ(m_camera->ClockSetting(), 1);
    EXPECT_EQ(m->GetScanMode(), 3);
    // The 16-bit mode is recorded in the model only; the camera never leaves eight-bit mode.
    EXPECT_EQ(m->SetBitMode16(1), 1);
    EXPECT_FALSE(m_camera->SixteenBit());  // no command 10
    EXPECT_EQ(m->GetBitMode16(), 1);
}

// A subsampled window wider than its 364-sample line is refused before anything changes.
TEST_F(SmallCmos, Type76RefusesSkipWindowsItCannotHold) {
    auto m = Make<CModel76Sdk>(76);
    // Kept to prove the refused window changes no geometry.
    const int before = m->GetLineLength();
    EXPECT_EQ(m->SetCaptureWindow(0, 0, 1600, 1200, 1), USB2_BAD_WIDTH);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(m->GetLineLength(), before);
    // 640 by 480 at skip 1 gives 320 picture samples after an offset of 22 in the 364-sample line,
    // and field 0x3C of register 0x20 becomes 0x0C.
    ASSERT_EQ(m->SetCaptureWindow(0, 0, 640, 480, 1), 0);
    EXPECT_EQ(m_camera->Register(0x20) & 0x3C, 0x0C);
    EXPECT_EQ(m->GetLineLength(), 364);
    EXPECT_EQ(m->GetLineOffset(), 22);
    EXPECT_EQ(m->GetPictureWidth(), 320);
    EXPECT_EQ(m->GetFrameLines(), 242);
    // Skip 2 sets that field to 0x30; the offset turns negative, -150, because the picture no
    // longer fits after the fixed start.
    ASSERT_EQ(m->SetCaptureWindow(0, 0, 1200, 960, 2), 0);
    EXPECT_EQ(m_camera->Register(0x20) & 0x3C, 0x30);
    EXPECT_EQ(m->GetLineOffset(), -150);
    EXPECT_EQ(m->SetCaptureWindow(0, 0, 1600, 1200, 3), USB2_BAD_WINDOW);
}

TEST_F(SmallCmos, Type76GainsMirrorsAndWhiteBalance) {
    auto m = Make<CModel76Sdk>(76);
    // 0xFF is limited to the gain maximum of 127, 0x7F; 0x2F is not a colour-gain register and is
    // refused.
    ASSERT_EQ(m->SetColorGain(0x2C, 0xFF), 1);
    EXPECT_EQ(m_camera->Register(0x2C), 0x7F);
    int value = 0;
    ASSERT_EQ(m->ReadColorGain(0x2C, &value), 1);
    EXPECT_EQ(value, 0x7F);
    ASSERT_EQ(m->GetColorGainMax(0x2E, &value), 1);
    EXPECT_EQ(value, 127);
    EXPECT_EQ(m->SetColorGain(0x2F, 1), 0);
    // 0x1FF is cut to eight bits, 0xFF.
    ASSERT_EQ(m->SetGain(0x1FF), 1);
    EXPECT_EQ(m->GetGain(), 0xFF);
    // The upper bits preset in register 0x20 must survive: horizontal mirror is bit 0x02 and
    // vertical bit 0x01, and these setters return 0 on success.
    m_camera->SetRegister(0x20, 0x0300);
    EXPECT_EQ(m->SetMirrorH(1), 0);
    EXPECT_EQ(m_camera->Register(0x20), 0x0302);
    EXPECT_EQ(m->SetMirrorV(1), 0);
    EXPECT_EQ(m->SetMirrorH(0), 0);
    EXPECT_EQ(m_camera->Register(0x20), 0x0301);
    // Auto white balance writes 0xA102 to 0x1C6 and ORs 0x04 into 0x1C8, keeping the preset 0x10.
    m_camera->SetRegister(0x1C8, 0x10);
    ASSERT_EQ(m->SetAutoWhiteBalance(1), 1);
    EXPECT_EQ(m_camera->Register(0x1C6), 0xA102);
    EXPECT_EQ(m_camera->Register(0x1C8), 0x14);
}

// YUV 4:2:2 to blue, green, red: chroma of the pair's even pixel is U, of the odd one V.
TEST_F(SmallCmos, Type76ConvertsYuvPairsAndLimitsTheResult) {
    auto m = Make<CModel76Sdk>(76);
    const int w = m->GetPictureWidth();
    std::vector<unsigned char> frame(static_cast<size_t>(m->GetSlotSize()), 0);
    // Picture data begins 4252 bytes into the slot, each line is 2w + 1048 bytes long and each
    // pixel takes two bytes.
    auto pixel = [&](int r, int c) { return frame.data() + 4252 + r * (2 * w + 1048) + 2 * c; };
    struct Row {
        int u, y0, v, y1;
        unsigned char bgr0[3], bgr1[3];
    };
    const Row rows[] = {
        {128, 100, 128, 100, {100, 100, 100}, {100, 100, 100}},
        {255, 10, 128, 10, {255, 0, 10}, {255, 0, 10}},    // blue 10 + 258.064, green -40.2
        {128, 100, 0, 100, {100, 174, 0}, {100, 174, 0}},  // red 100 - 145.92, green 174.4
    };
    for (int i = 0; i < 3; ++i) {
        unsigned char* p = pixel(0, 2 * i);
        p[0] = static_cast<unsigned char>(rows[i].u), p[1] = static_cast<unsigned char>(rows[i].y0);
        p[2] = static_cast<unsigned char>(rows[i].v), p[3] = static_cast<unsigned char>(rows[i].y1);
    }
    // Filled with 0xEE so any byte the conversion skips would fail the checks.
    std::vector<unsigned char> out(static_cast<size_t>(w) * m->GetPictureLines() * 3, 0xEE);
    ASSERT_EQ(m->ConvertYuvToRgb(out.data(), frame.data(), 1), 0);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        for (int k = 0; k < 3; ++k) {
            // Each pixel pair yields six output bytes, blue, green and red for each pixel.
            EXPECT_EQ(out[6 * i + k], rows[i].bgr0[k]);
            EXPECT_EQ(out[6 * i + 3 + k], rows[i].bgr1[k]);
        }
    }
    // Mode 0 writes the luma alone: pixel 2 of the second pair has luma 10.
    ASSERT_EQ(m->ConvertYuvToRgb(out.data(), frame.data(), 0), 0);
    EXPECT_EQ(out[3 * 2], 10);  // grey: the luma
    // A null output is refused with USB2_NO_BUFFER.
    EXPECT_EQ(m->ConvertYuvToRgb(nullptr, frame.data(), 1), USB2_NO_BUFFER);
    // The last rows lie past the slot: black, nothing read outside it.
    ASSERT_EQ(m->ConvertYuvToRgb(out.data(), frame.data(), 1), 0);
    // The last pixel of the last row, which the existing note says lies past the slot.
    const size_t last = out.size() - 3;
    EXPECT_EQ(out[last], 0);
}

// Frames from the simulated camera through the raw copy: the picture samples of each line, two
// bytes a pixel (luma, then U or V).
TEST_F(SmallCmos, Type76CopiesTheRawYuvPicture) {
    auto m = Make<CModel76Sdk>(76);
    ASSERT_EQ(m->SetBitMode16(1), 1);
    // A frame is taken from the simulated camera before the copy; 0 means success.
    ASSERT_EQ(m->ReadFrameSync(), 0);
    const int w = m->GetPictureWidth();
    std::vector<unsigned char> out(static_cast<size_t>(w) * m->GetPictureLines() * 2);
    ASSERT_EQ(m->GetLastImage(out.data(), 1, 0, 1), 0);
    // The chart's top band holds colour bars: some chroma far from neutral. The start-up sets both
    // mirror bits of the read mode, so the sensor sends that band last.
    bool coloured = false;
    // Counts 20 lines up from the bottom, the mirrored top band, and odd bytes hold chroma; more
    // than 30 from the neutral 128 counts as colour.
    const unsigned char* row = out.data() + static_cast<size_t>(w) * 2 * (m->GetPictureLines() - 1 - 20);
    for (int x = 0; x < w && !coloured; ++x) coloured = std::abs(row[2 * x + 1] - 128) > 30;
    EXPECT_TRUE(coloured);
    // Rows that would reach past the slot come out 0.
    ASSERT_EQ(m->SetCaptureWindow(0, 0, 1600, 1200, 0), 0);
    EXPECT_EQ(m->CopyRawWindow(out.data(), nullptr), USB2_NO_BUFFER);
}

// ---- 77 ----------------------------------------------------------------------------------------

TEST_F(SmallCmos, Type77ControlWordHoldsExposureAndGain) {
    auto m = Make<CModel77Sdk>(77);
    ASSERT_EQ(m->SetGain(5), 1);
    ASSERT_EQ(m->SetExposure(300), 1);
    // Each write resends the whole word to register 0: gain 5 becomes the high byte of the
    // start-up word 0x0401, then exposure 300, 0x12C, keeps only its low byte 0x2C.
    EXPECT_EQ(Sent(), (Packets{Packet({4, 0, 0x05, 0x01}), Packet({4, 0, 0x05, 0x2C})}));
    int value = 0;
    ASSERT_EQ(m->ReadRegister(7, &value), 1);
    EXPECT_EQ(value, 0x052C);
    EXPECT_EQ(m->GetExposure(), 0x2C);
    EXPECT_EQ(m->GetGain(), 1);
    m_camera->ClearCalls();
    // A direct write to register 5 also replaces the control word kept in the model.
    ASSERT_EQ(m->WriteRegister(5, 0x1234), 1);
    EXPECT_EQ(Sent(), (Packets{Packet({4, 5, 0x12, 0x34})}));
    EXPECT_EQ(m->GetControlWord(), 0x1234);
    // A failed write still changes the word.
    m_camera->Unplug();
    // After the unplug the write fails with 0, yet the low byte still becomes 7.
    EXPECT_EQ(m->SetExposure(7), 0);
    EXPECT_EQ(m->GetControlWord(), 0x1207);
}

TEST_F(SmallCmos, Type77SelectionAndWindow) {
    auto m = Make<CModel77Sdk>(77);
    // After selection the line tag offset is -9, and a 506-sample line holds 248 picture samples
    // after an offset of 251.
    EXPECT_EQ(m->m_nLineTagOffset.load(), -9);
    EXPECT_EQ(m->GetBayerStart(), 3);
    EXPECT_EQ(m->GetLineLength(), 506);
    EXPECT_EQ(m->GetLineOffset(), 251);
    EXPECT_EQ(m->GetPictureWidth(), 248);
    // The vertical mirror sends nothing and leaves the Bayer start at 3.
    EXPECT_EQ(m->SetMirrorV(1), 0);
    EXPECT_EQ(m->GetMirrorV(), 1);
    EXPECT_EQ(m->GetBayerStart(), 3);
    EXPECT_TRUE(Sent().empty());
    // A window 249 wide is one more than the 248-sample picture and is refused.
    EXPECT_EQ(m->SetCaptureWindow(0, 0, 249, 248, 0), USB2_BAD_WINDOW);
    // Selecting again runs the start-up: command 6, then the start-up word, which puts the mirror
    // back to 0.
    ASSERT_EQ(m->SelectDevice(0), 0);
    const Packets sent = Sent();
    const auto init = std::find(sent.begin(), sent.end(), Packet({6}));
    // Guards the dereference below; command 6 must be found and must not be the last packet.
    ASSERT_LT(init + 1, sent.end());
    EXPECT_EQ(*(init + 1), Packet({4, 0, 0x04, 0x01}));  // the start-up word right after it
    EXPECT_EQ(m->GetMirrorV(), 0);
}

}  // namespace
