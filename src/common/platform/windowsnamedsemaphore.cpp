#include "common/platform/windowsnamedsemaphore.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/foundation/textutil.h"
#include "common/platform/asciicase.h"
#include "common/platform/errortext.h"
#include "common/platform/waitclock.h"

namespace {

constexpr std::uint32_t kPollMs = 100;

// Every semaphore error names this unit and a fixed line, the numbers that log readers
// of the suite know the failures by.
enum ErrorLine {
    kCreateFailed = 77,
    kAlreadyObtained = 119,
    kTimedOut = 147,
    kWaitFailed = 150,
    kAlreadyReleased = 169,
    kReleaseFailed = 172,
};

[[noreturn]] void ThrowSemaphoreError(ErrorLine line, const std::string& text)
{
    throw std::runtime_error(FormatString("%s(line %d), ", "src/common/platform/windowsnamedsemaphore",
                                          static_cast<int>(line)) + text);
}

const std::string& LockDirectory()
{
    static const std::string directory = access("/run/lock", W_OK | X_OK) == 0 ? "/run/lock" : "/tmp";
    return directory;
}

// Opens the lock file without following a link planted in its place and without
// blocking on anything that is not a regular file.
int OpenLockFile(const std::string& path)
{
    constexpr int kFlags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0666);
    if (fd < 0 && errno == EACCES) {
        fd = open(path.c_str(), O_RDONLY | kFlags);  // made by another user; flock needs no write access
    }
    if (fd < 0) {
        return -1;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

}  // namespace

std::string sanitizeSemaphoreName(const std::string& name)
{
    std::string result = name;
    for (char& c : result) {
        if (std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) {
            c = '_';
        }
    }
    return AsciiLower(result);
}

std::string SemaphoreLockPath(const std::string& systemName)
{
    return LockDirectory() + "/" + systemName + ".lock";
}

WindowsNamedSemaphore::WindowsNamedSemaphore(const std::string& name, unsigned seconds, bool obtainNow)
    : NamedSemaphoreBase(sanitizeSemaphoreName(name))
{
    fd_ = OpenLockFile(SemaphoreLockPath(name_));
    if (fd_ < 0) {
        ThrowSemaphoreError(kCreateFailed, "CreateSemaphore failed: " + GetLastErrorText());
    }
    if (obtainNow) {
        try {
            ObtainLock(seconds);
        } catch (...) {
            close(fd_);
            throw;
        }
    }
}

WindowsNamedSemaphore::~WindowsNamedSemaphore()
{
    if (held_) {
        flock(fd_, LOCK_UN);
    }
    close(fd_);
}

void WindowsNamedSemaphore::ObtainLock(unsigned seconds)
{
    if (held_) {
        ThrowSemaphoreError(kAlreadyObtained, "WindowsNamedSemaphore::ObtainLock(), lock already obtained");
    }
    WaitClock& clock = CurrentWaitClock();
    const std::uint64_t limit = static_cast<std::uint64_t>(seconds) * 1000u;
    const std::uint64_t start = clock.NowMs();
    for (;;) {
        if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            ThrowSemaphoreError(kWaitFailed, "WaitForSingleObject failed: " + GetLastErrorText());
        }
        const std::uint64_t waited = clock.NowMs() - start;
        if (seconds != 0 && waited >= limit) {
            ThrowSemaphoreError(kTimedOut, "WaitForSingleObject failed: Specified timeout expired");
        }
        clock.Pause(seconds == 0 ? kPollMs : static_cast<std::uint32_t>(std::min<std::uint64_t>(kPollMs, limit - waited)));
    }
}

void WindowsNamedSemaphore::ReleaseLock()
{
    if (!held_) {
        ThrowSemaphoreError(kAlreadyReleased, "WindowsNamedSemaphore::ReleaseLock(), lock already released");
    }
    if (flock(fd_, LOCK_UN) != 0) {
        ThrowSemaphoreError(kReleaseFailed, "ReleaseSemaphore failed: " + GetLastErrorText());
    }
    held_ = false;
}
