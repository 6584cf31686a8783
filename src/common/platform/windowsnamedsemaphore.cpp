#include "common/platform/windowsnamedsemaphore.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/foundation/textutil.h"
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
    throw std::runtime_error(
        FormatString("%s(line %d), ", "src/common/platform/windowsnamedsemaphore", static_cast<int>(line)) + text);
}

// A directory of this user's own that nobody else may write to: no other user can make
// anything in it first.
bool IsPrivateDirectory(const char* path)
{
    struct stat status {};
    return path != nullptr && path[0] == '/' && lstat(path, &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == geteuid() && (status.st_mode & 022) == 0;
}

std::string HomeDirectory()
{
    const char* home = std::getenv("HOME");
    if (IsPrivateDirectory(home))
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        IsPrivateDirectory(found->pw_dir))
        return found->pw_dir;
    return "";
}

// Lock files are kept in a directory of this user's own, made where no other user can
// make it first: in a shared directory (/run/lock, /tmp) anyone could take the name and
// so refuse every lock of this user. The session's runtime directory, else the system's
// one for this user, else the home directory; empty when the user has none of them.
const std::string& UserLockDirectory()
{
    static const std::string directory = [] {
        const char* session = std::getenv("XDG_RUNTIME_DIR");
        if (IsPrivateDirectory(session))
            return std::string(session) + "/jexadiags-locks";
        const std::string runtime = "/run/user/" + std::to_string(geteuid());
        if (IsPrivateDirectory(runtime.c_str()))
            return runtime + "/jexadiags-locks";
        const std::string home = HomeDirectory();
        return home.empty() ? home : home + "/.jexadiags-locks";
    }();
    return directory;
}

[[noreturn]] void ThrowNotOwn(const std::string& what, const std::string& path)
{
    ThrowSemaphoreError(kCreateFailed,
                        "CreateSemaphore failed: the lock " + what + " '" + path + "' is not this user's own");
}

// The user's lock directory, made owner-only when missing; refused when it is a link,
// another user's, or open to others (someone else made it first).
int OpenUserLockDirectory()
{
    const std::string& path = UserLockDirectory();
    if (path.empty())
        ThrowSemaphoreError(kCreateFailed,
                            "CreateSemaphore failed: this user has no directory of its own for lock "
                            "files (a runtime directory or a home directory nobody else may write to)");
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        ThrowSemaphoreError(kCreateFailed, "CreateSemaphore failed: " + GetLastErrorText());
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        ThrowNotOwn("directory", path);
    struct stat status {};
    if (fstat(fd, &status) != 0 || status.st_uid != geteuid() || (status.st_mode & 077) != 0) {
        close(fd);
        ThrowNotOwn("directory", path);
    }
    return fd;
}

// Opens (creating, owner-only) the lock file without following a link planted in its
// place and without blocking on anything that is not a regular file of this user's.
int OpenLockFile(const std::string& systemName)
{
    const int directory = OpenUserLockDirectory();
    const int fd =
        openat(directory, (systemName + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    const int openError = errno;
    close(directory);
    if (fd < 0) {
        errno = openError;
        ThrowSemaphoreError(kCreateFailed, "CreateSemaphore failed: " + GetLastErrorText());
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid()) {
        close(fd);
        ThrowNotOwn("file", SemaphoreLockPath(systemName));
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
    return UserLockDirectory() + "/" + systemName + ".lock";
}

WindowsNamedSemaphore::WindowsNamedSemaphore(const std::string& name, unsigned seconds, bool obtainNow)
    : NamedSemaphoreBase(sanitizeSemaphoreName(name))
{
    fd_ = OpenLockFile(name_);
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

bool WindowsNamedSemaphore::TryObtainLock()
{
    if (held_) {
        ThrowSemaphoreError(kAlreadyObtained, "WindowsNamedSemaphore::ObtainLock(), lock already obtained");
    }
    for (;;) {
        if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return true;
        }
        if (errno == EWOULDBLOCK) {
            return false;
        }
        if (errno != EINTR) {
            ThrowSemaphoreError(kWaitFailed, "WaitForSingleObject failed: " + GetLastErrorText());
        }
    }
}

void WindowsNamedSemaphore::ObtainLock(unsigned seconds)
{
    WaitClock& clock = CurrentWaitClock();
    const std::uint64_t limit = static_cast<std::uint64_t>(seconds) * 1000u;
    const std::uint64_t start = clock.NowMs();
    for (;;) {
        if (TryObtainLock()) {
            return;
        }
        const std::uint64_t waited = clock.NowMs() - start;
        if (seconds != 0 && waited >= limit) {
            ThrowSemaphoreError(kTimedOut, FormatString("\"%s\" not obtained in %u seconds (another process of "
                                                        "this user holds it), ",
                                                        name_.c_str(), seconds) +
                                               "WaitForSingleObject failed: Specified timeout expired");
        }
        clock.Pause(seconds == 0 ? kPollMs
                                 : static_cast<std::uint32_t>(std::min<std::uint64_t>(kPollMs, limit - waited)));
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
