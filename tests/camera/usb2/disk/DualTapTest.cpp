// The dual-tap disk-class models (types 12..17) against the simulated disks: the row rebuild,
// the half-frame tags of type 17, the binning, gain and exposure writes, and live streams whose
// rebuilt frames are the camera's pictures.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "DiskSimFixture.h"
#include "camera/usb2/disk/DiskModelCalls.h"
#include "camera/usb2/disk/DualTapModels.h"

using dv::sim::SimDiskCamera;
using dv::sim::SimDiskSector;

namespace {

// The simulated camera's picture size matches the one Small gives each model, so a rebuilt frame
// compares byte for byte with the camera's picture.
constexpr int kWidth = kSmallWidth, kHeight = kSmallHeight;

// Each source row holds byte pairs. The first byte of each pair fills the left half in order, and
// the second fills the right half from the end backwards. Row 0 pairs (10,20),(11,21),(12,22)
// become 10,11,12 then 22,21,20. The 3 and 2 here are the pairs per row and the row count.
TEST(DualTapRows, PairsBecomeLeftForwardAndRightBackward) {
    const unsigned char src[] = {10, 20, 11, 21, 12, 22, 30, 40, 31, 41, 32, 42};
    unsigned char row[12] = {};
    RebuildDualTapRows(src, row, 3, 2);
    const unsigned char expected[] = {10, 11, 12, 22, 21, 20, 30, 31, 32, 42, 41, 40};
    EXPECT_EQ(std::vector<unsigned char>(row, row + 12), std::vector<unsigned char>(expected, expected + 12));
}

// In a half's first byte, the high nibble is the tag and the low nibble tells the half: 0 is
// first, F is second, anything else is neither. A frame completes only when a first half is
// followed by the second half of the same tag. A second half arriving alone, or halves of
// different tags, never complete.
TEST(DualTapHalves, FramesCompleteOnlyWithTwoHalvesOfOneTag) {
    struct Case {
        const char* name;
        std::vector<unsigned char> tags;  // first bytes of the halves, in arrival order
        int completeAt;                   // index of the half that completes a frame, -1 none
        int tag;
    };
    const Case cases[] = {
        {"first 3, second 3", {0x30, 0x3F}, 1, 3},
        {"first 3, first 4, second 4", {0x30, 0x40, 0x4F}, 2, 4},
        {"second 5, first 6, second 6", {0x5F, 0x60, 0x6F}, 2, 6},
        {"low nibble 7 changes nothing", {0x30, 0x37, 0x3F}, 2, 3},
        {"second then first of other tags", {0x2F, 0x10}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HalfFrameTags tags;
        int completed = -1;
        for (size_t i = 0; i < c.tags.size(); ++i)
            if (NoteHalf(tags, c.tags[i]) && completed < 0) completed = static_cast<int>(i);
        EXPECT_EQ(completed, c.completeAt);
        if (completed >= 0) {
            EXPECT_EQ(tags.first, c.tag);
        }
    }
    EXPECT_EQ(HalfKindOf(0x37), HalfKind::None);
}

// Each type has its own range. Type 12 raises an exposure of 0 to its floor of 2, and type 13 caps
// 100000 at 1267. Gains cap at 4464, 1023 and 511 for types 14, 12 and 15. Type 16 keeps only the
// low bits of 0x12345 (0x2345) instead of clamping.
TEST(DualTapLimitsTable, GainAndExposureLimits) {
    EXPECT_EQ(LimitDualTapExposure(FindDualTapLimits(12), 0), 2u);
    EXPECT_EQ(LimitDualTapExposure(FindDualTapLimits(13), 100000), 1267u);
    // -1 becomes the largest unsigned value, so it clamps to the top, not to the floor.
    EXPECT_EQ(LimitDualTapExposure(FindDualTapLimits(12), -1), 4453u);  // unsigned: the top
    EXPECT_EQ(LimitDualTapExposure(FindDualTapLimits(16), 0x12345), 0x2345u);
    EXPECT_EQ(LimitDualTapGain(FindDualTapLimits(14), 70000), 4464u);
    EXPECT_EQ(LimitDualTapGain(FindDualTapLimits(12), 2000), 1023u);
    EXPECT_EQ(LimitDualTapGain(FindDualTapLimits(15), 600), 511u);
}

class DualTap : public DiskSimFixture {
protected:
    // Every camera goes on drive 1, so a case must remove the drive before adding the next one.
    std::shared_ptr<SimDiskCamera> Camera(int type) {
        auto camera = AddCamera(type, 1);
        camera->SetPicture(kWidth, kHeight);
        return camera;
    }
};

// A binning change clears 0x3000, writes 0x3001 and the mode word 0x3002, then sets 0x3000 to 1.
// Here mode 2 is written as 1.
TEST_F(DualTap, BinningRegistersAreWrittenWhenTheModeChanges) {
    auto camera = Camera(12);
    Small<CModel12Sdk> model;
    ASSERT_TRUE(model.IsDriveOpen());
    camera->ClearCommands();
    // The window is dirty right after the open, so even mode 0 writes the registers.
    EXPECT_EQ(model.SetCaptureWindow(5, 6, 7, 8, 0), 0);  // dirty after the open
    EXPECT_EQ(WordWrites(camera->Commands()), (Writes{{0x3000, 0}, {0x3001, 0}, {0x3002, 0}, {0x3000, 1}}));
    camera->ClearCommands();
    // With the same mode and a clean window, nothing is written.
    EXPECT_EQ(model.SetCaptureWindow(0, 0, 10, 10, 0), 0);
    EXPECT_TRUE(camera->Commands().empty());
    EXPECT_EQ(model.SetCaptureWindow(0, 0, 10, 10, 2), 0);
    EXPECT_EQ(WordWrites(camera->Commands()), (Writes{{0x3000, 0}, {0x3001, 0}, {0x3002, 1}, {0x3000, 1}}));
    camera->ClearCommands();
    // An unknown mode is kept and reported back, and the window stays dirty, but the camera
    // receives no sector.
    EXPECT_EQ(model.SetCaptureWindow(0, 0, 10, 10, 5), 1);  // stored, nothing written
    EXPECT_EQ(model.GetBinningMode(), 5);
    EXPECT_TRUE(camera->Commands().empty());
    EXPECT_EQ(model.IsWindowDirty(), 1);
}

TEST_F(DualTap, GainAndExposureWrites) {
    struct Case {
        int type;
        bool gain;
        int value;
        Writes writes;
    };
    const Case cases[] = {
        {12, false, 0, {{0x2004, 2}}},
        {13, false, 100000, {{0x2004, 1267}}},
        {14, true, 70000, {{0x3003, 1}, {0x0005, 4464}}},
        {15, true, 600, {{0x3003, 1}, {0x0005, 511}}},
        {17, false, 0x12345, {{0x2004, 0x2345}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto camera = Camera(c.type);
        // The base pointer lets one loop drive every model. Every type not named, here only 17,
        // gets the type 17 model.
        std::unique_ptr<CTavrelUSB3Lib> model;
        switch (c.type) {
        case 12: model = std::make_unique<Small<CModel12Sdk>>(); break;
        case 13: model = std::make_unique<Small<CModel13Sdk>>(); break;
        case 14: model = std::make_unique<Small<CModel14Sdk>>(); break;
        case 15: model = std::make_unique<Small<CModel15Sdk>>(); break;
        default: model = std::make_unique<Small<CModel17Sdk>>(); break;
        }
        ASSERT_TRUE(model->IsDriveOpen());
        // Through the camera record's table of per-model methods.
        const DiskModelCalls* calls = FindDiskModelCalls(c.type);
        CTavrelUSB3Lib* adapter = model.get();
        const auto exposure = [&] {
            int value = 0;
            return CallDiskModel(calls, &DiskModelCalls::getExposure, adapter, &value) ? value : 0;
        };
        EXPECT_EQ(CallDiskModel(calls, &DiskModelCalls::getGain, adapter), 0);  // never set
        EXPECT_EQ(exposure(), 0);
        camera->ClearCommands();
        EXPECT_EQ(c.gain ? CallDiskModel(calls, &DiskModelCalls::setGain, adapter, c.value)
                         : CallDiskModel(calls, &DiskModelCalls::setExposure, adapter, c.value),
                  1);
        EXPECT_EQ(WordWrites(camera->Commands()), c.writes);
        // The value read back is the word actually written, which is the clamped value, not the
        // requested one.
        if (c.gain) EXPECT_EQ(CallDiskModel(calls, &DiskModelCalls::getGain, adapter), c.writes.back().second);
        else EXPECT_EQ(exposure(), c.writes.back().second);
        // The model goes before its drive, and drive 1 is free for the next case's camera.
        model.reset();
        m_bus.RemoveDrive(1);
    }
}

TEST_F(DualTap, GainOfTwelveNeedsItsFlagWrite) {
    auto camera = Camera(12);
    Small<CModel12Sdk> model;
    camera->ClearCommands();
    // Gain on type 12 writes the flag 0x3003 first. When that write fails, SetGain returns 0 and
    // the gain word never goes out.
    camera->Faults().failWrites = 1;  // the 0x3003 write's first sector
    EXPECT_EQ(model.SetGain(100), 0);
    EXPECT_TRUE(WordWrites(camera->Commands()).empty());
}

TEST_F(DualTap, OnePieceStreamRebuildsTheCamerasPicture) {
    auto camera = Camera(13);
    Small<CModel13Sdk> model;
    model.SetGain(40);
    model.SetExposure(500);
    camera->ClearCommands();
    // After the flag write, the start writes the stored gain and exposure words.
    ASSERT_EQ(model.StartCapture(), 0);
    // The start sends the stored gain and exposure again.
    const Writes start = WordWrites(camera->Commands());
    EXPECT_EQ(start, (Writes{{0x3003, 1}, {0x0005, 40}, {0x2004, 500}}));
    for (int n = 0; n < 5; ++n) {
        ASSERT_TRUE(WaitUntil([&] { return model.GetFrameStatus() == 3; })) << n;
        std::vector<unsigned char> out(kWidth * kHeight);
        model.GetImage(out.data(), 0, 0, 0);
        bool found = false;
        // The camera may have sent more frames since the status was read, so every picture up to
        // FramesSent() counts as a match.
        for (uint32_t f = 0; f < camera->FramesSent() + 1 && !found; ++f) found = out == camera->Picture(f);
        EXPECT_TRUE(found) << "frame " << n << " is none of the camera's pictures";
    }
    EXPECT_EQ(model.StopCapture(), 0);
}

// Type 17 sends each picture as two halves, so picture f spans two sends. That is why the search
// stops at FramesSent()/2.
TEST_F(DualTap, HalfFrameStreamJoinsAndSurvivesALostHalf) {
    auto camera = Camera(17);
    Small<CModel17Sdk> model;
    ASSERT_EQ(model.StartCapture(), 0);
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(WaitUntil([&] { return model.GetFrameStatus() == 3; })) << n;
        std::vector<unsigned char> out(kWidth * kHeight);
        model.GetImage(out.data(), 0, 0, 0);
        bool found = false;
        for (uint32_t f = 0; f <= camera->FramesSent() / 2 && !found; ++f) {
            std::vector<unsigned char> picture = camera->Picture(f);
            // The tag byte of each half stays in the picture: compare around it.
            picture[0] = out[0];
            // 64*48/2 = 1536 is the first byte of row 24, where the second half and its tag begin.
            picture[kWidth * kHeight / 2 / kWidth * kWidth] = out[kWidth * kHeight / 2 / kWidth * kWidth];
            found = out == picture;
        }
        EXPECT_TRUE(found) << "frame " << n;
    }
    camera->Faults().failImageReads = 1;  // one half lost
    // Each new frame replaces the oldest of the three slots and raises that slot's number by 3. A
    // sum above before+6 therefore means at least three frames after the lost half.
    const int before = model.GetSlotSequence(0) + model.GetSlotSequence(1) + model.GetSlotSequence(2);
    ASSERT_TRUE(WaitUntil([&] {
        return model.GetSlotSequence(0) + model.GetSlotSequence(1) + model.GetSlotSequence(2) > before + 6;
    }));
    EXPECT_NE(model.GetCaptureState(), DISK_STATE_ERROR);
    EXPECT_EQ(model.StopCapture(), 0);
}

TEST_F(DualTap, ARunOfFailedReadsIsAnError) {
    auto camera = Camera(14);
    Small<CModel14Sdk> model;
    // A poll count of 5 makes each never-ready read fail quickly. Status 1 is the error status,
    // and StopCapture still returns 0 afterwards.
    model.SetTimeout(5);
    camera->Faults().neverReady = true;
    ASSERT_EQ(model.StartCapture(), 0);
    ASSERT_TRUE(WaitUntil([&] { return model.GetFrameStatus() == 1; }));
    EXPECT_EQ(model.StopCapture(), 0);
}

}  // namespace
