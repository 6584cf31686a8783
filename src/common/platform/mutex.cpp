#include "common/platform/mutex.h"

#include <ctime>

#include "common/platform/waitclock.h"

namespace {

timespec DeadlineAfter(std::uint32_t milliseconds)
{
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(milliseconds / 1000);
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

}  // namespace

Mutex::Mutex()
{
    auto handle = std::make_unique<pthread_mutex_t>();
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0) {
        return;
    }
    // Recursive mutexes also refuse an unlock by a thread that does not own them.
    bool made = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                pthread_mutex_init(handle.get(), &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    if (made) {
        handle_ = std::move(handle);
    }
}

Mutex::~Mutex()
{
    if (handle_) {
        pthread_mutex_destroy(handle_.get());
    }
}

bool Mutex::Lock(std::uint32_t milliseconds)
{
    if (!handle_) {
        return false;
    }
    timespec deadline = DeadlineAfter(CurrentWaitClock().BlockingLimitMs(milliseconds));
    return pthread_mutex_clocklock(handle_.get(), CLOCK_MONOTONIC, &deadline) == 0;
}

void Mutex::Unlock()
{
    if (handle_) {
        pthread_mutex_unlock(handle_.get());
    }
}

ScopedMutexLock::ScopedMutexLock(Mutex& mutex, std::uint32_t milliseconds)
    : mutex_(mutex), owned_(mutex.Lock(milliseconds))
{
}

ScopedMutexLock::~ScopedMutexLock()
{
    if (owned_) {
        mutex_.Unlock();
    }
}
