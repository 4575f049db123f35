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
#include "support/WaitUntil.h"
#include "support/WindowHarness.h"
#include "tests/view/ImageDlgFixture.h"
#include "tests/view/FlakyFusion.h"
#include "view/MultiFocusDlg.h"

namespace {

// How the window shows a 16-bit frame: 10 bits held from bit 0, not flipped.
constexpr FlipParams kDisplay{sizeof(FlipParams), PARAM_KIND_FLIP, 0, 0, 10, 1};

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
        theApp.m_nCurCamera = 0;
        ASSERT_TRUE(dlg.Create(CMultiFocusDlg::IDD, nullptr));
        ASSERT_EQ(theApp.m_pMultiFocusDlg, &dlg);
    }
    void TearDown() override {
        if (dlg.m_hWnd) dlg.DestroyWindow();
        EXPECT_EQ(theApp.m_pMultiFocusDlg, nullptr);
        if (counts.releaseReset) CloseHandle(counts.releaseReset);
    }
    bool WaitState(int state) {
        return testing_support::WaitUntil([&] { return dlg.m_nWorkerState.load() == state; }, testing_support::kGenerousWaitMs, 1);
    }
    // One frame offered by a processing thread.
    void Offer() {
        std::thread t([this] { CMultiFocusDlg::FeedFrame(0, frame, kDisplay); });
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
    for (int k = 0; k < 6; ++k) workers.emplace_back([this] { CMultiFocusDlg::FeedFrame(0, frame, kDisplay); });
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
    ASSERT_TRUE(testing_support::WaitUntil([&] { return counts.resetRunning.load(); })) << "the worker is re-seeding";
    dlg.m_dwWorkerWaitMs = testing_support::kGenerousWaitMs;  // a busy machine can delay the release
    std::thread release([this] {
        Sleep(300);  // the close is waiting by then (or, on a slow machine, about to)
        SetEvent(counts.releaseReset);
    });
    dlg.DestroyWindow();
    EXPECT_TRUE(counts.resetDone.load()) << "the close returned before the worker ended";
    EXPECT_EQ(dlg.m_nWorkerState.load(), CMultiFocusDlg::kNoWorker);
    release.join();
    // Frames offered after the close reach nothing.
    CMultiFocusDlg::FeedFrame(0, frame, kDisplay);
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
        ASSERT_TRUE(testing_support::WaitUntil([&] { return popup->m_nWorkerState.load() == CMultiFocusDlg::kWorkerIdle; }));
        popup->OnStart();
        Offer();  // fused; the worker re-seeds and sticks
        ASSERT_TRUE(testing_support::WaitUntil([&] { return counts.resetRunning.load(); })) << "the worker is re-seeding";
    }
    void TearDown() override {
        SetEvent(counts.releaseReset);
        popup.reset();
        testing_support::WaitUntil([&] { return counts.destroyed.load(); });
        CloseHandle(counts.releaseReset);
    }
    void Offer() { std::thread([this] { CMultiFocusDlg::FeedFrame(0, frame, kDisplay); }).join(); }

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
    testing_support::WaitUntil([&] { return counts.destroyed.load(); });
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
        CMultiFocusDlg::FeedFrame(0, frame, kDisplay);  // claims the Start, then waits for the block's lock
        fed = true;
    });
    testing_support::WaitUntil([&] { return popup->m_nCommand.load() == CMultiFocusDlg::kBusy; });
    ASSERT_EQ(popup->m_nCommand.load(), CMultiFocusDlg::kBusy);
    popup->DestroyWindow();
    popup.reset();
    EXPECT_FALSE(fed.load()) << "the frame was still waiting when the popup went";
    SetEvent(counts.releaseReset);
    late.join();
    EXPECT_EQ(counts.result.load(), 2) << "the late frame was fused on the block";
    testing_support::WaitUntil([&] { return counts.destroyed.load(); });
    EXPECT_TRUE(counts.destroyed.load()) << "the frame and the worker released the block";
}

namespace {

// A live camera whose frames move: each frame a new level in the left half, a fine checker that
// shifts in the right half.
class StreamingCamera : public RecordingCamera {
public:
    size_t width = 64, height = 48;
    int flat = -1;  // 0..255: every pixel of every frame at this level
    std::atomic<int> frames{0};
    int GetFrameStatus() override { return 3; }
    int GetImage(void* buffer, int, int, int) override {
        const int n = ++frames;
        auto* p = static_cast<BYTE*>(buffer);
        const size_t stride = DibStride(static_cast<int>(width), 8);
        for (size_t y = 0; buffer && y < height; ++y)
            for (size_t x = 0; x < width; ++x)
                p[y * stride + x] = static_cast<BYTE>(flat >= 0 ? flat
                                                      : x < width / 2 ? 40 + n % 100 : ((x + y + n) & 1) * 200);
        Sleep(5);
        return 0;
    }
};

// A live 8-bit grey record whose frames reach the display unchanged.
void GreyLiveRecord(CCameraUnit& unit) {
    unit.m_Color = 0;
    unit.m_Gamma = 100;
    for (auto& lut : unit.m_ToneLut8)
        for (int i = 0; i < 256; ++i) lut[i] = static_cast<uint8_t>(i);
}

class LiveMultiFocusTest : public ImageDlgTest {
protected:
    void SetUp() override {
        ImageDlgTest::SetUp();
        GreyLiveRecord(Unit());
        dlg.SetCameraOps(&camera);
        ticker = std::make_unique<HeartbeatTicker>(dlg);
    }
    void TearDown() override {
        ticker.reset();
        ImageDlgTest::TearDown();
    }
    // Runs this thread's messages until `holds` (a generous bound for a busy machine).
    template <typename Holds>
    static bool PumpUntil(Holds holds) {
        return testing_support::WaitUntil([&] {
            Pump(1);
            return holds();
        }, testing_support::kGenerousWaitMs, 0);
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
        PumpUntil([&] { return popup.m_nCommand.load() == CMultiFocusDlg::kIdle; });
        ASSERT_EQ(popup.m_nCommand.load(), CMultiFocusDlg::kIdle) << "Start " << start + 1 << " took no frame";
        PumpUntil([&] { return popup.m_nWorkerState.load() == CMultiFocusDlg::kWorkerIdle; });
        ASSERT_EQ(popup.m_nWorkerState.load(), CMultiFocusDlg::kWorkerIdle);
    }
    Pump(5);  // the shot is kept for a look; the saved picture is what is checked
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

namespace {

// Keeps a copy of every picture handed to AddImage (24-bit rows of the size set).
class RecordingFusion : public IFusionEngine {
public:
    explicit RecordingFusion(std::vector<std::vector<uint8_t>>& added) : m_added(added) {}
    int SetSize(int w, int h) override {
        m_w = w, m_h = h;
        return 0;
    }
    int Reset() override { return 0; }
    int AddImage(int bpp, const void* pixels) override {
        const auto* p = static_cast<const uint8_t*>(pixels);
        m_added.emplace_back(p, p + static_cast<size_t>(CFusionImage::RowPitch(m_w, bpp)) * m_h);
        return 0;
    }
    int GetResult(int, void*) override { return 0; }

private:
    std::vector<std::vector<uint8_t>>& m_added;
    int m_w = 0, m_h = 0;
};

class EnginePopup : public CMultiFocusDlg {
public:
    explicit EnginePopup(std::unique_ptr<IFusionEngine> engine) : CMultiFocusDlg(nullptr, std::move(engine)) {
        m_dwWorkerPollMs = 5;
    }
    bool WaitIdle() {
        return testing_support::WaitUntil([&] { return m_nWorkerState.load() == kWorkerIdle && m_nCommand.load() == kIdle; }, testing_support::kGenerousWaitMs, 1);
    }
    // One Start and a processing thread offering `frame` of `camera`.
    void StartWith(CDibImage& frame, const FlipParams& display, int camera = 0) {
        OnStart();
        std::thread([&] { FeedFrame(camera, frame, display); }).join();
    }
};

struct DepthCase {
    const char* name;
    int bpp;
    int bits;  // significant bits of a 16-bit frame
    int flip;
};

// A frame whose every sample differs from its neighbours', and the 24-bit picture the display
// shows of it, worked out here from the conversion's rules: the top 8 of the significant bits
// (the high byte at 16 bits), rows flipped with `flip`, grey in all three bytes.
void MakeFrame(const DepthCase& c, int w, int h, CDibImage& frame, std::vector<uint8_t>& shown) {
    ASSERT_EQ(1, frame.Create(w, h, c.bpp));
    GdiFlush();
    const int pitch = CFusionImage::RowPitch(w, 24);
    shown.assign(static_cast<size_t>(pitch) * h, 0);
    for (int r = 0; r < h; ++r) {
        BYTE* row = frame.Row(r);
        const int out = c.flip ? h - 1 - r : r;
        for (int x = 0; x < w; ++x) {
            uint8_t* o = shown.data() + static_cast<size_t>(out) * pitch + x * 3;
            if (c.bpp == 16) {
                const int v = (x * 37 + r * 101) % (1 << c.bits);
                reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(v);
                const uint8_t level = static_cast<uint8_t>(c.bits < 16 ? v >> (c.bits - 8) : v >> 8);
                o[0] = o[1] = o[2] = level;
            } else if (c.bpp == 8) {
                row[x] = static_cast<BYTE>(x * 7 + r * 3);
                o[0] = o[1] = o[2] = row[x];
            } else {
                for (int k = 0; k < 3; ++k) o[k] = row[x * 3 + k] = static_cast<BYTE>(x * 5 + r * 11 + k * 60);
            }
        }
    }
}

}  // namespace

// A 16-bit frame (colour mode 1) read by GDI as 5-5-5 colour gave green and blue noise: every depth
// is handed to the fusion, as the seed and as a later frame, the way the display shows it.
TEST(MultiFocusFrames, EveryDepthReachesTheFusionAsTheDisplayShowsIt) {
    const DepthCase cases[] = {
        {"8-bit grey", 8, 8, 0},     {"24-bit colour", 24, 8, 0},   {"10-bit in 16", 16, 10, 0},
        {"12-bit in 16, flipped", 16, 12, 1}, {"16-bit", 16, 16, 0},
    };
    theApp.m_nCurCamera = 0;
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.name);
        CDibImage frame;
        std::vector<uint8_t> shown;
        MakeFrame(c, 32, 24, frame, shown);
        const FlipParams display{sizeof(FlipParams), PARAM_KIND_FLIP, c.flip, 0, c.bits, 1};
        std::vector<std::vector<uint8_t>> added;
        EnginePopup popup(std::make_unique<RecordingFusion>(added));
        ASSERT_TRUE(popup.Create(CMultiFocusDlg::IDD, nullptr));
        popup.StartWith(frame, display);  // the seed: the worker adds the work image
        ASSERT_TRUE(popup.WaitIdle());
        popup.StartWith(frame, display);  // a later frame, added by the processing thread
        ASSERT_TRUE(popup.WaitIdle());
        popup.DestroyWindow();
        ASSERT_GE(added.size(), 2u);
        EXPECT_TRUE(added[0] == shown) << "the seed";
        EXPECT_TRUE(added[1] == shown) << "the later frame";
    }
}

// With two cameras both image windows feed the popup: it takes only its own camera's frames.
TEST(MultiFocusFrames, OnlyThePopupsCameraFeedsIt) {
    std::vector<std::vector<uint8_t>> added;
    theApp.m_nCurCamera = 1;
    EnginePopup popup(std::make_unique<RecordingFusion>(added));
    ASSERT_TRUE(popup.Create(CMultiFocusDlg::IDD, nullptr));
    theApp.m_nCurCamera = 0;
    EXPECT_EQ(popup.CameraIndex(), 1);
    CDibImage mine, other;
    ASSERT_EQ(1, mine.Create(16, 8, 24));
    ASSERT_EQ(1, other.Create(16, 8, 24));
    GdiFlush();
    std::memset(mine.m_pBits, 200, mine.BufferSize());
    std::memset(other.m_pBits, 30, other.BufferSize());
    popup.OnStart();
    std::thread first([&] { CMultiFocusDlg::FeedFrame(0, other, kDisplay); });
    first.join();
    EXPECT_FALSE(popup.HasWork()) << "the other camera's frame was taken";
    std::thread second([&] { CMultiFocusDlg::FeedFrame(1, mine, kDisplay); });
    second.join();
    ASSERT_TRUE(popup.WaitIdle());
    popup.DestroyWindow();
    ASSERT_FALSE(added.empty());
    EXPECT_EQ(added[0].front(), 200);
}

// A plane whose fusion fails (memory) must not leave the other two a picture ahead: the fusion
// starts again from the work image, and the next Start fuses whole.
TEST(MultiFocusFrames, APlaneThatFailsLeavesTheThreeSeriesEqual) {
    const struct {
        const char* name;
        int failing;  // the picture (from 1) whose Cb plane fails: 1 the seed, 2 the first frame
    } cases[] = {{"the seed", 1}, {"a frame", 2}};
    theApp.m_nCurCamera = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = std::make_unique<FlakyFusion>();
        FlakyFusion* fusion = engine.get();
        fusion->fails = [&](int picture, int plane) { return picture == c.failing && plane == 1; };
        EnginePopup popup(std::move(engine));
        ASSERT_TRUE(popup.Create(CMultiFocusDlg::IDD, nullptr));
        CDibImage frame;
        ASSERT_EQ(1, frame.Create(40, 30, 24));
        GdiFlush();
        for (size_t i = 0; i < frame.BufferSize(); ++i) frame.m_pBits[i] = static_cast<BYTE>(i * 13);
        popup.StartWith(frame, kDisplay);
        ASSERT_TRUE(popup.WaitIdle());
        popup.StartWith(frame, kDisplay);
        ASSERT_TRUE(popup.WaitIdle());
        EXPECT_TRUE(fusion->SeriesEqual()) << fusion->PictureCount(0) << fusion->PictureCount(1)
                                           << fusion->PictureCount(2);
        popup.StartWith(frame, kDisplay);
        ASSERT_TRUE(popup.WaitIdle());
        EXPECT_TRUE(fusion->SeriesEqual());
        EXPECT_EQ(fusion->PictureCount(0), 1) << "re-seeded from the fused picture";
        popup.DestroyWindow();
    }
}

// Two live cameras: both image windows offer their frames, and the popup takes only those of the
// camera that was current when it opened.
TEST_F(LiveMultiFocusTest, WithTwoLiveCamerasThePopupTakesOnlyItsCamerasFrames) {
    CCameraUnit& second = theApp.m_Camera[1];
    ResetCameraRecord(second);
    second.m_Type = 67;
    second.m_DisplayMode = 1;
    second.m_SizeEH = 64;
    second.m_SizeEV = 48;
    GreyLiveRecord(second);
    StreamingCamera flat;
    flat.flat = 250;
    TestImageDlg other;
    other.m_nCamera = 1;
    other.SetCameraOps(&flat);
    auto otherTicker = std::make_unique<HeartbeatTicker>(other);
    ASSERT_EQ(1, dlg.StartCapture());
    ASSERT_EQ(1, other.StartCapture());
    PumpUntil([&] { return camera.frames.load() >= 3 && flat.frames.load() >= 3; });
    const int saved = theApp.m_nCurCamera;
    theApp.m_nCurCamera = 1;
    SavingPopup popup;
    ASSERT_TRUE(popup.Create(CMultiFocusDlg::IDD, nullptr));
    theApp.m_nCurCamera = saved;
    popup.OnStart();
    PumpUntil([&] { return popup.m_nCommand.load() == CMultiFocusDlg::kIdle; });
    ASSERT_EQ(popup.m_nCommand.load(), CMultiFocusDlg::kIdle) << "no frame taken";
    popup.answer = testing_support::MakeScratchDir(L"view_multifocus_two") + L"\\seed.bmp";
    DeleteFileW(popup.answer.c_str());
    popup.OnSave();
    popup.DestroyWindow();
    other.StopCapture();
    otherTicker.reset();
    dlg.StopCapture();
    ResetCameraRecord(second);
    CDibImage loaded;
    ASSERT_EQ(1, LoadImageFile(popup.answer.c_str(), loaded, 10));
    ASSERT_EQ(loaded.m_nBpp, 24);
    int others = 0;
    for (int y = 0; y < loaded.m_nHeight; ++y)
        for (int x = 0; x < loaded.m_nWidth * 3; ++x) others += loaded.Row(y)[x] != 250;
    EXPECT_EQ(others, 0) << "the work image came from the other camera";
}
