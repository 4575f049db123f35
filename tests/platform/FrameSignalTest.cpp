// The in-process frame signal keeps the contract of an auto-reset event: a Set before the wait
// ends it at once and is taken by it, and a Set from another thread while the waiter sleeps wakes
// it, whatever the wait's bound. A seam holds the Set until the waiter is inside its wait.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FrameSignal.h"
#include "support/WaitUntil.h"

namespace {

// Counts a waiter's steps into its sleep (made with the signal's lock held).
struct Sleeps {
    std::atomic<int> count{0};
    static void Note(void* context) { ++static_cast<Sleeps*>(context)->count; }
};

TEST(FrameSignal, ASetBeforeTheWaitEndsItOnceAndASetFromAnotherThreadWakesIt) {
    dv::FrameSignal signal;
    EXPECT_FALSE(signal.Wait(0)) << "nothing set yet";
    signal.Set();
    signal.Set();  // two frames before one wait: one wake, as with an event
    EXPECT_TRUE(signal.Wait(0));
    EXPECT_FALSE(signal.Wait(0)) << "the wait took the signal";

    // The Set comes once the waiter is about to sleep: it takes the lock the waiter releases only
    // inside its sleep, so it lands in the wait, every run. Only the wake ends the wait before its
    // bound, which is past the test's own.
    Sleeps sleeps;
    signal.beforeSleep = Sleeps::Note;
    signal.beforeSleepContext = &sleeps;
    std::atomic<bool> woke{false};
    std::thread waiter([&] { woke = signal.Wait(2 * testing_support::kGenerousWaitMs); });
    const bool slept = testing_support::WaitUntil([&] { return sleeps.count.load() > 0; });
    signal.Set();
    const bool ended = testing_support::WaitUntil([&] { return woke.load(); });
    waiter.join();  // without the wake: at the waiter's bound
    signal.beforeSleep = nullptr;
    EXPECT_TRUE(slept) << "the waiter never came to sleep";
    EXPECT_TRUE(ended) << "the Set did not wake the sleeping waiter";
    EXPECT_FALSE(signal.Wait(0)) << "the waiter took the signal";
}

}  // namespace
