/*
 * Gives monotonic milliseconds: MonotonicMs reads the system clock itself, dvmGetTickCount keeps
 * the low 32 bits of the wait clock's time.
 */
#include "common/platform/tickcount.h"

#include <ctime>

#include "common/platform/waitclock.h"

std::uint32_t dvmGetTickCount()
{
    return static_cast<std::uint32_t>(CurrentWaitClock().NowMs());
}

std::uint64_t MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}
