// Two callers through the register access bracket of a streaming disk-class camera: the image
// window's automatic exposure and a settings slider, each on its own thread, while the capture
// thread reads frames from the same drive handle. The first caller is held inside its bracket
// until the second has either sent a sector of its own or is waiting at the bracket; then both
// run on. Every 16-bit write must reach the camera as the pair of sectors one caller sent, every
// register must end at a value a caller wrote, and capture must stay live.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DiskSimFixture.h"
#include "camera/usb2/disk/DiskModelCalls.h"
#include "camera/usb2/disk/DualTapModels.h"
#include "camera/usb2/disk/Model02Sdk.h"

namespace {

constexpr int kCalls = 120;  // gain and exposure writes per thread

// The simulated disks, with a hook: the held thread's first register sector waits until the
// other thread has sent one of its own or has arrived at the bracket and waits there.
class HoldingDrives final : public dv::IDiskDriveIo {
public:
    explicit HoldingDrives(dv::sim::SimDiskBus& bus) : m_bus(bus) {}

    void HoldThread(DWORD thread) { m_held = thread; }
    void SetOtherThread(DWORD thread) { m_other = thread; }
    bool Holding() const { return m_holding.load(); }
    bool Released() const { return m_released.load(); }
    bool WaitedInVain() const { return m_waitedInVain.load(); }
    static void BracketWait(void* self) {
        auto* drives = static_cast<HoldingDrives*>(self);
        if (GetCurrentThreadId() == drives->m_other.load()) drives->m_otherArrived = true;
    }

    HANDLE Open(const wchar_t* name) override { return m_bus.Open(name); }
    BOOL Seek(HANDLE handle, LONGLONG offset) override { return m_bus.Seek(handle, offset); }
    BOOL Read(HANDLE handle, void* buffer, DWORD bytes, DWORD* done) override {
        return m_bus.Read(handle, buffer, bytes, done);
    }
    BOOL Write(HANDLE handle, const void* buffer, DWORD bytes, DWORD* done) override {
        const bool registerSector = bytes >= 4 && static_cast<const unsigned char*>(buffer)[0] == 32;
        const DWORD self = GetCurrentThreadId();
        if (registerSector && self == m_held.load() && !m_released.load()) {
            m_holding = true;
            m_waitedInVain = !WaitUntil([&] { return m_otherArrived.load(); });
            m_released = true;
        }
        const BOOL written = m_bus.Write(handle, buffer, bytes, done);
        if (registerSector && self == m_other.load()) m_otherArrived = true;
        return written;
    }
    BOOL Close(HANDLE handle) override { return m_bus.Close(handle); }

private:
    dv::sim::SimDiskBus& m_bus;
    std::atomic<DWORD> m_held{0}, m_other{0};
    std::atomic<bool> m_holding{false}, m_released{false}, m_otherArrived{false}, m_waitedInVain{false};
};

// Where a model keeps gain and exposure: type 2 writes the exposure as three byte registers,
// the dual-tap types as one word after a flag write before each gain.
struct BracketCase {
    int type;
    int gainRegister;
    int exposureRegister;
    int exposureBytes;  // 0: one word register
    int flagRegister;   // written 1 before each gain; -1: none
};

int GainValue(int i) { return 0x1100 + i; }
int ExposureValue(int i) { return 0x22200 + 3 * i; }

// A 16-bit write (address, value) one of the callers sent.
bool CallerWrote(const BracketCase& c, int address, int value) {
    if (address == c.flagRegister) return value == 1;
    for (int i = 0; i < kCalls; ++i) {
        if (address == c.gainRegister && value == GainValue(i)) return true;
        const int exposure = ExposureValue(i);
        if (c.exposureBytes == 0 && address == c.exposureRegister && value == (exposure & 0xFFFF)) return true;
        for (int b = 0; b < c.exposureBytes; ++b)
            if (address == c.exposureRegister + b && value == ((exposure >> (8 * b)) & 0xFF)) return true;
    }
    return false;
}

class RegisterBracket : public DiskSimFixture, public ::testing::WithParamInterface<BracketCase> {
protected:
    std::unique_ptr<CTavrelUSB3Lib> Make(int type) {
        if (type == 2) return std::make_unique<Small<CModel02Sdk>>();
        return std::make_unique<Small<CModel14Sdk>>();
    }
};

TEST_P(RegisterBracket, TwoCallersAndTheCaptureThreadNeverInterleave) {
    const BracketCase c = GetParam();
    auto disks = m_bus.AddCamera(c.type, 1);
    for (auto& disk : disks) disk->SetPicture(kSmallWidth, kSmallHeight);
    HoldingDrives drives(m_bus);
    dv::ScopedDiskDriveIo hooked(&drives);
    std::unique_ptr<CTavrelUSB3Lib> model = Make(c.type);
    const DiskModelCalls* calls = FindDiskModelCalls(c.type);
    ASSERT_NE(calls, nullptr);
    model->SetBracketWaitHook(&HoldingDrives::BracketWait, &drives);
    ASSERT_EQ(model->StartCapture(), 0);
    ASSERT_TRUE(WaitUntil([&] { return model->GetFrameStatus() == 3; }));
    for (auto& disk : disks) disk->ClearCommands();
    const int interleavedBefore = m_bus.InterleavedSteps();

    // The automatic exposure's thread is held inside its first bracket; the slider's thread
    // starts once it is.
    std::thread exposureThread([&] {
        drives.HoldThread(GetCurrentThreadId());
        for (int i = 0; i < kCalls; ++i) CallDiskModel(calls, &DiskModelCalls::setExposure, model.get(), ExposureValue(i));
    });
    ASSERT_TRUE(WaitUntil([&] { return drives.Holding(); }));
    std::thread gainThread([&] {
        drives.SetOtherThread(GetCurrentThreadId());
        for (int i = 0; i < kCalls; ++i) CallDiskModel(calls, &DiskModelCalls::setGain, model.get(), GainValue(i));
    });
    exposureThread.join();
    gainThread.join();
    EXPECT_TRUE(drives.Released());
    EXPECT_FALSE(drives.WaitedInVain()) << "the second caller neither wrote nor waited at the bracket";

    EXPECT_NE(model->GetFrameStatus(), 1) << "capture ended in the error state";
    EXPECT_TRUE(WaitUntil([&] { return model->GetFrameStatus() == 3; })) << "capture runs on";
    EXPECT_EQ(model->StopCapture(), 0);
    EXPECT_EQ(m_bus.InterleavedSteps(), interleavedBefore) << "a step ran at another thread's file position";
    for (auto& disk : disks) {
        SCOPED_TRACE(disk->Drive());
        for (const auto& [address, value] : WordWrites(disk->Commands()))
            EXPECT_TRUE(CallerWrote(c, address, value)) << "register " << address << " = " << value;
        EXPECT_TRUE(CallerWrote(c, c.gainRegister, disk->RegisterWord(c.gainRegister)));
        for (int b = 0; b < std::max(1, c.exposureBytes); ++b)
            EXPECT_TRUE(CallerWrote(c, c.exposureRegister + b, disk->RegisterWord(c.exposureRegister + b)));
    }
}

INSTANTIATE_TEST_SUITE_P(Types, RegisterBracket,
                         ::testing::Values(BracketCase{2, 103, 42, 3, -1},
                                           BracketCase{14, kDualTapRegGain, kDualTapRegExposure, 0,
                                                       kDualTapRegGainFlag}),
                         [](const auto& info) { return "Type" + std::to_string(info.param.type); });

}  // namespace
