#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include <pthread.h>

// A process-local mutex taken with a bounded wait, after which callers go on without
// it. Like the lock it replaces it is recursive: the owner may take it again.
class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Waits at most `milliseconds` for ownership; true when it was obtained.
    bool Lock(std::uint32_t milliseconds);
    // Releases ownership; a thread that does not own the mutex releases nothing.
    void Unlock();

private:
    struct Handle {
        pthread_mutex_t mutex;
        std::atomic<std::uint32_t> owner{0};  // thread id while owned
        std::uint32_t depth = 0;              // written by the owner only
    };
    std::unique_ptr<Handle> handle_;  // null when the system refused one
};

// Holds a Mutex for a scope. When the wait runs out the scope runs unguarded and its
// end releases nothing.
class ScopedMutexLock {
public:
    ScopedMutexLock(Mutex& mutex, std::uint32_t milliseconds);
    ~ScopedMutexLock();
    ScopedMutexLock(const ScopedMutexLock&) = delete;
    ScopedMutexLock& operator=(const ScopedMutexLock&) = delete;

    bool Owns() const { return owned_; }

private:
    Mutex& mutex_;
    bool owned_;
};
