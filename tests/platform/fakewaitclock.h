#pragma once
#include <cstdint>

#include "common/platform/waitclock.h"

// Time passes only in pauses, so a long bounded wait ends at once.
class FakeClock : public WaitClock {
public:
    std::uint64_t NowMs() override { return now; }
    void Pause(std::uint32_t ms) override
    {
        now += ms;
        pauses++;
    }
    std::uint64_t now = 1000;
    int pauses = 0;
};

// Installs a clock while it lives.
class ScopedClock {
public:
    explicit ScopedClock(WaitClock* clock) : previous_(SetWaitClock(clock)) {}
    ~ScopedClock() { SetWaitClock(previous_); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    WaitClock* previous_;
};
