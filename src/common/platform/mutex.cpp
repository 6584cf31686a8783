#include "common/platform/mutex.h"

#include <ctime>

#include "common/platform/thread.h"
#include "common/platform/waitclock.h"

namespace {

// On the wall clock, which pthread_mutex_timedlock takes and thread checkers follow; a
// clock step only lengthens or shortens a wait after which the caller goes on anyway.
timespec DeadlineAfter(std::uint32_t milliseconds)
{
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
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
    auto handle = std::make_unique<Handle>();
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0) {
        return;
    }
    bool made = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                pthread_mutex_init(&handle->mutex, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    if (made) {
        handle_ = std::move(handle);
    }
}

Mutex::~Mutex()
{
    if (handle_) {
        pthread_mutex_destroy(&handle_->mutex);
    }
}

bool Mutex::Lock(std::uint32_t milliseconds)
{
    if (!handle_) {
        return false;
    }
    timespec deadline = DeadlineAfter(CurrentWaitClock().BlockingLimitMs(milliseconds));
    if (pthread_mutex_timedlock(&handle_->mutex, &deadline) != 0) {
        return false;
    }
    handle_->owner.store(CurrentThreadId());
    ++handle_->depth;
    return true;
}

void Mutex::Unlock()
{
    // Only the owner releases anything; it knows it is the owner.
    if (!handle_ || handle_->owner.load() != CurrentThreadId()) {
        return;
    }
    if (--handle_->depth == 0) {
        handle_->owner.store(0);
    }
    pthread_mutex_unlock(&handle_->mutex);
}

ScopedMutexLock::ScopedMutexLock(Mutex& mutex, std::uint32_t milliseconds)
    : mutex_(mutex), owned_(mutex.Lock(milliseconds))
{}

ScopedMutexLock::~ScopedMutexLock()
{
    if (owned_) {
        mutex_.Unlock();
    }
}
