/*
 * Exercises a named lock that is backed by a per-user lock file and reports its failures as
 * runtime_error texts. Most tests take the semaphore under a name unique to the process and test,
 * then try it again through a second object or process. Waits are measured on an installed fake
 * clock, so a 300 second timeout costs no real time. The rest check where the lock file lies, who
 * owns it, and what is refused in its place. Expected errors are compared word for word, including
 * the line number in their prefix.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ios>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/platform/windowsnamedsemaphore.h"
#include "support/fakewaitclock.h"

namespace {

// A name no other test process uses; its lock file is removed at the end.
class NamedSemaphoreTest : public ::testing::Test {
protected:
    // Runs after the test body's semaphores are destroyed, so no lock is held on the file being
    // removed.
    void TearDown() override { unlink(SemaphoreLockPath(sanitizeSemaphoreName(name)).c_str()); }
    // Built once in the parent, so a forked child inherits the same name although its own process
    // id differs.
    std::string name = "PciTest_Sem_" + std::to_string(getpid()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
};

// Returns the message of the runtime_error that the action throws, or an empty string if it throws
// nothing, so comparing with an expected message also fails when no error came. Exceptions of
// other types pass through to the test framework.
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

// Stops just before the number; each expectation appends its own number and the closing
// parenthesis. The numbers are plain text here and must match what the semaphore code puts in its
// messages.
const std::string kPrefix = "src/common/platform/windowsnamedsemaphore(line ";

TEST(NamedSemaphoreName, ReservedCharactersAndCase)
{
    EXPECT_EQ(sanitizeSemaphoreName("A/B:c"), "a_b_c");
    // Each reserved character becomes one underscore and runs are not merged: the five characters
    // ?"<>| give five underscores.
    EXPECT_EQ(sanitizeSemaphoreName("x\\y*z?\"<>|Q"), "x_y_z_____q");
    EXPECT_EQ(sanitizeSemaphoreName("bmu_worp_semaphore"), "bmu_worp_semaphore");
    EXPECT_EQ(sanitizeSemaphoreName("\xc4Z"), "\xc4z");  // only ASCII letters fold
}

TEST_F(NamedSemaphoreTest, SecondHolderTimesOutAfterItsWait)
{
    // Taken before the fake clock is installed. Two objects exclude each other even inside one
    // process, so no second process is needed to provoke the timeout.
    WindowsNamedSemaphore first(name, 300, true);
    EXPECT_TRUE(first.IsHeld());
    EXPECT_EQ(first.Name(), sanitizeSemaphoreName(name));

    FakeWaitClock clock{1000};
    // Declared after the clock, hence destroyed first: the clock is uninstalled before it goes
    // away.
    const ScopedWaitClock scoped(&clock);
    std::string error = ErrorOf([&] { WindowsNamedSemaphore second(name, 300, true); });
    EXPECT_EQ(error, kPrefix + "147), \"" + sanitizeSemaphoreName(name) +
                         "\" not obtained in 300 seconds (another process of this user holds it), "
                         "WaitForSingleObject failed: Specified timeout expired");
    // The wait runs its full length and no further: from 1000 ms, 300 seconds end at 301000. More
    // than one pause shows that the lock is tried repeatedly rather than slept on once.
    EXPECT_EQ(clock.now, 1000u + 300u * 1000u);
    EXPECT_GT(clock.pauses, 1u);
}

TEST_F(NamedSemaphoreTest, ObtainAndReleaseOnDemand)
{
    // With false as the last argument the object is created without taking the lock.
    WindowsNamedSemaphore semaphore(name, 0, false);
    EXPECT_FALSE(semaphore.IsHeld());
    semaphore.ObtainLock(1);
    // The lock does not nest: obtaining it twice through one object is an error, not a wait or a
    // count. Releasing twice is an error in the same way.
    EXPECT_EQ(ErrorOf([&] { semaphore.ObtainLock(1); }),
              kPrefix + "119), WindowsNamedSemaphore::ObtainLock(), lock already obtained");
    semaphore.ReleaseLock();
    EXPECT_EQ(ErrorOf([&] { semaphore.ReleaseLock(); }),
              kPrefix + "169), WindowsNamedSemaphore::ReleaseLock(), lock already released");

    // Released: another object of the name gets it without waiting.
    FakeWaitClock clock{1000};
    const ScopedWaitClock scoped(&clock);
    // The first object still exists here, so only its ReleaseLock can have freed the name.
    WindowsNamedSemaphore other(name, 5, true);
    EXPECT_EQ(clock.pauses, 0u);
}

TEST_F(NamedSemaphoreTest, DestructorReleases)
{
    {
        WindowsNamedSemaphore held(name, 1, true);
    }
    FakeWaitClock clock{1000};
    const ScopedWaitClock scoped(&clock);
    WindowsNamedSemaphore again(name, 1, true);
    EXPECT_TRUE(again.IsHeld());
}

TEST(NamedSemaphoreCreation, FailureNamesTheCause)
{
    // 300 characters exceed the 255 that Linux file systems commonly allow for one file name, so
    // creation fails before there is anything to wait for or clean up.
    std::string error = ErrorOf([] { WindowsNamedSemaphore tooLong(std::string(300, 'n'), 1, true); });
    EXPECT_EQ(error, kPrefix + "77), CreateSemaphore failed: File name too long");
}

// Lock files are the user's own: nobody else can open one, take it and stall this
// user's processes, and a file of another user in its place is refused, not waited on.
TEST_F(NamedSemaphoreTest, LockFilesArePrivateToTheUser)
{
    WindowsNamedSemaphore semaphore(name, 1, true);
    const std::string path = SemaphoreLockPath(sanitizeSemaphoreName(name));
    struct stat file {};
    struct stat directory {};
    // lstat does not follow links, so a symbolic link at this path would fail the regular-file
    // check below instead of passing as its target.
    ASSERT_EQ(lstat(path.c_str(), &file), 0) << path;
    ASSERT_EQ(lstat(path.substr(0, path.rfind('/')).c_str(), &directory), 0) << path;
    EXPECT_TRUE(S_ISREG(file.st_mode));
    // 077 selects the group and other bits: mode 0600 leaves 0, while 0644 would leave 044.
    EXPECT_EQ(file.st_mode & 077, 0u) << std::oct << file.st_mode;
    EXPECT_EQ(file.st_uid, geteuid());
    EXPECT_TRUE(S_ISDIR(directory.st_mode));
    EXPECT_EQ(directory.st_mode & 0777, 0700u) << std::oct << directory.st_mode;
    EXPECT_EQ(directory.st_uid, geteuid());
    EXPECT_NE(path.find(std::to_string(geteuid())), std::string::npos) << path;
    // The test process's own runtime directory (ours, owner-only) holds them.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(path.rfind(std::string(runtime) + "/jexadiags-locks/", 0), 0u) << path;
}

// The lock directory lies where no other user can make it first: inside a directory of
// this user's own that nobody else may write to (the runtime directory, else the home),
// never in a shared one such as /run/lock or /tmp. Each case runs in a process of its
// own, where the directory is chosen afresh.
TEST(NamedSemaphoreDirectory, LiesWhereNoOtherUserCanMakeItFirst)
{
    for (const bool sharedRuntime : {false, true}) {
        // In this style the child starts the test binary anew instead of going on from the fork,
        // so it cannot inherit a lock directory already chosen by earlier tests.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The child exits with 0 if the lock directory's parent is the user's own and not writable
        // by group or others, 1 if it is not, and 2 if the setup failed. A 01777 directory fails
        // the test because 01777 & 022 is not 0. The semaphore sits in an inner scope because exit
        // does not destroy locals.
        EXPECT_EXIT(
            {
                char home[] = "/tmp/pcitest-home-XXXXXX";
                char shared[] = "/tmp/pcitest-shared-XXXXXX";
                if (mkdtemp(home) == nullptr || mkdtemp(shared) == nullptr || chmod(shared, 01777) != 0)
                    std::exit(2);
                setenv("HOME", home, 1);
                if (sharedRuntime)
                    setenv("XDG_RUNTIME_DIR", shared, 1);
                else
                    unsetenv("XDG_RUNTIME_DIR");
                {
                    WindowsNamedSemaphore taken("directory_test", 1, true);
                }
                const std::string path = SemaphoreLockPath("directory_test");
                const std::string directory = path.substr(0, path.rfind('/'));
                const std::string parent = directory.substr(0, directory.rfind('/'));
                struct stat status {};
                const bool privateParent = lstat(parent.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
                                           status.st_uid == geteuid() && (status.st_mode & 022) == 0;
                std::fprintf(stderr, "%s", path.c_str());
                std::error_code ignored;
                std::filesystem::remove_all(home, ignored);
                std::filesystem::remove_all(shared, ignored);
                std::exit(privateParent ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << (sharedRuntime ? "a shared runtime directory" : "no runtime directory");
    }
}

TEST_F(NamedSemaphoreTest, ALockFileThatIsNotTheUsersOwnIsRefusedAtOnce)
{
    const std::string path = SemaphoreLockPath(sanitizeSemaphoreName(name));
    {
        WindowsNamedSemaphore made(name, 1, false);
    }  // the directory exists from here on
    // The path must be free, as symlink fails on an existing name.
    unlink(path.c_str());
    ASSERT_EQ(symlink("/etc/passwd", path.c_str()), 0);
    FakeWaitClock clock{1000};
    const ScopedWaitClock scoped(&clock);
    // The expected text is the system message for ELOOP, the error of an open that refuses to
    // follow a link.
    EXPECT_EQ(ErrorOf([&] { WindowsNamedSemaphore linked(name, 5, true); }),
              kPrefix + "77), CreateSemaphore failed: Too many levels of symbolic links");
    // Removes the link itself, not the file it points at.
    unlink(path.c_str());
    // Changing a file's owner takes root, and the skip leaves the test here, so the pause count at
    // the end is checked in root runs only.
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fchown(fd, 65534, 65534), 0);
    close(fd);
    EXPECT_EQ(ErrorOf([&] { WindowsNamedSemaphore foreign(name, 5, true); }),
              kPrefix + "77), CreateSemaphore failed: the lock file '" + path + "' is not this user's own");
    EXPECT_EQ(clock.pauses, 0u);
}

// Another process holds the semaphore, then dies without releasing it.
TEST_F(NamedSemaphoreTest, ExcludesOtherProcessesAndSurvivesACrashedHolder)
{
    // One pipe per direction: the child reports that it holds the lock, and the parent later tells
    // it to die. This orders the steps without sleeping.
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WindowsNamedSemaphore held(name, 5, true);
        char c = 'h';
        if (write(toParent[1], &c, 1) != 1 || read(toChild[0], &c, 1) != 1) {
            // _exit skips the exit handlers and buffered output the child copied from the test
            // process.
            _exit(2);
        }
        // SIGKILL runs no destructors, so nothing in the process can release the lock; the system
        // has to drop it.
        kill(getpid(), SIGKILL);  // dies holding the lock
    }
    char c = 0;
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    {
        FakeWaitClock clock{1000};
        const ScopedWaitClock scoped(&clock);
        std::string error = ErrorOf([&] { WindowsNamedSemaphore blocked(name, 2, true); });
        EXPECT_NE(error.find("WaitForSingleObject failed: Specified timeout expired"), std::string::npos) << error;
    }
    // Sends one byte only; the child waits for its arrival and ignores its value.
    ASSERT_EQ(write(toChild[1], "go", 1), 1);
    int status = 0;
    // Reaping the child first makes sure it is gone before the lock is tried again.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Tells the intended kill from the child's _exit(2) after a failed pipe step.
    EXPECT_TRUE(WIFSIGNALED(status));

    WindowsNamedSemaphore after(name, 5, true);  // real clock; the lock is free at once
    EXPECT_TRUE(after.IsHeld());
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) {
        close(fd);
    }
}

}  // namespace
