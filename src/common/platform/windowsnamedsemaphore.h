#pragma once
#include <string>

#include "common/platform/namedsemaphorebase.h"

// A lock of count 1 shared by every process of this user that uses the same name: an
// owner-only lock file in a directory of the user's own, held with flock(2). The kernel drops the lock when its
// holder dies, so a crashed holder never leaves it taken. One object is used by one
// thread; two objects of the same name exclude each other even within one process.
class WindowsNamedSemaphore : public NamedSemaphoreBase {
public:
    // Opens (creating when needed) the lock of `name`; takes it at once when
    // `obtainNow`, waiting at most `seconds` (0: no limit). Throws std::runtime_error.
    WindowsNamedSemaphore(const std::string& name, unsigned seconds, bool obtainNow);
    ~WindowsNamedSemaphore() override;

    void ObtainLock(unsigned seconds) override;
    // Takes the lock when it is free now, without waiting; false when another holds it.
    bool TryObtainLock();
    void ReleaseLock() override;

private:
    int fd_ = -1;
};

// The system form of a semaphore name: / \ : * ? " < > | become '_', letters lower case.
std::string sanitizeSemaphoreName(const std::string& name);
// The lock file that stands for the semaphore of a sanitised name, in this user's lock
// directory (under $XDG_RUNTIME_DIR or /run/user/UID, else under the home directory).
std::string SemaphoreLockPath(const std::string& systemName);
