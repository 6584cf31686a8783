/*
 * Hands out the clock for bounded waits: the installed one, or the real one while the pointer is
 * null. An installed clock must outlive its use, since callers get a plain reference.
 */
#include "common/platform/waitclock.h"

#include <atomic>
#include <ctime>

#include "common/platform/tickcount.h"

namespace {

class RealWaitClock final : public WaitClock {
public:
    std::uint64_t NowMs() override { return MonotonicMs(); }

    void Pause(std::uint32_t ms) override
    {
        timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
        // When a signal cuts the sleep short, nanosleep stores the remaining time in left, so the
        // next round sleeps only the rest.
        while (nanosleep(&left, &left) != 0) {
        }
    }
};

RealWaitClock realClock;
std::atomic<WaitClock*> installed{nullptr};

}  // namespace

WaitClock& CurrentWaitClock()
{
    WaitClock* clock = installed.load();
    return clock ? *clock : realClock;
}

WaitClock* SetWaitClock(WaitClock* clock)
{
    WaitClock* previous = installed.exchange(clock);
    return previous ? previous : &realClock;
}
