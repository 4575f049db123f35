// The two-disk camera of type 2 against the simulated disks: disk pairs, the frame chosen by the
// disks' tags, registers written to both disks, the fixed window, mirrors, gain and exposure.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "DiskSimFixture.h"
#include "camera/usb2/disk/Model02Sdk.h"

using dv::sim::SimDiskCamera;

namespace {

// Frames from a script per disk instead of the disks: byte 0 the frame number, byte 1 the disk.
// A disk whose script is used up fails its next read, which ends its thread.
class Scripted : public CTavrelUSB3Lib2 {
public:
    Scripted(std::vector<int> first, std::vector<int> second) {
        m_nWidth = 64, m_nHeight = 8;
        m_scripts[0].assign(first.begin(), first.end());
        m_scripts[1].assign(second.begin(), second.end());
    }
    ~Scripted() override { StopCapture(); }
    int ReadFrame1(void* buffer, DWORD bytes) override { return Next(0, buffer, bytes); }
    int ReadFrame2(void* buffer, DWORD bytes) override { return Next(1, buffer, bytes); }
    // Runs both scripts to their end.
    void RunScripts() {
        ASSERT_EQ(StartCapture(), 0);
        ASSERT_TRUE(WaitUntil([&] {
            return GetDriveState(0) == DISK_STATE_ERROR && GetDriveState(1) == DISK_STATE_ERROR;
        }));
    }

private:
    int Next(int disk, void* buffer, DWORD bytes) {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_scripts[disk].empty()) return 0;
        auto* out = static_cast<unsigned char*>(buffer);
        std::fill(out, out + bytes, 0);
        out[0] = static_cast<unsigned char>(m_scripts[disk].front());
        out[1] = static_cast<unsigned char>(disk + 1);
        m_scripts[disk].pop_front();
        return 1;
    }
    std::mutex m_lock;
    std::deque<int> m_scripts[2];
};

class TwoDrive : public DiskSimFixture {
protected:
    // The drives that received a write of register 0x7777.
    std::vector<int> DrivesWritten() {
        std::vector<int> drives;
        for (const auto& disk : m_bus.Drives())
            if (disk->IsCamera() && disk->RegisterWord(kMarkerRegister) == kMarker) drives.push_back(disk->Drive());
        for (const auto& disk : m_bus.Drives()) disk->SetRegisterByte(kMarkerRegister, 0);
        return drives;
    }
};

TEST_F(TwoDrive, CameraNUsesTheRecognisedDisks2nAnd2nPlus1) {
    m_bus.AddPlainDisk(0);
    m_bus.AddCamera(2, 2);  // drives 2 and 3
    m_bus.AddPlainDisk(4);
    m_bus.AddCamera(2, 5);  // drives 5 and 6
    CModel02Sdk model;
    EXPECT_EQ(model.GetDeviceCount(), 2);
    EXPECT_EQ(model.GetDeviceIndex(), 0);
    EXPECT_EQ(model.WriteRegister(kMarkerRegister, kMarker), 1);
    EXPECT_EQ(DrivesWritten(), (std::vector<int>{2, 3}));
    EXPECT_EQ(model.SetDeviceIndex(1), 0);
    EXPECT_EQ(model.GetDeviceIndex(), 1);
    EXPECT_EQ(model.GetDiskIndex(), 2);
    EXPECT_EQ(model.WriteRegister(kMarkerRegister, kMarker), 1);
    EXPECT_EQ(DrivesWritten(), (std::vector<int>{5, 6}));
    EXPECT_EQ(model.SetDeviceIndex(2), 1);
    EXPECT_EQ(m_bus.OpenHandles(), 2);
}

TEST_F(TwoDrive, ThreeDiskEntriesMakeOneCamera) {
    m_bus.AddCamera(2, 2);
    m_bus.AddCamera(2, 5);
    std::vector<std::string> list = m_bus.DiskList();
    list.pop_back();
    m_bus.SetDiskList(list);
    CModel02Sdk model;
    EXPECT_EQ(model.GetDeviceCount(), 1);
    EXPECT_EQ(model.WriteRegister(kMarkerRegister, kMarker), 1);
    EXPECT_EQ(DrivesWritten(), (std::vector<int>{2, 3}));
}

TEST_F(TwoDrive, OneDiskMissing) {
    m_bus.AddCamera(2, 2);
    m_bus.RemoveDrive(3);
    CModel02Sdk model;
    EXPECT_EQ(model.SetDeviceIndex(0), 1);
    EXPECT_TRUE(model.IsDiskOpen(0));
    EXPECT_FALSE(model.IsDiskOpen(1));
    EXPECT_EQ(model.WriteRegister(1, 2), 0) << "both disks or nothing";
    ASSERT_EQ(model.StartCapture(), 0);
    ASSERT_TRUE(WaitUntil([&] { return model.GetFrameStatus() == 1; }));
    // The live disk still pauses for register access; the failed one keeps its error.
    EXPECT_EQ(model.PauseStream(), 1);
    model.ResumeStream(1);
    EXPECT_EQ(model.GetDriveState(1), DISK_STATE_ERROR);
    EXPECT_EQ(model.GetFrameStatus(), 1);
    EXPECT_EQ(model.StopCapture(), 0);
    model.CloseDevice();
    EXPECT_EQ(m_bus.OpenHandles(), 0);
}

TEST_F(TwoDrive, TheNewerTagWins) {
    struct Case {
        std::vector<int> first, second;
        int disk;       // whose frame GetImage copies
        int number;     // its first byte
    };
    const Case cases[] = {
        {{3, 4}, {}, 1, 4},          // only disk 1: its newest slot
        {{5}, {5}, 2, 5},            // equal tags: disk 2
        {{6}, {7}, 2, 7},            // tag 0 follows tag 6
        {{7}, {6}, 1, 7},
        {{1}, {4}, 2, 4},
        {{2}, {4}, 2, 4},
        {{4}, {2}, 1, 4},
        {{8, 10}, {9, 11}, 2, 11},   // tags 1, 3 against 2, 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.disk << " " << c.number);
        Scripted adapter(c.first, c.second);
        adapter.RunScripts();
        std::vector<unsigned char> out(64 * 8, 0xEE);
        EXPECT_EQ(adapter.GetImage(out.data(), 0, 0, 0), 0);
        EXPECT_EQ(out[1], c.disk);
        EXPECT_EQ(out[0], c.number);
        // The other disk's older frame is passed over: nothing new is left.
        EXPECT_EQ(adapter.GetDriveTag(0), -1);
        EXPECT_EQ(adapter.GetDriveTag(1), -1);
    }
    Scripted none({}, {});
    none.RunScripts();
    std::vector<unsigned char> out(64 * 8, 0xEE);
    EXPECT_EQ(none.GetImage(out.data(), 0, 0, 0), DISK_NO_FRAME) << "no frame: told, not OK";
    EXPECT_EQ(out[0], 0xEE) << "nothing copied";
}

TEST_F(TwoDrive, RegistersGoToBothDisks) {
    auto disks = m_bus.AddCamera(2, 2);
    CModel02Sdk model;
    for (auto& disk : disks) disk->ClearCommands();
    EXPECT_EQ(model.SetExposure(74565), 1);
    for (auto& disk : disks) {
        EXPECT_EQ(WordWrites(disk->Commands()), (Writes{{42, 0x45}, {43, 0x23}, {44, 1}}));
        disk->ClearCommands();
    }
    int exposure = 0;
    EXPECT_EQ(model.GetExposure(&exposure), 1);
    EXPECT_EQ(exposure, 74565);
    EXPECT_EQ(model.SetGain(0x12345), 1);
    EXPECT_EQ(model.GetGain(), 0x2345);
    EXPECT_EQ(disks[1]->RegisterWord(103), 0x2345);

    disks[1]->Faults().failWrites = 1;
    EXPECT_EQ(model.SetExposure(5), 0) << "a failed write is reported";
    disks[1]->Faults().failWrites = 1;
    EXPECT_EQ(model.SetGain(5), 0);

    for (auto& disk : disks) disk->ClearCommands();
    EXPECT_EQ(model.SetCaptureWindow(100, 100, 640, 480, 1), 0);
    int x = -1, y = -1, w = 0, h = 0, mode = -1;
    model.GetCaptureWindow(&x, &y, &w, &h, &mode);
    EXPECT_EQ((std::vector<int>{x, y, w, h, mode}), (std::vector<int>{0, 0, 2048, 1080, 0}));
    for (auto& disk : disks)
        EXPECT_EQ(WordWrites(disk->Commands()),
                  (Writes{{1, 58}, {2, 4}, {3, 0}, {4, 0}, {35, 0}, {36, 0}, {37, 0}, {38, 0}}));

    EXPECT_EQ(model.SetMirrorV(1), 0);
    EXPECT_EQ(model.SetMirrorH(1), 0);
    EXPECT_EQ(disks[0]->RegisterWord(40), 3);
    EXPECT_EQ(model.SetMirrorV(0), 0);
    EXPECT_EQ(disks[1]->RegisterWord(40), 1);
    EXPECT_EQ(model.GetMirrorH(), 1);
    EXPECT_EQ(model.GetMirrorV(), 0);
}

TEST_F(TwoDrive, NeverSetGainAndExposure) {
    m_bus.AddCamera(2, 2);
    CModel02Sdk model;
    int exposure = -7;
    EXPECT_EQ(model.GetExposure(&exposure), 0);
    EXPECT_EQ(exposure, -7);
    EXPECT_EQ(model.GetGain(), 0);
}

TEST_F(TwoDrive, StreamsFramesOfBothDisks) {
    auto disks = m_bus.AddCamera(2, 2);
    for (auto& disk : disks) disk->SetPicture(64, 32);
    CModel02Sdk model;
    EXPECT_EQ(model.SetCaptureWindow(0, 0, 0, 0, 0), 0);
    ASSERT_EQ(model.StartCapture(), 0);
    EXPECT_EQ(disks[0]->Starts(), 1);
    EXPECT_EQ(disks[1]->Starts(), 1);
    std::vector<unsigned char> out(2048 * 1080);
    bool even = false, odd = false;
    int previous = -1;
    ASSERT_TRUE(WaitUntil([&] {
        if (model.GetFrameStatus() != 3) return false;
        model.GetImage(out.data(), 0, 0, 0);
        const int number = out[0];
        EXPECT_NE(number, previous) << "each frame once";
        previous = number;
        (number % 2 ? odd : even) = true;
        return even && odd && number > 20;
    }));
    EXPECT_EQ(model.GetFrameStatus() == 1, false);
    ASSERT_TRUE(WaitUntil([&] { return model.GetFrameRate() > 0.0f; }));
    EXPECT_EQ(model.SetGain(7), 1) << "both threads pause";
    EXPECT_EQ(model.StopCapture(), 0);
}

// What the frame copy hook saw: the frame of the slot GetImage took, copied before GetImage copies
// it; and whether the disk went on sending frames while the copy waited.
struct HeldCopy {
    std::shared_ptr<SimDiskCamera> disks[2];
    std::vector<unsigned char> frame;
    int drive = -1;
    bool diskWentOn = false;
};

// A caller slower than the camera: once GetImage has taken its slot, the copy waits until the disk
// has sent four more frames, so the capture thread has gone round its three slots.
void SlowCopy(void* context, int drive, const unsigned char* frame, DWORD bytes) {
    auto& held = *static_cast<HeldCopy*>(context);
    held.frame.assign(frame, frame + bytes);
    held.drive = drive;
    const uint32_t sent = held.disks[drive]->FramesSent();
    held.diskWentOn = WaitUntil([&] { return held.disks[drive]->FramesSent() >= sent + 4; });
}

// The capture thread never writes the slot a caller copies, however long the copy takes: the
// frame handed out is the one GetImage took, whole (a frame copied while the disk wrote the next
// into it mixed the two, or showed the rows not yet written as black), and capture goes on
// meanwhile in the drive's other slots.
TEST_F(TwoDrive, TheSlotBeingCopiedIsNeverWritten) {
    auto disks = m_bus.AddCamera(2, 2);
    for (auto& disk : disks) disk->SetPicture(kSmallWidth, kSmallHeight);
    Small<CModel02Sdk> model;
    HeldCopy held;
    held.disks[0] = disks[0];
    held.disks[1] = disks[1];
    model.SetFrameCopyHook(SlowCopy, &held);
    ASSERT_EQ(model.StartCapture(), 0);
    for (int copy = 0; copy < 4; ++copy) {
        SCOPED_TRACE(copy);
        ASSERT_TRUE(WaitUntil([&] { return model.GetFrameStatus() == 3; }));
        std::vector<unsigned char> out(kSmallWidth * kSmallHeight, 0xEE);
        EXPECT_EQ(model.GetImage(out.data(), 0, 0, 0), 0);
        ASSERT_NE(held.drive, -1);
        ASSERT_TRUE(held.diskWentOn) << "capture stopped while the caller copied";
        ASSERT_GE(held.frame.size(), out.size());
        EXPECT_EQ(out[0], held.frame[0]) << "frame number";
        EXPECT_TRUE(std::equal(out.begin(), out.end(), held.frame.begin())) << "the frame changed under the copy";
        held.drive = -1;
    }
    model.SetFrameCopyHook(nullptr, nullptr);
    EXPECT_EQ(model.StopCapture(), 0);
}

}  // namespace
