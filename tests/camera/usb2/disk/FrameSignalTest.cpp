// The frame signal of the disk-class adapters, with their real capture threads on the simulated
// disks: a waiter wakes for each frame (it never polls: a wait that nobody signals would fail the
// test), for the capture thread's end on a camera that stopped flagging frames, and when it is
// released, for every capture loop of the family (one disk, dual tap in one piece and in halves,
// two disks) and through the camera record.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "DiskSimFixture.h"
#include "camera/CameraUnit.h"
#include "camera/usb2/disk/DiskCcdModels.h"
#include "camera/usb2/disk/DualTapModels.h"
#include "camera/usb2/disk/Model02Sdk.h"
#include "support/WaitUntil.h"

namespace {

using testing_support::kGenerousWaitMs;

// Far past any bound of the test: only a release (or the test's own rescue) ends such a wait.
constexpr DWORD kStretchedWaitMs = 600000;

template <class Model>
class Probe : public Model {
public:
    dv::FrameSignal* Signal() { return &this->m_frameSignal; }
};

struct Made {
    std::unique_ptr<CTavrelUSB3Lib> adapter;
    dv::FrameSignal* signal = nullptr;  // to let a stuck waiter go when the release failed
};

template <class Model>
Made Make() {
    auto model = std::make_unique<Probe<Model>>();
    dv::FrameSignal* signal = model->Signal();
    return {std::move(model), signal};
}

struct LoopCase {
    const char* name;
    int type;
    Made (*make)();
};

const LoopCase kLoops[] = {
    {"one disk (type 8)", 8, Make<Small<CModel08Sdk>>},
    {"dual tap in one piece (type 13)", 13, Make<Small<CModel13Sdk>>},
    {"dual tap in halves (type 17)", 17, Make<Small<CModel17Sdk>>},
    {"two disks (type 2)", 2, Make<CModel02Sdk>},
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

class DiskFrameSignal : public DiskSimFixture {};
class DiskLoopSignal : public DiskSimFixture, public ::testing::WithParamInterface<LoopCase> {};

// A waiter on another thread, released by `release`; true when the release ended its wait.
template <class Wait, class Release, class Rescue>
bool ReleaseEndsAWait(Wait wait, Release release, Rescue rescue) {
    std::atomic<bool> woke{false};
    std::thread waiter([&] { woke = wait(kStretchedWaitMs); });
    release();
    const bool ended = testing_support::WaitUntil([&] { return woke.load(); });
    if (!ended) rescue();  // lets the waiter go; the test fails
    waiter.join();
    return ended;
}

TEST_P(DiskLoopSignal, AWaiterWakesForFramesForTheThreadsEndAndOnRelease) {
    const LoopCase& c = GetParam();
    SCOPED_TRACE(c.name);
    auto disks = m_bus.AddCamera(c.type, 1);
    for (auto& disk : disks) disk->SetPicture(kSmallWidth, kSmallHeight);
    Made made = c.make();
    CTavrelUSB3Lib& adapter = *made.adapter;
    ASSERT_EQ(adapter.GetDeviceCount(), 1);
    std::vector<unsigned char> out(adapter.GetImageBytes());
    ASSERT_EQ(adapter.StartCapture(), 0);
    for (int reported = 0; reported < 5;) {
        ASSERT_TRUE(adapter.WaitFrameSignal(kGenerousWaitMs)) << "frame " << reported;
        const int status = adapter.GetFrameStatus();
        ASSERT_NE(status, 1);
        if (status != 3) continue;
        EXPECT_EQ(adapter.GetImage(out.data(), 0, 0, 0), 0);
        ++reported;
    }

    // The camera stops flagging frames: the reads fail, the thread ends, and its end wakes.
    adapter.SetTimeout(5);
    for (auto& disk : disks) disk->Faults().neverReady = true;
    int status = 0;
    for (int wakes = 0; status != 1 && wakes < 1000; ++wakes) {
        ASSERT_TRUE(adapter.WaitFrameSignal(kGenerousWaitMs)) << "wake " << wakes;
        status = adapter.GetFrameStatus();
        if (status == 3) adapter.GetImage(out.data(), 0, 0, 0);
    }
    EXPECT_EQ(status, 1) << "the thread's end woke the waiter and the status tells the error";
    EXPECT_EQ(adapter.StopCapture(), 0);

    // Nothing streams now: only the release ends the wait.
    while (adapter.WaitFrameSignal(0)) {
    }
    EXPECT_TRUE(ReleaseEndsAWait([&](DWORD ms) { return adapter.WaitFrameSignal(ms); },
                                 [&] { adapter.ReleaseFrameWait(); }, [&] { made.signal->Set(); }));
}

INSTANTIATE_TEST_SUITE_P(Loops, DiskLoopSignal, ::testing::ValuesIn(kLoops),
                         [](const ::testing::TestParamInfo<LoopCase>& info) {
                             return "Type" + std::to_string(info.param.type);
                         });

// The camera record passes the wait and the release on to its disk-class adapter.
TEST_F(DiskFrameSignal, TheCameraRecordWaitsForItsDiskAdapter) {
    AddCamera(8, 1)->SetPicture(kSmallWidth, kSmallHeight);
    CCameraUnit unit;
    ASSERT_EQ(unit.CreateCamera(8), 1);
    ASSERT_EQ(unit.SelectDevice(0, 0), 0);
    ASSERT_EQ(unit.StartCapture(), 0);
    int status = 0;
    for (int wakes = 0; status != 3 && wakes < 1000; ++wakes) {
        ASSERT_TRUE(unit.WaitFrameSignal(kGenerousWaitMs)) << "wake " << wakes;
        status = unit.GetFrameStatus();
    }
    EXPECT_EQ(status, 3);
    EXPECT_EQ(unit.StopCapture(), 0);
    while (unit.WaitFrameSignal(0)) {
    }
    // Should the release fail, a new start's first frame lets the waiter go.
    EXPECT_TRUE(ReleaseEndsAWait([&](DWORD ms) { return unit.WaitFrameSignal(ms); },
                                 [&] { unit.ReleaseFrameWait(); }, [&] { unit.StartCapture(); }));
    unit.StopCapture();
    unit.DestroyAdapter();
}

}  // namespace
