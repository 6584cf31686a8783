#pragma once
#include <optional>

#include <pthread.h>

#include "common/platform/threadphomanager.h"

// The manager on POSIX threads. A terminated thread is cancelled and unwinds to its
// end at its next cancellation point; the manager then joins it, so no thread outlives
// the manager that runs it.
class ThreadPhoManagerWindows : public ThreadPhoManager {
public:
    explicit ThreadPhoManagerWindows(Entry entry) : ThreadPhoManager(entry) {}
    ~ThreadPhoManagerWindows() override;

    bool StartThread(void* userData) override;
    bool TerminateThread() override;
    void WaitThread(std::int32_t timeout) override;

private:
    static void* ThreadProc(void* manager);
    void JoinHeld();

    std::optional<pthread_t> thread_;  // the thread not yet joined
};
