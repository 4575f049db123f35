// Nox CMOS models 44, 45, 50 and 51 against simulated cameras: selection and first-use
// programmes, windows and their modes, exposure, gains, mirrors, trigger and clock, and a stream
// through the camera record.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "camera/CameraUnit.h"
#include "camera/usb2/nox/NoxCmosModels.h"
#include "camera/usb2/nox/NoxSimFixture.h"
#include "sim/SimScene.h"

namespace {

using noxtest::Writes;
using usb2test::Packet;

// Adds nothing to NoxTest; every test uses its simulated bus, camera and clock (m_bus, m_camera,
// m_clock) and its helpers Make, SensorWrites, FpgaWrites and LastWrite.
class NoxModels : public noxtest::NoxTest {};

// Writes of registers 1..6 and the FPGA's transfer size.
Writes WindowWrites(const Writes& all) {
    Writes window;
    // Keeps the writes in their order, duplicates included; register 0 and registers 7 and above
    // are dropped.
    for (const auto& w : all)
        if (w.first >= 1 && w.first <= 6) window.push_back(w);
    return window;
}

// ---- type 45 -----------------------------------------------------------------------------------

TEST_F(NoxModels, FortyFiveSelectionProgrammesAndSetsTheFullWindow) {
    // Nothing clears the recorded calls before the checks below, so they see the writes made while
    // Make brought the model up.
    auto model = Make<CModel45Sdk>(45);
    const Writes writes = SensorWrites();
    // Each pair is (register, value), and the programme must be the exact leading run of sensor
    // writes, starting with 0x0D set to 1 and then back to 0.
    const Writes programme = {{0x0D, 1},  {0x0D, 0},  {0x2B, 14}, {0x2C, 14}, {0x2D, 14},
                              {0x2E, 14}, {0x35, 14}, {0x29, 1},  {0x3F, 0},  {0x40, 6},
                              {0x4A, 0x60}, {0x4E, 0x0C}};
    ASSERT_GE(writes.size(), programme.size());
    // Only the first programme.size() writes are compared, because the window writes follow the
    // programme in the same record.
    EXPECT_EQ(Writes(writes.begin(), writes.begin() + programme.size()), programme);
    // For the full 1280 by 1024 window, register 3 holds 1024 - 1 = 1023 and register 4 holds 1280
    // - 1 = 1279.
    EXPECT_EQ(WindowWrites(writes), (Writes{{1, 12}, {2, 20}, {3, 1023}, {4, 1279}, {5, 19}, {6, 25}}));
    // 1310720 = 1280 × 1024, one byte per pixel of the full window.
    EXPECT_EQ(model->GetTransferBytes(), 1310720);
    EXPECT_EQ(model->m_nBufferCount, 4);
    EXPECT_EQ(m_camera->InitCount(), 1);
    // FPGA registers 0 to 3 hold the transfer size as little-endian bytes, with the lowest byte in
    // register 0.
    EXPECT_EQ(m_camera->FpgaRegister(0) | m_camera->FpgaRegister(1) << 8 |
                  m_camera->FpgaRegister(2) << 16 | m_camera->FpgaRegister(3) << 24,
              1310720);
    EXPECT_EQ(m_camera->FpgaRegister(11), 0);  // trigger off
    EXPECT_EQ(model->GetTriggerMode(), 0);
    // Every selection programmes the sensor again.
    m_camera->ClearCalls();
    // SelectDevice reports success with 0, and the new programme shows as a second init on the
    // camera.
    ASSERT_EQ(model->SelectDevice(0), 0);
    EXPECT_EQ(m_camera->InitCount(), 2);
    EXPECT_EQ(SensorWrites().front(), (std::pair<int, int>{0x0D, 1}));
}

TEST_F(NoxModels, FortyFiveWindows) {
    auto model = Make<CModel45Sdk>(45);
    // Each row pairs a window and mode with the picture size and the registers 1 to 6 expected.
    // The starts fit 12 + y and 20 + x, with the offset rounded up to 4 in mode 1 and to 8 in mode
    // 2; for example, x = 1 in mode 1 gives 20 + 4 = 24. Mode 1 turns 5 by 5 into 8 - 1 = 7 and a
    // 2 by 2 picture. Mode 2 quarters 640 by 480 to 160 by 120, and mode 3 makes the full window
    // an eighth in each direction.
    struct Row {
        int x, y, w, h, mode;
        int pictureWidth, pictureLines;
        Writes registers;
        int readMode1, readMode2;  // the bits the mode sets in 0x1E and 0x20
    } rows[] = {
        {0, 0, 1280, 1024, 0, 1280, 1024, {{1, 12}, {2, 20}, {3, 1023}, {4, 1279}, {5, 19}, {6, 25}}, 0x8000, 0x1104},
        {1, 1, 5, 5, 1, 2, 2, {{1, 16}, {2, 24}, {3, 7}, {4, 7}, {5, 19}, {6, 25}}, 0x8000, 0x111C},
        {8, 4, 640, 480, 2, 160, 120, {{1, 20}, {2, 28}, {3, 479}, {4, 639}, {5, 19}, {6, 25}}, 0x800C, 0x1104},
        {0, 0, 1280, 1024, 3, 160, 128, {{1, 12}, {2, 20}, {3, 1023}, {4, 1279}, {5, 19}, {6, 25}}, 0x8030, 0x1104},
        {2, 2, 640, 480, 17, 640, 480, {{1, 14}, {2, 22}, {3, 479}, {4, 639}, {5, 19}, {6, 25}}, 0x8000, 0x1104},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        // Clearing first leaves only this row's packets for SensorWrites and LastWrite.
        m_camera->ClearCalls();
        ASSERT_EQ(model->SetCaptureWindow(row.x, row.y, row.w, row.h, row.mode), 0);
        EXPECT_EQ(model->GetPictureWidth(), row.pictureWidth);
        EXPECT_EQ(model->GetPictureLines(), row.pictureLines);
        EXPECT_EQ(model->GetSkipMode(), row.mode);
        EXPECT_EQ(WindowWrites(SensorWrites()), row.registers);
        EXPECT_EQ(LastWrite(0x1E), row.readMode1);
        EXPECT_EQ(LastWrite(0x20), row.readMode2);
        // The transfer the model programmed, the size it computes and the size the simulated
        // camera received must agree after each accepted window.
        EXPECT_EQ(model->GetProgrammedTransfer(), model->GetTransferBytes());
        EXPECT_EQ(m_camera->TransferBytes(), static_cast<DWORD>(model->GetTransferBytes()));
    }
    // The width left by the last accepted row (mode 17, 640) must survive each refusal.
    const int width = model->GetPictureWidth();
    // Modes 4 and 19 are not accepted. The other entries break the bounds: x = -1, a width of 3, a
    // height of 2, 641 + 640 = 1281 columns past 1280, and 545 + 480 = 1025 lines past 1024.
    struct Refused {
        int x, y, w, h, mode;
    } refused[] = {{0, 0, 640, 480, 4}, {0, 0, 640, 480, 19}, {-1, 0, 640, 480, 0},
                   {0, 0, 3, 480, 0},   {0, 0, 640, 2, 0},    {641, 0, 640, 480, 0},
                   {0, 545, 640, 480, 0}};
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.mode);
        m_camera->ClearCalls();
        EXPECT_EQ(model->SetCaptureWindow(r.x, r.y, r.w, r.h, r.mode), USB2_BAD_WINDOW);
        // A refused window sends no packet at all and keeps the previous picture.
        EXPECT_TRUE(m_camera->SentPackets().empty());
        EXPECT_EQ(model->GetPictureWidth(), width);
    }
}

TEST_F(NoxModels, FortyFiveFamilySettings) {
    auto model = Make<CModel45Sdk>(45);
    struct Row {
        int exposure, written;
    } exposures[] = {{0, 1}, {1, 1}, {1049, 1049}, {16383, 16383}, {20000, 16383}};
    for (const Row& row : exposures) {
        m_camera->ClearCalls();
        // Unlike SetCaptureWindow, these setters return 1 for success.
        EXPECT_EQ(model->SetExposure(row.exposure), 1);
        EXPECT_EQ(SensorWrites(), (Writes{{9, row.written}}));
        EXPECT_EQ(model->GetExposure(), row.written);
    }
    m_camera->ClearCalls();
    // The expected values fit a seven-bit gain: 0x1C5 & 0x7F = 0x45 is written to 0x35 and
    // reported back.
    EXPECT_EQ(model->SetGain(0x1C5), 1);
    EXPECT_EQ(SensorWrites(), (Writes{{0x35, 0x45}}));
    EXPECT_EQ(model->GetGain(), 0x45);
    for (int reg : {0x2B, 0x2C, 0x2D, 0x2E}) {
        m_camera->ClearCalls();
        // For each of the four colour registers the low byte 0xC7 is written, while the value read
        // back, 0x47, equals 0xC7 & 0x7F.
        EXPECT_EQ(model->SetColorGain(reg, 0x1C7), 1);
        EXPECT_EQ(SensorWrites(), (Writes{{reg, 0xC7}}));
        int value = 0;
        EXPECT_EQ(model->ReadColorGain(reg, &value), 1);
        EXPECT_EQ(value, 0x47);
    }
    m_camera->ClearCalls();
    int value = 5;
    // 0x35 and 0x30 are not among the colour registers, so both calls return 0, the read zeroes
    // its output, and no packet leaves.
    EXPECT_EQ(model->SetColorGain(0x35, 3), 0);
    EXPECT_EQ(model->ReadColorGain(0x30, &value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(m_camera->SentPackets().empty());
    // Mirrors are flags for the frame conversion only.
    EXPECT_EQ(model->SetMirrorH(1), 0);
    EXPECT_EQ(model->SetMirrorV(1), 0);
    EXPECT_EQ(model->GetMirrorH(), 1);
    EXPECT_EQ(model->GetMirrorV(), 1);
    EXPECT_TRUE(m_camera->SentPackets().empty());
    // Clock in FPGA register 15.
    EXPECT_EQ(model->SetClock(2), 1);
    EXPECT_EQ(FpgaWrites(), (Writes{{15, 2}}));
    unsigned char clock = 0;
    EXPECT_EQ(model->GetClock(&clock), 1);
    EXPECT_EQ(clock, 2);
}

TEST_F(NoxModels, FortyFiveTrigger) {
    auto model = Make<CModel45Sdk>(45);
    m_camera->ClearCalls();
    // Trigger on writes FPGA register 11 and then sets bit 8 over the mode's 0x8000 in sensor
    // register 0x1E.
    EXPECT_EQ(model->SetTriggerMode(1, 0), 1);
    EXPECT_EQ(FpgaWrites(), (Writes{{11, 1}}));
    EXPECT_EQ(SensorWrites(), (Writes{{0x1E, 0x8100}}));
    EXPECT_EQ(model->GetTriggerMode(), 1);
    m_camera->ClearCalls();
    EXPECT_EQ(model->SetTriggerMode(0, 0), 1);
    EXPECT_EQ(SensorWrites(), (Writes{{0x1E, 0x8000}}));
    EXPECT_EQ(model->GetTriggerMode(), 0);
    m_camera->Faults().failSends = 1;  // the FPGA write fails: nothing more
    m_camera->ClearCalls();
    // When the FPGA write is refused, the call returns 0, sends no sensor write, and the stored
    // mode stays off.
    EXPECT_EQ(model->SetTriggerMode(1, 0), 0);
    EXPECT_TRUE(SensorWrites().empty());
    EXPECT_EQ(model->GetTriggerMode(), 0);
}

// ---- type 44 -----------------------------------------------------------------------------------

TEST_F(NoxModels, FortyFourProgrammeByChipVersion) {
    // version goes into register 0; writes is the programme's length, and first and last bound it;
    // 0x1399 gets no programme.
    struct Row {
        int version;
        size_t writes;
        std::pair<int, int> first, last;
    } rows[] = {
        {0x1300, 17, {0x05, 0x64}, {0xAF, 0}},   {0x1310, 16, {0x05, 0x55}, {0xAF, 0}},
        {0x1311, 14, {0x07, 0x388}, {0x10, 0x2A}}, {0x1313, 22, {0x07, 0x388}, {0x74, 0x10}},
        {0x1324, 9, {0x07, 0x388}, {0x0F, 0}},   {0x1399, 0, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version);
        // Each row gets a fresh camera, so the recorded writes are only those made while this
        // model is constructed.
        m_camera = m_bus.AddCamera(44, 0);
        m_camera->SetRegister(0, row.version);
        CModel44Sdk model;
        Writes writes = SensorWrites();
        ASSERT_FALSE(writes.empty());
        // The first sensor write is 0x0C set to 1, and the programme is counted from the write
        // after it.
        EXPECT_EQ(writes.front(), (std::pair<int, int>{0x0C, 1}));
        // The programme runs from after the reset up to the window's first write (0x0D).
        auto end = std::find_if(writes.begin() + 1, writes.end(),
                                [](const auto& w) { return w.first == 0x0D; });
        const Writes programme(writes.begin() + 1, end);
        EXPECT_EQ(programme.size(), row.writes);
        // For 0x1399 nothing lies between the reset and the first 0x0D write, so only the size is
        // checked.
        if (row.writes) {
            EXPECT_EQ(programme.front(), row.first);
            EXPECT_EQ(programme.back(), row.last);
        }
        // Removing the camera lets the next row add one with its own version.
        m_bus.RemoveCamera(m_camera->Path());
    }
}

TEST_F(NoxModels, FortyFourWindowExposureAndGain) {
    auto model = Make<CModel44Sdk>(44);
    m_camera->ClearCalls();
    // Mode 0 over the full 752 by 480 sensor keeps the window at (0, 0) and uses 752 × 480 =
    // 360960 bytes.
    ASSERT_EQ(model->SetCaptureWindow(0, 0, 752, 480, 0), 0);
    EXPECT_EQ(model->GetWindowX(), 0);
    EXPECT_EQ(model->GetWindowY(), 0);
    EXPECT_EQ(LastWrite(1), 1);
    EXPECT_EQ(LastWrite(2), 4);
    EXPECT_EQ(LastWrite(3), 480);
    EXPECT_EQ(LastWrite(4), 752);
    EXPECT_EQ(LastWrite(5), 64);
    EXPECT_EQ(LastWrite(0x72), 16);
    EXPECT_EQ(model->GetUsedBytes(), 752 * 480);
    // A window at the top left sits at the sensor's far corner; subsampled by 2.
    m_camera->ClearCalls();
    ASSERT_EQ(model->SetCaptureWindow(0, 0, 320, 240, 1), 0);
    // The position is mirrored: 752 - 320 = 432 and 480 - 240 = 240.
    EXPECT_EQ(model->GetWindowX(), 432);
    EXPECT_EQ(model->GetWindowY(), 240);
    // Mode 1 halves the 320 columns to 160, and the simulated readout gets the same width.
    EXPECT_EQ(model->GetPictureWidth(), 160);
    EXPECT_EQ(LastWrite(1), 433);                  // ((432 + 3) & ~3) | 1
    EXPECT_EQ(LastWrite(2), 244);                  // ((240 + 3) & ~3) + 4
    EXPECT_EQ(LastWrite(5), (663 - 160) & 0xFFFC);  // 500
    EXPECT_EQ(LastWrite(0x72), 0);
    EXPECT_EQ(LastWrite(0x0D) & 0x0F, 5);
    EXPECT_EQ(m_camera->Readout().pictureWidth, 160);

    struct Row {
        int value, written;
    } exposures[] = {{0, 1}, {40000, 32767}, {480, 480}};
    for (const Row& row : exposures) {
        m_camera->ClearCalls();
        EXPECT_EQ(model->SetExposure(row.value), 1);
        EXPECT_EQ(SensorWrites(), (Writes{{0x0B, row.written}}));
        EXPECT_EQ(model->GetExposure(), row.written);
    }
    m_camera->ClearCalls();
    // The gain is written with 16 added (10 becomes 26) and reported as 10 again; a register value
    // below 16 is returned as it is.
    EXPECT_EQ(model->SetGain(10), 1);
    EXPECT_EQ(SensorWrites(), (Writes{{0x35, 26}}));
    EXPECT_EQ(model->GetGain(), 10);
    m_camera->SetRegister(0x35, 9);
    EXPECT_EQ(model->GetGain(), 9);  // below 16: as read
}

// While capture runs the frame buffers cannot be replaced: a window that needs new ones is
// refused before any register is written, so the camera's skip mode and blanking stay those of
// the buffers it streams into.
TEST_F(NoxModels, FortyFourAndFortyFiveRefuseANewWindowWhileStreamingWithNothingWritten) {
    // The lambda takes each model by value so that it can destroy it with reset before its camera
    // is removed.
    auto check = [&](auto model) {
        ASSERT_EQ(model->SetCaptureWindow(0, 0, 320, 240, 0), 0);
        const int width = model->GetPictureWidth();
        ASSERT_EQ(model->StartCapture(), 0);
        m_camera->ClearCalls();
        // The size is the same as before, but mode 1 is refused with USB2_RUNNING while capture
        // runs.
        EXPECT_EQ(model->SetCaptureWindow(0, 0, 320, 240, 1), USB2_RUNNING);
        EXPECT_TRUE(SensorWrites().empty());
        EXPECT_TRUE(FpgaWrites().empty());
        EXPECT_EQ(model->GetSkipMode(), 0);
        EXPECT_EQ(model->GetPictureWidth(), width);
        // Capture must still stop normally after the refusal.
        EXPECT_EQ(model->StopCapture(), 0);
        // The model is destroyed while its camera is still on the bus; the camera is then removed
        // so the next call to check starts without it.
        model.reset();
        m_bus.RemoveCamera(m_camera->Path());
    };
    check(Make<CModel44Sdk>(44));
    check(Make<CModel45Sdk>(45));
}

TEST_F(NoxModels, FortyFourMirrorsKeepEachOther) {
    auto model = Make<CModel44Sdk>(44);
    // The preset 0x0300 shows that the mirror writes keep the other bits of 0x0D.
    m_camera->SetRegister(0x0D, 0x0300);
    EXPECT_EQ(model->SetMirrorH(1), 1);
    EXPECT_EQ(m_camera->Register(0x0D), 0x0310);  // bit 5 clear (mirrored), bit 4 set
    EXPECT_EQ(model->SetMirrorV(1), 1);
    // Both bits are inverted: vertical mirroring clears bit 4, which gives 0x0300.
    EXPECT_EQ(m_camera->Register(0x0D), 0x0300);
    EXPECT_EQ(model->SetMirrorH(0), 1);
    // Turning the horizontal mirror off sets bit 5 again (0x0320), and the vertical flag is still
    // on.
    EXPECT_EQ(m_camera->Register(0x0D), 0x0320);
    EXPECT_EQ(model->GetMirrorV(), 1);
    m_camera->Unplug();
    // With the camera unplugged the write fails and the call returns 0.
    EXPECT_EQ(model->SetMirrorV(0), 0);
    EXPECT_EQ(model->GetMirrorV(), 1);  // stored only after a successful write
}

TEST_F(NoxModels, FortyFourTriggerRetriesUntilTheCameraReadsBack) {
    auto model = Make<CModel44Sdk>(44);
    m_camera->ClearCalls();
    // Trigger on leaves 0x398 in register 7, bits 2 and 9 set in 0x20, bit 0 set in 0x47, and 1 in
    // FPGA register 11.
    EXPECT_EQ(model->SetTriggerMode(1, 0), 1);
    EXPECT_EQ(m_camera->Register(0x07), 0x398);
    EXPECT_EQ(m_camera->Register(0x20) & 0x204, 0x204);
    EXPECT_EQ(m_camera->Register(0x47) & 1, 1);
    EXPECT_EQ(m_camera->FpgaRegister(11), 1);
    EXPECT_EQ(model->GetTriggerMode(), 1);

    // Register 7 no longer takes writes: 100 attempts 10 ms apart, then failure.
    m_camera->SetReadOnly(0x07, true);
    m_camera->ClearCalls();
    // The clock is simulated, so the thousand milliseconds of retries pass at once.
    const DWORD before = m_clock.TimeGetTime();
    EXPECT_EQ(model->SetTriggerMode(0, 0), 0);
    EXPECT_EQ(m_clock.TimeGetTime() - before, 100u * 10u);
    int attempts = 0;
    // Each attempt writes register 7 again, and exactly 100 attempts are expected.
    for (const auto& w : SensorWrites()) attempts += w.first == 0x07;
    EXPECT_EQ(attempts, 100);
    // LastWrite gives -1 for a register with no recorded write.
    EXPECT_EQ(LastWrite(0x20), -1);  // nothing after the failed write
    // The stored mode stays on because the failed call did not change it.
    EXPECT_EQ(model->GetTriggerMode(), 1);
}

TEST_F(NoxModels, FortyFourClockAndAutoGain) {
    auto model = Make<CModel44Sdk>(44);
    EXPECT_EQ(model->SetClock(2), 1);
    // Type 44 writes clock 2 as 3 to FPGA register 15, yet GetClock reports the 2 it was given.
    EXPECT_EQ(m_camera->FpgaRegister(15), 3);
    unsigned char clock = 0;
    EXPECT_EQ(model->GetClock(&clock), 1);
    EXPECT_EQ(clock, 2);
    EXPECT_EQ(model->SetClock(1), 1);
    EXPECT_EQ(model->GetClock(&clock), 1);
    EXPECT_EQ(clock, 1);

    // The record turns automatic gain off right after creating a type-44 adapter.
    CCameraUnit unit;
    // Bit 1 of 0xAF is set beforehand so that CreateCamera clearing it can be seen.
    m_camera->SetRegister(0xAF, 3);
    ASSERT_EQ(unit.CreateCamera(44), 1);
    EXPECT_EQ(m_camera->Register(0xAF) & 2, 0);
    unit.DestroyAdapter();
}

// ---- types 50 and 51 ---------------------------------------------------------------------------

TEST_F(NoxModels, FiftyAndFiftyOneWindows) {
    auto fifty = Make<CModel50Sdk>(50);
    // First use of type 50 sets registers 1 to 6 to 20, 32, 1535, 2047, 21 and 90.
    EXPECT_EQ(WindowWrites(SensorWrites()),
              (Writes{{1, 20}, {2, 32}, {3, 1535}, {4, 2047}, {5, 21}, {6, 90}}));
    // A new type-50 adapter reports trigger option 1.
    EXPECT_EQ(fifty->GetTriggerOption(), 1);
    struct Row {
        int mode, f, rowMode;
    } rows[] = {{0, 1, 0x00}, {1, 2, 0x01}, {2, 4, 0x03}, {3, 1, 0x00}, {17, 2, 0x11}, {18, 4, 0x13}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        m_camera->ClearCalls();
        ASSERT_EQ(fifty->SetCaptureWindow(8, 8, 1024, 768, row.mode), 0);
        EXPECT_EQ(fifty->GetPictureWidth(), 1024 / row.f);
        EXPECT_EQ(LastWrite(0x22) & 0x3F, row.rowMode);
        EXPECT_EQ(LastWrite(0x23) & 0x3F, row.rowMode);
        // Register 1 rounds 8 + offset down to a multiple of 2f: f = 1 gives 29 & -2 = 28, f = 2
        // gives 31 & -4 = 28, and f = 4 gives 39 & -8 = 32.
        const int rowOffset = row.f == 1 ? 21 : row.f == 2 ? 23 : 31;
        EXPECT_EQ(LastWrite(1), (8 + rowOffset) & -(2 * row.f));
        // Register 2 works the same way: 8 + 31 + 2f is 41, 43 or 47, and rounding gives 40 each
        // time.
        EXPECT_EQ(LastWrite(2), (8 + 31 + 2 * row.f) & -(2 * row.f));
        EXPECT_EQ(m_camera->Readout().pictureWidth, 1024 / row.f);
    }

    auto fiftyOne = Make<CModel51Sdk>(51);
    // First use of type 51 leaves 54 in register 1 and 16 in register 2.
    EXPECT_EQ(LastWrite(1), 54);
    EXPECT_EQ(LastWrite(2), 16);
    m_camera->ClearCalls();
    ASSERT_EQ(fiftyOne->SetCaptureWindow(4, 4, 1024, 768, 18), 0);
    EXPECT_EQ(LastWrite(0x22) & 0x3F, 0x33);
    // Mode 18 on type 51 gives 65 & ~7 = 64 and 27 & ~7 = 24. Bit 0 of register 1 is left out of
    // the check, the row mode is 0x33, and the picture is 1024 / 4 = 256 wide.
    EXPECT_EQ(LastWrite(1) & ~1, (4 + 61) & ~7);
    EXPECT_EQ(LastWrite(2), (4 + 23) & ~7);
    EXPECT_EQ(LastWrite(5), -1);  // no blanking writes
    EXPECT_EQ(fiftyOne->GetPictureWidth(), 256);
}

TEST_F(NoxModels, FiftyOneMirrorVMovesTheStartRowFirst) {
    auto model = Make<CModel51Sdk>(51);
    ASSERT_EQ(model->SetCaptureWindow(0, 0, 640, 480, 0), 0);  // an even height
    m_camera->ClearCalls();
    const DWORD before = m_clock.TimeGetTime();
    EXPECT_EQ(model->SetMirrorV(1), 0);
    const Writes writes = SensorWrites();
    ASSERT_EQ(writes.size(), 2u);
    // With an even height, the start row moves to 55 before bit 15 of 0x20 is set.
    EXPECT_EQ(writes[0], (std::pair<int, int>{1, 55}));
    EXPECT_EQ(writes[1].first, 0x20);
    EXPECT_EQ(writes[1].second & 0x8000, 0x8000);
    // Changing the vertical mirror waits 300 ms of simulated time.
    EXPECT_EQ(m_clock.TimeGetTime() - before, 300u);
    EXPECT_EQ(model->GetMirrorV(), 1);  // read back from bit 15
    EXPECT_TRUE(m_camera->Readout().mirrorV);
    // No change: no wait.
    m_camera->ClearCalls();
    const DWORD again = m_clock.TimeGetTime();
    EXPECT_EQ(model->SetMirrorV(1), 0);
    EXPECT_EQ(m_clock.TimeGetTime() - again, 0u);
    // An odd height leaves the start row alone.
    ASSERT_EQ(model->SetCaptureWindow(0, 0, 640, 481, 0), 0);
    m_camera->ClearCalls();
    EXPECT_EQ(model->SetMirrorV(0), 0);
    // With 481 lines, no start-row write is made when the mirror goes off.
    EXPECT_EQ(LastWrite(1), -1);
    EXPECT_EQ(model->GetMirrorV(), 0);
    EXPECT_EQ(model->SetMirrorH(1), 0);
    EXPECT_EQ(model->GetMirrorH(), 1);
    // Horizontal mirroring is bit 14 of 0x20.
    EXPECT_EQ(m_camera->Register(0x20) & 0x4000, 0x4000);
}

TEST_F(NoxModels, FiftyAndFiftyOneTriggers) {
    auto fifty = Make<CModel50Sdk>(50);
    // The preset shows which bits each call touches: option 1 sets 0x700 over 0x4006, trigger off
    // clears it, and option 0 sets bit 8 alone, after which the adapter reports option 0.
    m_camera->SetRegister(0x1E, 0x4006);
    EXPECT_EQ(fifty->SetTriggerMode(1, 1), 1);
    EXPECT_EQ(m_camera->Register(0x1E), 0x4706);
    EXPECT_EQ(fifty->SetTriggerMode(0, 1), 1);
    EXPECT_EQ(m_camera->Register(0x1E), 0x4006);
    EXPECT_EQ(fifty->SetTriggerMode(1, 0), 1);
    EXPECT_EQ(m_camera->Register(0x1E), 0x4106);
    EXPECT_EQ(fifty->GetTriggerOption(), 0);

    auto fiftyOne = Make<CModel51Sdk>(51);
    // For type 51, option 1 sets bits 8 and 9 and keeps bit 4; option 0 clears bit 4 while bits 8
    // and 9 stay; trigger off clears both, giving 0x4006.
    m_camera->SetRegister(0x1E, 0x4016);
    EXPECT_EQ(fiftyOne->SetTriggerMode(1, 1), 1);
    EXPECT_EQ(m_camera->Register(0x1E), 0x4316);
    EXPECT_EQ(fiftyOne->SetTriggerMode(1, 0), 1);
    EXPECT_EQ(m_camera->Register(0x1E), 0x4306);
    EXPECT_EQ(fiftyOne->SetTriggerMode(0, 0), 1);
    EXPECT_EQ(m_camera->Register(0x1E), 0x4006);
    EXPECT_EQ(fiftyOne->GetTriggerMode(), 0);
}

// ---- a stream through the camera record ---------------------------------------------------------

TEST_F(NoxModels, FortyFiveStreamsThroughTheRecord) {
    // The camera is added directly, and the record opens it through CreateCamera, which returns 1
    // on success.
    m_camera = m_bus.AddCamera(45, 0);
    CCameraUnit unit;
    ASSERT_EQ(unit.CreateCamera(45), 1);
    ASSERT_EQ(unit.SetOutputSize(0, 0, 320, 240, 0, 0, GUID{}), 0);
    // The same record streams in 8-bit mode first and then in 16-bit mode.
    for (int sixteen : {0, 1}) {
        SCOPED_TRACE(sixteen);
        ASSERT_EQ(unit.SetBitMode16(sixteen), 1);
        const int bytes = sixteen ? 2 : 1;
        std::vector<unsigned char> picture(320 * 240 * bytes);
        // All three requested frames must be delivered into the buffer.
        EXPECT_EQ(noxtest::StreamFrames(unit, picture.data(), 3), 3);
        // Row 0 shows the colour bars as the sensor's mosaic at its 10 bits.
        const dv::sim::SimUsb2Model& sim = m_camera->Model();
        for (int x = 0; x < 320; ++x) {
            int rgb[3];
            dv::sim::SimSceneColour(x, 0, 320, 240, 0, rgb);
            const int sample = dv::sim::SimMosaicSample(x, 0, rgb, sim.bayerPhase, sim.bitDepth);
            // 16-bit pixels are little-endian, with the low byte first.
            const int got = sixteen ? picture[2 * x] | picture[2 * x + 1] << 8 : picture[x];
            // In 8-bit mode the 10-bit sample loses its two low bits, so 1023 becomes 255.
            ASSERT_EQ(got, sixteen ? sample : sample >> 2) << x;
        }
    }
    unit.DestroyAdapter();
    // Destroying the adapter must leave no handle open on the bus.
    EXPECT_EQ(m_bus.OpenHandles(), 0);
}

}  // namespace
