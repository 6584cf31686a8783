/*
 * Starts, cancels and joins one POSIX thread at a time for the base class. thread_ holds the
 * handle from creation until the thread is joined or detached, which may happen only once per
 * handle, so JoinHeld and JoinWithin empty it right afterwards. A timed-out termination leaves it
 * filled, and a later wait, start or the destructor still joins that thread.
 */
#include "common/platform/threadphomanagerwindows.h"

#include <cerrno>
#include <cstdint>

#include "common/foundation/debuglog.h"
#include "common/platform/waitclock.h"

namespace {

// How long a cancelled thread is given to reach a cancellation point and unwind.
constexpr std::uint32_t kTerminateWaitMs = 5000;
constexpr std::uint32_t kJoinPollMs = 10;

// For log text only: the handle is cut to its low 32 bits and no longer identifies a thread.
unsigned HandleText(pthread_t thread)
{
    return static_cast<unsigned>(static_cast<std::uintptr_t>(thread));
}

}  // namespace

ThreadPhoManagerWindows::~ThreadPhoManagerWindows()
{
    JoinHeld();
}

bool ThreadPhoManagerWindows::StartThread(void* userData)
{
    // The previous thread may have finished its entry without being joined; overwriting its handle
    // would lose the chance to release it.
    JoinHeld();
    SetUserData(userData);
    pthread_t thread{};
    int error = pthread_create(&thread, nullptr, &ThreadPhoManagerWindows::ThreadProc, this);
    if (error != 0) {
        LogMessage("Unable to start new thread (err=%d)\n", error);
        return false;
    }
    thread_ = thread;
    LogMessage("Started new thread (handle=%xh)\n", HandleText(thread));
    return true;
}

bool ThreadPhoManagerWindows::TerminateThread()
{
    if (!thread_) {
        return true;
    }
    // Taken now because a successful JoinWithin empties thread_, and the messages below still need
    // the number.
    const unsigned handle = HandleText(*thread_);
    int error = pthread_cancel(*thread_);
    if (error == 0 && !JoinWithin(kTerminateWaitMs)) {
        error = ETIMEDOUT;
    }
    if (error != 0) {
        LogMessage("ERROR: Thread %x: unable to terminate. (errcode = %d)\n", handle, error);
        return false;
    }
    LogMessage("Thread %x terminated.\n", handle);
    return true;
}

void ThreadPhoManagerWindows::WaitThread(std::int32_t)
{
    if (!thread_) {
        return;
    }
    unsigned handle = HandleText(*thread_);
    LogMessage("Waiting for thread %x ...\n", handle);
    JoinHeld();
    LogMessage("Done waiting for thread %x.\n", handle);
}

void* ThreadPhoManagerWindows::ThreadProc(void* manager)
{
    static_cast<ThreadPhoManagerWindows*>(manager)->ThreadMain();
    return nullptr;
}

bool ThreadPhoManagerWindows::JoinWithin(std::uint32_t ms)
{
    // A thread that terminates itself would wait in vain for its own end; JoinHeld detaches it
    // instead.
    if (pthread_equal(*thread_, pthread_self())) {
        JoinHeld();
        return true;
    }
    WaitClock& clock = CurrentWaitClock();
    const std::uint64_t start = clock.NowMs();
    // A result of 0 means the thread has already been joined, so its handle is dropped without
    // another join. The time is checked after a failed try, so even a limit of 0 tries once.
    while (pthread_tryjoin_np(*thread_, nullptr) != 0) {
        if (clock.NowMs() - start >= ms) {
            return false;
        }
        clock.Pause(kJoinPollMs);
    }
    thread_.reset();
    return true;
}

void ThreadPhoManagerWindows::JoinHeld()
{
    if (!thread_) {
        return;
    }
    // A thread that ends its own manager cannot join itself; it is released on exit.
    if (pthread_equal(*thread_, pthread_self())) {
        pthread_detach(*thread_);
    } else {
        pthread_join(*thread_, nullptr);
    }
    thread_.reset();
}
