#pragma once
#include <cstdint>

// Time source and pause of this layer's bounded waits. Tests install their own so that
// a 300 s time-out passes at once; everything else uses the real monotonic clock.
class WaitClock {
public:
    virtual ~WaitClock() = default;
    virtual std::uint64_t NowMs() = 0;  // monotonic milliseconds
    virtual void Pause(std::uint32_t ms) = 0;
    // The wait a blocking call may really spend on an OS object when `ms` is asked.
    virtual std::uint32_t BlockingLimitMs(std::uint32_t ms) { return ms; }
};

WaitClock& CurrentWaitClock();
// Installs `clock` (not owned; null restores the real one) and returns the previous one.
WaitClock* SetWaitClock(WaitClock* clock);
