// The multi-focus popup's protocol with a fake fusion: Start seeds, a later Start fuses and
// re-seeds, one frame per Start however many processing threads offer one, Save before any Start
// does nothing, Save writes a picture that loads again, and closing during a re-seed waits for it.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/MeasureApp.h"
#include "image/PictureFile.h"
#include "support/WindowHarness.h"
#include "tests/view/ImageDlgFixture.h"
#include "view/MultiFocusDlg.h"

namespace {

struct FakeCounts {
    std::atomic<int> setSize{0}, reset{0}, add{0}, result{0};
    std::atomic<bool> resetRunning{false}, resetDone{false}, destroyed{false};
    HANDLE releaseReset = nullptr;  // a Reset waits for it when set
};

class FakeFusion : public IFusionEngine {
public:
    explicit FakeFusion(FakeCounts& c) : m_c(c) {}
    ~FakeFusion() override { m_c.destroyed = true; }
    int SetSize(int, int) override {
        ++m_c.setSize;
        return 0;
    }
    int Reset() override {
        m_c.resetRunning = true;
        if (m_c.releaseReset) WaitForSingleObject(m_c.releaseReset, 10000);
        ++m_c.reset;
        m_c.resetDone = true;
        return 0;
    }
    int AddImage(int, const void*) override {
        ++m_c.add;
        return 0;
    }
    int GetResult(int, void* pixels) override {
        ++m_c.result;
        std::memset(pixels, 99, 3);  // marks the work image as the fused result
        return 0;
    }

private:
    FakeCounts& m_c;
};

class TestMultiFocusDlg : public CMultiFocusDlg {
public:
    explicit TestMultiFocusDlg(FakeCounts& c) : CMultiFocusDlg(nullptr, std::make_unique<FakeFusion>(c)) {
        m_dwWorkerPollMs = 5;
    }
    int asked = 0;
    std::wstring answer;

protected:
    int AskSavePath(wchar_t* path, size_t size) override {
        ++asked;
        if (answer.empty()) return 0;
        wcsncpy(path, answer.c_str(), size - 1);
        return 1;
    }
};

class MultiFocusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(1, frame.Create(32, 24, 24));
        std::memset(frame.m_pBits, 40, frame.BufferSize());
        ASSERT_TRUE(dlg.Create(CMultiFocusDlg::IDD, nullptr));
        ASSERT_EQ(theApp.m_pMultiFocusDlg, &dlg);
    }
    void TearDown() override {
        if (dlg.m_hWnd) dlg.DestroyWindow();
        EXPECT_EQ(theApp.m_pMultiFocusDlg, nullptr);
        if (counts.releaseReset) CloseHandle(counts.releaseReset);
    }
    bool WaitState(int state) {
        for (int i = 0; i < 2000 && dlg.m_nWorkerState.load() != state; ++i) Sleep(1);
        return dlg.m_nWorkerState.load() == state;
    }
    // One frame offered by a processing thread.
    void Offer() {
        std::thread t([this] { CMultiFocusDlg::FeedFrame(frame); });
        t.join();
    }

    FakeCounts counts;
    TestMultiFocusDlg dlg{counts};
    CDibImage frame;
};

}  // namespace

TEST_F(MultiFocusTest, StartSeedsThenFusesAndReseedsOneFramePerStart) {
    dlg.OnSave();
    EXPECT_EQ(dlg.asked, 0) << "Save before any Start does nothing";
    Offer();
    EXPECT_FALSE(dlg.HasWork()) << "no Start, no frame taken";

    dlg.OnStart();
    EXPECT_EQ(dlg.m_nCommand.load(), CMultiFocusDlg::kStart);
    Offer();
    EXPECT_EQ(dlg.m_nCommand.load(), CMultiFocusDlg::kIdle);
    ASSERT_TRUE(dlg.HasWork());
    ASSERT_TRUE(WaitState(CMultiFocusDlg::kWorkerIdle));
    EXPECT_EQ(counts.setSize.load(), 1);
    EXPECT_EQ(counts.add.load(), 1) << "the worker seeds with the first frame";

    // Several processing threads offer frames for one Start: one of them takes it.
    dlg.OnStart();
    std::vector<std::thread> workers;
    for (int k = 0; k < 6; ++k) workers.emplace_back([this] { CMultiFocusDlg::FeedFrame(frame); });
    for (auto& t : workers) t.join();
    ASSERT_TRUE(WaitState(CMultiFocusDlg::kWorkerIdle));
    EXPECT_EQ(counts.result.load(), 1);
    EXPECT_EQ(counts.reset.load(), 1);
    EXPECT_EQ(counts.add.load(), 3) << "the frame, then the re-seed";
}

TEST_F(MultiFocusTest, SaveWritesTheFusedPictureThatLoadsAgain) {
    dlg.OnStart();
    Offer();
    ASSERT_TRUE(WaitState(CMultiFocusDlg::kWorkerIdle));
    dlg.answer = testing_support::MakeScratchDir(L"view_multifocus") + L"\\fused.bmp";
    DeleteFileW(dlg.answer.c_str());
    dlg.OnSave();
    EXPECT_EQ(dlg.asked, 1);
    EXPECT_EQ(dlg.m_nCommand.load(), CMultiFocusDlg::kIdle);
    CDibImage loaded;
    ASSERT_EQ(1, LoadImageFile(dlg.answer.c_str(), loaded, 10));
    EXPECT_EQ(loaded.m_nWidth, 32);
    EXPECT_EQ(loaded.m_nHeight, 24);
    // Cancelled: nothing written, the picture stays for another Save.
    dlg.answer.clear();
    dlg.OnSave();
    EXPECT_TRUE(dlg.HasWork());
}

TEST_F(MultiFocusTest, ClosingDuringAReseedWaitsForTheWorker) {
    dlg.OnStart();
    Offer();
    ASSERT_TRUE(WaitState(CMultiFocusDlg::kWorkerIdle));
    counts.releaseReset = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    dlg.OnStart();
    Offer();
    for (int i = 0; i < 2000 && !counts.resetRunning.load(); ++i) Sleep(1);
    ASSERT_TRUE(counts.resetRunning.load()) << "the worker is re-seeding";
    std::thread release([this] {
        Sleep(300);
        SetEvent(counts.releaseReset);
    });
    dlg.DestroyWindow();
    EXPECT_TRUE(counts.resetDone.load()) << "the close returned before the worker ended";
    EXPECT_EQ(dlg.m_nWorkerState.load(), CMultiFocusDlg::kNoWorker);
    release.join();
    // Frames offered after the close reach nothing.
    CMultiFocusDlg::FeedFrame(frame);
    EXPECT_EQ(counts.result.load(), 1);
}

namespace {

// A popup whose worker is stuck re-seeding (its Reset waits for `counts.releaseReset`): seeded by a
// first frame, then a second Start fused and the re-seed begun. The close waits 50 ms for the worker.
struct StuckReseed : ::testing::Test {
    void SetUp() override {
        counts.releaseReset = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ASSERT_EQ(1, frame.Create(32, 24, 24));
        popup = std::make_unique<TestMultiFocusDlg>(counts);
        popup->m_dwWorkerWaitMs = 50;
        ASSERT_TRUE(popup->Create(CMultiFocusDlg::IDD, nullptr));
        popup->OnStart();
        Offer();  // seeds
        for (int i = 0; i < 2000 && popup->m_nWorkerState.load() != CMultiFocusDlg::kWorkerIdle; ++i) Sleep(1);
        popup->OnStart();
        Offer();  // fused; the worker re-seeds and sticks
        for (int i = 0; i < 2000 && !counts.resetRunning.load(); ++i) Sleep(1);
        ASSERT_TRUE(counts.resetRunning.load()) << "the worker is re-seeding";
    }
    void TearDown() override {
        SetEvent(counts.releaseReset);
        popup.reset();
        for (int i = 0; i < 2000 && !counts.destroyed.load(); ++i) Sleep(1);
        CloseHandle(counts.releaseReset);
    }
    void Offer() { std::thread([this] { CMultiFocusDlg::FeedFrame(frame); }).join(); }

    FakeCounts counts;
    CDibImage frame;
    std::unique_ptr<TestMultiFocusDlg> popup;
};

}  // namespace

// A worker that fuses past the bound of the close: the close returns, the popup goes, and the
// worker finishes on the block it shares and releases it.
TEST_F(StuckReseed, AWorkerPastTheBoundEndsOnItsOwnBlock) {
    popup->DestroyWindow();
    EXPECT_FALSE(counts.resetDone.load()) << "the close waited past its bound";
    popup.reset();
    EXPECT_FALSE(counts.destroyed.load()) << "the worker still holds the fusion";
    SetEvent(counts.releaseReset);
    for (int i = 0; i < 2000 && !counts.destroyed.load(); ++i) Sleep(1);
    EXPECT_TRUE(counts.resetDone.load());
    EXPECT_TRUE(counts.destroyed.load()) << "the worker ended and released the block";
    EXPECT_EQ(theApp.m_pMultiFocusDlg, nullptr);
}

// A frame that waits to be fused behind the stuck re-seed, past the close's 5 s wait for the
// processing threads: the popup goes, and the frame is fused on the block the popup left behind.
TEST_F(StuckReseed, AFrameFusingPastTheCloseFinishesOnTheBlock) {
    popup->OnStart();
    std::atomic<bool> fed{false};
    std::thread late([&] {
        CMultiFocusDlg::FeedFrame(frame);  // claims the Start, then waits for the block's lock
        fed = true;
    });
    for (int i = 0; i < 2000 && popup->m_nCommand.load() != CMultiFocusDlg::kBusy; ++i) Sleep(1);
    ASSERT_EQ(popup->m_nCommand.load(), CMultiFocusDlg::kBusy);
    popup->DestroyWindow();
    popup.reset();
    EXPECT_FALSE(fed.load()) << "the frame was still waiting when the popup went";
    SetEvent(counts.releaseReset);
    late.join();
    EXPECT_EQ(counts.result.load(), 2) << "the late frame was fused on the block";
    for (int i = 0; i < 2000 && !counts.destroyed.load(); ++i) Sleep(1);
    EXPECT_TRUE(counts.destroyed.load()) << "the frame and the worker released the block";
}

namespace {

// A live camera whose frames move: each frame a new level in the left half, a fine checker that
// shifts in the right half.
class StreamingCamera : public RecordingCamera {
public:
    size_t width = 64, height = 48;
    std::atomic<int> frames{0};
    int GetFrameStatus() override { return 3; }
    int GetImage(void* buffer, int, int, int) override {
        const int n = ++frames;
        auto* p = static_cast<BYTE*>(buffer);
        const size_t stride = DibStride(static_cast<int>(width), 8);
        for (size_t y = 0; buffer && y < height; ++y)
            for (size_t x = 0; x < width; ++x)
                p[y * stride + x] = static_cast<BYTE>(x < width / 2 ? 40 + n % 100 : ((x + y + n) & 1) * 200);
        Sleep(5);
        return 0;
    }
};

class LiveMultiFocusTest : public ImageDlgTest {
protected:
    void SetUp() override {
        ImageDlgTest::SetUp();
        Unit().m_Color = 0;
        Unit().m_Gamma = 100;
        for (auto& lut : Unit().m_ToneLut8)
            for (int i = 0; i < 256; ++i) lut[i] = static_cast<uint8_t>(i);
        dlg.SetCameraOps(&camera);
        ticker = std::make_unique<HeartbeatTicker>(dlg);
    }
    void TearDown() override {
        ticker.reset();
        ImageDlgTest::TearDown();
    }
    static void Pump(int rounds) {
        for (int i = 0; i < rounds; ++i) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            Sleep(20);
        }
    }

    StreamingCamera camera;
    std::unique_ptr<HeartbeatTicker> ticker;
};

class SavingPopup : public CMultiFocusDlg {
public:
    std::wstring answer;

protected:
    int AskSavePath(wchar_t* path, size_t size) override {
        wcsncpy(path, answer.c_str(), size - 1);
        return 1;
    }
};

}  // namespace

TEST_F(LiveMultiFocusTest, ThePopupFusesLiveFramesAndSavesAPictureThatLoadsAgain) {
    ASSERT_EQ(1, dlg.StartCapture());
    SavingPopup popup;
    ASSERT_TRUE(popup.Create(CMultiFocusDlg::IDD, nullptr));
    popup.ShowWindow(SW_SHOW);
    for (int start = 0; start < 3; ++start) {
        popup.OnStart();
        for (int i = 0; i < 200 && popup.m_nCommand.load() != CMultiFocusDlg::kIdle; ++i) Pump(1);
        ASSERT_EQ(popup.m_nCommand.load(), CMultiFocusDlg::kIdle) << "Start " << start + 1 << " took no frame";
        for (int i = 0; i < 300 && popup.m_nWorkerState.load() != CMultiFocusDlg::kWorkerIdle; ++i) Pump(1);
        ASSERT_EQ(popup.m_nWorkerState.load(), CMultiFocusDlg::kWorkerIdle);
    }
    Pump(5);
    const std::wstring dir = testing_support::MakeScratchDir(L"view_multifocus_live");
    testing_support::SaveScreenshot(popup.m_hWnd, dir + L"\\popup.bmp");
    popup.answer = dir + L"\\fused.png";
    DeleteFileW(popup.answer.c_str());
    popup.OnSave();
    CDibImage loaded;
    ASSERT_EQ(1, LoadImageFile(popup.answer.c_str(), loaded, 10));
    EXPECT_EQ(loaded.m_nWidth, 64);
    EXPECT_EQ(loaded.m_nHeight, 48);
    popup.DestroyWindow();
    dlg.StopCapture();
}
