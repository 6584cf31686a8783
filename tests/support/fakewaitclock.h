#pragma once
// The tests' wait clock: time passes only in pauses (and by `step` at every reading), so
// a long bounded wait ends at once and a test counts its pauses and the time they took.
#include <cstdint>

#include "common/platform/waitclock.h"
#include "support/scopedsetting.h"

class FakeWaitClock : public WaitClock {
public:
    explicit FakeWaitClock(std::uint64_t start = 0) : now(start) {}
    std::uint64_t NowMs() override
    {
        const std::uint64_t reading = now;
        now += step;
        return reading;
    }
    void Pause(std::uint32_t ms) override
    {
        now += ms;
        ++pauses;
    }
    std::uint64_t now;
    std::uint64_t step = 0;  // added after every reading
    std::uint64_t pauses = 0;
};

// Installs a wait clock while it lives.
using ScopedWaitClock = ScopedSetting<&SetWaitClock, WaitClock*>;
