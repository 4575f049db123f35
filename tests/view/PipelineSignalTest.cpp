// The pipeline's event count with real threads: waiters asleep (held there by a seam before the
// notification comes) wake only by the notification, their bound being past the test's own; one
// that came between the look and the wait ends the wait at once; and the bound alone ends a wait
// nobody notifies (it is a backstop).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/WaitUntil.h"
#include "view/PipelineSignal.h"

namespace {

using dv::view::PipelineSignal;

constexpr DWORD kStretchedWaitMs = 2 * testing_support::kGenerousWaitMs;

// Counts the waiters' steps into their sleep (each made with the signal's lock held).
struct Sleeps {
    std::atomic<int> count{0};
    static void Note(void* context) { ++static_cast<Sleeps*>(context)->count; }
};

TEST(PipelineSignal, ANotificationWakesEveryWaiterAndNoneIsMissed) {
    PipelineSignal signal;
    const uint64_t seen = signal.Seen();
    Sleeps sleeps;
    signal.beforeSleep = Sleeps::Note;
    signal.beforeSleepContext = &sleeps;
    std::atomic<int> woke{0};
    std::atomic<uint64_t> counts[2] = {};
    std::thread waiters[2];
    for (int k = 0; k < 2; ++k)
        waiters[k] = std::thread([&, k] {
            counts[k] = signal.WaitPast(seen, kStretchedWaitMs);
            ++woke;
        });
    // Both waiters on their way to sleep: the second holds the lock until it sleeps, the first
    // sleeps already, so the notification (which takes the lock) lands in both waits, every run.
    const bool slept = testing_support::WaitUntil([&] { return sleeps.count.load() >= 2; });
    signal.Notify();
    const bool ended = testing_support::WaitUntil([&] { return woke.load() == 2; });
    for (auto& w : waiters) w.join();  // without the wake: at the waiters' bound
    signal.beforeSleep = nullptr;
    EXPECT_TRUE(slept) << "the waiters never came to sleep";
    EXPECT_TRUE(ended) << "the notification did not wake the sleeping waiters";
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
