#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "common/foundation/debuglog.h"
#include "common/platform/thread.h"
#include "common/platform/threadphomanagerwindows.h"
#include "support/fakewaitclock.h"

namespace {

class CountingThread : public Thread {
public:
    void Run() override
    {
        runs++;
        ranOn = CurrentThreadId();
    }
    std::atomic<int> runs{0};
    std::atomic<std::uint32_t> ranOn{0};
};

// Blocks in a cancellation point (a pipe read) until written to or cancelled.
class BlockedThread : public Thread {
public:
    BlockedThread() { EXPECT_EQ(pipe(fds), 0); }
    ~BlockedThread() override
    {
        close(fds[0]);
        close(fds[1]);
    }
    void Run() override
    {
        entered = true;
        char c;
        [[maybe_unused]] ssize_t got = read(fds[0], &c, 1);
    }
    void Release() { EXPECT_EQ(write(fds[1], "x", 1), 1); }
    int fds[2] = {-1, -1};
    std::atomic<bool> entered{false};
};

// Never returns by itself: sleeps in a cancellation point. (No stack buffer lives in
// the frames that a cancellation unwinds, which AddressSanitizer cannot follow.)
class EndlessThread : public Thread {
public:
    void Run() override
    {
        entered = true;
        for (;;) {
            pause();
        }
    }
    std::atomic<bool> entered{false};
};

// Spins without a cancellation point until released.
class BusyThread : public Thread {
public:
    void Run() override
    {
        entered = true;
        while (!released.load()) {
        }
    }
    std::atomic<bool> entered{false};
    std::atomic<bool> released{false};
};

void WaitUntil(const std::atomic<bool>& flag)
{
    while (!flag.load()) {
        usleep(1000);
    }
}

// A manager whose entry result is recorded.
class RecordingManager : public ThreadPhoManagerWindows {
public:
    explicit RecordingManager(Entry entry) : ThreadPhoManagerWindows(entry) {}
    void OnThreadExit(std::uint64_t result) override
    {
        exitResult = result;
        exited = true;
    }
    std::atomic<std::uint64_t> exitResult{99};
    std::atomic<bool> exited{false};
};

std::uint64_t ReturnSeven(void*)
{
    return 7;
}

std::uint64_t Throws(void*)
{
    throw std::runtime_error("entry failed");
}

TEST(Thread, RunsOnAThreadOfItsOwnAndFinishes)
{
    CountingThread thread;
    EXPECT_FALSE(thread.IsFinished());
    ASSERT_TRUE(thread.Start());
    thread.Join();
    EXPECT_TRUE(thread.IsFinished());
    EXPECT_EQ(thread.runs.load(), 1);
    EXPECT_NE(thread.ranOn.load(), CurrentThreadId());

    ASSERT_TRUE(thread.Start());  // a finished thread can run again
    thread.Join();
    EXPECT_EQ(thread.runs.load(), 2);
}

TEST(Thread, StopEndsABlockedBodyBeforeReturning)
{
    EndlessThread thread;
    ASSERT_TRUE(thread.Start());
    WaitUntil(thread.entered);
    EXPECT_TRUE(thread.Stop());
    EXPECT_FALSE(thread.IsFinished());  // Run never returned
}

// A body that reaches no cancellation point cannot be ended: Stop says so after its
// bounded wait instead of waiting for ever, and the thread runs on until it returns.
TEST(Thread, StopOfABodyThatCannotBeEndedIsReportedNotAwaited)
{
    BusyThread thread;
    ASSERT_TRUE(thread.Start());
    WaitUntil(thread.entered);
    {
        FakeWaitClock clock{1000};
        const ScopedWaitClock installed(&clock);
        const bool wasEnabled = ExchangeDebugEnabled(1);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(thread.Stop());
        const std::string log = testing::internal::GetCapturedStderr();
        ExchangeDebugEnabled(wasEnabled);
        EXPECT_NE(log.find("unable to terminate. (errcode = 110)"), std::string::npos) << log;
        EXPECT_GE(clock.now - 1000, 5000u);
    }
    EXPECT_FALSE(thread.IsFinished());
    thread.released = true;
    thread.Join();
    EXPECT_TRUE(thread.IsFinished());
}

TEST(ThreadPhoManager, StartWhileRunningStartsNoSecondThread)
{
    BlockedThread thread;
    ASSERT_TRUE(thread.Start());
    WaitUntil(thread.entered);
    EXPECT_FALSE(thread.Start());
    thread.Release();
    thread.Join();
    EXPECT_TRUE(thread.IsFinished());
}

TEST(ThreadPhoManager, EntryResultReachesOnThreadExit)
{
    RecordingManager manager(&ReturnSeven);
    EXPECT_EQ(manager.IsRunning(), 0);
    ASSERT_TRUE(manager.Start(nullptr));
    manager.WaitThread(0);
    EXPECT_TRUE(manager.exited.load());
    EXPECT_EQ(manager.exitResult.load(), 7u);
    EXPECT_EQ(manager.IsRunning(), 0);
}

TEST(ThreadPhoManager, ExceptionInEntryCountsAsResultZero)
{
    RecordingManager manager(&Throws);
    ASSERT_TRUE(manager.Start(nullptr));
    manager.WaitThread(0);
    EXPECT_TRUE(manager.exited.load());
    EXPECT_EQ(manager.exitResult.load(), 0u);
}

TEST(ThreadPhoManager, FlagsAndWait)
{
    RecordingManager manager(&ReturnSeven);
    EXPECT_TRUE(manager.TestFlags(ThreadPhoManager::kNoWait));
    EXPECT_EQ(manager.SetFlags(0x6, true), 0x7);
    EXPECT_EQ(manager.SetFlags(0x1, false), 0x6);  // only bit 0 cleared
    EXPECT_FALSE(manager.TestFlags(0x1));
    EXPECT_TRUE(manager.TestFlags(0x5));

    manager.Wait();  // not running: nothing to do
    ASSERT_TRUE(manager.Start(nullptr));
    manager.Wait();  // bit 0 clear: waits for the thread
    EXPECT_TRUE(manager.exited.load());
    EXPECT_EQ(manager.IsRunning(), 0);
}

TEST(ThreadPhoManager, TerminateNeedsARunningThread)
{
    RecordingManager manager(&ReturnSeven);
    EXPECT_FALSE(manager.Terminate());
    std::unique_ptr<ThreadPhoManager> created(ThreadPhoManager::Create(&ReturnSeven));
    EXPECT_NE(dynamic_cast<ThreadPhoManagerWindows*>(created.get()), nullptr);
}

}  // namespace
