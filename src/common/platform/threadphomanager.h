#pragma once
#include <atomic>
#include <cstdint>

// Runs one entry function on a thread of its own and keeps its state:
// 0 idle, 1 started, 2 executing the entry.
class ThreadPhoManager {
public:
    using Entry = std::uint64_t (*)(void* userData);
    static constexpr std::int32_t kNoWait = 1;  // flags bit: Wait returns at once

    // The platform's manager for `entry` (the caller owns it).
    static ThreadPhoManager* Create(Entry entry);

    virtual ~ThreadPhoManager();
    ThreadPhoManager(const ThreadPhoManager&) = delete;
    ThreadPhoManager& operator=(const ThreadPhoManager&) = delete;

    bool Start(void* userData);
    bool Terminate();
    void Wait();
    std::int32_t IsRunning() const { return running_.load(); }
    bool TestFlags(std::int32_t mask) const { return (flags_.load() & mask) != 0; }
    std::int32_t SetFlags(std::int32_t mask, bool on);

    virtual bool StartThread(void* userData) = 0;
    virtual bool TerminateThread() = 0;
    // Waits for the thread to end; the argument is not used by every platform.
    virtual void WaitThread(std::int32_t timeout) = 0;
    virtual void OnThreadExit(std::uint64_t result);

protected:
    explicit ThreadPhoManager(Entry entry) : entry_(entry) {}
    // The body of the new thread.
    void ThreadMain();

    void* UserData() const { return userData_.load(); }
    void SetUserData(void* userData) { userData_.store(userData); }

private:
    Entry entry_;
    std::atomic<std::int32_t> running_{0};
    std::atomic<void*> userData_{nullptr};
    std::atomic<std::int32_t> flags_{kNoWait};
};
