// The USB 2.0 adapter base against the simulated camera: probing and device paths, geometry and
// buffers, the commands, streaming with frame status and frame copies, start and stop cycles,
// absent and vanishing devices, synchronous frame reads and the no-camera adapter.
#include <gtest/gtest.h>
#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <memory>
#include <vector>

#include "Usb2SimFixture.h"
#include "support/WaitUntil.h"
#include "camera/usb2/TavrelDummy.h"
#include "sim/SimScene.h"

using namespace usb2test;

namespace {

class Usb2Adapter : public Usb2SimTest {
protected:
    // Polls the frame status until it answers something other than 0 and 2, bounded.
    int WaitStatus(CQVMSdkLib& adapter) {
        for (int i = 0; i < 20000; ++i) {
            int status = adapter.GetFrameStatus();
            if (status == 1 || status == 3) return status;
            Sleep(1);
        }
        return -1;
    }
    // The raw picture of frame n as the adapter copies it.
    std::vector<unsigned char> ExpectedPicture(const dv::sim::SimUsb2Camera& camera, uint32_t n) {
        const dv::sim::SimFrameFormat f = camera.FrameFormat(false);
        std::vector<unsigned char> frame(f.readout.lineLength * f.readout.frameLines);
        dv::sim::RenderSimFrame(f, n, frame.data(), frame.size());
        std::vector<unsigned char> picture;
        for (int y = 0; y < f.readout.lines; ++y) {
            const unsigned char* line =
                frame.data() + (f.readout.firstLine + y) * f.readout.lineLength + f.readout.lineOffset;
            picture.insert(picture.end(), line, line + f.readout.pictureWidth);
        }
        return picture;
    }
};

// The value a new handle gets: the lowest free slot of the handle table, so a handle left open
// by a cycle shows as a higher value.
uintptr_t NextHandleValue() {
    HANDLE probe = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CloseHandle(probe);
    return reinterpret_cast<uintptr_t>(probe);
}

int ThreadsOfThisProcess() {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    int count = 0;
    for (BOOL more = Thread32First(snap, &entry); more; more = Thread32Next(snap, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    CloseHandle(snap);
    return count;
}

TEST_F(Usb2Adapter, ProbeFindsTheDeviceFilesThatExist) {
    AddCamera(0);
    AddCamera(2);
    TestAdapter adapter;
    for (int n = 0; n < 8; ++n) EXPECT_EQ(adapter.IsDeviceAvailable(n), n == 0 || n == 2) << n;
    EXPECT_EQ(adapter.IsDeviceAvailable(8), 0);
    EXPECT_EQ(adapter.GetDeviceNumber(), 0);
    EXPECT_EQ(m_bus.OpenHandles(), 0);  // each probe handle closed at once
}

TEST_F(Usb2Adapter, DevicePathsUpToEightAreAccepted) {
    TestAdapter adapter;
    EXPECT_EQ(adapter.SetDevicePath(8), USB2_OK);
    EXPECT_STREQ(adapter.GetDevicePath(), "\\\\.\\vlmu2test-8");
    EXPECT_EQ(adapter.GetDeviceNumber(), 8);
    EXPECT_EQ(adapter.SetDevicePath(9), USB2_BAD_DEVICE_NUMBER);
    EXPECT_EQ(adapter.SetDevicePath(-1), USB2_BAD_DEVICE_NUMBER);
    EXPECT_EQ(adapter.GetDeviceNumber(), 8);
    EXPECT_EQ(adapter.SelectDevice(9), USB2_BAD_DEVICE_NUMBER);
}

TEST_F(Usb2Adapter, BufferSizesFollowTheGeometry) {
    auto camera = AddCamera();
    TestAdapter adapter;
    ASSERT_EQ(adapter.SelectDevice(0), USB2_OK);
    // 1339 x 1038 bytes round up to 1358 x 1024; every slot holds two transfers.
    ASSERT_EQ(adapter.AllocFrameBuffers(1339, 50, 1280, 1040, 10, 1028, 10), USB2_OK);
    EXPECT_EQ(adapter.GetUsedBytes(), 1339 * 1038);
    EXPECT_EQ(adapter.GetTransferBytes(), 1390592);
    EXPECT_EQ(adapter.GetSlotSize(), 2 * 1390592);
    EXPECT_EQ(adapter.GetFrameBytes(), 1339 * 1040);
    EXPECT_EQ(adapter.m_nBufferCount, 10);
    EXPECT_EQ(camera->TransferBytes(), 1390592u);  // command 9 with the transfer bytes
    EXPECT_EQ(camera->SentPackets().back(), Packet({9, 0x00, 0x38, 0x15, 0x00}));
}

TEST_F(Usb2Adapter, InterlacedFramesHoldBothFields) {
    AddCamera();
    TestAdapter adapter;
    ASSERT_EQ(adapter.SelectDevice(0), USB2_OK);
    adapter.SetInterlace(1);
    // Field lines total 263, field start 20, 240 lines per field.
    ASSERT_EQ(adapter.AllocFrameBuffers(1716, 244, 1440, 263, 20, 240, 10), USB2_OK);
    EXPECT_EQ(adapter.FrameLines(), 263 + 20 + 240);
    EXPECT_EQ(adapter.GetPictureLines(), 480);
    EXPECT_EQ(adapter.FirstLine(), 263 + 20 - 240);
    EXPECT_EQ(adapter.GetUsedBytes(), 1716 * (43 + 480));
    EXPECT_EQ(adapter.GetTransferBytes() % 1024, 0);
}

// A layout with the sizes the buffers have keeps them and clears them, as new ones would be; the
// frame size goes to the device again. Other sizes (window, ring, picture width) get new buffers.
TEST_F(Usb2Adapter, ALayoutOfTheSameSizesClearsTheBuffersInPlace) {
    auto camera = AddCamera();
    TestAdapter adapter;
    ASSERT_EQ(adapter.SelectDevice(0), USB2_OK);
    struct Case {
        const char* name;
        int length, offset, width, frameLines, lines, ring;
        bool kept;
    };
    const Case cases[] = {
        {"the same layout", 200, 24, 160, 130, 120, 4, true},
        {"another offset, same sizes", 200, 30, 160, 130, 120, 4, true},
        {"more lines", 200, 24, 160, 140, 130, 4, false},
        {"a longer ring", 200, 24, 160, 130, 120, 5, false},
        {"a narrower picture", 200, 24, 150, 130, 120, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(adapter.AllocFrameBuffers(200, 24, 160, 130, 4, 120, 4), USB2_OK);
        const int slotSize = adapter.GetSlotSize();
        std::vector<const unsigned char*> slots;
        for (int i = 0; i < 4; ++i) {
            slots.push_back(adapter.GetRingSlot(i));
            std::memset(const_cast<unsigned char*>(slots.back()), 0x5A, static_cast<size_t>(slotSize));
        }
        std::memset(const_cast<unsigned char*>(adapter.GetTransferBuffer()), 0x5A, static_cast<size_t>(slotSize));
        const size_t sent = camera->SentPackets().size();
        ASSERT_EQ(adapter.AllocFrameBuffers(c.length, c.offset, c.width, c.frameLines, 4, c.lines, c.ring), USB2_OK);
        // (New buffers may come back at the same address: only the kept ones are checked.)
        if (c.kept) {
            EXPECT_EQ(adapter.GetRingSlot(0), slots[0]);
        }
        EXPECT_EQ(camera->SentPackets().size(), sent + 1) << "the frame size is sent again";
        const int newSlot = adapter.GetSlotSize();
        for (int i = 0; i < c.ring; ++i) {
            const unsigned char* slot = adapter.GetRingSlot(i);
            ASSERT_NE(slot, nullptr);
            EXPECT_EQ(std::count(slot, slot + newSlot, 0), newSlot) << "slot " << i;
        }
        const unsigned char* transfer = adapter.GetTransferBuffer();
        EXPECT_EQ(std::count(transfer, transfer + newSlot, 0), newSlot);
    }
}

TEST_F(Usb2Adapter, RefusedGeometriesKeepTheOldBuffers) {
    AddCamera();
    TestAdapter adapter;
    ASSERT_EQ(adapter.SelectDevice(0), USB2_OK);
    const unsigned char* slot = adapter.GetRingSlot(0);
    const int transfer = adapter.GetTransferBytes();
    struct Case {
        int length, offset, width, frameLines, start, lines, ring, result;
    };
    const Case cases[] = {
        {100, 0, 80, 50, 0, 40, 1, USB2_BAD_WINDOW},   // ring of one
        {100, 0, 101, 50, 0, 40, 4, USB2_BAD_WIDTH},   // wider than the line
        {0, 0, 1, 50, 0, 40, 4, USB2_BAD_WIDTH},
        {100, 0, 0, 50, 0, 40, 4, USB2_BAD_WIDTH},
        {100, 0, 80, 50, 20, 40, 4, USB2_BAD_LINES},   // start + lines beyond the frame
        {100, 0, 80, 0, 0, 40, 4, USB2_BAD_LINES},
        {100, 0, 80, 50, 0, 0, 1, USB2_BAD_LINES},     // lines before ring
    };
    for (const Case& c : cases) {
        EXPECT_EQ(adapter.AllocFrameBuffers(c.length, c.offset, c.width, c.frameLines, c.start,
                                            c.lines, c.ring),
                  c.result)
            << c.length << " " << c.width << " " << c.ring;
        EXPECT_EQ(adapter.GetRingSlot(0), slot);
        EXPECT_EQ(adapter.GetTransferBytes(), transfer);
    }
}

TEST_F(Usb2Adapter, CommandsSendTheirPackets) {
    auto camera = AddCamera();
    TestAdapter adapter;
    ASSERT_EQ(adapter.SelectDevice(0), USB2_OK);
    camera->ClearCalls();
    EXPECT_EQ(adapter.SendInitCommand(), 1);
    EXPECT_EQ(adapter.SendStartCommand(), 1);
    EXPECT_EQ(adapter.SetBitMode16(1), 1);
    EXPECT_EQ(adapter.GetBitMode16(), 1);
    adapter.SetTimeout(60000);
    EXPECT_EQ(adapter.GetTimeout(), 60000);
    const std::vector<dv::sim::SimPacket> expected = {Packet({6}), Packet({1}), Packet({10, 1})};
    EXPECT_EQ(camera->SentPackets(), expected);
    EXPECT_EQ(camera->TimeoutMs(), 60000u);
    EXPECT_EQ(camera->InitCount(), 1);
    EXPECT_TRUE(camera->SixteenBit());
    EXPECT_EQ(m_bus.OpenHandles(), 0);  // every command opened and closed its own handle
    EXPECT_EQ(adapter.SetColorMode(5), 1);
    EXPECT_EQ(adapter.GetColorMode(), 1);
    adapter.SetColorMode(2);
    EXPECT_EQ(adapter.GetColorMode(), 2);
}

TEST_F(Usb2Adapter, CommandsToAnAbsentDeviceReportFailure) {
    TestAdapter adapter;
    ASSERT_EQ(adapter.SelectDevice(3), USB2_OK);  // buffers only: no exchange succeeds
    EXPECT_EQ(adapter.SendInitCommand(), 0);
    EXPECT_EQ(adapter.SendStartCommand(), 0);
}

TEST_F(Usb2Adapter, FrameStatusReportsEachNewFrameOnce) {
    TestAdapter adapter;
    ASSERT_EQ(adapter.SelectDevice(0), USB2_OK);
    CaptureThreadBlock& b = adapter.Block();
    EXPECT_EQ(adapter.GetFrameStatus(), 0);  // stopped
    b.stopFlag = 0;
    b.ringCount = 10;
    b.writeIndex = 0;
    b.readIndex = 9;
    EXPECT_EQ(adapter.GetFrameStatus(), 3);  // w = 10, newest finished slot 9
    EXPECT_EQ(b.readIndex, 9);
    EXPECT_EQ(adapter.GetFrameStatus(), 2);  // the same frame is not reported again
    b.frames = 1;
    b.writeIndex = 3;
    EXPECT_EQ(adapter.GetFrameStatus(), 3);
    EXPECT_EQ(b.readIndex, 2);
    b.readIndex = 3;  // the copy moved past it
    b.frames = 2;
    EXPECT_EQ(adapter.GetFrameStatus(), 2);  // nothing newer than the read index
    b.errorFlag = 1;
    EXPECT_EQ(adapter.GetFrameStatus(), 1);
    b.errorFlag = 0;
    b.stopFlag = 1;
}

TEST_F(Usb2Adapter, StreamsHundredsOfFramesInOrderWithExactCopies) {
    auto camera = AddCamera();
    TestAdapter adapter;
    ASSERT_EQ(adapter.SelectDevice(0), USB2_OK);
    ASSERT_EQ(adapter.StartCapture(), USB2_OK);
    EXPECT_EQ(adapter.StartCapture(), USB2_RUNNING);  // changes nothing
    // The ring is never replaced under the running thread.
    EXPECT_EQ(adapter.AllocFrameBuffers(200, 24, 160, 130, 4, 120, 4), USB2_RUNNING);
    EXPECT_EQ(adapter.m_nBufferCount, 10);
    const dv::sim::SimFrameFormat format = camera->FrameFormat(false);
    std::vector<unsigned char> picture(kSmallReadout.pictureWidth * kSmallReadout.lines);
    long long last = -1;
    int delivered = 0, checked = 0;
    while (delivered < 300) {
        ASSERT_EQ(WaitStatus(adapter), 3) << delivered;
        const int slot = adapter.GetCaptureBlock().readIndex.load();
        const uint32_t n = dv::sim::SimFrameNumber(format, adapter.GetRingSlot(slot));
        ASSERT_GT(static_cast<long long>(n), last);  // newer than the frame before
        last = n;
        ASSERT_EQ(adapter.GetImage(picture.data(), 0, 0, 1), USB2_OK);
        if (delivered % 25 == 0) {  // the copy is the frame's picture, blanking stripped
            ASSERT_EQ(picture, ExpectedPicture(*camera, n)) << n;
            ++checked;
        }
        ++delivered;
    }
    EXPECT_EQ(checked, 12);
    EXPECT_GT(adapter.GetFrameRate(), 0.0f);  // the manual clock ran 50 ms per frame
    EXPECT_EQ(adapter.StopCapture(), USB2_OK);
    EXPECT_EQ(adapter.GetFrameStatus(), 0);
    EXPECT_GT(adapter.GetLastRunTime(), 1000);
    EXPECT_EQ(m_bus.OpenHandles(), 0);
    EXPECT_EQ(adapter.GetImage(nullptr, 0, 0, 1), USB2_NO_BUFFER);
}

// A waiter on the frame signal wakes for the frames (no polling: without a signal the loop would
// never end), when the capture thread ends on a vanished camera, and when it is released.
TEST_F(Usb2Adapter, TheFrameSignalWakesAWaiterForFramesForTheEndAndOnRelease) {
    auto camera = AddCamera();
    TestAdapter adapter;
    ASSERT_EQ(adapter.SelectDevice(0), USB2_OK);
    ASSERT_EQ(adapter.StartCapture(), USB2_OK);
    for (int reported = 0; reported < 5;) {
        ASSERT_TRUE(adapter.WaitFrameSignal(testing_support::kGenerousWaitMs)) << reported;
        if (adapter.GetFrameStatus() == 3) ++reported;
    }
    camera->Faults().unplugAfterImageReads = 0;
    int status = 0;
    for (int wakes = 0; status != 1 && wakes < 1000; ++wakes) {
        ASSERT_TRUE(adapter.WaitFrameSignal(testing_support::kGenerousWaitMs)) << wakes;
        status = adapter.GetFrameStatus();
    }
    EXPECT_EQ(status, 1) << "the thread's end woke the waiter and the status tells the error";
    adapter.StopCapture();

    // Nothing streams now: only the release ends a wait whose bound is far past the test's own.
    while (adapter.WaitFrameSignal(0)) {
    }
    std::atomic<bool> woke{false};
    std::thread waiter([&] { woke = adapter.WaitFrameSignal(600000); });
    adapter.ReleaseFrameWait();
    const bool ended = testing_support::WaitUntil([&] { return woke.load(); });
    if (!ended) adapter.GetCaptureBlock().frameSignal->Set();  // let the waiter go; the test fails
    waiter.join();
    EXPECT_TRUE(ended);
}

TEST_F(Usb2Adapter, StartAndStopAHundredTimesLeaveNoHandleOrThread) {
    AddCamera();
    TestAdapter adapter;
    ASSERT_EQ(adapter.SelectDevice(0), USB2_OK);
    // One cycle first, so that lazily made system objects exist before counting.
    ASSERT_EQ(adapter.StartCapture(), USB2_OK);
    ASSERT_EQ(adapter.StopCapture(), USB2_OK);
    const uintptr_t handleBefore = NextHandleValue();
    const int threadsBefore = ThreadsOfThisProcess();
    ASSERT_GT(threadsBefore, 0);
    // A thread left running or a handle left open shows in the counts.
    ASSERT_EQ(adapter.StartCapture(), USB2_OK);
    EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore + 1);
    EXPECT_GT(NextHandleValue(), handleBefore);  // the thread and its end event are open
    ASSERT_EQ(adapter.StopCapture(), USB2_OK);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(adapter.StartCapture(), USB2_OK) << i;
        if (i % 2) {  // every other stop mid-stream
            ASSERT_EQ(WaitStatus(adapter), 3) << i;
        }
        ASSERT_EQ(adapter.StopCapture(), USB2_OK) << i;
        ASSERT_EQ(m_bus.OpenHandles(), 0) << i;
    }
    EXPECT_EQ(NextHandleValue(), handleBefore);
    EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore);
}

TEST_F(Usb2Adapter, StartAndStopWithTheSystemClock) {
    AddCamera();
    dv::SystemClock system;
    dv::ScopedClock real(system);
    TestAdapter adapter;
    ASSERT_EQ(adapter.SelectDevice(0), USB2_OK);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(adapter.StartCapture(), USB2_OK);
        ASSERT_EQ(WaitStatus(adapter), 3);
        const DWORD start = GetTickCount();
        ASSERT_EQ(adapter.StopCapture(), USB2_OK);
        EXPECT_LT(GetTickCount() - start, 1000u);  // within about one frame
    }
    dv::SetClock(&m_clock);
}

TEST_F(Usb2Adapter, AnAbsentDeviceIsReportedAsAnError) {
    TestAdapter adapter;
    ASSERT_EQ(adapter.SelectDevice(4), USB2_OK);  // buffers, no device behind the path
    ASSERT_EQ(adapter.StartCapture(), USB2_OK);
    EXPECT_EQ(WaitStatus(adapter), 1);            // not "stopped" for ever
    EXPECT_EQ(adapter.StopCapture(), USB2_OPEN_FAILED);
    EXPECT_EQ(adapter.GetLastRunTime(), 0);
    EXPECT_EQ(adapter.GetFrameStatus(), 0);
    EXPECT_EQ(adapter.StopCapture(), USB2_OK);   // nothing left to collect
}

TEST_F(Usb2Adapter, AThreadThatEndedByItselfIsCollectedWithItsCode) {
    auto camera = AddCamera();
    TestAdapter adapter;
    ASSERT_EQ(adapter.SelectDevice(0), USB2_OK);
    camera->Faults().unplugAfterImageReads = 30;  // the camera goes away mid-stream
    ASSERT_EQ(adapter.StartCapture(), USB2_OK);
    int status;
    while ((status = WaitStatus(adapter)) == 3) adapter.GetImage(std::vector<unsigned char>(
        kSmallReadout.pictureWidth * kSmallReadout.lines).data(), 0, 0, 1);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(adapter.GetCaptureBlock().frames, 31);
    EXPECT_EQ(adapter.StopCapture(), USB2_TRANSFER_FAILED);
    EXPECT_EQ(adapter.GetFrameStatus(), 0);
    EXPECT_EQ(m_bus.OpenHandles(), 0);

    // A new start after the camera came back works; a start without a stop collects the old run.
    camera->Plug();
    camera->Faults().unplugAfterImageReads = 2;
    ASSERT_EQ(adapter.StartCapture(), USB2_OK);
    while (adapter.GetCaptureBlock().stopFlag.load() == 0) Sleep(1);
    camera->Plug();
    ASSERT_EQ(adapter.StartCapture(), USB2_OK);
    EXPECT_EQ(WaitStatus(adapter), 3);
    EXPECT_EQ(adapter.StopCapture(), USB2_OK);
}

// A camera that went away with its image reads is back once its replug time has passed, and a
// new probe of its device number sees it (the probe of the constructor is kept until then).
TEST_F(Usb2Adapter, AnUnpluggedCameraComesBackAfterItsReplugTimeAndTheProbeSeesIt) {
    auto camera = AddCamera();
    TestAdapter adapter;
    ASSERT_EQ(adapter.SelectDevice(0), USB2_OK);
    EXPECT_EQ(adapter.ProbeDevice(0), 1);
    EXPECT_EQ(adapter.ProbeDevice(1), 0);
    EXPECT_EQ(adapter.ProbeDevice(8), 0);
    camera->Faults().unplugAfterImageReads = 0;
    camera->Faults().replugAfterMs = 60000;
    ASSERT_EQ(adapter.StartCapture(), USB2_OK);
    EXPECT_EQ(WaitStatus(adapter), 1);
    adapter.StopCapture();
    EXPECT_FALSE(camera->Plugged());
    EXPECT_EQ(adapter.ProbeDevice(0), 0);
    EXPECT_EQ(adapter.IsDeviceAvailable(0), 0);
    m_clock.Advance(60000);
    EXPECT_TRUE(camera->Plugged());
    EXPECT_EQ(adapter.ProbeDevice(0), 1);
    EXPECT_EQ(adapter.IsDeviceAvailable(0), 1);
    EXPECT_EQ(adapter.GetDeviceNumber(), 0) << "the selection stays";
}

// The manual clock with a look at each reading of the timer: the capture thread reads it right
// after it passed a slot, so the look sees the adapter as a capture loop polling then would.
class LookingClock final : public dv::IClock {
public:
    LookingClock(dv::ManualClock& clock, std::function<void()> look)
        : m_clock(clock), m_look(std::move(look)) {}
    void Sleep(DWORD milliseconds) override { m_clock.Sleep(milliseconds); }
    DWORD TimeGetTime() override {
        m_look();
        return m_clock.TimeGetTime();
    }
    DWORD TickCount() override { return m_clock.TickCount(); }
    void BeginPeriod() override { m_clock.BeginPeriod(); }
    void EndPeriod() override { m_clock.EndPeriod(); }

private:
    dv::ManualClock& m_clock;
    std::function<void()> m_look;
};

// The slot of a failed image read is passed on but holds no frame: a frame status taken the
// moment the capture thread has passed it reports the error, not a new frame.
TEST_F(Usb2Adapter, TheSlotOfAFailedReadIsNeverReportedAsANewFrame) {
    auto camera = AddCamera();
    TestAdapter adapter;
    ASSERT_EQ(adapter.SelectDevice(0), USB2_OK);
    std::atomic<int> seen{-1};  // the status when the failed slot was first passed
    LookingClock clock(m_clock, [&] {
        if (adapter.Block().writeIndex.load() != 0 && seen.load() == -1)
            seen = adapter.GetFrameStatus();
    });
    dv::SetClock(&clock);
    camera->Faults().unplugAfterImageReads = 0;
    ASSERT_EQ(adapter.StartCapture(), USB2_OK);
    const bool ended =
        testing_support::WaitUntil([&] { return adapter.Block().stopFlag.load() == 1; });
    adapter.StopCapture();
    dv::SetClock(&m_clock);
    ASSERT_TRUE(ended);
    EXPECT_EQ(adapter.Block().frames.load(), 1);  // the failed read still counts
    EXPECT_EQ(seen.load(), 1);
}

TEST_F(Usb2Adapter, AStopThatTimesOutKeepsTheRingUntilTheThreadHasEnded) {
    auto camera = AddCamera();
    TestAdapter adapter;
    ASSERT_EQ(adapter.SelectDevice(0), USB2_OK);
    adapter.SetTimeout(100);  // the stop waits the timeout and two seconds
    camera->Faults().stallNextImageReadMs = 3000;
    ASSERT_EQ(adapter.StartCapture(), USB2_OK);
    while (!camera->Faults().stalling.load()) Sleep(1);
    const DWORD start = GetTickCount();
    EXPECT_EQ(adapter.StopCapture(), USB2_TRANSFER_FAILED);  // bounded, not hanging
    EXPECT_LT(GetTickCount() - start, 2900u);
    EXPECT_EQ(adapter.StartCapture(), USB2_RUNNING);
    EXPECT_EQ(adapter.AllocFrameBuffers(200, 24, 160, 130, 4, 120, 4), USB2_RUNNING);
    while (camera->Faults().stalling.load()) Sleep(1);
    EXPECT_EQ(adapter.StopCapture(), USB2_OK);  // collected once it has ended
    EXPECT_EQ(m_bus.OpenHandles(), 0);
}

TEST_F(Usb2Adapter, StreamingWithoutASelectionIsRefused) {
    TestAdapter adapter;  // never selected: no buffers, no path
    EXPECT_EQ(adapter.StartCapture(), USB2_OPEN_FAILED);
    EXPECT_EQ(adapter.GetFrameStatus(), 1);
    unsigned char pixels[16];
    EXPECT_EQ(adapter.GetImage(pixels, 0, 0, 1), USB2_OPEN_FAILED);
    EXPECT_EQ(adapter.GetLastImage(pixels, 0, 0, 1), USB2_OPEN_FAILED);
    EXPECT_EQ(adapter.ReadFrameSync(), USB2_OPEN_FAILED);
    EXPECT_EQ(adapter.StopCapture(), USB2_OPEN_FAILED);
    EXPECT_EQ(adapter.GetFrameStatus(), 0);
    EXPECT_EQ(adapter.StopCapture(), USB2_OK);  // on a stopped adapter
}

TEST_F(Usb2Adapter, SynchronousReadsKeepTheirHandleUntilAFailureOrAStop) {
    auto camera = AddCamera();
    TestAdapter adapter;
    ASSERT_EQ(adapter.SelectDevice(0), USB2_OK);
    adapter.SetSecondPair(1);
    std::vector<unsigned char> picture(kSmallReadout.pictureWidth * kSmallReadout.lines);
    for (uint32_t n = 0; n < 3; ++n) {
        ASSERT_EQ(adapter.ReadFrameSync(), USB2_OK);
        EXPECT_EQ(adapter.GetCaptureResult(), USB2_OK);
        EXPECT_EQ(m_bus.OpenHandles(), 1);  // the stream handle stays open
        ASSERT_EQ(adapter.GetLastImage(picture.data(), 0, 0, 1), USB2_OK);
        EXPECT_EQ(picture, ExpectedPicture(*camera, n));
    }
    EXPECT_EQ(camera->Calls().back().code, kIoctlUsb2SendEx);
    EXPECT_EQ(camera->Calls().back().size, static_cast<DWORD>(adapter.GetTransferBytes()));

    camera->Faults().failImageReads = 1;
    EXPECT_EQ(adapter.ReadFrameSync(), USB2_TRANSFER_FAILED);
    EXPECT_EQ(adapter.StreamHandle(), nullptr);  // closed; the next read opens it again
    EXPECT_EQ(adapter.ReadFrameSync(), USB2_OK);
    EXPECT_EQ(adapter.StopCapture(), USB2_OK);
    EXPECT_EQ(m_bus.OpenHandles(), 0);

    camera->Unplug();
    EXPECT_EQ(adapter.ReadFrameSync(), USB2_OPEN_FAILED);
    EXPECT_EQ(adapter.GetCaptureResult(), USB2_TRANSFER_FAILED);
}

TEST_F(Usb2Adapter, SixteenBitStreamsReadTwiceTheTransferBytes) {
    auto camera = AddCamera();
    TestAdapter adapter;
    ASSERT_EQ(adapter.SelectDevice(0), USB2_OK);
    adapter.SetBitMode16(1);
    ASSERT_EQ(adapter.StartCapture(), USB2_OK);
    ASSERT_EQ(WaitStatus(adapter), 3);
    EXPECT_EQ(adapter.StopCapture(), USB2_OK);
    EXPECT_EQ(adapter.GetCaptureBlock().bytesPerFrame, 2 * adapter.GetTransferBytes());
    for (const dv::sim::SimUsb2Call& call : camera->Calls())
        if (call.pipe == 2) {
            EXPECT_EQ(call.size, static_cast<DWORD>(2 * adapter.GetTransferBytes()));
        }
}

TEST_F(Usb2Adapter, DestroyingThroughTheBaseStopsARunningCapture) {
    AddCamera();
    std::unique_ptr<CQVMSdkLib> adapter = std::make_unique<TestAdapter>();
    ASSERT_EQ(adapter->SelectDevice(0), USB2_OK);
    ASSERT_EQ(adapter->StartCapture(), USB2_OK);
    adapter.reset();
    EXPECT_EQ(m_bus.OpenHandles(), 0);
}

TEST_F(Usb2Adapter, TheNoCameraAdapterOpensNothing) {
    auto dummy = std::make_unique<CTavrelDummy>();
    EXPECT_STREQ(dummy->GetDevicePath(), "");
    EXPECT_EQ(dummy->GetFrameStatus(), 0);
    EXPECT_EQ(dummy->SendInitCommand(), 0);
    EXPECT_EQ(dummy->SendStartCommand(), 0);
    unsigned char pixels[4];
    EXPECT_NE(dummy->GetImage(pixels, 0, 0, 1), USB2_OK);
    EXPECT_EQ(dummy->GetRingSlot(0), nullptr);
    std::unique_ptr<CQVMSdkLib> base = std::move(dummy);
    base.reset();
    EXPECT_EQ(m_bus.OpenHandles(), 0);
}

TEST_F(Usb2Adapter, BayerPhaseFollowsTheWindowAndMirrors) {
    struct PhaseAdapter : TestAdapter {
        int Phase(int x, int y, int w, int h, int mirrorH, int mirrorV) {
            m_nWindowX = x, m_nWindowY = y, m_nWindowWidth = w, m_nWindowHeight = h;
            m_bMirrorH = mirrorH, m_bMirrorV = mirrorV;
            return GetBayerPhase();
        }
    } adapter;
    EXPECT_EQ(adapter.Phase(0, 0, 640, 480, 0, 0), 0);
    EXPECT_EQ(adapter.Phase(1, 0, 640, 480, 0, 0), 2);
    EXPECT_EQ(adapter.Phase(0, 1, 640, 480, 0, 0), 1);
    EXPECT_EQ(adapter.Phase(0, 0, 640, 480, 1, 0), 2);  // last column 639 is odd
    EXPECT_EQ(adapter.Phase(0, 0, 640, 481, 0, 1), 0);  // last row 480 is even
    EXPECT_EQ(adapter.CheckRect(0, 0, 199, 129), USB2_OK);
    EXPECT_EQ(adapter.CheckRect(0, 0, 1339, 10), USB2_BAD_RECT);
}

}  // namespace
