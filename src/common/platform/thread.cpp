/*
 * Runs a derived class's Run through a manager made at the first Start and reused by later ones;
 * finished_ is set only after Run returns, so a Run that is cancelled or throws leaves it false.
 */
#include "common/platform/thread.h"

#include <unistd.h>

Thread::~Thread() = default;

bool Thread::Start()
{
    if (!manager_) {
        manager_.reset(ThreadPhoManager::Create(&Thread::ThreadEntry));
    }
    if (manager_->IsRunning() != 0) {
        return false;
    }
    // Cleared before the thread exists; later, it could wipe out the true of a quick Run.
    finished_.store(false);
    return manager_->Start(this);
}

bool Thread::Stop()
{
    return manager_ && manager_->Terminate();
}

void Thread::Join()
{
    if (manager_) {
        manager_->WaitThread(0);
    }
}

std::uint64_t Thread::ThreadEntry(void* thread)
{
    auto* self = static_cast<Thread*>(thread);
    self->Run();
    self->finished_.store(true);
    return 0;
}

std::uint32_t CurrentThreadId()
{
    return static_cast<std::uint32_t>(gettid());
}
