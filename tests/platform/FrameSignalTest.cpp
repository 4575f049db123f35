// The in-process frame signal keeps the contract of an auto-reset event: a Set before the wait
// ends it at once and is taken by it, and a Set from another thread ends a wait whose bound is far
// past the test's own.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FrameSignal.h"
#include "support/WaitUntil.h"

namespace {

TEST(FrameSignal, ASetBeforeTheWaitEndsItOnceAndASetFromAnotherThreadWakesIt) {
    dv::FrameSignal signal;
    EXPECT_FALSE(signal.Wait(0)) << "nothing set yet";
    signal.Set();
    signal.Set();  // two frames before one wait: one wake, as with an event
    EXPECT_TRUE(signal.Wait(0));
    EXPECT_FALSE(signal.Wait(0)) << "the wait took the signal";

    std::atomic<bool> woke{false};
    std::thread waiter([&] { woke = signal.Wait(600000); });
    signal.Set();
    const bool ended = testing_support::WaitUntil([&] { return woke.load(); });
    if (!ended) signal.Set();  // lets the waiter go; the test fails
    waiter.join();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(signal.Wait(0)) << "the waiter took the signal";
}

}  // namespace
