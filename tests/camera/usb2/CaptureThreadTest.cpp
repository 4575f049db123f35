// The capture thread on its own block against the simulated camera: how it fills the ring, its
// end codes, the forgiven short read, the skipped read slot and the frame rate window.
#include <gtest/gtest.h>

#include <vector>

#include "Usb2SimFixture.h"
#include "camera/usb2/Usb2Transport.h"
#include "sim/SimScene.h"

using namespace usb2test;

namespace {

class CaptureThread : public Usb2SimTest {
protected:
    // A ring of `count` slots for the small readout, and a block pointing at it.
    void MakeRing(int count, const char* path = "\\\\.\\vlmu2test-0") {
        const int bytes = (kSmallReadout.lineLength * kSmallReadout.frameLines + 1023) / 1024 * 1024;
        m_slots.assign(count, std::vector<unsigned char>(2 * bytes, 0));
        m_ring.clear();
        for (auto& slot : m_slots) m_ring.push_back({nullptr, slot.data()});
        m_block.bytesPerFrame = bytes;
        m_block.ring = m_ring.data();
        m_block.ringCount = count;
        m_block.devicePath = path;
        m_block.stopFlag = 0;
        m_block.endEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    // Starts the camera's stream (command 1) as the adapter does, then runs the thread to its end.
    void RunToEnd() {
        HANDLE h = nullptr;
        if (OpenDriver(&h, m_block.devicePath)) {
            DriverPacket start{};
            start.bytes[0] = USB2_CMD_START;
            SendPacket(h, 0, 64, start.bytes);
            CloseDriver(&h);
        }
        HANDLE thread = CreateThread(nullptr, 0, CaptureThreadProc, &m_block, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        ASSERT_EQ(WaitForSingleObject(m_block.endEvent, 20000), WAIT_OBJECT_0);
        WaitForSingleObject(thread, 5000);
        CloseHandle(thread);
        CloseHandle(m_block.endEvent);
        m_block.endEvent = nullptr;
        EXPECT_EQ(m_bus.OpenHandles(), 0);
    }
    uint32_t FrameInSlot(int slot) const {
        return dv::sim::SimFrameNumber(m_camera->FrameFormat(false), m_slots[slot].data());
    }

    std::shared_ptr<dv::sim::SimUsb2Camera> m_camera = AddCamera();
    std::vector<std::vector<unsigned char>> m_slots;
    std::vector<RingSlot> m_ring;
    CaptureThreadBlock m_block;
};

TEST_F(CaptureThread, AnAbsentDeviceEndsAtOnceWithTenAndAnError) {
    MakeRing(4, "\\\\.\\vlmu2test-5");
    m_block.runTime = 77;
    RunToEnd();
    EXPECT_EQ(m_block.endCode, USB2_OPEN_FAILED);
    EXPECT_EQ(m_block.runTime, 0u);
    EXPECT_EQ(m_block.frames, 0);
    EXPECT_EQ(m_block.stopFlag, 1);
    EXPECT_EQ(m_block.errorFlag, 1);  // reported as an error, not as a stopped stream
}

TEST_F(CaptureThread, FramesGoIntoTheRingInTurnUntilAReadFails) {
    MakeRing(4);
    m_camera->Faults().unplugAfterImageReads = 6;
    RunToEnd();
    EXPECT_EQ(m_block.endCode, USB2_TRANSFER_FAILED);
    EXPECT_EQ(m_block.errorFlag, 1);
    EXPECT_EQ(m_block.frames, 7);  // six frames and the failed read, which still counts
    // Slots 0, 1, 2, 3, then 0 is the read index: 1, 2, the failed read in 3, and on to 1.
    EXPECT_EQ(m_block.writeIndex, 1);
    EXPECT_EQ(FrameInSlot(0), 0u);
    EXPECT_EQ(FrameInSlot(1), 4u);
    EXPECT_EQ(FrameInSlot(2), 5u);
    EXPECT_EQ(FrameInSlot(3), 3u);  // the failed read left the slot as it was
    EXPECT_EQ(m_camera->FrameRequests(), 7);
    for (const dv::sim::SimUsb2Call& call : m_camera->Calls()) {
        if (call.pipe == 0 && call.data != Packet({USB2_CMD_START})) {
            EXPECT_EQ(call.data, Packet({USB2_CMD_FRAME_REQUEST}));
            EXPECT_EQ(call.code, kIoctlUsb2Receive);  // handed over with the receiving code
            EXPECT_EQ(call.size, 64u);
        }
        if (call.pipe == 2) {
            EXPECT_EQ(call.code, kIoctlUsb2Send);
        }
    }
}

TEST_F(CaptureThread, TheFirstSlotIsFilledWhenTheReadIndexIsElsewhere) {
    MakeRing(3);
    m_block.readIndex = 2;
    m_camera->Faults().unplugAfterImageReads = 2;
    RunToEnd();
    EXPECT_EQ(FrameInSlot(0), 0u);
    EXPECT_EQ(FrameInSlot(1), 1u);
    EXPECT_EQ(m_block.writeIndex, 1);  // 0, 1, then 2 is the read index: 0; the failure counts
}

TEST_F(CaptureThread, SecondPairReadsUseTheirOwnCode) {
    MakeRing(3);
    m_block.secondPair = 1;
    m_camera->Faults().unplugAfterImageReads = 1;
    RunToEnd();
    int reads = 0;
    for (const dv::sim::SimUsb2Call& call : m_camera->Calls())
        if (call.pipe == 2) {
            EXPECT_EQ(call.code, kIoctlUsb2SendEx);
            ++reads;
        }
    EXPECT_EQ(reads, 2);
}

TEST_F(CaptureThread, OneShortReadIsForgivenTheSecondEndsTheRun) {
    MakeRing(4);
    m_camera->Faults().shortImageReads = 1;
    m_camera->Faults().unplugAfterImageReads = 3;
    RunToEnd();
    EXPECT_EQ(m_block.frames, 3);  // the short read neither advanced nor counted
    EXPECT_EQ(m_block.endCode, USB2_TRANSFER_FAILED);

    MakeRing(4);
    m_camera->Plug();
    m_camera->Faults().shortImageReads = 2;
    RunToEnd();
    EXPECT_EQ(m_block.endCode, USB2_TRANSFER_FAILED);
    EXPECT_EQ(m_block.errorFlag, 1);
    EXPECT_EQ(m_block.frames, 1);      // the second short read counts as the failed frame
    EXPECT_EQ(m_block.writeIndex, 1);  // and advances
}

TEST_F(CaptureThread, AFailingReadAdvancesAndCounts) {
    MakeRing(4);
    m_camera->Faults().failImageReads = 1;
    RunToEnd();
    EXPECT_EQ(m_block.frames, 1);
    EXPECT_EQ(m_block.writeIndex, 1);
    EXPECT_EQ(m_block.endCode, USB2_TRANSFER_FAILED);
    EXPECT_EQ(m_block.errorFlag, 1);
}

TEST_F(CaptureThread, TwoSlotsWithTheReadIndexNextRewriteTheSameSlot) {
    MakeRing(2);
    m_block.readIndex = 1;
    m_camera->Faults().unplugAfterImageReads = 5;
    RunToEnd();
    EXPECT_EQ(m_block.writeIndex, 0);
    EXPECT_EQ(FrameInSlot(0), 4u);  // the last of five frames
    for (unsigned char b : m_slots[1]) ASSERT_EQ(b, 0);  // the read slot was never touched
}

TEST_F(CaptureThread, FrameRateStaysZeroUntilMoreThanASecondHasPassed) {
    // The simulated camera sends a frame every 50 ms of the manual clock.
    ASSERT_EQ(m_camera->FramePeriodMs(), 50u);
    MakeRing(4);
    m_camera->Faults().unplugAfterImageReads = 20;  // 20 frames: 950 ms, then the failed read
    RunToEnd();
    EXPECT_EQ(m_block.framesPerSecond.load(), 0.0f);

    MakeRing(4);
    m_camera->Plug();
    m_camera->Faults().unplugAfterImageReads = 60;
    RunToEnd();
    EXPECT_NEAR(m_block.framesPerSecond.load(), 20.0f, 1.5f);
    EXPECT_GE(m_block.runTime, 2900u);
}

TEST_F(CaptureThread, AStopRequestEndsTheRunWithZero) {
    MakeRing(4);
    HANDLE h = nullptr;
    ASSERT_EQ(OpenDriver(&h, m_block.devicePath), 1);
    DriverPacket start{};
    start.bytes[0] = USB2_CMD_START;
    SendPacket(h, 0, 64, start.bytes);
    CloseDriver(&h);
    HANDLE thread = CreateThread(nullptr, 0, CaptureThreadProc, &m_block, 0, nullptr);
    while (m_block.frames.load() < 3) Sleep(1);
    m_block.stopFlag = 1;
    ASSERT_EQ(WaitForSingleObject(m_block.endEvent, 10000), WAIT_OBJECT_0);
    WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
    CloseHandle(m_block.endEvent);
    EXPECT_EQ(m_block.endCode, 0);
    EXPECT_EQ(m_block.errorFlag, 0);
    EXPECT_GE(m_block.frames, 3);
    EXPECT_EQ(m_bus.OpenHandles(), 0);
}

}  // namespace
