#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "common/platform/threadphomanager.h"

// Runs the work of a derived class on a thread of its own; callers poll IsFinished.
// The owner calls Join (or Stop) before destroying the object: the destructor cannot
// wait on its own, because by then the derived part that Run uses is already gone.
class Thread {
public:
    Thread() = default;
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    virtual void Run() = 0;

    bool Start();
    // Ends the thread at its next cancellation point, waiting a bounded time for it;
    // false when it did not end (it runs on, see ThreadPhoManagerWindows) or none ran.
    bool Stop();
    // Waits until the thread, and the manager's bookkeeping after Run, have ended.
    void Join();
    bool IsFinished() const { return finished_.load(); }

private:
    static std::uint64_t ThreadEntry(void* thread);

    std::atomic<bool> finished_{false};
    std::unique_ptr<ThreadPhoManager> manager_;
};

// The calling thread's identifier.
std::uint32_t CurrentThreadId();
