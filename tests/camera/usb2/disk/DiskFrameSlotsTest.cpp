// The hold of a frame slot through each form of GetImage (the base adapter, types 5 and 6, type 7
// and the two-disk camera of type 2), with the capture thread's reads scripted and held by the
// test: a caller that looks at the newest slot while the thread publishes two frames and takes
// that very slot copies the newest whole frame instead, never the slot being written; and where
// no whole frame exists GetImage says so and copies nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "DiskSimFixture.h"
#include "camera/usb2/disk/DiskCcdModels.h"
#include "camera/usb2/disk/DiskCmosModels.h"
#include "camera/usb2/disk/Model02Sdk.h"

namespace {

constexpr auto kBound = std::chrono::seconds(60);  // for a busy machine; reached at once here

// A drive's frame reads as the test lets them go. Read k (from 1) fills the slot with the byte k:
// its first half, then its second. A read past `Allow` waits before it writes anything; the read
// given to `HoldBetweenHalves` waits between its halves until the script is opened. Opened, every
// read goes through (the adapter can stop).
class ReadScript {
public:
    int Read(void* buffer, DWORD bytes) {
        std::unique_lock<std::mutex> lock(m_lock);
        const int k = ++m_started;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open || k <= m_allowed; });
        auto* out = static_cast<unsigned char*>(buffer);
        const DWORD half = bytes / 2;
        std::memset(out, k & 0xFF, half);
        if (k == m_holdAt) {
            m_held = true;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_open; });
        }
        std::memset(out + half, k & 0xFF, bytes - half);
        return 1;
    }
    void Allow(int reads) { Change([&] { m_allowed = reads; }); }
    void HoldBetweenHalves(int read) { Change([&] { m_holdAt = read; }); }
    void Open() { Change([&] { m_open = true; }); }
    // Whether read `k` has begun (so every read before it has published its frame).
    bool WaitStarted(int k) { return WaitFor([&] { return m_started >= k; }); }
    // Whether the held read has written its first half.
    bool WaitHeld() { return WaitFor([&] { return m_held; }); }

private:
    template <class Fn>
    void Change(Fn fn) {
        std::lock_guard<std::mutex> lock(m_lock);
        fn();
        m_changed.notify_all();
    }
    template <class Pred>
    bool WaitFor(Pred pred) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, kBound, pred);
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_started = 0, m_allowed = 0, m_holdAt = -1;
    bool m_held = false, m_open = false;
};

// The base adapter as a model class makes it (type 8).
class BaseModel : public CTavrelUSB3Lib {
public:
    BaseModel() { InitModel(8); }
    ~BaseModel() override { CloseDevice(); }
};

// A model whose (first) drive reads from the script; the second disk of type 2 sends nothing
// until the script opens. A small picture where the model takes one.
template <class Model>
class Scripted : public Model {
public:
    Scripted() {
        if constexpr (!std::is_same_v<Model, CModel07Sdk>) this->m_nWidth = kSmallWidth, this->m_nHeight = kSmallHeight;
        if constexpr (std::is_base_of_v<CDiskCmosOutputSdk, Model>)
            this->m_nOutWidth = kSmallWidth, this->m_nOutHeight = kSmallHeight;
    }
    ~Scripted() override {
        script.Open();
        silent.Open();
        this->StopCapture();
    }
    ReadScript script, silent;

protected:
    // The one-disk models read through ReadFrame, the two disks of type 2 through ReadFrame1 and 2.
    int ReadFrame(void* buffer, DWORD bytes) override { return script.Read(buffer, bytes); }
    int ReadFrame1(void* buffer, DWORD bytes) { return script.Read(buffer, bytes); }
    int ReadFrame2(void* buffer, DWORD bytes) { return silent.Read(buffer, bytes); }
};

// What GetImage handed out: the bytes it wrote (0xEE where it wrote nothing).
struct Copied {
    int status = -1;
    std::vector<unsigned char> bytes;
    int Count(int value) const { return static_cast<int>(std::count(bytes.begin(), bytes.end(), value)); }
};

// The look hook's first call: the capture thread publishes frames 4 and 5 and, on its way round,
// takes the slot looked at for frame 6, whose first half it writes before it is held.
struct Race {
    ReadScript* script = nullptr;
    int looks = 0;
    int firstLook = -1;
    bool held = false;
};

void PublishTwiceAndTakeTheSlotLookedAt(void* context, int, int slot) {
    auto& race = *static_cast<Race*>(context);
    if (race.looks++ > 0) return;
    race.firstLook = slot;
    race.script->HoldBetweenHalves(6);
    race.script->Allow(6);
    race.held = race.script->WaitHeld();
}

// The type code of each model under test.
template <class Model> constexpr int kType = 8;
template <> constexpr int kType<CModel05Sdk> = 5;
template <> constexpr int kType<CModel07Sdk> = 7;
template <> constexpr int kType<CModel02Sdk> = 2;

// Each form of GetImage: the base adapter's (types 8 to 17), types 5 and 6, type 7, type 2.
template <class Model>
class DiskFrameSlots : public DiskSimFixture {
protected:
    DiskFrameSlots() {
        m_bus.AddCamera(kType<Model>, kType<Model> == 2 ? 2 : 1);
        model = std::make_unique<Scripted<Model>>();
    }
    Copied CopyOut() {
        Copied copied;
        copied.bytes.assign(1 << 20, 0xEE);
        copied.status = model->GetImage(copied.bytes.data(), 0, 0, 0);
        return copied;
    }
    std::unique_ptr<Scripted<Model>> model;
};

using Models = ::testing::Types<BaseModel, CModel05Sdk, CModel07Sdk, CModel02Sdk>;
TYPED_TEST_SUITE(DiskFrameSlots, Models);

// Frames 1 to 3 published (slots 1, 2, 0), the thread waiting before frame 4 in slot 1; then
// GetImage looks at slot 0 and, before its first load of slot 0's number, the thread publishes
// frames 4 and 5 (slots 1, 2) and takes slot 0 for frame 6, half written. The copy is frame 5,
// whole: slot 0, its number 0, is not held.
TYPED_TEST(DiskFrameSlots, TheSlotTakenAfterTheLookIsNeverCopied) {
    auto& model = *this->model;
    model.script.Allow(3);
    ASSERT_EQ(model.StartCapture(), 0);
    ASSERT_TRUE(model.script.WaitStarted(4));
    Race race;
    race.script = &model.script;
    model.SetSlotLookHook(PublishTwiceAndTakeTheSlotLookedAt, &race);
    const Copied copied = this->CopyOut();
    model.SetSlotLookHook(nullptr, nullptr);
    ASSERT_TRUE(race.held) << "the thread never reached the slot looked at";
    EXPECT_EQ(race.firstLook, 0) << "frame 3's slot";
    EXPECT_GE(race.looks, 2) << "the slot taken since the look is let go and the newest looked at again";
    EXPECT_EQ(copied.status, 0);
    EXPECT_EQ(copied.Count(6), 0) << "rows of the frame being written";
    EXPECT_EQ(copied.Count(3), 0) << "rows of the frame written over";
    EXPECT_GT(copied.Count(5), 0) << "the newest whole frame";
    EXPECT_EQ(copied.Count(5) + copied.Count(0xEE), static_cast<int>(copied.bytes.size()));
}

// Before the start (no slots) and after it, while the first read waits before writing: no slot
// holds a whole frame, and GetImage says so and copies nothing.
TYPED_TEST(DiskFrameSlots, WithoutAWholeFrameNothingIsCopied) {
    auto& model = *this->model;
    EXPECT_EQ(this->CopyOut().status, DISK_NO_FRAME) << "before the start";
    ASSERT_EQ(model.StartCapture(), 0);
    ASSERT_TRUE(model.script.WaitStarted(1));
    const Copied copied = this->CopyOut();
    EXPECT_EQ(copied.status, DISK_NO_FRAME);
    EXPECT_EQ(copied.Count(0xEE), static_cast<int>(copied.bytes.size())) << "nothing copied";
}

}  // namespace
