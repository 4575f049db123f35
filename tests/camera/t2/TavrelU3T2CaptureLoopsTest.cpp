// The capture loops of the frame-memory cameras and of product id 0x3042, with their retries.
#include <windows.h>

#include <string>
#include <vector>

#include "T2AdapterFixture.h"

namespace {

// These match the window the FakeHead constructor sets. Frames here are one byte per pixel, so a
// picture is width times height bytes, 307200.
constexpr int kFrameWidth = 640;  // the test head's window
constexpr int kFrameHeight = 480;

class CaptureLoopsTest : public T2AdapterFixture {
protected:
    // Polls m_bRunning once a millisecond up to 10000 times, about ten seconds, and reports
    // whether the capture thread cleared it.
    bool WaitStopped() {
        for (int i = 0; i < 10000 && m_adapter.m_bRunning.load(); ++i) Sleep(1);
        return !m_adapter.m_bRunning.load();
    }
    // Counts the requests with this control code that the camera saw since its logs were last
    // cleared.
    static int Requests(const dv::sim::SimFx3Camera& camera, DWORD code) {
        int n = 0;
        for (const auto& r : camera.Requests()) n += r.code == code;
        return n;
    }
};

TEST_F(CaptureLoopsTest, FrameMemoryCamerasReadTheirFrameFromCameraMemory) {
    auto camera = Opened(0x3310);
    std::vector<uint8_t> frame(kFrameWidth * kFrameHeight);
    for (size_t i = 0; i < frame.size(); ++i) {
        // The pattern adds the row index so that rows differ. For example, i = 641 gives 4487 + 1
        // = 4488, stored as 136.
        frame[i] = static_cast<uint8_t>(i * 7 + i / kFrameWidth);
        camera->SetMemoryByte(i, frame[i]);
    }
    m_adapter.SetCaptureMode(1);
    ASSERT_EQ(m_adapter.StartCapture(1), 1);
    ASSERT_TRUE(WaitStopped());
    // A published frame makes WaitFrame answer 3. The other tests get 1 after an error and 2 after
    // a header-only capture.
    EXPECT_EQ(m_adapter.WaitFrame(0), 3);
    std::vector<uint8_t> picture(frame.size());
    m_adapter.FetchFrame(picture.data(), 0, 0, 0, 1);
    EXPECT_EQ(picture, frame);
    EXPECT_GT(camera->MemoryCommands(), 0);
}

// Nine failed memory reads are retried and the frame still arrives. A tenth ends the capture with
// an error. Each failure is followed by one pipe reset, so the reset count equals the failures in
// both cases.
TEST_F(CaptureLoopsTest, FrameMemoryCamerasRetryNineTimesAndFailAtTheTenth) {
    struct Case {
        int failures;
        bool error;
    };
    for (const Case c : {Case{9, false}, Case{10, true}}) {
        auto camera = Opened(0x3310);
        m_adapter.SetCaptureMode(1);
        // Buffers are allocated and the logs cleared before the faults are set, so the requests of
        // the open and of the allocation are not counted.
        m_adapter.AllocFrameBuffers();
        camera->ClearLogs();
        camera->Faults().badStatus = c.failures;  // each memory read fails at its command block
        ASSERT_EQ(m_adapter.StartCapture(1), 1);
        ASSERT_TRUE(WaitStopped());
        EXPECT_EQ(m_adapter.WaitFrame(0), c.error ? 1 : 3) << c.failures;
        EXPECT_EQ(Requests(*camera, dv::kFx3IoctlResetPipe), c.failures) << "the transfer reset after each";
        camera->Faults().badStatus = 0;
        // Releasing and removing the camera lets the next case plug a fresh camera as instance 0.
        m_adapter.Release();
        m_bus.RemoveCamera(camera->Path());
    }
}

TEST_F(CaptureLoopsTest, HeaderOnlyCaptureOfAFrameMemoryCameraEndsAtOnce) {
    auto camera = Opened(0x3310);
    m_adapter.SetCaptureMode(3);
    ASSERT_EQ(m_adapter.StartCapture(3), 1);
    ASSERT_TRUE(WaitStopped());
    // Header-only mode never sends a memory command.
    EXPECT_EQ(camera->MemoryCommands(), 0);
    EXPECT_EQ(m_adapter.WaitFrame(0), 2);
}

TEST_F(CaptureLoopsTest, Pid3042StreamsOnItsSecondEndpoint) {
    auto camera = Opened(0x3042);
    camera->SetWindow(kFrameWidth, kFrameHeight);
    m_adapter.SetCaptureMode(1);
    ASSERT_EQ(m_adapter.StartCapture(1), 1);
    ASSERT_TRUE(WaitStopped());
    EXPECT_EQ(m_adapter.WaitFrame(0), 3);
    std::vector<uint8_t> picture(kFrameWidth * kFrameHeight), frame;
    m_adapter.FetchFrame(picture.data(), 0, 0, 0, 1);
    // The expected picture is the camera's rendering of the last frame it sent.
    camera->RenderFrame(camera->FramesSent(), &frame);
    EXPECT_EQ(picture, frame);
}

TEST_F(CaptureLoopsTest, Pid3042GivesUpAtItsEleventhFailure) {
    struct Case {
        int failures;
        bool error;
    };
    for (const Case c : {Case{10, false}, Case{11, true}}) {
        auto camera = Opened(0x3042);
        camera->SetWindow(kFrameWidth, kFrameHeight);
        m_adapter.SetCaptureMode(1);
        m_adapter.AllocFrameBuffers();
        camera->ClearLogs();
        camera->Faults().badStatus = c.failures;
        ASSERT_EQ(m_adapter.StartCapture(1), 1);
        ASSERT_TRUE(WaitStopped());
        EXPECT_EQ(m_adapter.WaitFrame(0), c.error ? 1 : 3) << c.failures;
        // The port reset count is 10 in both cases. With 10 failures each one is followed by a
        // reset. With 11, only the first ten are, and the eleventh gives up.
        EXPECT_EQ(Requests(*camera, dv::kFx3IoctlResetPort), 10) << "a port reset after each failure but the last";
        camera->Faults().badStatus = 0;
        m_adapter.Release();
        m_bus.RemoveCamera(camera->Path());
    }
}

// A header that announces another byte count than the frame size: the camera and the adapter
// disagree on the window, or the stream lost its alignment. Only a frame of the frame size is
// published (a slot never written holds zeros); the synchronous capture reports the others as
// failed.
TEST_F(CaptureLoopsTest, OnlyAFrameOfTheAnnouncedFrameSizeIsPublished) {
    // This is 307200 bytes, the frame size the adapter must compute from the head's window before
    // the announcement is set.
    constexpr int kFrame = kFrameWidth * kFrameHeight;
    struct Case {
        const char* what;
        int announced;
        bool published;
    };
    const Case cases[] = {
        {"one byte short", kFrame - 1, false},
        {"nothing", 0, false},
        {"more than the frame, within the buffer", kFrame + 4096, false},
        {"the frame size", kFrame, true},
    };
    // Every case runs on both product ids with a TestAdapter of its own, so ring state from one
    // case never reaches the next.
    for (const uint16_t productId : {0x3100, 0x32D0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (productId == 0x32D0 ? " 0x32D0" : " 0x3100"));
            TestAdapter adapter(&m_head, testing_support::UniqueFx3MappingName());
            auto camera = OpenWith(adapter, productId);
            adapter.SetCaptureMode(1);
            ASSERT_EQ(adapter.AllocFrameBuffers(), 1);
            ASSERT_EQ(adapter.m_nFrameSize, kFrame);
            camera->SetAnnouncedBytes(c.announced);

            ASSERT_EQ(adapter.StartCapture(1), 1);
            for (int i = 0; i < 10000 && adapter.m_bRunning.load(); ++i) Sleep(1);
            ASSERT_FALSE(adapter.m_bRunning.load());
            EXPECT_EQ(adapter.WaitFrame(0), c.published ? 3 : 1);
            // The picture is prefilled with 0xEE, so reading zeros proves FetchFrame copied the
            // unwritten slot instead of leaving the buffer untouched.
            std::vector<uint8_t> picture(kFrame, 0xEE), frame;
            adapter.FetchFrame(picture.data(), 0, 0, 0, 1);
            if (c.published) {
                camera->RenderFrame(camera->FramesSent(), &frame);
                EXPECT_EQ(picture, frame);
            } else {
                EXPECT_EQ(picture, std::vector<uint8_t>(kFrame, 0)) << "no frame came into the ring";
            }

            // The synchronous capture reads into slot 0 itself: its error flag tells.
            const uint32_t sent = camera->FramesSent();
            // The return value is not checked. The test checks only that frames were sent and how
            // the error flag was left.
            adapter.CaptureOnce();
            EXPECT_GT(camera->FramesSent(), sent) << "frames came";
            EXPECT_EQ(adapter.m_bCaptureError.load(), c.published ? 0 : 1) << "the synchronous capture";
            adapter.Release();
            m_bus.RemoveCamera(camera->Path());
        }
    }
}

}  // namespace

namespace {

using CaptureOnceTest = CaptureLoopsTest;

TEST_F(CaptureOnceTest, ReadsOneFrameIntoSlotZeroOnTheCallersThread) {
    auto camera = Opened(0x3100);
    // Without frame buffers CaptureOnce returns 2 and reads nothing.
    EXPECT_EQ(m_adapter.CaptureOnce(), 2) << "no buffers yet";
    ASSERT_EQ(m_adapter.AllocFrameBuffers(), 1);
    EXPECT_EQ(m_adapter.CaptureOnce(), 0);
    EXPECT_EQ(m_adapter.m_bCaptureError.load(), 0);
    std::vector<uint8_t> picture(kFrameWidth * kFrameHeight), frame;
    // CopyLatestFrame hands back slot 0, where CaptureOnce wrote the frame.
    EXPECT_EQ(m_adapter.CopyLatestFrame(picture.data(), 0, 0, 0, 1), 0);
    camera->RenderFrame(camera->FramesSent(), &frame);
    EXPECT_EQ(picture, frame);

    // With this many lost headers no frame arrives. CaptureOnce still returns 0, and the failure
    // shows only in m_bCaptureError.
    camera->Faults().lostHeaders = 1000000;
    EXPECT_EQ(m_adapter.CaptureOnce(), 0);
    EXPECT_EQ(m_adapter.m_bCaptureError.load(), 1) << "no frame came";
    camera->Faults().lostHeaders = 0;
}

TEST_F(CaptureOnceTest, Pid32D0TriesFiveTimes) {
    auto camera = Opened(0x32D0);
    camera->SetWindow(kFrameWidth, kFrameHeight);
    ASSERT_EQ(m_adapter.AllocFrameBuffers(), 1);
    // Four lost headers leave the fifth try to find a frame, so the call returns 0. Five lost
    // headers exhaust all five tries, and it returns 1 with the error flag set.
    camera->Faults().lostHeaders = 4;
    EXPECT_EQ(m_adapter.CaptureOnce(), 0);
    camera->Faults().lostHeaders = 5;
    EXPECT_EQ(m_adapter.CaptureOnce(), 1);
    EXPECT_EQ(m_adapter.m_bCaptureError.load(), 1);
}

}  // namespace
