// The CCD disk-class models (types 7..11) against the simulated disks: gain and exposure writes
// and what is kept, the start without a start command and the resend, type 7's 672-byte rows and
// type 9's trigger.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "DiskSimFixture.h"
#include "camera/usb2/disk/DiskCcdModels.h"

using dv::sim::SimDiskCamera;
using dv::sim::SimDiskSector;

namespace {

// Each test adds its own simulated disk camera on a numbered drive of the fixture's bus.
class DiskCcd : public DiskSimFixture {};

TEST_F(DiskCcd, GainAndExposureWritesAndWhatIsKept) {
    struct Case {
        int type;
        bool gain;
        int value;
        Writes writes;
        int kept;
    };
    // Type 8 turns gain 1500 into 476, sent as a high and a low byte at 0x305E and 0x305F. Type 7
    // writes one flagged word and keeps 1023 for a gain of 5000. Exposures map 3 to 8 on type 8,
    // -1 to 524 on type 7 and 2000 to 1058 on type 9. In each row the kept value equals the value
    // written.
    const Case cases[] = {
        {8, true, 1500, {{0x305E, 476 >> 8}, {0x305F, 476 & 0xFF}}, 476},
        {8, false, 3, {{0x0202, 0}, {0x0203, 8}}, 8},
        {7, true, 5000, {{0x0004, 1023 | 0x10000}}, 1023},
        {7, false, -1, {{0x009A, (524 & 0xFFF) | 0x10000}}, 524},
        {10, false, 1, {{0x009A, 2 | 0x10000}}, 2},
        {11, false, 3000, {{0x009A, 2078 | 0x10000}}, 2078},
        {9, false, 2000, {{0x0202, 1058 >> 8}, {0x0203, 1058 & 0xFF}}, 1058},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto camera = AddCamera(c.type, 1);
        std::unique_ptr<CDiskCcdModelSdk> model;
        switch (c.type) {
        case 7: model = std::make_unique<CModel07Sdk>(); break;
        case 8: model = std::make_unique<CModel08Sdk>(); break;
        case 9: model = std::make_unique<CModel09Sdk>(); break;
        case 10: model = std::make_unique<CModel10Sdk>(); break;
        default: model = std::make_unique<CModel11Sdk>(); break;
        }
        ASSERT_TRUE(model->IsDriveOpen());
        camera->ClearCommands();
        EXPECT_EQ(c.gain ? model->SetGain(c.value) : model->SetExposure(c.value), 1);
        EXPECT_EQ(RegisterWrites(camera->Commands()), c.writes);
        EXPECT_EQ(c.gain ? model->GetGain() : ExposureOf(*model), c.kept);
        // The model is released before its drive is removed, so the next case can add a camera on
        // drive 1 again.
        model.reset();
        m_bus.RemoveDrive(1);
    }
}

TEST_F(DiskCcd, StartSendsNoStartCommandAndResendsTheKeptValues) {
    auto camera = AddCamera(9, 1);
    CModel09Sdk model;
    model.SetGain(100);
    model.SetExposure(200);
    camera->ClearCommands();
    // Two 100 ms waits, one before each resent value, add up to at least 200 ms on the simulated
    // clock. Gain goes out before exposure.
    const DWORD before = m_clock.TimeGetTime();
    ASSERT_EQ(model.StartCapture(), 0);
    EXPECT_GE(m_clock.TimeGetTime() - before, 200u);  // 100 ms before each value
    for (const SimDiskSector& c : camera->Commands()) EXPECT_NE(c[0], 16) << "no start command";
    EXPECT_EQ(RegisterWrites(camera->Commands()),
              (Writes{{0x305E, 0}, {0x305F, 100}, {0x0202, 0}, {0x0203, 200}}));
    ASSERT_TRUE(WaitUntil([&] { return model.GetFrameStatus() == 3; }));
    EXPECT_EQ(model.StopCapture(), 0);

    // After type 8 is added on drive 2 and drive 1 is removed, the type 8 camera is the only one
    // left for the new model to open.
    auto eight = AddCamera(8, 2);
    m_bus.RemoveDrive(1);
    CModel08Sdk type8;
    type8.SetGain(100);
    eight->ClearCommands();
    ASSERT_EQ(type8.StartCapture(), 0);
    EXPECT_TRUE(eight->Commands().empty()) << "type 8 sends nothing at its start";
    EXPECT_EQ(type8.StopCapture(), 0);
}

TEST_F(DiskCcd, TypeSevenCopiesItsRowsFromTheirStride) {
    auto camera = AddCamera(7, 1);
    CModel07Sdk model;
    // 494 rows of 672 bytes make 331,968 bytes, which rounds up to 649 x 512 = 332,288.
    EXPECT_EQ(model.GetTransferBytes(), 332288u);  // 494 x 672 rounded up to 512
    ASSERT_EQ(model.StartCapture(), 0);
    ASSERT_TRUE(WaitUntil([&] { return model.GetFrameStatus() == 3; }));
    // GetImage packs 656-byte rows out of the 672-byte stride. The 0xEE prefill exposes any byte
    // left unwritten, since the result must equal one of the pictures sent.
    std::vector<unsigned char> out(656 * 494, 0xEE);
    EXPECT_EQ(model.GetImage(out.data(), 0, 0, 0), 0);
    bool found = false;
    for (uint32_t f = 0; f <= camera->FramesSent() && !found; ++f) found = out == camera->Picture(f);
    EXPECT_TRUE(found);
    EXPECT_EQ(model.StopCapture(), 0);
}

TEST_F(DiskCcd, TypeNineTrigger) {
    auto camera = AddCamera(9, 1);
    CModel09Sdk model;
    // 16-bit values through two 8-bit reads: register 0x21 reads bytes 0x21 and 0x22.
    camera->SetRegisterByte(0x20, 0x00);
    camera->SetRegisterByte(0x21, 0x01);
    camera->SetRegisterByte(0x22, 0x23);
    camera->ClearCommands();
    // The high byte 0x01 survives. Mode 1 turns the low byte 0x23 into 0x2E, and mode 0 then gives
    // 0x21.
    EXPECT_EQ(model.SetTriggerMode(1), 1);
    EXPECT_EQ(camera->RegisterWord(0x21), 0x012E);
    EXPECT_EQ(model.GetTriggerMode(), 1);
    EXPECT_EQ(model.SetTriggerMode(0), 1);
    EXPECT_EQ(camera->RegisterWord(0x21), 0x0121);
}

}  // namespace
