// The disk-class adapter base against the simulated disks: the three slots and their sequence
// numbers, the frame status, the capture thread's states, the pause bracket around register
// access, the poll count, device selection, single frames, and long runs of frames and of
// start/stop cycles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "DiskSimFixture.h"
#include "camera/usb2/disk/TavrelUSB3Lib.h"

using dv::sim::SimDiskCamera;
using dv::sim::SimDiskSector;

namespace {

constexpr int kWidth = 64, kHeight = 48;

// The base adapter as a model class makes it: model id and device count of type 8, opened at
// index 0, with a small picture so that frames move quickly.
class TestAdapter : public CTavrelUSB3Lib {
public:
    explicit TestAdapter(int type = 8) {
        InitModel(type);
        m_nWidth = kWidth;
        m_nHeight = kHeight;
    }
    ~TestAdapter() override { CloseDevice(); }
    using CTavrelUSB3Lib::RegisterAccess;
};

// Waits (in real time, bounded) until the condition holds.
bool WaitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 10000; ++i) {
        if (condition()) return true;
        Sleep(1);
    }
    return condition();
}

class DiskAdapter : public DiskSimFixture {
protected:
    DiskAdapter() {
        m_camera = AddCamera(8, 1);
        m_camera->SetPicture(kWidth, kHeight);
        m_adapter = std::make_unique<TestAdapter>();
    }

    std::vector<unsigned char> Copy() {
        std::vector<unsigned char> out(kWidth * kHeight, 0xEE);
        EXPECT_EQ(m_adapter->GetImage(out.data(), 0, 0, 0), 0);
        return out;
    }
    bool NewFrame() { return m_adapter->GetFrameStatus() == 3; }

    std::shared_ptr<SimDiskCamera> m_camera;
    std::unique_ptr<TestAdapter> m_adapter;
};

// Records, at each frame read, which slot the thread writes and the sequence numbers it sees.
class SlotRecordingAdapter : public TestAdapter {
public:
    struct Read {
        int slot;
        int sequences[3];
    };
    int ReadFrame(void* buffer, DWORD bytes) override {
        Read read{-1, {}};
        for (int i = 0; i < 3; ++i) {
            if (m_aSlots[i].buffer == buffer) read.slot = i;
            read.sequences[i] = m_aSlots[i].sequence.load();
        }
        if (m_count < 8) m_reads[m_count++] = read;
        return TestAdapter::ReadFrame(buffer, bytes);
    }
    Read m_reads[8] = {};
    int m_count = 0;
};

TEST_F(DiskAdapter, ThreeFramesLandInSlots1Then2Then0) {
    m_adapter.reset();
    SlotRecordingAdapter adapter;
    ASSERT_EQ(adapter.GetDeviceCount(), 1);
    ASSERT_TRUE(adapter.IsDriveOpen());
    m_camera->Faults().framesLeft = 3;  // then the camera never flags a frame again
    adapter.SetTimeout(200);
    ASSERT_EQ(adapter.StartCapture(), 0);
    ASSERT_TRUE(WaitUntil([&] { return adapter.GetFrameStatus() == 1; }));
    EXPECT_EQ(adapter.GetCaptureState(), DISK_STATE_ERROR);
    ASSERT_EQ(adapter.m_count, 4);  // three frames, then the read that failed
    const int slots[4] = {1, 2, 0, 1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(adapter.m_reads[i].slot, slots[i]) << i;
    // Before the third read: frames 1 and 2 in slots 1 and 2, slot 0 being written.
    EXPECT_EQ((std::vector<int>(adapter.m_reads[2].sequences, adapter.m_reads[2].sequences + 3)),
              (std::vector<int>{0, 1, 2}));
    // Before the fourth: frame 3 in slot 0, slot 1 being written.
    EXPECT_EQ((std::vector<int>(adapter.m_reads[3].sequences, adapter.m_reads[3].sequences + 3)),
              (std::vector<int>{3, 0, 2}));
    std::vector<unsigned char> out(kWidth * kHeight);
    EXPECT_EQ(adapter.GetImage(out.data(), 0, 0, 0), 0);
    EXPECT_EQ(out, m_camera->Picture(2)) << "slot 0; the last good frames stay readable";
    SimDiskSector start{};
    start[0] = 16;
    ASSERT_EQ(m_camera->Commands().size(), 1u);
    EXPECT_EQ(m_camera->Commands()[0], start);
    EXPECT_EQ(adapter.StopCapture(), 0);
    EXPECT_EQ(adapter.GetCaptureState(), DISK_STATE_IDLE);
    EXPECT_EQ(adapter.GetSlotSequence(0), 0);
}

// What the frame copy hook saw: the slot GetImage holds, copied before GetImage copies it; and
// whether the camera went on sending frames while the copy waited.
struct HeldCopy {
    SimDiskCamera* camera = nullptr;
    std::vector<unsigned char> frame;
    bool cameraWentOn = false;
};

// A caller slower than the camera: once GetImage holds its slot, the copy waits until the camera
// has sent four more frames, so the capture thread has gone round its three slots.
void SlowCopy(void* context, int, const unsigned char* slot, DWORD bytes) {
    auto& held = *static_cast<HeldCopy*>(context);
    held.frame.assign(slot, slot + bytes);
    const uint32_t sent = held.camera->FramesSent();
    held.cameraWentOn = WaitUntil([&] { return held.camera->FramesSent() >= sent + 4; });
}

// The capture thread never writes the slot a caller copies, however long the copy takes: the frame
// handed out is the one GetImage took, whole (not the next frame's rows over it), and capture
// goes on meanwhile in the other two slots.
TEST_F(DiskAdapter, TheSlotBeingCopiedIsNeverWritten) {
    HeldCopy held;
    held.camera = m_camera.get();
    m_adapter->SetFrameCopyHook(SlowCopy, &held);
    ASSERT_EQ(m_adapter->StartCapture(), 0);
    for (int copy = 0; copy < 4; ++copy) {
        SCOPED_TRACE(copy);
        ASSERT_TRUE(WaitUntil([&] { return NewFrame(); }));
        const std::vector<unsigned char> out = Copy();
        ASSERT_TRUE(held.cameraWentOn) << "capture stopped while the caller copied";
        ASSERT_GE(held.frame.size(), out.size());
        EXPECT_TRUE(std::equal(out.begin(), out.end(), held.frame.begin())) << "the frame changed under the copy";
    }
    m_adapter->SetFrameCopyHook(nullptr, nullptr);
    EXPECT_EQ(m_adapter->StopCapture(), 0);
}

TEST_F(DiskAdapter, FrameStatusIsTwoUntilTheNextFrameCompletes) {
    ASSERT_EQ(m_adapter->StartCapture(), 0);
    ASSERT_TRUE(WaitUntil([&] { return NewFrame(); }));
    ASSERT_EQ(m_adapter->PauseStream(), 1);
    EXPECT_EQ(m_adapter->GetCaptureState(), DISK_STATE_PAUSED);
    const uint32_t sent = m_camera->FramesSent();
    Copy();
    EXPECT_EQ(m_adapter->GetFrameStatus(), 2);
    Sleep(20);  // paused: the thread reads nothing (a slow machine only weakens the check)
    EXPECT_EQ(m_camera->FramesSent(), sent);
    EXPECT_EQ(m_adapter->GetFrameStatus(), 2);
    m_adapter->ResumeStream(1);
    EXPECT_TRUE(WaitUntil([&] { return NewFrame(); }));
    EXPECT_EQ(m_adapter->StopCapture(), 0);
    EXPECT_EQ(m_bus.InterleavedSteps(), 0);
}

TEST_F(DiskAdapter, AFailedFrameReadEndsTheThreadAndStopReturns) {
    m_camera->Faults().neverReady = true;
    m_adapter->SetTimeout(20);
    ASSERT_EQ(m_adapter->StartCapture(), 0);
    ASSERT_TRUE(WaitUntil([&] { return m_adapter->GetFrameStatus() == 1; }));
    EXPECT_EQ(m_adapter->PauseStream(), 0) << "nothing to pause";
    EXPECT_EQ(m_adapter->GetFrameStatus(), 1);
    EXPECT_EQ(m_adapter->StopCapture(), 0);
    EXPECT_EQ(m_adapter->GetFrameStatus(), 2);
    // A new start after an error reaps the old run and streams again.
    m_adapter->SetTimeout(3000);
    m_camera->Faults().neverReady = false;
    m_camera->Faults().failImageReads = 1;
    ASSERT_EQ(m_adapter->StartCapture(), 0);
    ASSERT_TRUE(WaitUntil([&] { return m_adapter->GetFrameStatus() == 1; }));
    ASSERT_EQ(m_adapter->StartCapture(), 0);
    EXPECT_TRUE(WaitUntil([&] { return NewFrame(); }));
    EXPECT_EQ(m_adapter->StopCapture(), 0);
}

TEST_F(DiskAdapter, PauseWhenStoppedChangesNothing) {
    EXPECT_EQ(m_adapter->PauseStream(), 0);
    m_adapter->ResumeStream(0);
    EXPECT_EQ(m_adapter->GetCaptureState(), DISK_STATE_IDLE);
    m_adapter->ResumeStream(1);  // nothing paused: a resume starts nothing
    EXPECT_EQ(m_adapter->GetCaptureState(), DISK_STATE_IDLE);
    TestAdapter::RegisterAccess access(*m_adapter);
    EXPECT_TRUE(access.Paused());
}

TEST_F(DiskAdapter, PollCountRange) {
    EXPECT_EQ(m_adapter->GetTimeout(), 3000);
    for (int refused : {60000, 0, -1, 10001}) {
        m_adapter->SetTimeout(refused);
        EXPECT_EQ(m_adapter->GetTimeout(), 3000) << refused;
    }
    m_adapter->SetTimeout(1);
    EXPECT_EQ(m_adapter->GetTimeout(), 1);
    m_adapter->SetTimeout(10000);
    EXPECT_EQ(m_adapter->GetTimeout(), 10000);
}

TEST_F(DiskAdapter, GetImageBeforeAnyStartCopiesNothing) {
    std::vector<unsigned char> buffer(kWidth * kHeight, 0xEE);
    EXPECT_EQ(m_adapter->GetImage(buffer.data(), 0, 0, 0), DISK_NO_FRAME);
    EXPECT_EQ(m_adapter->GetSnapshot(buffer.data(), 0, 0, 0), 0);
    EXPECT_EQ(buffer, std::vector<unsigned char>(kWidth * kHeight, 0xEE));
    EXPECT_EQ(m_adapter->GetFrameStatus(), 2);
    EXPECT_EQ(m_adapter->StopCapture(), 0);
}

TEST_F(DiskAdapter, AStartCommandThatFailsStartsNoThread) {
    m_camera->Faults().failWrites = 1;
    EXPECT_EQ(m_adapter->StartCapture(), DISK_UNREACHABLE);
    EXPECT_EQ(m_adapter->GetCaptureState(), DISK_STATE_IDLE);
    EXPECT_EQ(m_camera->FramesSent(), 0u);
    EXPECT_EQ(m_adapter->StartCapture(), 0);
    EXPECT_TRUE(WaitUntil([&] { return NewFrame(); }));
    EXPECT_EQ(m_adapter->StopCapture(), 0);
}

TEST_F(DiskAdapter, SingleFrameCapture) {
    ASSERT_EQ(m_adapter->StartSnapshot(), 0);
    ASSERT_TRUE(WaitUntil([&] { return m_adapter->GetCaptureState() == DISK_STATE_STOP; }));
    EXPECT_EQ(m_adapter->GetSlotSequence(0), 1);
    EXPECT_EQ(m_adapter->GetSnapshot(nullptr, 0, 0, 0), 0);  // ends the thread, copies nothing
    EXPECT_EQ(m_adapter->GetCaptureState(), DISK_STATE_IDLE);
    EXPECT_EQ(m_adapter->GetFrameStatus(), 3) << "nothing was delivered";
    ASSERT_EQ(m_adapter->StartSnapshot(), 0);
    ASSERT_TRUE(WaitUntil([&] { return m_adapter->GetCaptureState() == DISK_STATE_STOP; }));
    std::vector<unsigned char> buffer(kWidth * kHeight);
    EXPECT_EQ(m_adapter->GetSnapshot(buffer.data(), 0, 0, 0), 0);
    EXPECT_EQ(buffer, m_camera->Picture(m_camera->FramesSent() - 1));
    EXPECT_EQ(m_adapter->GetFrameStatus(), 2);
    EXPECT_EQ(m_camera->FramesSent(), 2u);
    EXPECT_EQ(m_adapter->StopCapture(), 0);
}

// The drive number behind the adapter's handle.
class DiskSelection : public DiskSimFixture {
protected:
    int OpenedDrive(CTavrelUSB3Lib& adapter) {
        return adapter.WriteRegister8(kMarkerRegister, kMarker) ? MarkedDrive() : -1;
    }
};

TEST_F(DiskSelection, SetDeviceIndexOpensTheSecondCameraAndClosesTheFirst) {
    m_bus.AddPlainDisk(0);
    AddCamera(8, 3);
    AddCamera(8, 7);
    TestAdapter adapter;
    ASSERT_EQ(adapter.GetDeviceCount(), 2);
    EXPECT_EQ(adapter.GetDeviceIndex(), 0);
    EXPECT_EQ(OpenedDrive(adapter), 3);
    EXPECT_EQ(adapter.SetDeviceIndex(1), 0);
    EXPECT_EQ(adapter.GetDeviceIndex(), 1);
    EXPECT_EQ(OpenedDrive(adapter), 7);
    EXPECT_EQ(m_bus.OpenHandles(), 1);
    for (int refused : {2, -1}) {
        EXPECT_EQ(adapter.SetDeviceIndex(refused), 1) << refused;
        EXPECT_EQ(adapter.GetDeviceIndex(), 1);
        EXPECT_EQ(OpenedDrive(adapter), 7);
    }
    m_bus.RemoveDrive(3);  // listed, but its drive is gone: the open fails
    EXPECT_EQ(adapter.SetDeviceIndex(1), 1);
    EXPECT_FALSE(adapter.IsDriveOpen());
    EXPECT_EQ(m_bus.OpenHandles(), 0);
}

TEST_F(DiskSimFixture, WithoutCamerasNothingOpens) {
    m_bus.AddPlainDisk(0);
    TestAdapter adapter;
    EXPECT_EQ(adapter.GetDeviceCount(), 0);
    EXPECT_EQ(adapter.SetDeviceIndex(0), 1);
    EXPECT_FALSE(adapter.IsDriveOpen());
    EXPECT_EQ(m_bus.DriveOpens(), 0);
}

TEST_F(DiskAdapter, SixteenBitRegistersThroughTwoEightBitCommands) {
    m_camera->ClearCommands();
    EXPECT_EQ(m_adapter->WriteRegister16(0x3040, 0x1234), 1);
    const auto sent = m_camera->Commands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ((std::vector<int>{sent[0][0], sent[0][1], sent[0][2], sent[0][3]}),
              (std::vector<int>{32, 0x30, 0x40, 0x12}));
    EXPECT_EQ((std::vector<int>{sent[1][0], sent[1][1], sent[1][2], sent[1][3]}),
              (std::vector<int>{32, 0x30, 0x41, 0x34}));
    int value = 0;
    EXPECT_EQ(m_adapter->ReadRegister16(0x3040, &value), 1);
    EXPECT_EQ(value, 0x1234);
    // Both halves always go out; the result is success only when both succeeded.
    m_camera->ClearCommands();
    m_camera->Faults().failWrites = 1;
    EXPECT_EQ(m_adapter->WriteRegister16(0x3050, 0xABCD), 0);
    EXPECT_EQ(m_camera->Commands().size(), 1u);
    EXPECT_EQ(m_camera->RegisterByte(0x3051), 0xCD);
    m_camera->Faults().failWrites = 1;
    value = -7;
    EXPECT_EQ(m_adapter->ReadRegister16(0x3040, &value), 0);
    EXPECT_EQ(value, -7);
}

TEST_F(DiskAdapter, HundredsOfFramesWithRegisterAccessBetween) {
    ASSERT_EQ(m_adapter->StartCapture(), 0);
    int newest = 0, delivered = 0, writes = 0;
    for (int i = 0; m_camera->FramesSent() < 300 || writes < 10; ++i) {
        if (NewFrame()) {
            Copy();
            ++delivered;
        }
        if (i % 8 == 7) {
            TestAdapter::RegisterAccess access(*m_adapter);
            ASSERT_TRUE(access.Paused());
            EXPECT_EQ(m_adapter->GetCaptureState(), DISK_STATE_PAUSED);
            const int value = 0x100 + writes++;
            EXPECT_EQ(m_adapter->WriteRegister16(0x0202, value), 1);
            int back = 0;
            EXPECT_EQ(m_adapter->ReadRegister16(0x0202, &back), 1);
            EXPECT_EQ(back, value);
        }
        Sleep(0);
    }
    EXPECT_EQ(m_adapter->GetCaptureState(), DISK_STATE_LIVE);
    ASSERT_EQ(m_adapter->PauseStream(), 1);  // idle: every frame sent is in a slot
    for (int slot = 0; slot < 3; ++slot) newest = std::max(newest, m_adapter->GetSlotSequence(slot));
    EXPECT_EQ(newest, static_cast<int>(m_camera->FramesSent()));
    EXPECT_EQ(m_adapter->StopCapture(), 0);
    EXPECT_GE(newest, 300);
    EXPECT_GT(delivered, 0);
    EXPECT_EQ(m_bus.InterleavedSteps(), 0) << "register steps never met the capture thread's";
}

TEST_F(DiskAdapter, FrameRateOfTheCamerasPace) {
    ASSERT_EQ(m_adapter->StartCapture(), 0);
    ASSERT_TRUE(WaitUntil([&] { return m_camera->FramesSent() >= 70; }));
    EXPECT_EQ(m_adapter->StopCapture(), 0);
    EXPECT_NEAR(m_adapter->GetFrameRate(), 1000.0f / m_camera->FramePeriodMs(), 1.5f);
}

TEST_F(DiskAdapter, AHundredStartStopCyclesLeaveNoThreadOrHandle) {
    DWORD handlesBefore = 0, handlesAfter = 0;
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &handlesBefore));
    for (int cycle = 0; cycle < 100; ++cycle) {
        ASSERT_EQ(m_adapter->StartCapture(), 0) << cycle;
        if (cycle % 2) {
            ASSERT_TRUE(WaitUntil([&] { return NewFrame(); })) << cycle;
        }
        ASSERT_EQ(m_adapter->StopCapture(), 0) << cycle;
        ASSERT_EQ(m_adapter->GetCaptureState(), DISK_STATE_IDLE);
    }
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &handlesAfter));
    EXPECT_EQ(handlesAfter, handlesBefore);
    EXPECT_EQ(m_bus.OpenHandles(), 1);
    EXPECT_EQ(m_bus.InterleavedSteps(), 0);
    ASSERT_EQ(m_adapter->StartCapture(), 0);
    m_adapter.reset();  // destroyed while streaming: the thread ends first
    EXPECT_EQ(m_bus.OpenHandles(), 0);
}

TEST_F(DiskAdapter, APauseThatTimesOutKeepsCaptureLiveAndRefusesTheRegisterAccess) {
    ASSERT_EQ(m_adapter->StartCapture(), 0);
    ASSERT_TRUE(WaitUntil([&] { return NewFrame(); }));
    m_camera->Faults().stallNextImageReadMs = 1500;
    ASSERT_TRUE(WaitUntil([&] { return m_camera->Faults().stalling.load(); }));
    m_camera->ClearCommands();
    {
        TestAdapter::RegisterAccess access(*m_adapter);
        EXPECT_FALSE(access.Paused());
        EXPECT_EQ(m_adapter->GetCaptureState(), DISK_STATE_LIVE);
    }
    EXPECT_EQ(m_adapter->GetCaptureState(), DISK_STATE_LIVE);
    EXPECT_TRUE(m_camera->Commands().empty());
    EXPECT_EQ(m_adapter->StopCapture(), 0);
}

TEST_F(DiskAdapter, AnErrorMetDuringAPauseIsKept) {
    ASSERT_EQ(m_adapter->StartCapture(), 0);
    ASSERT_TRUE(WaitUntil([&] { return NewFrame(); }));
    m_camera->Faults().failImageReads = 1;
    m_camera->Faults().stallNextImageReadMs = 200;
    ASSERT_TRUE(WaitUntil([&] { return m_camera->Faults().stalling.load(); }));
    EXPECT_EQ(m_adapter->PauseStream(), -1);  // the read failed: no pass completed
    EXPECT_EQ(m_adapter->GetCaptureState(), DISK_STATE_ERROR);
    EXPECT_EQ(m_adapter->GetFrameStatus(), 1);
    EXPECT_EQ(m_adapter->StopCapture(), 0);
}

TEST_F(DiskSimFixture, SizesAndWindowOfTheModel) {
    AddCamera(11, 0);
    struct Model11 : CTavrelUSB3Lib {
        Model11() { InitModel(11); }
        ~Model11() override { CloseDevice(); }
    } adapter;
    int x = -1, y = -1, width = 0, height = 0, mode = -1;
    adapter.GetCaptureWindow(&x, &y, &width, &height, &mode);
    EXPECT_EQ((std::vector<int>{x, y, width, height, mode}), (std::vector<int>{0, 0, 2456, 2058, 0}));
    EXPECT_EQ(adapter.GetTransferBytes(), 2456u * 2058u + 16u);
    EXPECT_EQ(adapter.GetImageBytes(), 2456u * 2058u);
    EXPECT_TRUE(adapter.IsDriveOpen());
    int clock = 5;
    EXPECT_EQ(adapter.GetClock(&clock), 0);
    EXPECT_EQ(clock, 5) << "the out value stays";
}

}  // namespace
