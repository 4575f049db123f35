// The pipeline's event count with real threads: a waiter whose bound is stretched far past the
// test's own wakes only by a notification; one that came between the look and the wait ends the
// wait at once; and the bound alone ends a wait nobody notifies (it is a backstop).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/WaitUntil.h"
#include "view/PipelineSignal.h"

namespace {

using dv::view::PipelineSignal;

constexpr DWORD kStretchedWaitMs = 600000;

TEST(PipelineSignal, ANotificationWakesEveryWaiterAndNoneIsMissed) {
    PipelineSignal signal;
    const uint64_t seen = signal.Seen();
    std::atomic<int> woke{0};
    std::atomic<uint64_t> counts[2] = {};
    std::thread waiters[2];
    for (int k = 0; k < 2; ++k)
        waiters[k] = std::thread([&, k] {
            counts[k] = signal.WaitPast(seen, kStretchedWaitMs);
            ++woke;
        });
    signal.Notify();
    const bool ended = testing_support::WaitUntil([&] { return woke.load() == 2; });
    while (!ended && woke.load() < 2) signal.Notify();  // lets them go; the test fails
    for (auto& w : waiters) w.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(counts[0].load(), seen + 1);
    EXPECT_EQ(counts[1].load(), seen + 1);

    // A notification after the look and before the wait: the wait returns at once, whatever its bound.
    const uint64_t looked = signal.Seen();
    signal.Notify();
    EXPECT_EQ(signal.WaitPast(looked, kStretchedWaitMs), looked + 1);
}

TEST(PipelineSignal, TheBoundEndsAWaitThatNobodyNotifies) {
    PipelineSignal signal;
    const uint64_t seen = signal.Seen();
    EXPECT_EQ(signal.WaitPast(seen, 20), seen);
    EXPECT_EQ(signal.WaitPast(seen, 0), seen);
}

}  // namespace
