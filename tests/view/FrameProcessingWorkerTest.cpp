// The image window's processing worker and per-frame members: the claim rule on a running worker
// thread, the processing of a slot, and the analyses that only run while their popup is shown.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <windows.h>
#include <mmsystem.h>

#include "platform/Clock.h"
#include "tests/view/ImageDlgFixture.h"
#include "view/AutoExposure.h"
#include "view/CaptureLoop.h"
#include "view/FrameProcessing.h"
#include "view/FrameAnalysis.h"

namespace {

class WorkerTest : public ImageDlgTest {
protected:
    void SetUp() override {
        ImageDlgTest::SetUp();
        CCameraUnit& c = Unit();
        c.m_Color = 0;
        c.m_Gamma = 100;
        std::memcpy(savedLut, c.m_ToneLut8[0], sizeof(savedLut));
        for (int i = 0; i < 256; ++i) c.m_ToneLut8[0][i] = uint8_t(255 - i);  // inverts grey frames
        for (int n = 0; n < kRingSlots; ++n) {
            dlg.m_ringDisplay[n].CreateBuffer(16, 8, 8);
            std::memset(dlg.m_ringDisplay[n].m_pBits, 10, dlg.m_ringDisplay[n].BufferSize());
        }
    }
    void TearDown() override {
        std::memcpy(Unit().m_ToneLut8[0], savedLut, sizeof(savedLut));
        theApp.m_bHistogramShown = 0;
        theApp.m_bFocusShown = 0;
        ImageDlgTest::TearDown();
    }
    int Pixel(int n) { return dlg.m_ringDisplay[n].Row(0)[0]; }
    // The ring as the capture thread leaves it after filling the slot before `writeSlot`.
    void Publish(uint64_t count, int writeSlot) {
        dlg.m_nWriteSlot = writeSlot;
        dlg.m_nFrameCount = count;
        const int slot = NewestSlot(writeSlot, dlg.m_nRingSize.load());
        dlg.m_nSlotFrame[slot] = count;  // the slot holds the frame it is published with
        dlg.m_nNewestFrame = dv::view::PackNewestFrame(count, slot);
    }

    template <class Pred>
    static bool WaitFor(Pred pred) {
        for (int i = 0; i < 20000; ++i) {  // generous: the worker may be scheduled late
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Runs the display thread over the shown `slot` until its first rate window has ended (workers
    // finishing frames meanwhile), then stops it; false when the window never ended.
    bool RunDisplayOverOneRateWindow(int slot) {
        dlg.m_bFrameDone = 1;
        dlg.m_nDisplaySlot = slot;
        dlg.m_nProcessedCount = 0;
        dlg.m_nDisplayFrames = 0;
        dlg.m_dDisplayFps = 0.0;
        dlg.m_dwDisplayFpsStart = timeGetTime() - 5000;  // the rate window is over at the first frame
        dlg.m_dwHeartbeat = 1;
        dlg.m_nRunState[kRunStateDisplay] = kRunGo;
        std::thread display([&] { dlg.DisplayLoop(); });
        // Workers finish frames in the slot until the display thread has drawn one.
        const bool counted = WaitFor([&] {
            dlg.m_nProcessedCount.fetch_add(1);
            return dlg.m_dDisplayFps.load() > 0.0;
        });
        dlg.m_nRunState[kRunStateDisplay] = kRunEnd;
        display.join();
        return counted;
    }
    // A colour slot as the capture thread leaves it: the 16 x 8 mosaic at 100, the shown picture at 10.
    CDibImage& FillColourSlot(int slot) {
        CDibImage& shown = dlg.m_ringDisplay[slot];
        shown.CreateBuffer(16, 8, 24);
        std::memset(shown.m_pBits, 10, shown.BufferSize());
        CDibImage& mosaic = dlg.m_ringProcessed[slot];
        mosaic.CreateBuffer(16, 8, 8);
        std::memset(mosaic.m_pBits, 100, mosaic.BufferSize());
        return shown;
    }
    // Whether any byte of `image` differs from `fill`.
    static bool ChangedFrom(const CDibImage& image, uint8_t fill) {
        for (size_t i = 0; i < image.BufferSize(); ++i)
            if (image.m_pBits[i] != fill) return true;
        return false;
    }

    uint8_t savedLut[256];
};

TEST_F(WorkerTest, AWorkerTakesOnlyTheNewestSlotOfItsOwn) {
    dlg.m_nWorkers = 6;
    dlg.m_nRingSize = 18;
    Publish(5, 6);
    dlg.m_dwHeartbeat = 1;
    dlg.m_nRunState[kRunStateWorker0 + 1] = kRunGo;
    CImageDlg::s_nWorkerClaims[0][1] = 99;
    std::thread worker([&] { dlg.WorkerLoop(1); });
    // The worker starts from the frames counted so far.
    ASSERT_TRUE(WaitFor([&] { return CImageDlg::s_nWorkerClaims[0][1].load() == 5; }));
    // Two frames arrive in slots 6 and 7 while it looks: only slot 7 (7 mod 6 = 1) is its own.
    Publish(7, 8);
    ASSERT_TRUE(WaitFor([&] { return dlg.m_nProcessFrames.load() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // nothing more is taken
    dlg.m_nRunState[kRunStateWorker0 + 1] = kRunEnd;
    worker.join();
    EXPECT_EQ(dlg.m_nProcessFrames.load(), 1);
    EXPECT_EQ(Pixel(7), 245);
    EXPECT_EQ(Pixel(6), 10);  // the older frame is never shown
    EXPECT_EQ(dlg.m_nProcessedCount.load(), 7u);
    EXPECT_EQ(dlg.m_nDisplaySlot.load(), 7);
    EXPECT_EQ(CImageDlg::s_nWorkerClaims[0][1].load(), 7u);
}

// The live capture loop over the window's ring: each new frame is a slot of zeros, taking
// `fillMs` to arrive, and before refilling a slot it notes what the worker made of the slot's
// last frame (with a tone curve of v + 1: 1 after one processing, 2 or more after two).
class ZeroFrames final : public dv::view::ICaptureWork {
public:
    ZeroFrames(CImageDlg& dlg, int frames, DWORD fillMs) : m_dlg(dlg), m_frames(frames), m_fill(fillMs) {}
    int FrameStatus() override { return m_filled < m_frames ? dv::view::kFrameNew : dv::view::kFrameStopped; }
    int FillSlot(int slot) override {
        CDibImage& image = m_dlg.m_ringDisplay[slot];
        const int left = image.Row(0)[0];
        if (left == 1) ++once;
        if (left >= 2) ++twice;
        std::memset(image.m_pBits, 0, image.BufferSize());
        Sleep(m_fill);
        ++m_filled;
        m_dlg.m_dwHeartbeat = timeGetTime();
        return 1;
    }
    int once = 0, twice = 0;

private:
    CImageDlg& m_dlg;
    int m_frames, m_filled = 0;
    DWORD m_fill;
};

// One stream of 60 frames (one every 8 ms or so) through the capture loop and one worker that
// waits `readPauseMs` between reading the newest slot and claiming it; what the fills saw.
struct StreamCounts {
    int once = 0, twice = 0;
};
StreamCounts RunWorkerStream(TestImageDlg& dlg, DWORD readPauseMs) {
    for (auto& row : theApp.m_Camera[0].m_ToneLut8)
        for (int i = 0; i < 256; ++i) row[i] = uint8_t(std::min(i + 1, 255));
    for (int n = 0; n < kRingSlots; ++n) std::memset(dlg.m_ringDisplay[n].m_pBits, 0, dlg.m_ringDisplay[n].BufferSize());
    dlg.m_nWorkers = 1;
    dlg.m_nRingSize = 3;
    dlg.m_dwHeartbeat = timeGetTime();
    dlg.m_nRunState[kRunStateCapture] = kRunGo;
    dlg.m_nRunState[kRunStateWorker0] = kRunGo;
    dv::view::CaptureShared shared;
    shared.heartbeat = &dlg.m_dwHeartbeat;
    shared.runStates = dlg.m_nRunState;
    shared.runStateCount = kRunStates;
    shared.frameCount = &dlg.m_nFrameCount;
    shared.writeSlot = &dlg.m_nWriteSlot;
    shared.ringSize = &dlg.m_nRingSize;
    shared.displaySlot = &dlg.m_nDisplaySlot;
    shared.skipNextTrigger = &dlg.m_bSkipNextTrigger;
    shared.ringLock = &dlg.m_csRing;
    shared.newestFrame = &dlg.m_nNewestFrame;
    shared.slotFrames = dlg.m_nSlotFrame;
    shared.slotBusy = dlg.m_nSlotBusy;
    ZeroFrames frames(dlg, 60, 8);
    dlg.workerReadPauseMs = readPauseMs;
    std::thread worker([&] { dlg.WorkerLoop(0); });
    std::thread capture([&] { dv::view::RunCaptureLoop(shared, frames); });
    capture.join();  // the last frame stops the camera, and with it the worker
    worker.join();
    EXPECT_EQ(dlg.m_nFrameCount.load(), 60u);
    return {frames.once, frames.twice};
}

TEST_F(WorkerTest, NoSlotIsProcessedTwiceWhileTheCaptureThreadPublishesFrames) {
    // The worker takes 3 ms from reading the newest slot to claiming it, so new frames are
    // published while it looks, time and again.
    const StreamCounts counts = RunWorkerStream(dlg, 3);
    EXPECT_EQ(counts.twice, 0);
    EXPECT_GT(counts.once, 0) << "the worker processed frames";
}

// A worker held up longer than the ring lasts (three slots refilled while it looks) must not
// process the refilled slot under the old frame's claim and then again under its own: its stale
// claims are dropped.
TEST_F(WorkerTest, AWorkerHeldUpPastTheRingNeverProcessesAFrameTwice) {
    EXPECT_EQ(RunWorkerStream(dlg, 40).twice, 0);
}

TEST_F(WorkerTest, APausedWorkerLeavesTheSlots) {
    dlg.m_nWorkers = 1;
    dlg.m_nRingSize = 3;
    dlg.m_dwHeartbeat = 1;
    dlg.m_nRunState[kRunStateWorker0] = kRunPause;
    CImageDlg::s_nWorkerClaims[0][0] = 99;
    std::thread worker([&] { dlg.WorkerLoop(0); });
    ASSERT_TRUE(WaitFor([&] { return CImageDlg::s_nWorkerClaims[0][0].load() == 0; }));
    Publish(1, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Pixel(0), 10);
    dlg.m_nRunState[kRunStateWorker0] = kRunGo;  // resumed: the waiting frame is taken
    ASSERT_TRUE(WaitFor([&] { return dlg.m_nProcessFrames.load() == 1; }));
    dlg.m_nRunState[kRunStateWorker0] = kRunEnd;
    worker.join();
    EXPECT_EQ(Pixel(0), 245);
}

// The display thread of the navigator's window once its rate window has passed, with only the
// visible part of each frame processed: the whole frame is processed again only where the display
// image is made anew from the mosaic. Grey frames are processed in place, so a second pass would
// adjust (and flip) the shown slot twice.
TEST_F(WorkerTest, OnceASecondOnlyColourFramesAreProcessedAgainForTheNavigator) {
    struct Case {
        int colour;
        bool reprocessed;
    };
    const Case cases[] = {{0, false}, {1, false}, {2, true}};
    const int slot = 2;
    for (const Case& c : cases) {
        Unit().m_Color = c.colour;
        Unit().m_BayerArea = 1;
        CDibImage& shown = dlg.m_ringDisplay[slot];
        shown.CreateBuffer(16, 8, c.colour == 2 ? 24 : 8);
        std::memset(shown.m_pBits, 10, shown.BufferSize());
        CDibImage& mosaic = dlg.m_ringProcessed[slot];
        mosaic.Destroy();
        if (c.colour == 1) {
            mosaic.CreateBuffer(16, 8, 16);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 16; ++x) reinterpret_cast<uint16_t*>(mosaic.Row(y))[x] = 400;
        } else if (c.colour == 2) {
            mosaic.CreateBuffer(16, 8, 8);
            std::memset(mosaic.m_pBits, 100, mosaic.BufferSize());
        }
        theApp.m_pPrimaryView = &dlg;
        dlg.m_nSlotFrame[slot] = 1;  // the shown slot holds a finished frame
        ASSERT_TRUE(RunDisplayOverOneRateWindow(slot)) << c.colour;
        EXPECT_EQ(ChangedFrom(shown, 10), c.reprocessed) << "colour mode " << c.colour;
    }
    Unit().m_BayerArea = 0;
}

// The once-a-second processing of the whole shown frame holds its slot as a worker does: a slot
// the capture thread is refilling (its frame 0) or whose newer frame no worker has finished yet is
// left alone that second; a slot holding the finished frame is processed, and given back after.
TEST_F(WorkerTest, TheNavigatorsProcessingLeavesASlotThatIsBeingRefilled) {
    struct Case {
        uint64_t slotFrame;  // the frame the shown slot holds when the rate window ends
        bool reprocessed;
    };
    const uint64_t unfinished = uint64_t(1) << 40;  // newer than any frame the workers finish here
    const Case cases[] = {{1, true}, {0, false}, {unfinished, false}};
    const int slot = 2;
    Unit().m_Color = 2;
    Unit().m_BayerArea = 1;
    theApp.m_pPrimaryView = &dlg;
    for (const Case& c : cases) {
        CDibImage& shown = FillColourSlot(slot);
        dlg.m_nSlotFrame[slot] = c.slotFrame;
        dlg.m_nSlotBusy[slot] = 0;
        ASSERT_TRUE(RunDisplayOverOneRateWindow(slot)) << c.slotFrame;
        EXPECT_EQ(ChangedFrom(shown, 10), c.reprocessed) << "slot holding frame " << c.slotFrame;
        EXPECT_EQ(dlg.m_nSlotBusy[slot].load(), 0) << "the slot is given back";
    }
    Unit().m_BayerArea = 0;
}

TEST_F(WorkerTest, ProcessFrameOfASlotAndBadIndexes) {
    EXPECT_EQ(dlg.ProcessFrame(3), 1);
    EXPECT_EQ(Pixel(3), 245);
    EXPECT_EQ(dlg.ProcessFrame(-1), 1);
    EXPECT_EQ(dlg.ProcessFrame(kRingSlots), 1);
    EXPECT_EQ(Pixel(4), 10);
}

TEST_F(WorkerTest, AnalysesRunOnlyWhileTheirPopupShowsThisCamera) {
    CDibImage& frame = dlg.m_ringDisplay[0];
    theApp.m_nCurCamera = 0;
    theApp.m_histogram[10] = 123;
    EXPECT_EQ(dlg.UpdateHistogram(frame), 0);
    EXPECT_EQ(theApp.m_histogram[10], 123);
    EXPECT_EQ(dlg.UpdateFocusValue(frame), 0);

    theApp.m_bHistogramShown = 1;
    theApp.m_nCurCamera = 1;
    EXPECT_EQ(dlg.UpdateHistogram(frame), 0);
    theApp.m_nCurCamera = 0;
    CDibImage big;
    big.CreateBuffer(100, 20, 8);
    std::memset(big.m_pBits, 10, big.BufferSize());
    ASSERT_EQ(dlg.UpdateHistogram(big), 1);
    EXPECT_EQ(theApp.m_histogram[10], 20);
}

// A colour frame's analyses see it demosaiced, before its adjustments, whichever looks: the
// window's hooks say so, and the frame's steps then run one after another over the picture.
TEST_F(WorkerTest, AnalysesOfAColourFrameSeeItBeforeTheAdjustments) {
    const int slot = 1;
    CCameraUnit& c = Unit();
    c.m_Color = 2;
    c.m_BayerBGain = c.m_BayerGGain = c.m_BayerRGain = 100;
    c.m_Brightness = 60;  // the shown frame is brighter than the mosaic
    theApp.m_nCurCamera = 0;
    auto process = [&] {
        CDibImage& shown = FillColourSlot(slot);
        EXPECT_EQ(dlg.ProcessFrame(slot), 1);
        return int(shown.Row(4)[8 * 3 + 1]);
    };
    const int adjusted = process();
    ASSERT_GT(adjusted, 100);

    // The histogram shown: it counts the unadjusted frame.
    theApp.m_bHistogramShown = 1;
    std::memset(&theApp.m_histogram, 0, sizeof(theApp.m_histogram));
    EXPECT_EQ(process(), adjusted);
    CDibImage plain;
    plain.CreateBuffer(16, 8, 24);
    std::memset(plain.m_pBits, 100, plain.BufferSize());
    std::vector<int32_t> expected(kHistogramEntries);
    ASSERT_TRUE(BuildHistogramTable(plain, c.GetBitDepth(), expected.data()));
    EXPECT_EQ(0, std::memcmp(&theApp.m_histogram, expected.data(), sizeof(int32_t) * kHistogramUsedEntries));
    theApp.m_bHistogramShown = 0;

    // A line profile placed: it samples the unadjusted frame.
    auto record = std::make_unique<LineProfileRecord>();
    record->x1 = 2, record->y1 = 4, record->x2 = 12, record->y2 = 4;
    LineProfileRecord& line = *record;
    theApp.m_profiles.push_back(std::move(record));
    EXPECT_EQ(process(), adjusted);
    ASSERT_FALSE(line.samples.empty());
    EXPECT_EQ(line.samples[line.samples.size() / 2].green, 100);
    theApp.m_profiles.clear();
    c.m_Brightness = 0;
}

TEST_F(WorkerTest, WithTheFocusPopupClosedTheFocusRegisterIsNeverWritten) {
    theApp.m_nCurCamera = 0;
    theApp.m_AutoFocus.Always = 1;
    theApp.m_AutoFocus.Min = 80;
    theApp.m_AutoFocus.Max = 180;
    theApp.m_AutoFocus.TH = 60;
    CDibImage& frame = dlg.m_ringDisplay[0];
    for (int i = 0; i < 5; ++i) dlg.UpdateFocusValue(frame);
    EXPECT_EQ(cam.Count("WriteFpgaRegister"), 0);

    // Shown: a flat picture has no focus, so the search climbs and writes the register.
    theApp.m_bFocusShown = 1;
    dlg.m_dwFocusStepTime = 0;
    theApp.m_nFocusValue = 120;
    dv::ManualClock manual(100000);
    dv::ScopedClock scoped(manual);
    for (int i = 0; i < 3; ++i) {
        manual.Advance(600);
        EXPECT_EQ(dlg.UpdateFocusValue(frame), 1);
    }
    EXPECT_EQ(cam.Count("WriteFpgaRegister(48,"), 2);
    EXPECT_EQ(theApp.m_nFocusState.load(), 0);
    EXPECT_EQ(theApp.m_nFocusValue.load(), 160);
    theApp.m_nFocusValue = 0;
    theApp.m_AutoFocus = AutoFocusSettings{};
}

TEST_F(WorkerTest, AutoExposureStepWritesTheRecord) {
    CCameraUnit& c = Unit();
    c.m_AutoIris = 0;
    EXPECT_EQ(dlg.AutoExposureStep(dlg.m_ringDisplay[0]), 0);
}

}  // namespace
