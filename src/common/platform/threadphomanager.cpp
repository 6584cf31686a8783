/*
 * Keeps the run state of one thread, while a derived class creates, cancels and joins it. Start
 * claims the idle state and asks for the thread; ThreadMain, on that thread, calls the entry, goes
 * back to idle and then reports the result through OnThreadExit.
 */
#include "common/platform/threadphomanager.h"

#include <cxxabi.h>

#include "common/foundation/debuglog.h"
#include "common/platform/threadphomanagerwindows.h"

ThreadPhoManager* ThreadPhoManager::Create(Entry entry)
{
    LogMessage("ThreadPhoManager::Create() is creating a ThreadPhoManagerWindows.\n");
    return new ThreadPhoManagerWindows(entry);
}

ThreadPhoManager::~ThreadPhoManager() = default;

bool ThreadPhoManager::Start(void* userData)
{
    std::int32_t idle = 0;
    if (!running_.compare_exchange_strong(idle, 1)) {
        return false;
    }
    return StartThread(userData);
}

bool ThreadPhoManager::Terminate()
{
    if (running_.load() == 0 || !TerminateThread()) {
        return false;
    }
    // A cancelled thread unwinds out of ThreadMain before its own reset to 0, so the state is
    // cleared here.
    running_.store(0);
    return true;
}

void ThreadPhoManager::Wait()
{
    // flags_ starts with kNoWait set, so Wait does nothing until SetFlags(kNoWait, false).
    if (running_.load() != 0 && !TestFlags(kNoWait)) {
        WaitThread(0);
        running_.store(0);
    }
}

std::int32_t ThreadPhoManager::SetFlags(std::int32_t mask, bool on)
{
    // The fetch calls give the old flags, so the mask is applied again to return the new ones:
    // clearing 1 from 1 returns 0.
    return on ? flags_.fetch_or(mask) | mask : flags_.fetch_and(~mask) & ~mask;
}

void ThreadPhoManager::OnThreadExit(std::uint64_t) {}

void ThreadPhoManager::ThreadMain()
{
    if (!entry_) {
        return;
    }
    running_.store(2);
    std::uint64_t result = 0;
    try {
        result = entry_(UserData());
    } catch (...) {
        // The unwinding of a terminated thread is no C++ exception and must go on.
        if (!abi::__cxa_current_exception_type()) {
            throw;
        }
        result = 0;
    }
    running_.store(0);
    OnThreadExit(result);
}
