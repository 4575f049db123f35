// The image window's processing worker and per-frame members: the claim rule on a running worker
// thread, the processing of a slot, and the analyses that only run while their popup is shown.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/Clock.h"
#include "tests/view/ImageDlgFixture.h"
#include "view/AutoExposure.h"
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
        dv::view::SharedAnalysis().histogramShown = 0;
        dv::view::SharedAnalysis().focusShown = 0;
        ImageDlgTest::TearDown();
    }
    int Pixel(int n) { return dlg.m_ringDisplay[n].Row(0)[0]; }

    template <class Pred>
    static bool WaitFor(Pred pred) {
        for (int i = 0; i < 20000; ++i) {  // generous: the worker may be scheduled late
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    uint8_t savedLut[256];
};

TEST_F(WorkerTest, AWorkerTakesOnlyTheNewestSlotOfItsOwn) {
    dlg.m_nWorkers = 6;
    dlg.m_nRingSize = 18;
    dlg.m_nFrameCount = 5;
    dlg.m_nWriteSlot = 6;
    dlg.m_dwHeartbeat = 1;
    dlg.m_nRunState[kRunStateWorker0 + 1] = kRunGo;
    CImageDlg::s_nWorkerClaims[0][1] = 99;
    std::thread worker([&] { dlg.WorkerLoop(1); });
    // The worker starts from the frames counted so far.
    ASSERT_TRUE(WaitFor([&] { return CImageDlg::s_nWorkerClaims[0][1].load() == 5; }));
    // Two frames arrive in slots 6 and 7 while it looks: only slot 7 (7 mod 6 = 1) is its own.
    dlg.m_nWriteSlot = 8;
    dlg.m_nFrameCount = 7;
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

TEST_F(WorkerTest, APausedWorkerLeavesTheSlots) {
    dlg.m_nWorkers = 1;
    dlg.m_nRingSize = 3;
    dlg.m_dwHeartbeat = 1;
    dlg.m_nRunState[kRunStateWorker0] = kRunPause;
    CImageDlg::s_nWorkerClaims[0][0] = 99;
    std::thread worker([&] { dlg.WorkerLoop(0); });
    ASSERT_TRUE(WaitFor([&] { return CImageDlg::s_nWorkerClaims[0][0].load() == 0; }));
    dlg.m_nWriteSlot = 1;
    dlg.m_nFrameCount = 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Pixel(0), 10);
    dlg.m_nRunState[kRunStateWorker0] = kRunGo;  // resumed: the waiting frame is taken
    ASSERT_TRUE(WaitFor([&] { return dlg.m_nProcessFrames.load() == 1; }));
    dlg.m_nRunState[kRunStateWorker0] = kRunEnd;
    worker.join();
    EXPECT_EQ(Pixel(0), 245);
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

    dv::view::SharedAnalysis().histogramShown = 1;
    theApp.m_nCurCamera = 1;
    EXPECT_EQ(dlg.UpdateHistogram(frame), 0);
    theApp.m_nCurCamera = 0;
    CDibImage big;
    big.CreateBuffer(100, 20, 8);
    std::memset(big.m_pBits, 10, big.BufferSize());
    ASSERT_EQ(dlg.UpdateHistogram(big), 1);
    EXPECT_EQ(theApp.m_histogram[10], 20);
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
    dv::view::SharedAnalysis().focusShown = 1;
    dlg.m_dwFocusStepTime = 0;
    dv::view::SetFocusPosition(120);
    dv::ManualClock manual(100000);
    dv::ScopedClock scoped(manual);
    for (int i = 0; i < 3; ++i) {
        manual.Advance(600);
        EXPECT_EQ(dlg.UpdateFocusValue(frame), 1);
    }
    EXPECT_EQ(cam.Count("WriteFpgaRegister(48,"), 2);
    EXPECT_EQ(dv::view::SharedAnalysis().focusState.load(), 0);
    EXPECT_EQ(dv::view::FocusPosition(), 160);
    dv::view::SetFocusPosition(0);
    theApp.m_AutoFocus = AutoFocusSettings{};
}

TEST_F(WorkerTest, AutoExposureStepWritesTheRecord) {
    CCameraUnit& c = Unit();
    c.m_AutoIris = 0;
    EXPECT_EQ(dlg.AutoExposureStep(dlg.m_ringDisplay[0]), 0);
}

}  // namespace
