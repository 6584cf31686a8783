#include "common/foundation/filelock.h"

#include <sys/file.h>

#include <cerrno>

#include "common/foundation/systime.h"

namespace {

constexpr int kLockAttempts = 10;
constexpr std::int16_t kLockRetryMs = 1000;

}  // namespace

bool tryLockWholeFile(int fd) {
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool lockWholeFile(int fd) {
    for (int attempt = 1; attempt <= kLockAttempts; ++attempt) {
        if (tryLockWholeFile(fd)) return true;
        if (errno != EWOULDBLOCK) return false;  // not lockable at all: go on without
        if (attempt < kLockAttempts) SleepMs(kLockRetryMs);
    }
    return false;
}

void unlockWholeFile(int fd) {
    flock(fd, LOCK_UN);
}
