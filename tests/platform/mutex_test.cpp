#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/platform/mutex.h"
#include "common/platform/waitclock.h"
#include "support/fakewaitclock.h"

namespace {

// Runs `work` on another thread and waits for it.
template <typename Work>
void OnOtherThread(Work work)
{
    std::thread other(work);
    other.join();
}

TEST(Mutex, OtherThreadsWaitThenProceedWithoutIt)
{
    Mutex mutex;
    ASSERT_TRUE(mutex.Lock(0));
    bool guardedWorkRan = false;
    OnOtherThread([&] {
        ScopedMutexLock lock(mutex, 20);
        EXPECT_FALSE(lock.Owns());
        guardedWorkRan = true;
        mutex.Unlock();  // not the owner: releases nothing
    });
    EXPECT_TRUE(guardedWorkRan);
    // The scope's end released nothing: the mutex is still ours.
    OnOtherThread([&] { EXPECT_FALSE(mutex.Lock(10)); });
    mutex.Unlock();
    OnOtherThread([&] {
        ScopedMutexLock lock(mutex, 1000);
        EXPECT_TRUE(lock.Owns());
    });
    // The scope released it.
    EXPECT_TRUE(mutex.Lock(0));
    mutex.Unlock();
}

TEST(Mutex, OwnerMayTakeItAgain)
{
    Mutex mutex;
    ScopedMutexLock outer(mutex, 0);
    {
        ScopedMutexLock inner(mutex, 0);
        EXPECT_TRUE(inner.Owns());
    }
    // Still held once by the outer scope.
    OnOtherThread([&] { EXPECT_FALSE(mutex.Lock(0)); });
}

class ShortBlockingClock : public WaitClock {
public:
    std::uint64_t NowMs() override { return 0; }
    void Pause(std::uint32_t) override {}
    std::uint32_t BlockingLimitMs(std::uint32_t) override { return 5; }
};

TEST(Mutex, LongWaitsCanBeShortenedByTheWaitClock)
{
    ShortBlockingClock clock;
    const ScopedWaitClock installed(&clock);
    Mutex mutex;
    ASSERT_TRUE(mutex.Lock(0));
    OnOtherThread([&] {
        ScopedMutexLock lock(mutex, 9999);  // a 5 ms wait under this clock
        EXPECT_FALSE(lock.Owns());
    });
    mutex.Unlock();
}

}  // namespace
