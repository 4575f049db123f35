// The T2 capture thread and frame ring on simulated cameras: the ring, the frame waits, the copy
// out with the head's orientation, the buffers' FPGA programming and the recovery of each kind of
// camera after lost headers and frames.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include "T2AdapterFixture.h"
#include "camera/CameraTypes.h"
#include "camera/CameraUnit.h"
#include "support/WaitUntil.h"

namespace {

constexpr int kFrameWidth = 640;  // the test head's window
constexpr int kFrameHeight = 480;

class CaptureTest : public T2AdapterFixture {
protected:
    // Waits (in real time, bounded) until the capture thread has ended by itself.
    bool WaitStopped() {
        for (int i = 0; i < 10000 && m_adapter.m_bRunning.load(); ++i) Sleep(1);
        return !m_adapter.m_bRunning.load();
    }
    // One frame through a one-frame capture.
    void CaptureOne() {
        ASSERT_EQ(m_adapter.StartCapture(1), 1);
        ASSERT_TRUE(WaitStopped());
    }
    std::vector<uint8_t> Frame(const dv::sim::SimFx3Camera& camera, uint32_t counter) {
        std::vector<uint8_t> frame;
        camera.RenderFrame(counter, &frame);
        return frame;
    }
    int Requests(const dv::sim::SimFx3Camera& camera, DWORD code) {
        int n = 0;
        for (const auto& r : camera.Requests()) n += r.code == code;
        return n;
    }
};

TEST_F(CaptureTest, FiveFramesInFourSlotsLeaveTheNewestInSlotZero) {
    auto camera = Opened(0x3100);
    for (int i = 0; i < 5; ++i) CaptureOne();
    EXPECT_EQ(camera->Width(), kFrameWidth) << "the image size went to the FPGA";
    EXPECT_EQ(camera->Height(), kFrameHeight);
    EXPECT_EQ(m_adapter.m_nWriteIndex.load(), 1);
    std::vector<uint8_t> picture(kFrameWidth * kFrameHeight);
    int counter = 0, word28 = 0, word32 = 0, word40 = 0, word44 = 0;
    EXPECT_EQ(m_adapter.FetchFrameEx(picture.data(), &counter, &word28, &word32, &word40, &word44, 0, 0, 0, 1), 0);
    EXPECT_EQ(counter, 5);
    EXPECT_EQ(word32, 5);
    EXPECT_EQ(word28, kFrameWidth);
    EXPECT_EQ(word40, kFrameHeight);
    EXPECT_EQ(picture, Frame(*camera, 5));
    std::vector<uint8_t> first(picture.size());
    EXPECT_EQ(m_adapter.CopyLatestFrame(first.data(), 0, 0, 0, 1), 0);
    EXPECT_EQ(first, picture) << "slot 0 holds frame 5";
    EXPECT_EQ(m_adapter.CopyLatestFrame(nullptr, 0, 0, 0, 1), -2);
}

TEST_F(CaptureTest, WaitFrameTellsErrorsNewFramesAndFramesAlreadyFetched) {
    auto camera = Opened(0x3100);
    EXPECT_EQ(m_adapter.WaitFrame(10), 2) << "no capture";
    CaptureOne();
    EXPECT_EQ(m_adapter.WaitFrame(0), 3);
    std::vector<uint8_t> picture(kFrameWidth * kFrameHeight);
    m_adapter.FetchFrame(picture.data(), 0, 0, 0, 1);
    EXPECT_EQ(m_adapter.WaitFrame(0), 2) << "fetched already";

    CaptureOne();
    m_adapter.FetchFrame(picture.data(), 0, 0, 0, 1);
    EXPECT_EQ(m_adapter.WaitFrame(1000), 2) << "the event is set but the frame was fetched";

    // Every header lost: five failures and the capture gives up.
    camera->Faults().lostHeaders = 1000000;
    ASSERT_EQ(m_adapter.StartCapture(0), 1);
    ASSERT_TRUE(WaitStopped());
    const DWORD before = m_clock.TimeGetTime();
    EXPECT_EQ(m_adapter.WaitFrame(5000), 1);
    EXPECT_EQ(m_clock.TimeGetTime(), before) << "an error answers without waiting";
    camera->Faults().lostHeaders = 0;
    m_adapter.StopCapture(1);
    EXPECT_EQ(m_adapter.WaitFrame(5000), 1) << "the error holds until the next start";
    CaptureOne();
    EXPECT_EQ(m_adapter.WaitFrame(0), 3);
}

// Far past any bound of the test: only a release (or the test's own rescue) ends such a wait.
constexpr int kStretchedWaitMs = 600000;

// A waiter on another thread, released by `release`; true when the release ended its wait.
bool ReleaseEndsAWait(const std::function<void()>& wait, const std::function<void()>& release,
                      const std::function<void()>& rescue) {
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        wait();
        woke = true;
    });
    release();
    const bool ended = testing_support::WaitUntil([&] { return woke.load(); });
    if (!ended) rescue();  // lets the waiter go; the test fails
    waiter.join();
    return ended;
}

// The window's capture thread waits on the frame signal rather than turning every millisecond:
// it wakes for each frame, for the capture that gave up, and for a release at a stop.
TEST_F(CaptureTest, TheFrameSignalWakesAWaiterForFramesForTheEndAndOnRelease) {
    auto camera = Opened(0x3100);
    std::vector<uint8_t> picture(kFrameWidth * kFrameHeight);
    ASSERT_EQ(m_adapter.StartCapture(0), 1);
    for (int fetched = 0; fetched < 5;) {
        ASSERT_TRUE(m_adapter.WaitFrameSignal(testing_support::kGenerousWaitMs)) << fetched;
        if (m_adapter.WaitFrame(0) != 3) continue;
        ASSERT_EQ(m_adapter.FetchFrame(picture.data(), 0, 0, 0, 1), 0);
        ++fetched;
    }
    camera->Faults().lostHeaders = 1000000;
    int status = 0;
    for (int wakes = 0; status != 1 && wakes < 1000; ++wakes) {
        ASSERT_TRUE(m_adapter.WaitFrameSignal(testing_support::kGenerousWaitMs)) << wakes;
        status = m_adapter.WaitFrame(0);
        if (status == 3) m_adapter.FetchFrame(picture.data(), 0, 0, 0, 1);
    }
    EXPECT_EQ(status, 1) << "the capture gave up, woke the waiter and the status tells the error";
    camera->Faults().lostHeaders = 0;
    m_adapter.StopCapture(1);

    // Nothing streams now: only the release ends the wait.
    while (m_adapter.WaitFrameSignal(0)) {
    }
    EXPECT_TRUE(ReleaseEndsAWait([&] { m_adapter.WaitFrameSignal(kStretchedWaitMs); },
                                 [&] { m_adapter.ReleaseFrameWait(); }, [&] { m_adapter.StartCapture(1); }));
}

// The window's frame status waits in WaitFrame with a bound of seconds; a stop's release ends that
// wait too, and the answer is "nothing new". The wait runs on the system clock, where only an event
// ends it before its bound.
TEST_F(CaptureTest, AReleaseEndsAFrameStatusWaitingForAFrameThatDoesNotCome) {
    Opened(0x3100);
    CaptureOne();  // the capture stays started, its frame fetched: nothing more comes
    std::vector<uint8_t> picture(kFrameWidth * kFrameHeight);
    ASSERT_EQ(m_adapter.WaitFrame(0), 3);
    ASSERT_EQ(m_adapter.FetchFrame(picture.data(), 0, 0, 0, 1), 0);
    dv::SystemClock system;
    dv::SetClock(&system);
    int answer = 0;
    const bool ended = ReleaseEndsAWait([&] { answer = m_adapter.WaitFrame(kStretchedWaitMs); },
                                        [&] { m_adapter.ReleaseFrameWait(); },
                                        [&] { SetEvent(m_adapter.m_hFrameEvent); });
    dv::SetClock(&m_clock);
    EXPECT_TRUE(ended);
    EXPECT_EQ(answer, 2);
}

TEST_F(CaptureTest, ACopyOneByteShortIsRefused) {
    Opened(0x3100);
    CaptureOne();
    const int size = m_adapter.m_nFrameSize;
    ASSERT_EQ(size, kFrameWidth * kFrameHeight);
    std::vector<uint8_t> picture(size, 0xEE);
    int counter = -7;
    EXPECT_EQ(m_adapter.CopyFrame(picture.data(), size - 1, &counter, nullptr, nullptr, nullptr, nullptr, 0, 1), 0);
    EXPECT_EQ(picture, std::vector<uint8_t>(size, 0xEE));
    EXPECT_EQ(counter, -7);
    EXPECT_EQ(m_adapter.CopyFrame(picture.data(), size, &counter, nullptr, nullptr, nullptr, nullptr, 0, 1), 1);
    EXPECT_EQ(counter, 1);
}

TEST_F(CaptureTest, OrientationCodeAndBottomUpFlagTurnTheCopy) {
    struct Case {
        int code, bottomUp;
        bool rowsReversed, columnsMirrored;
    };
    const Case cases[] = {
        {0, 0, true, false},  {0, 1, false, false}, {1, 0, true, false}, {1, 1, false, false},
        {2, 0, true, true},   {2, 1, false, true},  {3, 0, false, false}, {3, 1, true, false},
        {4, 0, false, true},  {4, 1, true, true},
    };
    auto camera = Opened(0x3100);
    for (int bitMode : {0, 1}) {
        m_adapter.m_nBitMode = bitMode;
        m_adapter.m_bBuffersDirty = 1;
        camera->SetBitDepth(bitMode ? 12 : 8);
        CaptureOne();
        const std::vector<uint8_t> frame = Frame(*camera, camera->FramesSent());
        const int pixelBytes = bitMode ? 2 : 1;
        const int rowBytes = kFrameWidth * pixelBytes;
        ASSERT_EQ(frame.size(), static_cast<size_t>(rowBytes * kFrameHeight));
        for (const Case& c : cases) {
            m_adapter.m_pSensor->m_Params.nOrientation = c.code;
            std::vector<uint8_t> picture(frame.size());
            m_adapter.FetchFrame(picture.data(), 0, 0, 0, c.bottomUp);
            bool same = true;
            for (int y = 0; y < kFrameHeight && same; ++y)
                for (int x = 0; x < kFrameWidth && same; ++x) {
                    const int sy = c.rowsReversed ? kFrameHeight - 1 - y : y;
                    const int sx = c.columnsMirrored ? kFrameWidth - 1 - x : x;
                    same = std::memcmp(&picture[y * rowBytes + x * pixelBytes],
                                       &frame[sy * rowBytes + sx * pixelBytes], pixelBytes) == 0;
                }
            EXPECT_TRUE(same) << "code " << c.code << " bottom-up " << c.bottomUp << " bit mode " << bitMode;
        }
    }
}

TEST_F(CaptureTest, Pid31E0CopiesRowsLastFirstAndRepeatsTheSecondToLastRow) {
    auto camera = Opened(0x31E0);
    camera->SetWindow(kFrameWidth, kFrameHeight);  // its size registers are its own
    CaptureOne();
    const std::vector<uint8_t> frame = Frame(*camera, 1);
    std::vector<uint8_t> picture(frame.size());
    m_adapter.FetchFrame(picture.data(), 0, 0, 0, 1);
    auto row = [&](const std::vector<uint8_t>& v, int y) {
        return std::vector<uint8_t>(v.begin() + y * kFrameWidth, v.begin() + (y + 1) * kFrameWidth);
    };
    // The test head reports no firmware information.
    EXPECT_EQ(row(picture, 0), row(frame, kFrameHeight - 2));
    EXPECT_EQ(row(picture, 1), row(frame, kFrameHeight - 2));
    EXPECT_EQ(row(picture, 2), row(frame, kFrameHeight - 3));
    EXPECT_EQ(row(picture, kFrameHeight - 1), row(frame, 0));
}

// A fetch marks as read only the frame it copied: one the capture thread publishes while the copy
// runs is reported by the next wait and fetched next.
TEST_F(CaptureTest, AFrameArrivingDuringAFetchStaysNew) {
    auto camera = Opened(0x31E0);  // its copy asks the head, which lets a frame land meanwhile
    camera->SetWindow(kFrameWidth, kFrameHeight);
    using Fetch = void (*)(TestAdapter&, uint8_t*);
    const std::pair<const char*, Fetch> fetches[] = {
        {"FetchFrame", [](TestAdapter& a, uint8_t* p) { a.FetchFrame(p, 0, 0, 0, 1); }},
        {"FetchFrameEx",
         [](TestAdapter& a, uint8_t* p) { a.FetchFrameEx(p, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 1); }},
        {"FetchFrameInfo", [](TestAdapter& a, uint8_t* p) { a.FetchFrameInfo(p, nullptr, nullptr, 0); }},
    };
    std::vector<uint8_t> picture(kFrameWidth * kFrameHeight);
    int frames = 0;
    for (const auto& [name, fetch] : fetches) {
        CaptureOne();
        m_head.duringCopy = [this] { CaptureOne(); };
        fetch(m_adapter, picture.data());
        frames += 2;
        ASSERT_FALSE(m_head.duringCopy) << name << ": the copy asked the head";
        EXPECT_EQ(m_adapter.WaitFrame(0), 3) << name << ": the frame that came during the copy is new";
        int counter = -1;
        m_adapter.FetchFrameEx(picture.data(), &counter, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 1);
        EXPECT_EQ(counter, frames) << name;
        EXPECT_EQ(m_adapter.WaitFrame(0), 2) << name;
    }
}

// A consumer slower than the camera: as many frames as the ring holds come between two fetches,
// which brings the write index back to the read index. They are new all the same.
TEST_F(CaptureTest, AWholeRingOfFramesSinceTheLastFetchIsNew) {
    auto camera = Opened(0x3100);
    std::vector<uint8_t> picture(kFrameWidth * kFrameHeight);
    CaptureOne();
    m_adapter.FetchFrame(picture.data(), 0, 0, 0, 1);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        for (int i = 0; i < CTavrelU3T2Base::kDefaultRingSize; ++i) CaptureOne();
        ASSERT_EQ(m_adapter.m_nWriteIndex.load(), m_adapter.m_nReadIndex.load()) << "the ring came round";
        EXPECT_EQ(m_adapter.WaitFrame(0), 3);
        int counter = -1;
        m_adapter.FetchFrameEx(picture.data(), &counter, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 1);
        EXPECT_EQ(counter, 1 + (round + 1) * CTavrelU3T2Base::kDefaultRingSize);
        EXPECT_EQ(picture, Frame(*camera, static_cast<uint32_t>(counter)));
        EXPECT_EQ(m_adapter.WaitFrame(0), 2) << "fetched";
    }
}

TEST_F(CaptureTest, CountedCaptureReportsOnlyANewFrame) {
    Opened(0x3100);
    CaptureOne();
    CaptureOne();  // not fetched: slots 0 and 1 are newer than the last fetch
    EXPECT_EQ(m_adapter.m_nReadIndex.load(), 3);
    EXPECT_EQ(m_adapter.m_nWriteIndex.load(), 2);
    ASSERT_EQ(m_adapter.StartCapture(2), 1);
    ASSERT_TRUE(WaitStopped());
    EXPECT_EQ(m_adapter.m_nCountedFrames.load(), 1);
    EXPECT_EQ(m_adapter.m_nWriteIndex.load(), 0) << "the frame went to slot 3, the read index";
    EXPECT_EQ(m_adapter.WaitFrame(0), 3);
}

TEST_F(CaptureTest, Pid32D0DropsTheFirstFrameAfterEveryStart) {
    auto camera = Opened(0x32D0);
    camera->SetWindow(kFrameWidth, kFrameHeight);
    for (int start = 0; start < 2; ++start) {
        m_adapter.StopCapture(1);
        m_adapter.SetCaptureMode(1);
        const uint32_t sent = camera->FramesSent();
        CaptureOne();
        int counter = 0;
        uint64_t qword = 0;
        int byte4 = 0;
        std::vector<uint8_t> picture(kFrameWidth * kFrameHeight);
        m_adapter.FetchFrameInfo(picture.data(), &qword, &byte4, 0);
        m_adapter.CopyFrame(nullptr, m_adapter.m_nFrameSize, &counter, nullptr, nullptr, nullptr, nullptr, 0, 1);
        EXPECT_EQ(camera->FramesSent(), sent + 2) << start;
        EXPECT_EQ(counter, static_cast<int>(sent + 2)) << "the second frame is kept";
        EXPECT_EQ(picture, Frame(*camera, sent + 2));
        EXPECT_EQ(byte4, 8) << "header byte 4 kept for this camera";
        EXPECT_NE(qword, 0u);
    }
}

// Each kind of failure and what the capture does about it. Losing 15 header reads makes one
// failed header (the controller tries 15 times; product id 0x32D0 once).
TEST_F(CaptureTest, RecoveryPerProductId) {
    struct Case {
        const char* what;
        uint16_t productId;
        int mode;
        int lostHeaders, lostFrames;
        bool error;
        int pipeResets;         // during the capture
        DWORD atLeastMs;        // clock time the capture took at least
    };
    const Case cases[] = {
        {"a lost header is retried after a pipe reset", 0x3100, 1, 15, 0, false, 1, 0},
        {"a lost frame too", 0x3100, 1, 0, 1, false, 1, 0},
        {"four lost headers are retried", 0x3100, 1, 60, 0, false, 4, 0},
        {"the fifth failure ends the capture", 0x3100, 1, 75, 0, true, 4, 0},
        {"no pipe reset for this camera", 0x3020, 1, 15, 0, false, 0, 0},
        {"counted capture of 0x3190 gives up at once", 0x3190, 2, 15, 0, true, 0, 0},
        {"counted capture of 0x3190 on a lost frame too", 0x3190, 2, 0, 1, true, 0, 0},
        {"0x3190 retries in other modes", 0x3190, 1, 15, 0, false, 0, 0},
        {"0x32D0 recovers once in 20 s", 0x32D0, 1, 1, 0, false, 1, 20000},
        {"0x32D0 gives up at its second failure", 0x32D0, 1, 2, 0, true, 1, 20000},
        {"0x32D0 gives up at a lost frame", 0x32D0, 1, 0, 1, true, 0, 0},
    };
    for (const Case& c : cases) {
        TestAdapter adapter(&m_head, testing_support::UniqueFx3MappingName());
        auto camera = m_bus.AddCameraWithProductId(c.productId);
        camera->SetWindow(kFrameWidth, kFrameHeight);
        adapter.CreateController(nullptr, nullptr);
        adapter.SetProductId(c.productId);
        ASSERT_EQ(adapter.SelectDevice(0), 0);
        adapter.SetCaptureMode(c.mode);
        adapter.AllocFrameBuffers();
        camera->ClearLogs();
        camera->Faults().lostHeaders = c.lostHeaders;
        camera->Faults().lostFrames = c.lostFrames;
        const DWORD start = m_clock.TimeGetTime();
        ASSERT_EQ(adapter.StartCapture(c.mode), 1) << c.what;
        for (int i = 0; i < 10000 && adapter.m_bRunning.load(); ++i) Sleep(1);
        EXPECT_EQ(adapter.m_bCaptureError.load(), c.error ? 1 : 0) << c.what;
        EXPECT_EQ(adapter.WaitFrame(0), c.error ? 1 : 3) << c.what;
        EXPECT_EQ(Requests(*camera, dv::kFx3IoctlResetPipe), c.pipeResets) << c.what;
        EXPECT_GE(m_clock.TimeGetTime() - start, c.atLeastMs) << c.what;
        adapter.Release();
        m_bus.RemoveCamera(camera->Path());
    }
}

TEST_F(CaptureTest, BufferAllocationProgramsImageSizeAndOffsets) {
    struct Case {
        uint16_t productId;
        std::vector<std::string> writes;
    };
    const Case cases[] = {
        {0x3100, {"68=128", "69=2", "64=224", "65=1", "72=11", "73=0", "76=0", "77=0", "104=0"}},
        {0x31E0, {"156=128", "157=2", "154=224", "155=1", "72=20", "73=0", "76=136", "77=0"}},
        // B = sensor width 2000 - x 0 - width 640 = 1360
        {0x31C0, {"68=128", "69=2", "64=224", "65=1", "72=12", "73=0", "76=80", "77=5"}},
        {0x30F0, {"68=128", "69=2", "64=224", "65=1", "72=0", "73=0", "76=0", "77=0"}},
        {0x30B0, {"68=128", "69=2", "64=224", "65=1", "64=192"}},
        {0x32D0, {}},
        {0x3310, {}},
    };
    for (const Case& c : cases) {
        TestAdapter adapter(&m_head, testing_support::UniqueFx3MappingName());
        auto camera = m_bus.AddCameraWithProductId(c.productId);
        adapter.CreateController(nullptr, nullptr);
        adapter.SetProductId(c.productId);
        ASSERT_EQ(adapter.SelectDevice(0), 0) << std::hex << c.productId;
        camera->ClearLogs();
        EXPECT_EQ(adapter.AllocFrameBuffers(), 1);
        EXPECT_EQ(FpgaWritesBesideResync(*camera), c.writes) << std::hex << c.productId;
        EXPECT_EQ(adapter.m_bBuffersDirty, 0);
        adapter.Release();
        m_bus.RemoveCamera(camera->Path());
    }
}

TEST_F(CaptureTest, AStartWithoutBuffersFailsAndSaysSo) {
    Opened(0x3100);
    m_adapter.m_pSensor->m_Params.nWindowWidth = 0;
    m_adapter.m_bBuffersDirty = 1;
    EXPECT_EQ(m_adapter.StartCapture(0), 0);
    EXPECT_EQ(m_adapter.WaitFrame(1000), 1);
    m_adapter.m_pSensor->m_Params.nWindowWidth = kFrameWidth;
    CaptureOne();
    EXPECT_EQ(m_adapter.WaitFrame(0), 3);
}

TEST_F(CaptureTest, AWindowBeyondTheAddressSpaceIsRefusedWithAMessage) {
    Opened(0x3100);
    m_adapter.m_pSensor->m_Params.nWindowWidth = 60000;
    m_adapter.m_pSensor->m_Params.nWindowHeight = 40000;
    m_adapter.m_bBuffersDirty = 1;
    EXPECT_EQ(m_adapter.StartCapture(0), 0);
    EXPECT_STRNE(m_adapter.GetCaptureError(), L"");
}

TEST_F(CaptureTest, StartsAndStopsLeakNoHandle) {
    Opened(0x3100);
    ASSERT_EQ(m_adapter.StartCapture(0), 1);
    m_adapter.StopCapture(1);
    DWORD before = 0, after = 0;
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &before));
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(m_adapter.StartCapture(0), 1) << i;
        EXPECT_EQ(m_adapter.StopCapture(i % 2), 1);
    }
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &after));
    EXPECT_EQ(after, before);
}

TEST_F(CaptureTest, TriggerModeOneWaitsForTheFpgaCounter) {
    auto camera = Opened(0x3100);
    camera->SetFpgaRegister(36, 1);  // the camera counts triggers
    m_adapter.m_nTriggerMode = 1;
    CaptureOne();
    EXPECT_EQ(m_adapter.WaitFrame(0), 3);
    EXPECT_GT(FpgaReads(*camera), 0);
}

// The camera record streams a type-24 camera with its own head.
TEST_F(CaptureTest, TheCameraRecordStreamsAType24Camera) {
    auto camera = m_bus.AddCameraWithProductId(static_cast<uint16_t>(T2ProductIdOfType(24)));
    CCameraUnit unit;
    ASSERT_EQ(unit.CreateCamera(24), 1);
    const int selected = unit.SelectDevice(0, 0);
    ASSERT_STREQ(unit.m_pT2Camera->GetOpenError(), L"");
    ASSERT_EQ(selected, 0);
    EXPECT_EQ(unit.GetMaxWidth(), 1600);
    EXPECT_EQ(unit.GetMaxHeight(), 1200);
    unit.StartCapture();
    std::vector<uint8_t> picture(1600 * 1200);
    std::vector<uint8_t> previous;
    int frames = 0;
    // A loaded machine may miss a few status waits: keep asking until five frames came.
    for (int i = 0; i < 200 && frames < 5; ++i) {
        if (unit.GetFrameStatus() != 3) continue;
        unit.GetImage(picture.data(), 0, 0, 0);
        EXPECT_NE(picture, previous) << "the scene moves";
        previous = picture;
        ++frames;
    }
    EXPECT_GE(frames, 5);
    EXPECT_EQ(camera->Width(), 1600);
    EXPECT_EQ(camera->Height(), 1200);
    unit.StopCapture();
    EXPECT_EQ(unit.DestroyAdapter(), 1);
}

}  // namespace

namespace {

// Trigger mode on the type-24 camera: a header-only capture takes up the frame counter, then a
// counted capture waits for the next triggered frame.
TEST_F(CaptureTest, TheType24CameraCapturesTriggeredFrames) {
    auto camera = m_bus.AddCameraWithProductId(0x3050);
    CCameraUnit unit;
    ASSERT_EQ(unit.CreateCamera(24), 1);
    ASSERT_EQ(unit.SelectDevice(0, 0), 0);
    CTavrelU3T2Base* adapter = unit.m_pT2Camera;
    ASSERT_EQ(adapter->SetTriggerMode(1, nullptr), 1);
    EXPECT_EQ(camera->FpgaRegister(36), 1);
    EXPECT_EQ(camera->BankRegister(0x8002), 1u) << "the head's trigger register";
    EXPECT_EQ(adapter->WaitFrame(60000), 3);
    EXPECT_EQ(adapter->SetTriggerMode(0, nullptr), 1);
    EXPECT_EQ(camera->BankRegister(0x8002), 0u);
    EXPECT_EQ(unit.DestroyAdapter(), 1);
}

}  // namespace

namespace {

TEST_F(CaptureTest, Pid33E0WaitsForItsCounterToLeaveZero) {
    auto camera = Opened(0x33E0);
    camera->SetFpgaRegister(8, 0);
    m_adapter.m_nTriggerMode = 0;
    ASSERT_EQ(m_adapter.StartCapture(1), 1);
    Sleep(50);  // a chance to send wrongly; on a slow machine the check only gets weaker
    EXPECT_EQ(camera->FramesSent(), 0u);
    EXPECT_TRUE(m_adapter.m_bRunning.load());
    camera->SetFpgaRegister(8, 1);
    ASSERT_TRUE(WaitStopped());
    EXPECT_EQ(m_adapter.WaitFrame(0), 3);
}

TEST_F(CaptureTest, APendingShutterIsAppliedBetweenFrames) {
    Opened(0x3200);
    EXPECT_EQ(m_adapter.SetShutterTime(55), 1);
    EXPECT_FALSE(m_head.Called("SetShutterTime 55"));
    CaptureOne();
    EXPECT_TRUE(m_head.Called("SetShutterTime 55"));
    EXPECT_EQ(m_adapter.m_bShutterPending.load(), 0);
}

}  // namespace

namespace {

// A clock for the stop tests: time moves as the manual clock's, but a pause of another thread
// that `hold` names stands still (in real time, bounded) while `hold` keeps saying so; then the
// pause counts as taken in full.
class HoldingClock final : public dv::IClock {
public:
    std::function<bool(DWORD milliseconds)> hold;
    std::atomic<bool> held{false};

    void Sleep(DWORD milliseconds) override {
        if (GetCurrentThreadId() != m_testThread && hold && hold(milliseconds)) {
            held = true;
            for (int i = 0; i < 60000 && hold(milliseconds); ++i) ::Sleep(1);
        }
        m_now.fetch_add(milliseconds);
    }
    DWORD TimeGetTime() override { return m_now.load(); }
    DWORD TickCount() override { return m_now.load(); }
    void BeginPeriod() override {}
    void EndPeriod() override {}

private:
    const DWORD m_testThread = GetCurrentThreadId();
    std::atomic<DWORD> m_now{1000};
};

// Waits (in real time, bounded) for a flag another thread sets.
bool WaitFor(const std::atomic<bool>& flag) {
    for (int i = 0; i < 60000 && !flag.load(); ++i) Sleep(1);
    return flag.load();
}

// A stop or a window change during the 0x32D0 head's 20 s recovery pause ends the pause: the
// capture thread pauses in steps and looks at the run flag between them. On the test's clock each
// takes its own waits and not the pause's: the stop its abort pause; the window change its 100 ms
// pause and its wait of at most 3 s for the thread's end (the thread ends only with the stop that
// follows), then the stop's.
TEST_F(CaptureTest, A32D0StopOrWindowChangeDuringTheRecoveryPauseEndsThePause) {
    struct Case {
        const char* what;
        int (*end)(TestAdapter& adapter);
        DWORD boundMs;
    };
    const Case cases[] = {
        {"stop", [](TestAdapter& a) { return a.StopCapture(0); }, 1000},
        {"window change", [](TestAdapter& a) { return a.SetCaptureWindow(0, 0, 320, 240, 0); }, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HoldingClock clock;
        dv::ScopedClock scope(clock);
        TestAdapter adapter(&m_head, testing_support::UniqueFx3MappingName());
        auto camera = OpenWith(adapter, 0x32D0);
        adapter.SetCaptureMode(0);
        ASSERT_EQ(adapter.AllocFrameBuffers(), 1);
        // The capture thread's only pauses of 50 ms or more are those of its recovery.
        clock.hold = [&adapter](DWORD milliseconds) { return milliseconds >= 50 && adapter.m_bRunning.load(); };
        camera->Faults().lostHeaders = 1;
        ASSERT_EQ(adapter.StartCapture(0), 1);
        ASSERT_TRUE(WaitFor(clock.held)) << "the recovery pause began";
        const DWORD before = clock.TimeGetTime();
        EXPECT_EQ(c.end(adapter), 1);
        EXPECT_FALSE(adapter.m_bRunning.load());
        const DWORD took = clock.TimeGetTime() - before;
        EXPECT_LE(took, c.boundMs) << "the pause ended with the " << c.what << " (20 s otherwise)";
        clock.hold = nullptr;
        adapter.Release();
        m_bus.RemoveCamera(camera->Path());
    }
}

// A transfer that never ends does not hold a stop: after its wait for the thread the stop aborts
// the transfer. Product id 0x32D0 once waited for its thread without limit.
TEST_F(CaptureTest, AStopEndsAStuckTransfer) {
    for (const uint16_t productId : {0x3100, 0x32D0}) {
        SCOPED_TRACE(productId);
        TestAdapter adapter(&m_head, testing_support::UniqueFx3MappingName());
        auto camera = OpenWith(adapter, productId);
        adapter.SetTimeout(-1);  // frames are waited for without limit
        camera->Faults().stuckFrames = 1;
        ASSERT_EQ(adapter.StartCapture(0), 1);
        for (int i = 0; i < 60000 && camera->Faults().stuckFrames.load(); ++i) Sleep(1);
        ASSERT_EQ(camera->Faults().stuckFrames.load(), 0) << "the frame's transfer began";
        auto stop = std::async(std::launch::async, [&adapter] { return adapter.StopCapture(0); });
        const bool stopped = stop.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        EXPECT_TRUE(stopped);
        if (!stopped) adapter.m_pController->AbortPipe();  // let the stuck test end
        EXPECT_EQ(stop.get(), 1);
        EXPECT_FALSE(adapter.m_bRunning.load());
        adapter.Release();
        m_bus.RemoveCamera(camera->Path());
    }
}

// The capture thread sets its end event before it clears its run flag. A window change of the
// 0x32D0 head takes the (auto-reset) event and then stops with abort; held between the two
// steps, the thread leaves a stop that waits for the event 30 s. The stop waits for the thread.
TEST_F(CaptureTest, AWindowChangeMeetingTheThreadBetweenEndEventAndRunFlagStopsAtOnce) {
    Opened(0x32D0);
    m_adapter.SetCaptureMode(1);
    std::atomic<bool> held{false};
    m_adapter.onThreadEndSignalled = [this, &held] {
        held = true;
        for (int i = 0; i < 60000 && m_adapter.m_bRunning.load(); ++i) Sleep(1);
    };
    ASSERT_EQ(m_adapter.StartCapture(1), 1);
    ASSERT_TRUE(WaitFor(held));
    auto change = std::async(std::launch::async, [this] { return m_adapter.SetCaptureWindow(0, 0, 320, 240, 0); });
    // Healthy, the change takes no time; the event's wait would take 30 s.
    EXPECT_EQ(change.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(change.get(), 1);
    EXPECT_FALSE(m_adapter.m_bRunning.load());
    m_adapter.onThreadEndSignalled = nullptr;
}

}  // namespace
