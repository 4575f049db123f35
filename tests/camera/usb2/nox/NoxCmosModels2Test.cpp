// Nox CMOS models 52, 53, 55, 62 and 63 against simulated cameras: windows and their modes, the
// programmes, exposure, gains, mirrors, trigger, clock, type 55's colour mode and first-use flag,
// and the frame copy of types 62 and 63.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "camera/usb2/nox/NoxCmosModels2.h"
#include "camera/usb2/nox/NoxSimFixture.h"
#include "camera/usb2/nox/Nox16BitHelpers.h"

namespace {

using namespace noxtest;

class NoxModels2 : public NoxTest {
protected:
    Writes16 Sent16() const { return SensorWrites16(*m_camera); }
    // Both read this fixture's camera; Sent8 passes true to SensorWrites16.
    Writes16 Sent8() const { return SensorWrites16(*m_camera, true); }
};

// ---- types 52 and 53 ---------------------------------------------------------------------------

TEST_F(NoxModels2, FiftyThreeFullWindowRegistersAndLargeFrames) {
    auto model = Make<CModel53Sdk>(53);
    m_camera->ClearCalls();
    ASSERT_EQ(model->SetCaptureWindow(0, 0, 3856, 2764, 0), 0);
    const Writes16 w = Sent16();
    EXPECT_EQ(LastOf(w, 0x344), 32);
    // The window is written as first and last column and row: 32 + 3856 - 1 = 3887 and 8 + 2764 -
    // 1 = 2771.
    EXPECT_EQ(LastOf(w, 0x348), 3887);
    EXPECT_EQ(LastOf(w, 0x346), 8);
    EXPECT_EQ(LastOf(w, 0x34A), 2771);
    EXPECT_EQ(LastOf(w, 0x342), 4110);
    EXPECT_EQ(LastOf(w, 0x340), 3249);
    EXPECT_EQ(LastOf(w, 0x3010), 0x100);
    EXPECT_EQ(LastOf(w, 0x3014), 0x56A);
    EXPECT_EQ(WritesOf(w, 0x3044).size(), 0u);  // type 52 only
    // The hold brackets the window.
    ASSERT_FALSE(w.empty());
    // The window writes start with 0x104 = 1 and end with 0x104 = 0.
    EXPECT_EQ(w.front(), (std::pair<int, int>{0x104, 1}));
    EXPECT_EQ(w.back(), (std::pair<int, int>{0x104, 0}));
    EXPECT_EQ(model->GetUsedBytes(), 3856 * 2764);
    EXPECT_EQ(model->GetSecondPair(), 1);
    EXPECT_EQ(model->GetSyncSecondPair(), 1);
    // FPGA word 0 holds the transfer size the camera was given.
    EXPECT_EQ(FpgaWord(*m_camera, 0), model->GetTransferBytes());
    EXPECT_EQ(model->GetProgrammedTransfer(), model->GetTransferBytes());
}

// A window whose transfer size the camera was not told reports it, as the other Nox CMOS
// windows do: 12 from a camera gone away, 0 once it is back.
TEST_F(NoxModels2, WindowsReportTheTransferSizeWrite) {
    struct Row {
        int type;
        // Each row builds its model through a plain function pointer, so a capture-less lambda is
        // enough.
        std::unique_ptr<CQVMSdkLibNox> (*make)();
    } const rows[] = {
        {52, [] { return std::unique_ptr<CQVMSdkLibNox>(std::make_unique<CModel52Sdk>()); }},
        {53, [] { return std::unique_ptr<CQVMSdkLibNox>(std::make_unique<CModel53Sdk>()); }},
        {55, [] { return std::unique_ptr<CQVMSdkLibNox>(std::make_unique<CModel55Sdk>()); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        // The camera from the previous row is removed before a new one of the next type is added.
        if (m_camera) m_bus.RemoveCamera(m_camera->Path());
        m_camera = m_bus.AddCamera(r.type, 0);
        auto model = r.make();
        m_camera->Unplug();
        // While unplugged, the window fails with USB2_PACKET_FAILED; once the camera is plugged
        // back in, the same window succeeds and the transfer size the camera was given matches the
        // model's.
        EXPECT_EQ(model->SetCaptureWindow(0, 0, 800, 600, 0), USB2_PACKET_FAILED);
        m_camera->Plug();
        EXPECT_EQ(model->SetCaptureWindow(0, 0, 800, 600, 0), USB2_OK);
        EXPECT_EQ(model->GetProgrammedTransfer(), model->GetTransferBytes());
    }
}

TEST_F(NoxModels2, FiftyTwoHalfWindowOfWidthThousand) {
    auto model = Make<CModel52Sdk>(52);
    m_camera->ClearCalls();
    ASSERT_EQ(model->SetCaptureWindow(100, 40, 1000, 800, 1), 0);
    const Writes16 w = Sent16();
    // Mode 1 gives the sensor an output of half the window: 500 x 400.
    EXPECT_EQ(LastOf(w, 0x34C), 500);
    EXPECT_EQ(LastOf(w, 0x34E), 400);
    EXPECT_EQ(LastOf(w, 0x342), 3560);  // 2 x max(660, 1780)
    EXPECT_EQ(LastOf(w, 0x340), 745);
    // Column start 100 is written as 108.
    EXPECT_EQ(LastOf(w, 0x344), 108);
    EXPECT_EQ(LastOf(w, 0x348), 1116);
    EXPECT_EQ(model->GetPictureWidth(), 500);
    EXPECT_EQ(model->GetPictureLines(), 400);
    EXPECT_EQ(model->GetSkipMode(), 1);
    // Type 52 sets bit 2 of 0x3044 and bit 1 of 0x301A by read-modify-write.
    EXPECT_EQ(m_camera->Register(0x3044) & 4, 4);
    EXPECT_EQ(m_camera->Register(0x301A) & 2, 2);
}

// Odd halves and quarters: the buffers follow the size the sensor is given, so the frames the
// camera sends fill them line for line.
TEST_F(NoxModels2, FiftyTwoBuffersTakeTheSensorsOutputSize) {
    auto model = Make<CModel52Sdk>(52);
    struct Row {
        int width, height, mode, outWidth, outHeight;
    } rows[] = {{1002, 802, 1, 502, 402}, {1000, 800, 2, 252, 200}, {1000, 800, 17, 500, 400},
                {1004, 802, 18, 252, 200}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode);
        m_camera->ClearCalls();
        ASSERT_EQ(model->SetCaptureWindow(0, 0, r.width, r.height, r.mode), 0);
        EXPECT_EQ(LastOf(Sent16(), 0x34C), r.outWidth);
        EXPECT_EQ(LastOf(Sent16(), 0x34E), r.outHeight);
        EXPECT_EQ(model->GetPictureWidth(), r.outWidth);
        EXPECT_EQ(model->GetPictureLines(), r.outHeight);
        // The simulated readout must match the model's picture size, so each frame fills the
        // buffer exactly.
        EXPECT_EQ(m_camera->Readout().pictureWidth, r.outWidth);
        EXPECT_EQ(m_camera->Readout().lines, r.outHeight);
    }
    // Binning by 2 uses its own line length and timing registers.
    m_camera->ClearCalls();
    ASSERT_EQ(model->SetCaptureWindow(0, 0, 1000, 800, 17), 0);
    // Binning by 2 writes 5120 to 0x342.
    EXPECT_EQ(LastOf(Sent16(), 0x342), 2 * 2560);
    EXPECT_EQ(LastOf(Sent16(), 0x3010), 0x238);
    EXPECT_EQ(LastOf(Sent16(), 0x3014), 0xB1A);
    // All the bits of 0x4C3 must be set in 0x3040.
    EXPECT_EQ(LastOf(Sent16(), 0x3040) & 0x4C3, 0x4C3);
}

// Modes up to 20 are taken, those without a meaning at full resolution; 21 and negative modes
// and windows off the sensor are refused with nothing written.
TEST_F(NoxModels2, ModesAndWindowsRefusedWithNothingWritten) {
    auto m52 = Make<CModel52Sdk>(52);
    // Mode 20 is taken and leaves the picture at full width.
    ASSERT_EQ(m52->SetCaptureWindow(0, 0, 800, 600, 20), 0);
    EXPECT_EQ(m52->GetPictureWidth(), 800);
    const int transfer = m52->GetTransferBytes();
    struct Row {
        int x, y, w, h, mode;
    } refused[] = {{0, 0, 800, 600, 21}, {0, 0, 800, 600, -1}, {0, 0, 3, 600, 0},
                   {0, 0, 800, 2, 0},    {-1, 0, 800, 600, 0}, {3000, 0, 489, 600, 0},
                   {0, 2000, 800, 617, 0}};
    for (const Row& r : refused) {
        m_camera->ClearCalls();
        EXPECT_EQ(m52->SetCaptureWindow(r.x, r.y, r.w, r.h, r.mode), 1);
        EXPECT_TRUE(m_camera->SentPackets().empty());
        EXPECT_EQ(m52->GetTransferBytes(), transfer);
    }
}

TEST_F(NoxModels2, FiftyTwoAndFiftyThreeProgrammes) {
    auto m52 = Make<CModel52Sdk>(52);
    Writes16 w = Sent16();
    ASSERT_GE(w.size(), 5u);
    // Type 52's programme starts with 0x301A = 1.
    EXPECT_EQ(w.front(), (std::pair<int, int>{0x301A, 1}));
    // FPGA register 15 is written once, with 0.
    EXPECT_EQ(WritesOf(FpgaWrites16(*m_camera), 15), std::vector<int>{0});
    EXPECT_EQ(WritesOf(w, 0x3088), std::vector<int>{0x60F8});
    EXPECT_EQ(WritesOf(w, 0x3070), std::vector<int>{4});
    EXPECT_EQ(WritesOf(w, 0x306), std::vector<int>{0x20});
    // Type 52 leaves 0x84 in FPGA register 14.
    EXPECT_EQ(m_camera->FpgaRegister(14), 0x84);
    // Every selection programmes the sensor again.
    m_camera->ClearCalls();
    ASSERT_EQ(m52->SelectDevice(0), 0);
    EXPECT_EQ(Sent16().front(), (std::pair<int, int>{0x301A, 1}));

    auto m53 = Make<CModel53Sdk>(53);
    w = Sent16();
    // Type 53 writes 0x306 twice, 0x20 then 0x10.
    EXPECT_EQ(WritesOf(w, 0x306), (std::vector<int>{0x20, 0x10}));
    EXPECT_EQ(WritesOf(w, 0x3016).back(), 0x121);
    EXPECT_EQ(m_camera->FpgaRegister(14), 4);
    EXPECT_EQ(m53->SetBitMode16(1), 1);
    // The 16-bit mode turns FPGA register 14 from 4 to 5.
    EXPECT_EQ(m_camera->FpgaRegister(14), 5);
}

TEST_F(NoxModels2, FiftyTwoToFiftyFiveExposureGainColourMirrorTriggerClock) {
    auto m52 = Make<CModel52Sdk>(52);
    EXPECT_EQ(m52->SetExposure(0), 1);
    // An exposure of 0 is written as 1, and 40000 is limited to 16383.
    EXPECT_EQ(m_camera->Register(0x3012), 1);
    m52->SetExposure(40000);
    EXPECT_EQ(m52->GetExposure(), 16383);
    m52->SetGain(0x85);
    // Only the low bits of gain 0x85 are kept: 5 is written with 0x1080 added and read back as 5.
    EXPECT_EQ(m_camera->Register(0x305E), 0x05 + 0x1080);
    EXPECT_EQ(m52->GetGain(), 5);
    EXPECT_EQ(m52->SetColorGain(0x305A, 40), 1);
    EXPECT_EQ(m_camera->Register(0x305A), 40 + 0x1080);
    int value = -1;
    // The read removes the 0x1080 that was added and returns 40.
    EXPECT_EQ(m52->ReadColorGain(0x305A, &value), 1);
    EXPECT_EQ(value, 40);
    EXPECT_EQ(m52->SetColorGain(0x3050, 40), 0);  // not a colour register
    EXPECT_EQ(m52->GetDefaultColorGain(0x3056, &value), 1);
    EXPECT_EQ(value, 32);
    EXPECT_EQ(m52->SetMirrorH(1), 0);
    EXPECT_EQ(m52->SetMirrorV(1), 0);
    // The two mirrors are bits 15 and 14 of 0x3040; turning off the horizontal one leaves 0x8000,
    // so horizontal is bit 14.
    EXPECT_EQ(m_camera->Register(0x3040) & 0xC000, 0xC000);
    m52->SetMirrorH(0);
    EXPECT_EQ(m_camera->Register(0x3040) & 0xC000, 0x8000);
    EXPECT_EQ(m52->SetTriggerMode(1, 1), 1);
    EXPECT_EQ(m_camera->FpgaRegister(11), 37);
    // Trigger with its second argument 1 writes 37 to FPGA register 11 and 4 to 0x3160.
    EXPECT_EQ(m_camera->Register(0x3160), 4);
    EXPECT_EQ(m52->GetTriggerMode(), 1);
    for (int selection : {1, 2, 0}) {
        unsigned char read = 9;
        EXPECT_EQ(m52->SetClock(selection), 1);
        EXPECT_EQ(m52->GetClock(&read), 1);
        EXPECT_EQ(read, selection);
    }
    // After clock selection 0, 0x306 holds 32, the programme's 0x20.
    EXPECT_EQ(m_camera->Register(0x306), 32);

    auto m53 = Make<CModel53Sdk>(53);
    m53->SetGain(10);
    // Type 53 adds 0x1100 to the gain where type 52 adds 0x1080.
    EXPECT_EQ(m_camera->Register(0x305E), 10 + 0x1100);
    m53->SetClock(1);
    // Type 53's clock selection 1 writes 4 to both 0x302 and 0x30A.
    EXPECT_EQ(m_camera->Register(0x302), 4);
    EXPECT_EQ(m_camera->Register(0x30A), 4);
    unsigned char read = 0;
    EXPECT_EQ(m53->GetClock(&read), 1);
    EXPECT_EQ(read, 1);
    EXPECT_EQ(m53->GetDefaultColorGain(0x305C, &value), 1);
    EXPECT_EQ(value, 64);
    // A trigger whose FPGA write fails stops there and keeps the flag.
    m_camera->Faults().failOpens = 1;
    // failOpens = 1 makes the next open fail, so the trigger call returns 0 and GetTriggerMode
    // stays 0.
    EXPECT_EQ(m53->SetTriggerMode(1, 0), 0);
    EXPECT_EQ(m53->GetTriggerMode(), 0);
}

// ---- type 55 -----------------------------------------------------------------------------------

TEST_F(NoxModels2, FiftyFiveProgrammesOncePerDeviceNumber) {
    // A second camera with device number 1 lets the test show that each device is programmed once.
    auto second = m_bus.AddCamera(55, 1);
    auto model = Make<CModel55Sdk>(55);
    EXPECT_EQ(model->IsInitialised(), 1);
    Writes16 w = Sent16();
    const std::vector<int> sequencer = WritesOf(w, 0x3086);
    // The sequencer words all go to 0x3086, and their first four, 132nd and 133rd values are
    // fixed.
    ASSERT_EQ(sequencer.size(), static_cast<size_t>(kNox55SequencerWords));
    EXPECT_EQ(std::vector<int>(sequencer.begin(), sequencer.begin() + 4),
              (std::vector<int>{0x3227, 0x0101, 0x0F25, 0x0808}));
    EXPECT_EQ(sequencer[131], 0x083F);
    EXPECT_EQ(sequencer[132], 0x2C00);
    // FPGA register 6 is written 1 and then 0.
    EXPECT_EQ(WritesOf(FpgaWrites16(*m_camera), 6), (std::vector<int>{1, 0}));
    EXPECT_EQ(LastOf(w, 0x301E), 0x50);

    m_camera->ClearCalls();
    ASSERT_EQ(model->SelectDevice(0), 0);
    // Selecting device 0 again skips the sequencer but still sends the initialise command.
    EXPECT_TRUE(WritesOf(Sent16(), 0x3086).empty());
    EXPECT_EQ(m_camera->InitCount(), 2);  // the rest of the selection still runs

    ASSERT_EQ(model->SelectDevice(1), 0);
    // Device 1 has not been programmed yet, so its first selection writes the whole sequencer to
    // the second camera.
    EXPECT_EQ(WritesOf(SensorWrites16(*second), 0x3086).size(), static_cast<size_t>(kNox55SequencerWords));
}

TEST_F(NoxModels2, FiftyFiveWindowColourModeBlackLevelMirrorTrigger) {
    auto model = Make<CModel55Sdk>(55);
    ASSERT_EQ(model->SetColorMode(2), 1);
    EXPECT_EQ(model->GetColorMode(), 2);
    // Colour mode 2 sets 0x80 in 0x30B0.
    EXPECT_EQ(m_camera->Register(0x30B0) & 0x80, 0x80);
    // The window keeps the colour mode's bit.
    ASSERT_EQ(model->SetCaptureWindow(10, 20, 641, 479, 1), 0);
    EXPECT_EQ(m_camera->Register(0x30B0) & 0x80, 0x80);
    // Mode 1 puts 2 in the low two bits of 0x3032; mode 0 leaves them at 0.
    EXPECT_EQ(m_camera->Register(0x3032) & 3, 2);
    // 641 columns halve to 321 and 479 lines to 240.
    EXPECT_EQ(model->GetPictureWidth(), 321);
    EXPECT_EQ(model->GetPictureLines(), 240);
    EXPECT_EQ(m_camera->Register(0x3002), 20);
    EXPECT_EQ(m_camera->Register(0x3004), 10);
    // The row end uses 480 rows for 479 lines, 20 + 480 - 1, and the column end uses 644 columns
    // for 641, 10 + 644 - 1.
    EXPECT_EQ(m_camera->Register(0x3006), 20 + 480 - 1);
    EXPECT_EQ(m_camera->Register(0x3008), 10 + 644 - 1);
    EXPECT_EQ(m_camera->Register(0x300A), 509);
    // The line length stays 1388 in both modes.
    EXPECT_EQ(m_camera->Register(0x300C), 1388);
    ASSERT_EQ(model->SetCaptureWindow(0, 0, 1280, 960, 0), 0);
    EXPECT_EQ(m_camera->Register(0x3032) & 3, 0);
    EXPECT_EQ(m_camera->Register(0x300C), 1388);
    // Mode 21 is refused with 1.
    EXPECT_EQ(model->SetCaptureWindow(0, 0, 1280, 960, 21), 1);
    ASSERT_EQ(model->SetColorMode(0), 1);
    EXPECT_EQ(m_camera->Register(0x30B0) & 0x80, 0);

    // The default black level is 300, and a set value is read back unchanged.
    EXPECT_EQ(model->GetDefaultBlackLevel(), 300);
    EXPECT_EQ(model->SetBlackLevel(1234), 1);
    int level = 0;
    EXPECT_EQ(model->GetBlackLevel(&level), 1);
    EXPECT_EQ(level, 1234);

    m_camera->SetRegister(0x30D4, 0x8007);
    m_camera->ClearCalls();
    EXPECT_EQ(model->SetMirrorH(1), 0);
    // The mirror write is bracketed by 0x30D4 with bit 15 cleared, 0x0007, and then set again,
    // 0x8007.
    EXPECT_EQ(WritesOf(Sent16(), 0x30D4), (std::vector<int>{0x0007, 0x8007}));
    EXPECT_EQ(m_camera->Register(0x3040) & 0x4000, 0x4000);

    m_camera->SetRegister(0x301A, 0x10DC);
    EXPECT_EQ(model->SetTriggerMode(1, 0), 1);
    EXPECT_EQ(m_camera->FpgaRegister(11), 1);
    // 0xF6FB clears bits 0x0904: 0x10DC becomes 0x10D8. Trigger on adds 0x900, giving 0x19D8, and
    // trigger off adds 4, giving back 0x10DC.
    EXPECT_EQ(m_camera->Register(0x301A), (0x10DC & 0xF6FB) + 0x900);
    EXPECT_EQ(model->SetTriggerMode(0, 0), 1);
    EXPECT_EQ(m_camera->Register(0x301A), (0x10DC & 0xF6FB) + 4);
}

// ---- types 62 and 63 ---------------------------------------------------------------------------

TEST_F(NoxModels2, SixtyTwoExposureTimeAndShutter) {
    // ExposureTime takes the line length in clocks and the exposure in lines; a result below 1792
    // is raised to 1792.
    EXPECT_EQ(CNoxCmos6263Sdk::ExposureTime(3984, 1500), 4023555u);
    EXPECT_EQ(CNoxCmos6263Sdk::ExposureTime(3984, 1), 1995u);
    EXPECT_EQ(CNoxCmos6263Sdk::ExposureTime(100, 1), 1792u);  // raised to the minimum
    auto model = Make<CModel62Sdk>(62);
    ASSERT_EQ(model->GetRowsWord(), 2047);
    const int line = model->GetLineLengthClocks();
    // (2448 + 464) * 3 / 2 = 4368 clocks.
    EXPECT_EQ(line, (2448 + 464) * 3 / 2);
    struct Row {
        int v, shutter, frame;
    } rows[] = {{1500, 2367 - 1500, 2367}, {2366, 1, 2367}, {2367, 10, 2367}, {5000, 10, 5000}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.v);
        EXPECT_EQ(model->SetExposure(r.v), 1);
        EXPECT_EQ(model->GetExposure(), r.v);
        EXPECT_EQ(static_cast<uint32_t>(FpgaWord(*m_camera, 20)), CNoxCmos6263Sdk::ExposureTime(line, r.v));
        // Shutter and frame lengths are 24-bit values spread little-endian over three byte
        // registers.
        EXPECT_EQ(m_camera->Register(0x28D) | m_camera->Register(0x28E) << 8 |
                      m_camera->Register(0x28F) << 16,
                  r.shutter);
        EXPECT_EQ(m_camera->Register(0x210) | m_camera->Register(0x211) << 8 |
                      m_camera->Register(0x212) << 16,
                  r.frame);
    }
}

TEST_F(NoxModels2, SixtyTwoAndSixtyThreeWindows) {
    auto model = Make<CModel62Sdk>(62);
    m_camera->ClearCalls();
    ASSERT_EQ(model->SetCaptureWindow(8, 4, 1600, 1200, 0), 0);
    Writes16 w = Sent8();
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w.front(), (std::pair<int, int>{0x208, 1}));
    // The window writes are bracketed by 0x208 = 1 and 0x208 = 0.
    EXPECT_EQ(w.back(), (std::pair<int, int>{0x208, 0}));
    // Both offsets are counted from the far edge: 2456 - 1600 - 8 = 848 and 2052 - 4 - 1200 = 848.
    EXPECT_EQ(m_camera->Register(0x510) | m_camera->Register(0x511) << 8, 2456 - 1600 - 8);
    EXPECT_EQ(m_camera->Register(0x512) | m_camera->Register(0x513) << 8, 2052 - 4 - 1200);
    EXPECT_EQ(m_camera->Register(0x514) | m_camera->Register(0x515) << 8, 1600);
    EXPECT_EQ(m_camera->Register(0x516) | m_camera->Register(0x517) << 8, 1200);
    EXPECT_EQ(m_camera->Register(0x500), 3);
    EXPECT_EQ(model->GetLineLengthClocks(), (1600 + 464) * 3 / 2);
    // The rows word is the height minus 1, and the line is (1600 + 464) * 3 / 2 = 3096 clocks.
    EXPECT_EQ(model->GetRowsWord(), 1199);
    EXPECT_EQ(model->GetPictureWidth(), 1600);
    const int programmed = model->GetProgrammedTransfer();
    EXPECT_EQ(programmed, model->GetTransferBytes());
    // The same size again leaves the transfer size alone.
    m_camera->ClearCalls();
    ASSERT_EQ(model->SetCaptureWindow(0, 0, 1600, 1200, 0), 0);
    // The same size at another origin sends no FPGA writes, since the transfer size has not
    // changed.
    EXPECT_TRUE(FpgaWrites16(*m_camera).empty());

    // Half resolution: the camera's fixed frame with the picture inside.
    ASSERT_EQ(model->SetCaptureWindow(8, 4, 2440, 2040, 1), 0);
    // In half mode 2440 x 2040 gives a 1220 x 1020 picture, while the camera's frame uses rows
    // word 1028 and a line of 2196 clocks, also written to 0x214/0x215.
    EXPECT_EQ(model->GetRowsWord(), 1028);
    EXPECT_EQ(model->GetLineLengthClocks(), 2196);
    EXPECT_EQ(m_camera->Register(0x20D), 0x11);
    EXPECT_EQ(m_camera->Register(0x214) | m_camera->Register(0x215) << 8, 2196);
    EXPECT_EQ(model->GetPictureWidth(), 1220);
    EXPECT_EQ(model->GetPictureLines(), 1020);

    auto m63 = Make<CModel63Sdk>(63);
    ASSERT_EQ(m63->SetCaptureWindow(0, 0, 2048, 1536, 1), 0);
    // Type 63 halves 2048 x 1536 to 768 lines, in a frame with rows word 776 and a line of 1692
    // clocks.
    EXPECT_EQ(m63->GetRowsWord(), 776);
    EXPECT_EQ(m63->GetLineLengthClocks(), 1692);
    EXPECT_EQ(m63->GetPictureLines(), 768);
}

// A width or height that is no multiple of 4 is refused before any register is written, and
// the camera keeps streaming the window it has.
TEST_F(NoxModels2, SixtyTwoRefusesWindowsItsBuffersCannotTake) {
    auto model = Make<CModel62Sdk>(62);
    const int transfer = model->GetTransferBytes(), line = model->GetLineLengthClocks();
    struct Row {
        int w, h, mode, result;
    } rows[] = {{1602, 1200, 0, 3}, {1600, 1202, 0, 4}, {1604, 1200, 1, 3}, {1600, 1204, 1, 4},
                {1600, 1200, 2, 1}};
    for (const Row& r : rows) {
        m_camera->ClearCalls();
        EXPECT_EQ(model->SetCaptureWindow(0, 0, r.w, r.h, r.mode), r.result);
        EXPECT_TRUE(m_camera->SentPackets().empty());
        // A refused window keeps both the transfer size and the line length.
        EXPECT_EQ(model->GetTransferBytes(), transfer);
        EXPECT_EQ(model->GetLineLengthClocks(), line);
    }
}

TEST_F(NoxModels2, SixtyTwoProgrammeBusGainMirrorTriggerClock) {
    auto model = Make<CModel62Sdk>(62);
    const Writes16 w = Sent8();
    // The programme's own table, then the closing writes.
    const NoxSensorProgramme table = Nox62Programme();
    EXPECT_EQ(table.count, 216);
    EXPECT_EQ(WritesOf(w, 0x0210).front(), 0x28);
    // 0x0FC3 + 12 * 2 + 11 = 0x0FE6, written once, with 174.
    EXPECT_EQ(WritesOf(w, 0x0FC3 + 12 * 2 + 11), std::vector<int>{174});
    EXPECT_EQ(WritesOf(w, 0x0454), std::vector<int>{0x50});
    EXPECT_EQ(m_camera->FpgaRegister(14), 4);

    int value = -1;
    m_camera->SetRegister(0x0300, 0xAB);
    EXPECT_EQ(model->ReadRegister(0x0300, &value), 1);
    EXPECT_EQ(value, 0xAB);
    m_camera->Faults().dropReplies = 1;
    // dropReplies = 1 makes the read fail with 0.
    EXPECT_EQ(model->ReadRegister(0x0300, &value), 0);  // no reply is no value

    EXPECT_EQ(model->SetGain(300), 1);
    // Gain 300 is split into a low byte of 44 in 0x404 and a high byte of 1 in 0x405.
    EXPECT_EQ(m_camera->Register(0x404), 300 & 0xFF);
    EXPECT_EQ(m_camera->Register(0x405), 1);
    EXPECT_EQ(model->GetGain(), 300);
    model->SetGain(999);
    // 999 is limited to 480.
    EXPECT_EQ(model->GetGain(), 480);

    EXPECT_EQ(model->SetMirrorH(1), 0);
    // Both mirror calls return 0 and write 0x20E: horizontal on leaves 1 and vertical on then
    // leaves 0.
    EXPECT_EQ(m_camera->Register(0x20E), 1);
    EXPECT_EQ(model->SetMirrorV(1), 0);
    EXPECT_EQ(m_camera->Register(0x20E), 0);
    m_camera->Faults().failOpens = 1;
    // With the open failing, the mirror call returns -1 and the model keeps its earlier horizontal
    // state, 1.
    EXPECT_EQ(model->SetMirrorH(0), -1);
    EXPECT_EQ(model->GetMirrorH(), 1);

    EXPECT_EQ(model->SetTriggerMode(1, 1), 1);
    EXPECT_EQ(m_camera->Register(0x20B), 1);
    // Trigger (1, 1) sets 0x20B to 1 and FPGA register 11 to 17.
    EXPECT_EQ(m_camera->FpgaRegister(11), 17);
    EXPECT_EQ(model->SetClock(2), 1);
    unsigned char selection = 7;
    EXPECT_EQ(model->GetClock(&selection), 1);
    // SetClock(2) succeeds, but the clock read back is 0.
    EXPECT_EQ(selection, 0);
}

TEST_F(NoxModels2, SixtyThreeCopiesThePictureOutOfItsFrame) {
    auto model = Make<CModel63Sdk>(63);
    ASSERT_EQ(model->SetCaptureWindow(0, 0, 400, 304, 1), 0);
    // Lines of 1032 samples; the picture of 200 x 152 from sample 4 of line 4.
    std::vector<unsigned char> frame(model->GetSlotSize(), 0);
    // Half mode 1 turns 400 x 304 into a 200 x 152 picture. Each frame pixel holds row + column,
    // so every output byte can be traced to its source.
    const int lineLength = 1032, first = 4, offset = 4;
    for (int i = 0; i < model->GetPictureLines(); ++i)
        for (int j = 0; j < model->GetPictureWidth(); ++j)
            frame[(first + i) * lineLength + offset + j] = static_cast<unsigned char>(i + j);
    std::vector<unsigned char> out(model->GetPictureWidth() * model->GetPictureLines(), 0xEE);
    ASSERT_EQ(model->CopyRawFrame(out.data(), frame.data()), 0);
    EXPECT_EQ(out[0], 0);
    // Output row 5, column 7 holds 5 + 7 = 12, which shows the copy skips the 4 lines and 4
    // samples around the picture.
    EXPECT_EQ(out[5 * model->GetPictureWidth() + 7], 12);
    // The last byte is 151 + 199 = 350, which as an unsigned char is 94.
    EXPECT_EQ(out.back(), static_cast<unsigned char>(model->GetPictureLines() - 1 + model->GetPictureWidth() - 1));
    // A null output buffer is refused with USB2_NO_BUFFER.
    EXPECT_EQ(model->CopyRawFrame(nullptr, frame.data()), USB2_NO_BUFFER);
}

}  // namespace
