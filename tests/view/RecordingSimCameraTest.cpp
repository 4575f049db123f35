// A recording on the USB camera road: a simulated type-67 camera streams through the capture
// thread, the workers and the display thread, which hands each shown frame to the recording. The
// camera's stop and restart (at the same size, or at another one, whose frames the recording
// leaves out) keep the recording open; its file is whole, holds every frame handed over and is
// timed by them.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/WaitUntil.h"
#include "support/WindowHarness.h"
#include "tests/view/AviCheck.h"
#include "tests/view/SimCameraFixture.h"
#include "view/RecordingRules.h"

namespace {

using riff_walker::U32;

constexpr int kW = 320, kH = 240;              // the recording's window of the sensor
constexpr uint32_t kFrameBytes = kW * 3 * kH;  // recorded as 24-bit (rows of 960 bytes, no pad)

class RecordingSimCamera : public SimType67Test {
protected:
    // The type's own adapter, whose window the camera takes, on a simulated type-67 camera.
    void SetUp() override {
        m_bus.AddCamera(67, 0);
        CCameraUnit& unit = Unit();
        ResetCameraRecord(unit);
        ASSERT_EQ(unit.CreateCamera(67), 1);
        unit.m_Color = 0;
        ASSERT_EQ(unit.SelectDevice(0, 0), 0);
        path = testing_support::MakeScratchDir(L"recording_sim") + L"\\usb.avi";
        DeleteFileW(path.c_str());
    }
    void TearDown() override {
        dlg.StopRecording();
        dlg.StopCapture();
        if (theApp.m_pPrimaryView == &dlg) theApp.m_pPrimaryView = nullptr;
        ReleaseRecord();
        DeleteFileW(path.c_str());
    }
    static CCameraUnit& Unit() { return theApp.m_Camera[0]; }
    // Starts live at the given window size.
    bool Start(int width, int height) {
        Unit().m_SizeEH = width;
        Unit().m_SizeEV = height;
        Unit().m_DisplayMode = 1;
        return dlg.StartCapture() == 1;
    }
    // Waits (bounded) until the display thread has shown `n` frames of this run; each one was
    // offered to the recording before it was counted as shown.
    bool WaitShown(uint64_t n) {
        return testing_support::WaitUntil([&] { return dlg.m_nShownFrames.load() >= n; });
    }
    // Waits (bounded) until `n` frames of the recording have been handed over.
    bool WaitHandedOver(uint32_t n) {
        return testing_support::WaitUntil([&] { return dlg.m_recordHandOff.HandedOver() >= n; });
    }

    TestImageDlg dlg;
    HeartbeatTicker ticker{dlg};
    std::wstring path;
};

// Record, stop the camera, restart it, stop the recording: the frames handed over before the
// stop and after the restart are all in a whole file, and the rate written counts them.
TEST_F(RecordingSimCamera, ACameraStopAndRestartKeepTheRecordingWholeAndCounted) {
    const struct {
        const char* name;
        int width, height;  // of the restart
    } cases[] = {{"a restart at the same size", kW, kH}, {"a restart at another size", kW / 2, kH / 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Start(kW, kH));
        ASSERT_TRUE(WaitShown(1)) << "the display slot takes the camera's size";
        ASSERT_EQ(dlg.StartRecording(path.c_str()), 1);
        ASSERT_TRUE(WaitHandedOver(3)) << "frames reach the recording";

        dlg.StopCapture();
        EXPECT_EQ(Unit().m_Recording.load(), 1) << "the camera's stop keeps the recording";
        ASSERT_TRUE(dlg.m_recordHandOff.Running());
        const uint32_t atStop = dlg.m_recordHandOff.HandedOver();

        ASSERT_TRUE(Start(c.width, c.height));
        ASSERT_TRUE(WaitShown(3));
        if (c.width != kW) {
            EXPECT_EQ(dlg.m_ringDisplay[dlg.m_nDisplaySlot.load()].m_nWidth, c.width);
            EXPECT_EQ(dlg.m_recordHandOff.HandedOver(), atStop) << "frames of another size are left out";
            EXPECT_EQ(Unit().m_Recording.load(), 1);
            // Back at the recording's size, the recording takes the frames again.
            dlg.StopCapture();
            ASSERT_TRUE(Start(kW, kH));
        }
        ASSERT_TRUE(WaitHandedOver(atStop + 3)) << "the recording takes the frames after the restart";

        dlg.StopCapture();  // from here no thread moves the clock or hands a frame over
        m_clock.Advance(20000);
        const uint32_t handed = dlg.m_recordHandOff.HandedOver();
        const uint32_t elapsed = m_clock.TimeGetTime() - Unit().m_AviWriter.m_nStartTime;
        ASSERT_EQ(dlg.StopRecording(), 1);
        EXPECT_EQ(Unit().m_Recording.load(), 0);

        const std::vector<uint8_t> f = avi_check::LoadFile(path);
        ASSERT_GT(f.size(), size_t{avi_check::kMoviStart});
        const std::vector<uint64_t> frames = avi_check::AllFrames(avi_check::CheckAvi(f, kFrameBytes));
        EXPECT_EQ(frames.size(), size_t{handed}) << "one frame in the file for each frame handed over";
        EXPECT_EQ(U32(f, 48), handed) << "the header's frame count";
        EXPECT_EQ(U32(f, 64), static_cast<uint32_t>(kW));
        EXPECT_EQ(U32(f, 68), static_cast<uint32_t>(kH));
        const uint32_t rate = dv::view::AchievedRateX100(handed, elapsed);
        ASSERT_GT(rate, 0u);
        EXPECT_EQ(U32(f, 32), 100000000u / rate) << "microseconds per frame of the achieved rate";
        EXPECT_EQ(U32(f, 128), 1000000000u / rate) << "the stream's scale of the achieved rate";
        EXPECT_EQ(U32(f, 132), 10000000u) << "over its fixed rate";
        // The camera's grey frames, as grey in all three channels (the first row of each).
        for (uint64_t at : frames)
            for (int x = 0; x < kW; ++x) {
                const uint8_t* pixel = &f[at + 8 + 3 * x];
                ASSERT_TRUE(pixel[0] == pixel[1] && pixel[1] == pixel[2]) << "frame at " << at << ", pixel " << x;
            }
        DeleteFileW(path.c_str());
    }
}

}  // namespace
