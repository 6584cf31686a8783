#pragma once
#include <optional>

#include <pthread.h>

#include "common/platform/threadphomanager.h"

// The manager on POSIX threads. Linux cannot end one thread of a process at an
// arbitrary instruction without leaving its locks held and its memory half-changed, so
// a terminated thread is cancelled: it unwinds to its end at its next cancellation
// point (a blocking call such as read, sleep or a wait), and TerminateThread waits a
// bounded time for that. A thread that reaches none in that time (a busy loop) is
// reported as not ended and keeps running, its cancellation still pending; no thread
// outlives the manager that runs it, so the manager's destructor waits for it.
class ThreadPhoManagerWindows : public ThreadPhoManager {
public:
    explicit ThreadPhoManagerWindows(Entry entry) : ThreadPhoManager(entry) {}
    ~ThreadPhoManagerWindows() override;

    bool StartThread(void* userData) override;
    bool TerminateThread() override;
    void WaitThread(std::int32_t timeout) override;

private:
    static void* ThreadProc(void* manager);
    // Joins the held thread if it ends within ms (on the wait clock); false otherwise.
    bool JoinWithin(std::uint32_t ms);
    void JoinHeld();

    std::optional<pthread_t> thread_;  // the thread not yet joined
};
