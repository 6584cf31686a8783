/*
 * Reads the time through an atomic function pointer that starts at the steady clock, so the source
 * can be swapped while other threads ask for the time.
 */
#include "common/testframework/tickclock.h"

#include <atomic>
#include <chrono>

namespace {

std::uint64_t SteadyMilliseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::atomic<TickSource> tickSource{&SteadyMilliseconds};

}  // namespace

std::uint64_t TickCount64()
{
    return tickSource.load()();
}

TickSource SetTickSource(TickSource source)
{
    return tickSource.exchange(source != nullptr ? source : &SteadyMilliseconds);
}
