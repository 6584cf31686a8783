/*
 * Takes and drops flock locks on whole files, pausing between attempts while another process holds
 * one. Each pause after a refused attempt needs leave from TakePause, whose mutex-guarded
 * allowance is opened and shared by the live CommandLockWaits objects.
 */
#include "common/foundation/filelock.h"

#include <sys/file.h>

#include <cerrno>
#include <mutex>

#include "common/foundation/systime.h"

namespace {

constexpr int kLockAttempts = 10;
constexpr std::int16_t kLockRetryMs = 1000;

struct Allowance {
    std::mutex mutex;
    int scopes = 0;      // CommandLockWaits alive
    int pausesLeft = 0;  // of the current allowance
};

Allowance& CurrentAllowance()
{
    static Allowance allowance;
    return allowance;
}

// Whether a held lock may be waited for once more.
bool TakePause()
{
    Allowance& allowance = CurrentAllowance();
    const std::lock_guard<std::mutex> guard(allowance.mutex);
    if (allowance.scopes == 0)
        return true;
    if (allowance.pausesLeft == 0)
        return false;
    --allowance.pausesLeft;
    return true;
}

}  // namespace

CommandLockWaits::CommandLockWaits()
{
    Allowance& allowance = CurrentAllowance();
    const std::lock_guard<std::mutex> guard(allowance.mutex);
    // Only the first scope fills the allowance, since a nested one must not renew it; 10 attempts
    // have 9 pauses between them.
    if (allowance.scopes++ == 0)
        allowance.pausesLeft = kLockAttempts - 1;
}

CommandLockWaits::~CommandLockWaits()
{
    Allowance& allowance = CurrentAllowance();
    const std::lock_guard<std::mutex> guard(allowance.mutex);
    --allowance.scopes;
}

bool tryLockWholeFile(int fd)
{
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool lockWholeFile(int fd)
{
    for (int attempt = 1;; ++attempt) {
        if (tryLockWholeFile(fd))
            return true;
        if (errno != EWOULDBLOCK)
            return false;  // not lockable at all: go on without
        // The attempt count is tested first, so the last attempt takes no pause from the shared
        // allowance.
        if (attempt == kLockAttempts || !TakePause())
            return false;
        SleepMs(kLockRetryMs);
    }
}

void unlockWholeFile(int fd)
{
    flock(fd, LOCK_UN);
}
