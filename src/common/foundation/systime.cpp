/*
 * Sends sleeps through an atomic function pointer, which can be exchanged while other threads call
 * SleepMs, and reads the system clock.
 */
#include "common/foundation/systime.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace {

void RealSleep(std::int16_t ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::atomic<SleepFunction> sleepFunction{&RealSleep};

}  // namespace

void SleepMs(std::int16_t ms)
{
    sleepFunction.load()(ms);
}

SleepFunction SetSleepFunction(SleepFunction fn)
{
    // Null is never stored, so SleepMs can call the pointer unchecked.
    return sleepFunction.exchange(fn != nullptr ? fn : &RealSleep);
}

std::int64_t CurrentTime()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}
