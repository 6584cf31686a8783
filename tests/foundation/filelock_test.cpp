#include "common/foundation/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

#include "common/foundation/systime.h"
#include "scratchdir.h"

namespace {

std::vector<int> g_waits;
void RecordWait(std::int16_t ms) { g_waits.push_back(ms); }

struct FileLockTest : ::testing::Test {
    void SetUp() override {
        g_waits.clear();
        SetSleepFunction(RecordWait);
        dir.Write("f", "content");
    }
    void TearDown() override { SetSleepFunction(nullptr); }
    int Open() { return open(dir.File("f").c_str(), O_RDONLY); }
    ScratchDir dir;
};

}  // namespace

TEST_F(FileLockTest, FreeFileLocksAtOnce) {
    const int fd = Open();
    EXPECT_TRUE(lockWholeFile(fd));
    EXPECT_TRUE(g_waits.empty());
    unlockWholeFile(fd);
    close(fd);
}

// flock locks belong to the open file description, so a second open of the same file
// in this process contends exactly as another process would.
TEST_F(FileLockTest, HeldLockIsRetriedOnceASecondThenPassedOver) {
    const int holder = Open();
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    const int fd = Open();
    EXPECT_FALSE(lockWholeFile(fd));
    EXPECT_EQ(g_waits, std::vector<int>(9, 1000));
    close(fd);
    close(holder);
}

TEST_F(FileLockTest, UnlockReleasesForOthers) {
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
TEST_F(FileLockTest, ClosingAnotherDescriptorKeepsTheLock) {
    const int fd = Open();
    ASSERT_TRUE(lockWholeFile(fd));
    close(Open());
    const int other = Open();
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
    close(fd);
}
