#include "common/foundation/filelock.h"

#include <sys/file.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

constexpr int kLockAttempts = 10;
constexpr int kLockRetryMs = 1000;

void RealWait(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

LockRetryWait g_wait = RealWait;

// One attempt; EINTR is not a refusal, so it is retried at once.
bool TryLock(int fd) {
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

}  // namespace

bool lockWholeFile(int fd) {
    for (int attempt = 1; attempt <= kLockAttempts; ++attempt) {
        if (TryLock(fd)) return true;
        if (errno != EWOULDBLOCK) return false;  // not lockable at all: go on without
        if (attempt < kLockAttempts) g_wait(kLockRetryMs);
    }
    return false;
}

void unlockWholeFile(int fd) {
    flock(fd, LOCK_UN);
}

void SetLockRetryWait(LockRetryWait wait) {
    g_wait = wait ? wait : RealWait;
}
