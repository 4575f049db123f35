// First-line CMOS models 67..73, 75 and 91..95 against simulated cameras of their types: the
// selection and its first-use initialisation, the frame layouts of capture windows, the register
// writes of exposure, gain, colour gains, mirrors, trigger and clock, the access tables, and a
// stream of a type-67 and a type-70 camera through the camera record.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "camera/CameraUnit.h"
#include "camera/usb2/FirstLineCmosModels.h"
#include "camera/usb2/Usb2SimFixture.h"
#include "sim/SimScene.h"
#include "support/WaitUntil.h"

namespace {

using Writes = std::vector<std::pair<int, int>>;

// Builds models on simulated cameras and reads back what the camera decoded. m_camera is the
// camera of the latest Make.
class FirstLineModels : public usb2test::Usb2SimTest {
protected:
    // A simulated camera of the type as device 0 of its driver base name, and the model on it.
    template <typename Model>
    std::unique_ptr<Model> Make(int type) {
        // The camera must be on the bus first because the model's constructor selects device 0.
        // ClearCalls then hides that selection's packets from the checks.
        m_camera = m_bus.AddCamera(type, 0);
        auto model = std::make_unique<Model>();
        m_camera->ClearCalls();
        return model;
    }
    // The sensor register writes sent since the last clear, as the camera decoded them by its bus layout.
    Writes RegisterWrites() const {
        // Keeps only the writes to the Sensor bank, in the order they were sent, so FPGA writes
        // never show here.
        Writes writes;
        for (const dv::sim::SimRegisterWrite& w : m_camera->RegisterWrites())
            if (w.bank == dv::sim::SimRegisterBank::Sensor) writes.push_back({w.address, w.value});
        return writes;
    }
    std::vector<int> Commands() const {
        // The first byte of each sent packet, in order; the selection checks compare these whole
        // sequences.
        std::vector<int> commands;
        for (const dv::sim::SimPacket& p : m_camera->SentPackets()) commands.push_back(p[0]);
        return commands;
    }
    Writes After(const std::function<void()>& action) {
        // Clearing first means the result holds only the sensor writes that the action caused.
        m_camera->ClearCalls();
        action();
        return RegisterWrites();
    }

    std::shared_ptr<dv::sim::SimUsb2Camera> m_camera;
};

// ---- selection --------------------------------------------------------------------------------

struct SelectRow {
    int type;
    int lineLength, offset, frameLines, firstLine, pictureLines, ring;
    int bayerStart;
};

// The default window of each model: its frame layout, ring and Bayer start.
const SelectRow kSelections[] = {
    {67, 1524, 241, 1044, 0, 1024, 10, 0},  {68, 1958, 321, 1220, 0, 1200, 10, 0},
    {69, 2461, 388, 1556, 0, 1536, 10, 0},  {70, 3492, 884, 1954, 0, 1944, 5, 0},
    {71, 3548, 5, 2761, 2, 2616, 4, 0},     {72, 3952, 5, 2891, 2, 2748, 4, 0},
    {73, 840, 64, 484, 4, 480, 10, 3},      {75, 3252, 679, 1954, 9, 1944, 5, 0},
    {91, 1524, 241, 1044, 0, 1024, 10, 0},  {92, 1524, 241, 1044, 0, 1024, 10, 0},
    {93, 1672, 388, 1054, 0, 1024, 10, 0},  {94, 3460, 884, 1924, 0, 1920, 5, 0},
    {95, 3952, 3957, 2752, 1, 2748, 5, 0},
};

// Any unlisted type builds a type-95 model, so a new row in kSelections needs its own case here.
std::unique_ptr<CFirstLineCmosSdk> MakeModel(int type) {
    switch (type) {
    case 67: return std::make_unique<CModel67Sdk>();
    case 68: return std::make_unique<CModel68Sdk>();
    case 69: return std::make_unique<CModel69Sdk>();
    case 70: return std::make_unique<CModel70Sdk>();
    case 71: return std::make_unique<CModel71Sdk>();
    case 72: return std::make_unique<CModel72Sdk>();
    case 73: return std::make_unique<CModel73Sdk>();
    case 75: return std::make_unique<CModel75Sdk>();
    case 91: return std::make_unique<CModel91Sdk>();
    case 92: return std::make_unique<CModel92Sdk>();
    case 93: return std::make_unique<CModel93Sdk>();
    case 94: return std::make_unique<CModel94Sdk>();
    default: return std::make_unique<CModel95Sdk>();
    }
}

// At construction each model counts one command-6 initialisation, the camera's transfer size
// matches the model's, and trigger mode starts at 0. Every camera is removed after its model is
// reset, and no driver handle is left open at the end.
TEST_F(FirstLineModels, ConstructionSelectsDeviceZeroWithTheDefaultWindow) {
    for (const SelectRow& row : kSelections) {
        SCOPED_TRACE(row.type);
        auto camera = m_bus.AddCamera(row.type, 0);
        auto model = MakeModel(row.type);
        EXPECT_EQ(model->Model().type, row.type);
        EXPECT_EQ(model->GetLineLength(), row.lineLength);
        EXPECT_EQ(model->GetLineOffset(), row.offset);
        EXPECT_EQ(model->GetFrameLines(), row.frameLines);
        EXPECT_EQ(model->GetFirstLine(), row.firstLine);
        EXPECT_EQ(model->GetPictureLines(), row.pictureLines);
        EXPECT_EQ(model->m_nBufferCount, row.ring);
        EXPECT_EQ(model->GetBayerStart(), row.bayerStart);
        EXPECT_EQ(camera->InitCount(), 1);  // command 6 before the sensor's initialisation
        EXPECT_EQ(camera->TransferBytes(), static_cast<DWORD>(model->GetTransferBytes()));
        EXPECT_EQ(model->GetTriggerMode(), 0);
        model.reset();
        m_bus.RemoveCamera(camera->Path());
    }
    EXPECT_EQ(m_bus.OpenHandles(), 0);
}

// Construction marks device 0 as initialised, so selecting it again sends no second command 6.
// Device 1 is initialised on its first selection, and device 9 is refused.
TEST_F(FirstLineModels, FirstUseTypesInitialiseOncePerDeviceNumber) {
    auto model = Make<CModel67Sdk>(67);
    EXPECT_EQ(model->IsDeviceInitialised(0), 1);
    ASSERT_EQ(model->SelectDevice(0), 0);
    EXPECT_EQ(m_camera->InitCount(), 1);
    auto second = m_bus.AddCamera(67, 1);
    ASSERT_EQ(model->SelectDevice(1), 0);
    EXPECT_EQ(second->InitCount(), 1);
    EXPECT_EQ(model->SelectDevice(9), USB2_BAD_DEVICE_NUMBER);
}

// The whole exchange of a selection: 8-bit transfers, command 6, the sensor's initialisation,
// the default window with the transfer size, then the type's mirror and trigger resets.
TEST_F(FirstLineModels, SelectionPackets) {
    // Device 1's camera is swapped into m_camera so that Commands and RegisterWrites read it, then
    // swapped back. Register 4 takes the last column index, 1279 for type 67's 1280 columns. Type
    // 67 sends 0x0D as 1 then 0, while type 70 writes 0 only.
    auto m67 = Make<CModel67Sdk>(67);
    auto second = m_bus.AddCamera(67, 1);
    ASSERT_EQ(m67->SelectDevice(1), 0);
    std::swap(m_camera, second);
    EXPECT_EQ(Commands(), (std::vector<int>{10, 6, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 12, 12, 9,
                                            4, 4, 4, 4, 4, 4, 12, 4}));
    EXPECT_EQ(RegisterWrites(),
              (Writes{{0x0D, 1}, {0x0D, 0}, {0x2B, 14}, {0x2C, 14}, {0x2D, 14}, {0x2E, 14},
                      {0x35, 14}, {0x29, 1}, {0x3F, 0}, {0x40, 6}, {0x4A, 96}, {0x4E, 12},
                      {1, 12}, {2, 20}, {3, 1023}, {4, 1279}, {0x1E, 0x8000}, {0x20, 0x1104},
                      {0x1E, 0x8000}}));
    std::swap(m_camera, second);
    m67.reset();

    auto m70 = Make<CModel70Sdk>(70);
    ASSERT_EQ(m70->SelectDevice(0), 0);
    EXPECT_EQ(Commands(), (std::vector<int>{10, 6, 4, 12, 12, 4, 4, 4, 4, 4, 12, 12, 9, 4, 4, 4,
                                            4, 4, 4, 12, 4, 12, 12, 4}));
    EXPECT_EQ(RegisterWrites(),
              (Writes{{0x0D, 0}, {0x2B, 14}, {0x2C, 14}, {0x2D, 14}, {0x2E, 14}, {0x35, 14},
                      {1, 54}, {2, 16}, {3, 1943}, {4, 2591}, {0x22, 0}, {0x23, 0}, {0x20, 0},
                      {0x1E, 0x8000}}));
}

// Type 68 keeps no record of initialisation: construction and both selections each count, three in
// all.
TEST_F(FirstLineModels, EverySelectionInitialisesTheOtherTypes) {
    auto model = Make<CModel68Sdk>(68);
    ASSERT_EQ(model->SelectDevice(0), 0);
    ASSERT_EQ(model->SelectDevice(0), 0);
    EXPECT_EQ(m_camera->InitCount(), 3);
}

// Types 91 and 92 forget their first use after the constructor's selection, so the record's
// first selection initialises the sensor again.
TEST_F(FirstLineModels, MonitorModelsInitialiseAgainOnTheRecordsFirstSelection) {
    // Construction initialised device 0 and then forgot it, so the first selection initialises
    // again, giving two, and the second selection does not.
    auto model = Make<CModel91Sdk>(91);
    EXPECT_EQ(model->IsDeviceInitialised(0), 0);
    ASSERT_EQ(model->SelectDevice(0), 0);
    EXPECT_EQ(m_camera->InitCount(), 2);
    ASSERT_EQ(model->SelectDevice(0), 0);
    EXPECT_EQ(m_camera->InitCount(), 2);
}

// Without a camera the access table is never filled, so register writes are refused. A refused
// read also sets its output to 0, so the 7 becomes 0.
TEST_F(FirstLineModels, MissingDeviceFailsTheSelectionAndGuardedAccess) {
    CModel67Sdk model;  // no camera: the table was never filled
    EXPECT_NE(model.SelectDevice(0), 0);
    EXPECT_EQ(model.WriteRegister(0x09, 1), 0);
    CModel68Sdk guarded;
    int value = 7;
    EXPECT_EQ(guarded.ReadRegister(0x09, &value), 0);
    EXPECT_EQ(value, 0);
}

// Table A gives register 0x09 a default of 1049 and makes 31 of the 256 addresses writable. Device
// 1 is a second initialisation: it sends the 0x0D reset as two writes and leaves 0x35 at 14 and
// 0x4A at 96.
TEST_F(FirstLineModels, SixtySevenInitialisationFillsTableAAndSetsItsRegisters) {
    auto model = Make<CModel67Sdk>(67);
    EXPECT_EQ(model->Access(0x09).defaultValue, 1049);
    EXPECT_EQ(model->Access(0x1E).writable, 1);
    EXPECT_EQ(model->Access(0x08).writable, 0);
    EXPECT_EQ(model->Access(0x65).readable, 0);
    int count = 0;
    for (int a = 0; a < 256; ++a) count += model->Access(a).writable;
    EXPECT_EQ(count, 31);
    EXPECT_EQ(model->WriteRegister(0x08, 1), 0);  // not in table A: nothing sent
    EXPECT_TRUE(m_camera->SentPackets().empty());
    // A second initialisation (another device number) gets the reset pulse through.
    auto second = m_bus.AddCamera(67, 1);
    ASSERT_EQ(model->SelectDevice(1), 0);
    const auto packets = second->SentPackets();
    ASSERT_GE(packets.size(), 3u);
    int resetWrites = 0;
    for (const auto& p : packets) resetWrites += p[0] == 4 && p[1] == 0x0D;
    EXPECT_EQ(resetWrites, 2);
    EXPECT_EQ(second->Register(0x35), 14);
    EXPECT_EQ(second->Register(0x4A), 96);
}

// ---- capture windows --------------------------------------------------------------------------

TEST_F(FirstLineModels, SixtySevenWindowLayouts) {
    // Mode 1 halves a 640 x 480 window to 320 x 240 samples, with 20 more frame lines than picture
    // lines, as in the default 1044 over 1024. Registers 3 and 4 take 479 and 639, and register
    // 0x20 gains bits 0x18: 0x1104 | 0x18 = 0x111C.
    auto model = Make<CModel67Sdk>(67);
    ASSERT_EQ(model->SetCaptureWindow(0, 0, 640, 480, 1), 0);
    EXPECT_EQ(model->GetPictureWidth(), 320);
    EXPECT_EQ(model->GetLineLength(), 564);
    EXPECT_EQ(model->GetFrameLines(), 260);
    EXPECT_EQ(model->GetPictureLines(), 240);
    EXPECT_EQ(m_camera->Register(0x20) & 0x18, 0x18);
    EXPECT_EQ(RegisterWrites(), (Writes{{1, 12}, {2, 20}, {3, 479}, {4, 639}, {0x1E, 0x8000},
                                         {0x20, 0x111C}}));
    // The simulated camera now sends the same layout.
    EXPECT_EQ(m_camera->Readout().lineLength, 564);
    EXPECT_EQ(m_camera->Readout().frameLines, 260);

    // The Bayer start is 0 at origin (10, 2) and 3 at origin (11, 3), which is odd in both axes.
    ASSERT_EQ(model->SetCaptureWindow(10, 2, 100, 50, 0), 0);
    EXPECT_EQ(model->GetLineLength(), 553);
    EXPECT_EQ(model->GetBayerStart(), 0);
    ASSERT_EQ(model->SetCaptureWindow(11, 3, 100, 50, 0), 0);
    EXPECT_EQ(model->GetBayerStart(), 3);
}

// Refused windows: negative origins, width 3, height 2, 1200 + 81 columns past 1280, 1000 + 25
// lines past 1024, and mode 4. None of them sends a packet or changes the transfer size.
TEST_F(FirstLineModels, RejectedWindowWritesNothingAndKeepsTheBuffers) {
    auto model = Make<CModel67Sdk>(67);
    const int before = model->GetTransferBytes();
    for (auto w : std::vector<std::vector<int>>{{-1, 0, 100, 100, 0}, {0, -1, 100, 100, 0},
                                                {0, 0, 3, 100, 0},    {0, 0, 100, 2, 0},
                                                {1200, 0, 81, 100, 0}, {0, 1000, 100, 25, 0},
                                                {0, 0, 100, 100, 4}}) {
        EXPECT_EQ(model->SetCaptureWindow(w[0], w[1], w[2], w[3], w[4]), USB2_BAD_WINDOW);
    }
    EXPECT_TRUE(m_camera->SentPackets().empty());
    EXPECT_EQ(model->GetTransferBytes(), before);
}

TEST_F(FirstLineModels, WindowLayoutsOfTheOtherTypes) {
    // Type 69's line grows by 2, from 913 to 915, when the width goes from 500 to 501. Mode 1 with
    // 400 columns gives p = 200 and a line of 649.
    auto m69 = Make<CModel69Sdk>(69);
    ASSERT_EQ(m69->SetCaptureWindow(0, 0, 501, 100, 0), 0);
    EXPECT_EQ(m69->GetLineLength(), 915);
    ASSERT_EQ(m69->SetCaptureWindow(0, 0, 500, 100, 0), 0);
    EXPECT_EQ(m69->GetLineLength(), 913);
    m_camera->ClearCalls();
    ASSERT_EQ(m69->SetCaptureWindow(0, 0, 400, 100, 1), 0);  // p = 200: the short line
    EXPECT_EQ(m69->GetLineLength(), 649);
    EXPECT_EQ(RegisterWrites().front(), std::make_pair(1, 22));  // y + 2f + 18
    m69.reset();

    auto m95 = Make<CModel95Sdk>(95);
    ASSERT_EQ(m95->SetCaptureWindow(0, 0, 1280, 720, 0), 0);
    EXPECT_EQ(m95->GetLineLength(), 1520);
    EXPECT_EQ(m95->GetLineOffset(), 240);
    EXPECT_EQ(m95->GetFrameLines(), 720);
    EXPECT_EQ(m95->GetFirstLine(), 0);
    m95.reset();

    auto m73 = Make<CModel73Sdk>(73);
    // Subsampled windows cover the whole sensor; 376 samples do not fit a line of 364, so the
    // window is refused rather than streamed into buffers of the old window.
    EXPECT_EQ(m73->SetCaptureWindow(100, 100, 200, 200, 1), USB2_BAD_WIDTH);
    EXPECT_TRUE(RegisterWrites().empty());
    // 500 x 400 gives a line of 660 with offset 136 and 404 frame lines. Registers 3 and 4 take
    // 408 and 502, and 0x0D ends as 0x0300.
    ASSERT_EQ(m73->SetCaptureWindow(0, 0, 500, 400, 0), 0);  // p < 571
    EXPECT_EQ(m73->GetLineLength(), 660);
    EXPECT_EQ(m73->GetLineOffset(), 136);
    EXPECT_EQ(m73->GetFrameLines(), 404);
    EXPECT_EQ(RegisterWrites(), (Writes{{1, 0}, {2, 0}, {3, 408}, {4, 502}, {5, 158}, {6, 40},
                                         {0x0D, 0x0300}}));
}

TEST_F(FirstLineModels, NinetyThreeNeverWritesTheWindowRegisters) {
    // Type 93 starts on a 1280 x 1024 window. Window changes write only registers above 4 and set
    // the line to 21 + 371 + width. A direct write to register 3 is refused although its table
    // entry is writable.
    auto model = Make<CModel93Sdk>(93);
    EXPECT_EQ(model->GetPictureWidth(), 1280);  // the default window, not the whole sensor
    EXPECT_EQ(model->GetPictureLines(), 1024);
    ASSERT_EQ(model->SetCaptureWindow(0, 0, 1000, 800, 0), 0);
    for (const auto& w : RegisterWrites()) EXPECT_GT(w.first, 4) << w.first;
    EXPECT_EQ(model->GetLineLength(), 21 + 371 + 1000);
    EXPECT_EQ(model->WriteRegister(3, 1), 0);  // refused although the table allows it
    EXPECT_EQ(model->Access(3).writable, 1);
}

TEST_F(FirstLineModels, SeventyFiveResolutionModeFollowsTheHeight) {
    auto model = Make<CModel75Sdk>(75);
    EXPECT_EQ(model->GetResolutionMode(), 0);
    ASSERT_EQ(model->SetCaptureWindow(0, 0, 1280, 720, 0), 0);
    EXPECT_EQ(model->GetResolutionMode(), 4);
    EXPECT_EQ(model->GetLineLength(), 2108);
    EXPECT_EQ(model->GetFrameLines(), 720 + 10 + 1);
    ASSERT_EQ(model->SetCaptureWindow(0, 0, 800, 600, 0), 0);  // 600: the mode stays
    EXPECT_EQ(model->GetResolutionMode(), 4);
    m_camera->SetRegister(0x3703, 230);
    ASSERT_EQ(model->SetCaptureWindow(0, 0, 1280, 960, 0), 0);
    EXPECT_EQ(model->GetResolutionMode(), 3);
    m_camera->SetRegister(0x3818, 0xA0);  // the timing flag: other extra lines
    ASSERT_EQ(model->SetCaptureWindow(0, 0, 640, 480, 0), 0);
    EXPECT_EQ(model->GetResolutionMode(), 5);
    EXPECT_EQ(model->GetFirstLine(), 3);
}

TEST_F(FirstLineModels, SeventyOneAndSeventyTwoLineLengths) {
    // At 1000 x 800 the line is 1720. At 2000 x 1000 in mode 16 it is 3100. Those window writes
    // are framed by 1 and 0 into 0x0104, and they include 2 * 3100 - 1766 = 4434 in 0x3014 and
    // 6200 in 0x0342.
    auto m71 = Make<CModel71Sdk>(71);
    ASSERT_EQ(m71->SetCaptureWindow(0, 0, 1000, 800, 0), 0);
    EXPECT_EQ(m71->GetLineLength(), 1720);
    ASSERT_EQ(m71->SetCaptureWindow(0, 0, 2000, 1000, 16), 0);  // g = 60, p = 1000: 2u - g
    EXPECT_EQ(m71->GetLineLength(), 3100);
    const Writes writes = RegisterWrites();
    EXPECT_EQ(writes.front(), std::make_pair(0x0104, 1));
    EXPECT_EQ(writes.back(), std::make_pair(0x0104, 0));
    EXPECT_NE(std::find(writes.begin(), writes.end(), std::make_pair(0x3014, 2 * 3100 - 1766)),
              writes.end());
    EXPECT_NE(std::find(writes.begin(), writes.end(), std::make_pair(0x0342, 6200)), writes.end());
    m71.reset();

    // In mode 1 the line is 192 + 580 + 500 = 1272, with read-mode shadow 0x02C3. Mode 5 is
    // unlisted, so it falls back to the whole 3840-column sensor with shadow 0x0200.
    auto m72 = Make<CModel72Sdk>(72);
    ASSERT_EQ(m72->SetCaptureWindow(0, 0, 1000, 800, 1), 0);  // g = 192, k = 580
    EXPECT_EQ(m72->GetLineLength(), 192 + 580 + 500);
    EXPECT_EQ(m72->GetReadModeShadow(), 0x02C3);
    ASSERT_EQ(m72->SetCaptureWindow(0, 0, 1000, 800, 5), 0);  // unlisted: the whole sensor
    EXPECT_EQ(m72->GetPictureWidth(), 3840);
    EXPECT_EQ(m72->GetReadModeShadow(), 0x0200);
}

// ---- the packets of each setting ------------------------------------------------------------

TEST_F(FirstLineModels, SixtySevenFamilySettings) {
    // Exposure 0x5123 is written as 0x1123, gain 200 as 0x48 in 0x35, and colour gain 0x1FF as
    // 0xFF in 0x2C, which reads back as 0x7F. Colour address 0x30 is refused. The trigger adds
    // 0x100 to 0x1E.
    auto m67 = Make<CModel67Sdk>(67);
    EXPECT_EQ(After([&] { m67->SetExposure(0x5123); }), (Writes{{0x09, 0x1123}}));
    EXPECT_EQ(After([&] { m67->SetGain(200); }), (Writes{{0x35, 0x48}}));
    EXPECT_EQ(After([&] { m67->SetColorGain(0x2C, 0x1FF); }), (Writes{{0x2C, 0xFF}}));
    EXPECT_EQ(After([&] { EXPECT_EQ(m67->SetColorGain(0x30, 1), 0); }), Writes{});
    m_camera->SetRegister(0x1E, 0x8000);
    EXPECT_EQ(After([&] { EXPECT_EQ(m67->SetTriggerMode(1, 0), 1); }), (Writes{{0x1E, 0x8100}}));
    EXPECT_EQ(m67->GetTriggerMode(), 1);
    EXPECT_EQ(After([&] { EXPECT_EQ(m67->SetMirrorV(1), 1); }), Writes{});  // a flag only
    EXPECT_EQ(m67->GetMirrorV(), 1);
    EXPECT_EQ(m67->GetExposure(), 0x1123);
    int gain = 0;
    EXPECT_EQ(m67->ReadColorGain(0x2C, &gain), 1);
    EXPECT_EQ(gain, 0x7F);
    m67.reset();

    // The vertical mirror sets 0x8000 in 0x20 and makes bit 0x80 follow the height: at an even
    // height 0x1104 becomes 0x9184, and at height 601, 0x1184 becomes 0x9104. Turning it off
    // writes 0x1104, and the flag is not kept.
    auto m68 = Make<CModel68Sdk>(68);
    m_camera->SetRegister(0x20, 0x1104);
    EXPECT_EQ(After([&] { m68->SetMirrorV(1); }), (Writes{{0x20, 0x9184}}));  // even height
    ASSERT_EQ(m68->SetCaptureWindow(0, 0, 800, 601, 0), 0);
    m_camera->SetRegister(0x20, 0x1184);
    EXPECT_EQ(After([&] { m68->SetMirrorV(1); }), (Writes{{0x20, 0x9104}}));  // odd height
    EXPECT_EQ(After([&] { m68->SetMirrorV(0); }), (Writes{{0x20, 0x1104}}));
    EXPECT_EQ(m68->GetMirrorV(), 0);  // not kept
    m68.reset();

    // Trigger (1, 1) sets 0x0700 in 0x1E and trigger kind 1; (0, 0) writes 0x8000 back.
    auto m69 = Make<CModel69Sdk>(69);
    m_camera->SetRegister(0x1E, 0x8000);
    EXPECT_EQ(After([&] { m69->SetTriggerMode(1, 1); }), (Writes{{0x1E, 0x8700}}));
    EXPECT_EQ(m69->GetTriggerKind(), 1);
    EXPECT_EQ(After([&] { m69->SetTriggerMode(0, 0); }), (Writes{{0x1E, 0x8000}}));
    EXPECT_EQ(m69->GetDefaultExposure(), 1561);
    m69.reset();

    // The horizontal mirror adds 0x4000 to 0x20, and the vertical one adds 0x8080 on top of that.
    // Both flags are kept, and the Bayer start does not move.
    auto m92 = Make<CModel92Sdk>(92);
    m_camera->SetRegister(0x20, 0x1104);
    EXPECT_EQ(After([&] { m92->SetMirrorH(1); }), (Writes{{0x20, 0x5104}}));
    EXPECT_EQ(m92->GetMirrorH(), 1);
    const int bayer = m92->GetBayerStart();
    EXPECT_EQ(After([&] { m92->SetMirrorV(1); }), (Writes{{0x20, 0x5104 | 0x8080}}));
    EXPECT_EQ(m92->GetMirrorV(), 1);
    EXPECT_EQ(m92->GetBayerStart(), bayer);
}

// FPGA registers are reached only on the models with a monitor output; the others refuse them
// without sending anything.
TEST_F(FirstLineModels, OnlyMonitorModelsHaveFpgaRegisters) {
    using MakeModel = std::function<std::unique_ptr<CFirstLineCmosSdk>()>;
    // Each case builds its model through Make, which replaces m_camera, so each pass checks the
    // camera of its own model.
    const std::pair<MakeModel, bool> cases[] = {
        {[&] { return Make<CModel67Sdk>(67); }, false}, {[&] { return Make<CModel70Sdk>(70); }, false},
        {[&] { return Make<CModel72Sdk>(72); }, false}, {[&] { return Make<CModel92Sdk>(92); }, true},
        {[&] { return Make<CModel94Sdk>(94); }, true},  {[&] { return Make<CModel95Sdk>(95); }, true},
    };
    for (const auto& [make, monitor] : cases) {
        const std::unique_ptr<CFirstLineCmosSdk> model = make();
        SCOPED_TRACE(model->Model().type);
        // A refused FPGA read also sets its output to 0, replacing the -1.
        EXPECT_EQ(model->WriteFpgaRegister(7, 0x0201), monitor ? 1 : 0);
        int value = -1;
        EXPECT_EQ(model->ReadFpgaRegister(7, &value), monitor ? 1 : 0);
        EXPECT_EQ(value, monitor ? 0x0201 : 0);
        if (monitor)
            EXPECT_EQ(m_camera->FpgaRegister(7), 0x0201);
        else
            EXPECT_TRUE(m_camera->SentPackets().empty());
    }
}

TEST_F(FirstLineModels, MonitorModelsKeepTheirSettingsAndReadFpgaWords) {
    // A direct write to register 3 is refused without a sensor write. Exposure 0x4001 reaches 0x09
    // as 1 and gain 0x85 reaches 0x35 as 5, while the stored values keep 0x4001 and 0x85. FPGA
    // word 0x3412 goes out under command 37, low byte first.
    auto m91 = Make<CModel91Sdk>(91);
    EXPECT_EQ(After([&] { EXPECT_EQ(m91->WriteRegister(3, 1), 0); }), Writes{});
    EXPECT_EQ(After([&] { m91->SetExposure(0x4001); }), (Writes{{0x09, 0x0001}}));
    EXPECT_EQ(m91->GetStoredExposure(), 0x4001);
    m91->SetGain(0x85);
    EXPECT_EQ(m91->GetStoredGain(), 0x85);
    EXPECT_EQ(m_camera->Register(0x35), 0x05);
    ASSERT_EQ(m91->WriteFpgaRegister(5, 0x3412), 1);
    EXPECT_EQ(m_camera->FpgaRegister(5), 0x3412);
    EXPECT_EQ(m_camera->SentPackets().back(), usb2test::Packet({37, 5, 0x12, 0x34}));
    int value = 0;
    ASSERT_EQ(m91->ReadFpgaRegister(5, &value), 1);
    EXPECT_EQ(value, 0x3412);  // reply [0x12, 0x34]: low byte first
    m91.reset();

    // Trigger 1 writes 0 to 0x21, 0x8140 to 0x1E and 1 to 0x0B over 15 ms of manual clock. Trigger
    // 2 writes 3 and 0x8740 instead. The mode is not kept.
    auto m93 = Make<CModel93Sdk>(93);
    const DWORD start = m_clock.TimeGetTime();
    EXPECT_EQ(After([&] { EXPECT_EQ(m93->SetTriggerMode(1, 0), 1); }),
              (Writes{{0x21, 0}, {0x1E, 0x8140}, {0x0B, 1}}));
    EXPECT_EQ(m_clock.TimeGetTime() - start, 15u);
    EXPECT_EQ(m93->GetTriggerMode(), 0);  // not kept
    EXPECT_EQ(After([&] { m93->SetTriggerMode(2, 0); }), (Writes{{0x21, 3}, {0x1E, 0x8740}, {0x0B, 1}}));
}

TEST_F(FirstLineModels, SeventyAndNinetyFourSettings) {
    // Type 70 reports chip version 0x1801 and revision 6. Exposure 0x23456 splits into 0x3456 in
    // 0x09 and 2 in 0x08, while 0x10000 writes 1, not 0, into 0x09. The trigger sets 0x0300 in
    // 0x1E.
    auto m70 = Make<CModel70Sdk>(70);
    EXPECT_EQ(m70->GetChipVersion(), 0x1801);
    EXPECT_EQ(m70->GetRevision(), 6);
    EXPECT_EQ(After([&] { m70->SetExposure(0x23456); }), (Writes{{0x09, 0x3456}, {0x08, 2}}));
    EXPECT_EQ(m70->GetExposure(), 0x23456);
    EXPECT_EQ(After([&] { m70->SetExposure(0x10000); }), (Writes{{0x09, 1}, {0x08, 1}}));
    m_camera->SetRegister(0x1E, 0x8000);
    EXPECT_EQ(After([&] { m70->SetTriggerMode(1, 0); }), (Writes{{0x1E, 0x8300}}));
    m_camera->SetRegister(0x20, 0);
    // The horizontal mirror sets 0x4000 in 0x20 and moves the Bayer start to 2.
    EXPECT_EQ(After([&] { m70->SetMirrorH(1); }), (Writes{{0x20, 0x4000}}));
    EXPECT_EQ(m70->GetMirrorH(), 1);
    EXPECT_EQ(m70->GetBayerStart(), 2);  // the last column is odd
    m_camera->SetRegister(0x20, 0x8000);  // the sensor says: vertical only
    m70->SetMirrorH(0);
    EXPECT_EQ(m70->GetMirrorH(), 0);
    EXPECT_EQ(m70->GetMirrorV(), 1);
    // Colour gain 0x18001 reaches 0x2D as 1. The default colour gain, 14, is the value the
    // selection wrote to 0x2D.
    EXPECT_EQ(After([&] { m70->SetColorGain(0x2D, 0x18001); }), (Writes{{0x2D, 0x0001}}));
    int value = 0;
    EXPECT_EQ(m70->GetDefaultColorGain(0x2D, &value), 1);
    EXPECT_EQ(value, 14);
    m70.reset();

    auto m94 = Make<CModel94Sdk>(94);
    // Type 94 has a default exposure of 1943 and 1924 frame lines.
    EXPECT_EQ(m94->GetDefaultExposure(), 1943);
    EXPECT_EQ(m94->GetFrameLines(), 1924);
}

TEST_F(FirstLineModels, SixteenBitAddressModelSettings) {
    // Gains are written with 0x1000 set: 200 becomes 0x7F, while 5 stays 5. The horizontal mirror
    // sets 0x4000 in 0x3040, and clock 0 writes 8 to 0x0304. The trigger is refused, and exposure
    // 0 writes 1 to 0x0202.
    auto m71 = Make<CModel71Sdk>(71);
    EXPECT_EQ(After([&] { m71->SetGain(200); }), (Writes{{0x305E, 0x107F}}));
    EXPECT_EQ(After([&] { m71->SetColorGain(0x3056, 200); }), (Writes{{0x3056, 0x107F}}));
    EXPECT_EQ(After([&] { m71->SetColorGain(0x3058, 5); }), (Writes{{0x3058, 0x1005}}));
    m_camera->SetRegister(0x3040, 0x0041);
    EXPECT_EQ(After([&] { m71->SetMirrorH(1); }), (Writes{{0x3040, 0x4041}}));
    EXPECT_EQ(After([&] { m71->SetClock(0); }), (Writes{{0x0304, 8}}));
    unsigned char clock = 9;
    EXPECT_EQ(m71->GetClock(&clock), 1);
    EXPECT_EQ(clock, 0);
    EXPECT_EQ(After([&] { EXPECT_EQ(m71->SetTriggerMode(1, 0), 0); }), Writes{});
    EXPECT_EQ(After([&] { m71->SetExposure(0); }), (Writes{{0x0202, 1}}));
    m71.reset();

    auto m72 = Make<CModel72Sdk>(72);
    // Exposure 0 writes 174 to 0x3166 before 1 to 0x0202. Trigger (1, 1) starts with command 41,
    // sets the control byte to 0x20 and then writes four registers. Clock 1 writes 4 to both
    // 0x0302 and 0x030A.
    EXPECT_EQ(After([&] { m72->SetExposure(0); }), (Writes{{0x3166, 174}, {0x0202, 1}}));
    m_camera->ClearCalls();
    EXPECT_EQ(m72->SetTriggerMode(1, 1), 1);
    EXPECT_EQ(m_camera->ControlByte(), 0x20);
    EXPECT_EQ(Commands().front(), 41);
    EXPECT_EQ(RegisterWrites(), (Writes{{0x3046, 0}, {0x3048, 0x20}, {0x3162, 0x9F}, {0x3160, 4}}));
    EXPECT_EQ(m72->GetTriggerMode(), 1);
    const DWORD start = m_clock.TimeGetTime();
    EXPECT_EQ(After([&] { m72->SetMirrorV(1); }), (Writes{{0x3040, 0x8241}}));
    EXPECT_EQ(m_clock.TimeGetTime() - start, 100u);  // read back once, the same: no rewrite
    EXPECT_EQ(After([&] { m72->SetClock(1); }), (Writes{{0x0302, 4}, {0x030A, 4}}));
    m72.reset();

    // Gain 200 and colour gain 300 both give 0x10FF, and gain 0x105 gives 0x1085. The clock goes
    // out by command 35, not by a register write.
    auto m95 = Make<CModel95Sdk>(95);
    EXPECT_EQ(After([&] { m95->SetGain(200); }), (Writes{{0x305E, 0x10FF}}));
    EXPECT_EQ(After([&] { m95->SetGain(0x105); }), (Writes{{0x305E, 0x1085}}));
    EXPECT_EQ(After([&] { m95->SetColorGain(0x305C, 300); }), (Writes{{0x305C, 0x10FF}}));
    EXPECT_EQ(m95->SetTriggerMode(1, 1), 1);
    EXPECT_EQ(m_camera->ControlByte(), 0);  // this camera's control byte carries no bit 5
    m_camera->ClearCalls();
    EXPECT_EQ(m95->SetClock(1), 1);
    EXPECT_EQ(Commands().front(), 35);
    EXPECT_EQ(m_camera->ClockSetting(), 1);
}

TEST_F(FirstLineModels, SeventyThreeAndSeventyFiveSettings) {
    auto m73 = Make<CModel73Sdk>(73);
    // Exposure 0x8123 arrives in 0x0B as 0x0123. The trigger writes 920 to 7, 0x204 to 0x20, 0 to
    // 0xAF and 1 to 0x47. The mirrors add 0x20 and then 0x10 to 0x0D, on top of 0x0300.
    EXPECT_EQ(After([&] { m73->SetExposure(0x8123); }), (Writes{{0x0B, 0x0123}}));
    m_camera->SetRegister(0x20, 0);
    m_camera->SetRegister(0x47, 0);
    const Writes trigger = After([&] { EXPECT_EQ(m73->SetTriggerMode(1, 0), 1); });
    EXPECT_EQ(trigger, (Writes{{7, 920}, {0x20, 0x204}, {0xAF, 0}, {0x47, 1}}));
    EXPECT_EQ(After([&] { m73->SetMirrorH(1); }), (Writes{{0x0D, 0x0320}}));
    EXPECT_EQ(After([&] { m73->SetMirrorV(1); }), (Writes{{0x0D, 0x0330}}));
    EXPECT_EQ(m73->GetBayerStart(), 3);
    // Colour mode 0 is written as user byte 5 = 1, and mode 2 is refused. ReadColorMode refreshes
    // what GetColorMode returns. Auto gain 1 writes 2 to 0xAF.
    ASSERT_EQ(m73->SetColorMode(0), 1);
    EXPECT_EQ(m_camera->UserByte(5), 1);
    EXPECT_EQ(m73->SetColorMode(2), 0);
    ASSERT_EQ(m73->ReadColorMode(), 1);
    EXPECT_EQ(m73->GetColorMode(), 0);
    EXPECT_EQ(After([&] { m73->SetAutoGain(1); }), (Writes{{0xAF, 2}}));
    EXPECT_EQ(m73->GetAutoGain(), 1);
    m73.reset();

    auto m75 = Make<CModel75Sdk>(75);
    // Exposure 0x12345 is split high byte first over 0x3500 to 0x3502. Gain 600 goes to 0x350A and
    // 0x350B as 0x01FF. Colour gain 0x1234 goes out as 0x0FFF over two registers and reads back as
    // 0xFFF. Both mirrors write 0x3621, 0x505A and 0x505B, then 12 or 11 into 0x3827 and 0xC0 or
    // 0xE0 into 0x3818. The trigger writes nothing but is kept.
    EXPECT_EQ(After([&] { m75->SetExposure(0x12345); }),
              (Writes{{0x3500, 0x01}, {0x3501, 0x23}, {0x3502, 0x45}}));
    EXPECT_EQ(m75->GetExposure(), 0x12345);
    EXPECT_EQ(After([&] { m75->SetGain(600); }), (Writes{{0x350A, 1}, {0x350B, 0xFF}}));
    EXPECT_EQ(After([&] { m75->SetColorGain(0x3400, 0x1234); }), (Writes{{0x3400, 0x0F}, {0x3401, 0xFF}}));
    int value = 0;
    EXPECT_EQ(m75->ReadColorGain(0x3400, &value), 1);
    EXPECT_EQ(value, 0xFFF);
    EXPECT_EQ(After([&] { m75->SetMirrorH(1); }),
              (Writes{{0x3621, 47}, {0x505A, 10}, {0x505B, 46}, {0x3827, 12}, {0x3818, 0xC0}}));
    EXPECT_EQ(After([&] { m75->SetMirrorV(1); }),
              (Writes{{0x3621, 47}, {0x505A, 10}, {0x505B, 46}, {0x3827, 11}, {0x3818, 0xE0}}));
    EXPECT_EQ(After([&] { m75->SetTriggerMode(1, 0); }), Writes{});
    EXPECT_EQ(m75->GetTriggerMode(), 1);
    // 8-bit registers at 16-bit addresses.
    EXPECT_EQ(m_camera->SentPackets().size(), 0u);
    // A read of 0x300A sends command 12 with the address high byte first, and the simulated camera
    // answers 0x56.
    ASSERT_EQ(m75->ReadRegister(0x300A, &value), 1);
    EXPECT_EQ(value, 0x56);
    EXPECT_EQ(m_camera->SentPackets().back(), usb2test::Packet({12, 0x30, 0x0A, 0x88}));
}

TEST_F(FirstLineModels, CommandClockReselectsTheDevice) {
    // Clock 1 selects the device again, so the 640 x 480 mode-1 window goes back to the default
    // 1280 columns.
    auto model = Make<CModel67Sdk>(67);
    ASSERT_EQ(model->SetCaptureWindow(0, 0, 640, 480, 1), 0);
    EXPECT_EQ(model->SetClock(1), 1);
    EXPECT_EQ(m_camera->ClockSetting(), 1);
    EXPECT_EQ(model->GetPictureWidth(), 1280);  // back to the default window
    unsigned char clock = 0;
    EXPECT_EQ(model->GetClock(&clock), 1);
    EXPECT_EQ(clock, 1);
    // Any byte but 0 reads as 1, so a camera answering 2 matches the stored selection 1 and is
    // not selected again at every start.
    for (int held : {0, 2, 0x80, 0xFF}) {
        m_camera->SetClockSetting(held);
        clock = 9;
        EXPECT_EQ(model->GetClock(&clock), 1);
        EXPECT_EQ(clock, held != 0 ? 1 : 0) << "clock byte " << held;
    }
}

// ---- a stream through the camera record -----------------------------------------------------

class FirstLineStream : public FirstLineModels {
protected:
    // Streams frames of a simulated camera through the record and checks a whole picture row
    // against the scene the camera renders.
    // originX: the sensor column of the first picture sample (the record may move the window).
    void StreamAndCheck(int type, int width, int height, int sixteen, int originX = 8) {
        // The camera must be on the bus before the record creates its camera for the type.
        m_camera = m_bus.AddCamera(type, 0);
        CCameraUnit unit;
        ASSERT_EQ(unit.CreateCamera(type), 1);
        ASSERT_NE(unit.m_pUsb2Camera, nullptr);
        // The output origin (8, 6) is the reason the check samples sensor row 6, and column x + 8
        // unless the record moves the window.
        ASSERT_EQ(unit.SetOutputSize(8, 6, width, height, 0, 0, GUID{}), 0);
        ASSERT_EQ(unit.SetBitMode16(sixteen), 1);
        EXPECT_EQ(m_camera->Readout().pictureWidth, width);
        EXPECT_EQ(m_camera->Readout().lines, height);
        ASSERT_EQ(unit.StartCapture(), 0);
        const int bytes = sixteen ? 2 : 1;
        std::vector<unsigned char> picture(static_cast<size_t>(width) * height * bytes);
        int frames = 0;
        // Waits for three frames within kGenerousWaitMs of real time. Status 1 fails at once, and
        // any other status but 3 waits 1 ms.
        for (const ULONGLONG since = GetTickCount64(); frames < 3 && GetTickCount64() - since < testing_support::kGenerousWaitMs;) {
            const int status = unit.GetFrameStatus();
            ASSERT_NE(status, 1);
            if (status != 3) {
                Sleep(1);
                continue;
            }
            ASSERT_EQ(unit.GetImage(picture.data(), 0, 0, 1), 0);
            ++frames;
        }
        EXPECT_EQ(frames, 3);
        EXPECT_EQ(unit.StopCapture(), 0);
        EXPECT_EQ(unit.m_pUsb2Camera->GetLineChecksumOk(), 1);
        // Row 0 shows the colour bars, which no moving shape reaches.
        const dv::sim::SimUsb2Model& sim = m_camera->Model();
        // 16-bit pictures are compared whole, low byte first. 8-bit pictures are compared with the
        // sample's top 8 bits, shifted by bitDepth - 8.
        for (int x = 0; x < width; ++x) {
            int rgb[3];
            dv::sim::SimSceneColour(x, 0, width, height, 0, rgb);
            const int sample =
                dv::sim::SimMosaicSample(x + originX, 6, rgb, sim.bayerPhase, sim.bitDepth);
            const int expected = sixteen ? sample : sample >> (sim.bitDepth - 8);
            const int got = sixteen ? picture[2 * x] | picture[2 * x + 1] << 8 : picture[x];
            ASSERT_EQ(got, expected) << x;
        }
        // The adapter is destroyed before the check that every driver handle is closed.
        unit.DestroyAdapter();
        EXPECT_EQ(m_bus.OpenHandles(), 0);
    }
};

// Type 67 streams 8-bit samples, while types 70 and 71 stream 16-bit words of the same 320 x 240
// window.
TEST_F(FirstLineStream, TypeSixtySevenEightBit) { StreamAndCheck(67, 320, 240, 0); }
TEST_F(FirstLineStream, TypeSeventyTwelveBitWords) { StreamAndCheck(70, 320, 240, 1); }
TEST_F(FirstLineStream, TypeSeventyOneSixteenBitAddresses) { StreamAndCheck(71, 320, 240, 1); }
// The record moves this sensor's window past its 56 hidden columns.
TEST_F(FirstLineStream, TypeSeventyThree) { StreamAndCheck(73, 320, 240, 0, 8 + 56); }

}  // namespace
