#include "common/foundation/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "common/foundation/systime.h"
#include "scratchdir.h"

namespace {

std::vector<int> g_waits;
void RecordWait(std::int16_t ms)
{
    g_waits.push_back(ms);
}

struct FileLockTest : ::testing::Test {
    void SetUp() override
    {
        g_waits.clear();
        SetSleepFunction(RecordWait);
        dir.Write("f", "content");
    }
    void TearDown() override { SetSleepFunction(nullptr); }
    int Open() { return open(dir.File("f").c_str(), O_RDONLY); }
    ScratchDir dir;
};

}  // namespace

TEST_F(FileLockTest, FreeFileLocksAtOnce)
{
    const int fd = Open();
    EXPECT_TRUE(lockWholeFile(fd));
    EXPECT_TRUE(g_waits.empty());
    unlockWholeFile(fd);
    close(fd);
}

// flock locks belong to the open file description, so a second open of the same file
// in this process contends exactly as another process would.
TEST_F(FileLockTest, HeldLockIsRetriedOnceASecondThenPassedOver)
{
    const int holder = Open();
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    const int fd = Open();
    EXPECT_FALSE(lockWholeFile(fd));
    EXPECT_EQ(g_waits, std::vector<int>(9, 1000));
    close(fd);
    close(holder);
}

// The waits of one command come out of one allowance of 9 pauses, however many held
// locks it meets; overlapping commands share it, the next command has its own, and
// outside any command every lock keeps its own 9. A shared lock held elsewhere is
// enough to stall the exclusive one.
TEST_F(FileLockTest, TheWaitsOfACommandShareOneAllowance)
{
    const int holder = Open();
    ASSERT_EQ(flock(holder, LOCK_SH), 0);
    const int fd = Open();
    const auto waitsOf = [&](const std::function<void()>& reads) {
        g_waits.clear();
        reads();
        return g_waits;
    };
    const auto lockTwice = [&] {
        EXPECT_FALSE(lockWholeFile(fd));
        EXPECT_FALSE(lockWholeFile(fd));
    };
    const std::vector<int> one(9, 1000), two(18, 1000);
    EXPECT_EQ(waitsOf([&] {
                  const CommandLockWaits command;
                  for (int read = 0; read < 5; ++read)
                      EXPECT_FALSE(lockWholeFile(fd));
              }),
              one);
    EXPECT_EQ(waitsOf([&] {
                  const CommandLockWaits command;
                  lockTwice();
              }),
              one)
        << "a later command waits again";
    EXPECT_EQ(waitsOf([&] {
                  const CommandLockWaits first;
                  EXPECT_FALSE(lockWholeFile(fd));
                  const CommandLockWaits overlapping;
                  EXPECT_FALSE(lockWholeFile(fd));
              }),
              one)
        << "overlapping commands";
    EXPECT_EQ(waitsOf(lockTwice), two) << "outside any command";
    ASSERT_EQ(flock(holder, LOCK_UN), 0);
    EXPECT_EQ(waitsOf([&] {
                  const CommandLockWaits command;
                  EXPECT_TRUE(lockWholeFile(fd));
              }),
              std::vector<int>{})
        << "a free lock";
    close(fd);
    close(holder);
}

TEST_F(FileLockTest, UnlockReleasesForOthers)
{
    const int first = Open();
    ASSERT_TRUE(lockWholeFile(first));
    unlockWholeFile(first);
    const int second = Open();
    EXPECT_TRUE(lockWholeFile(second));
    EXPECT_TRUE(g_waits.empty());
    close(second);
    close(first);
}

// Closing another descriptor of the same file must not drop the lock (it would with
// fcntl record locks).
TEST_F(FileLockTest, ClosingAnotherDescriptorKeepsTheLock)
{
    const int fd = Open();
    ASSERT_TRUE(lockWholeFile(fd));
    close(Open());
    const int other = Open();
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
    close(fd);
}
