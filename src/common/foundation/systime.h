#pragma once
#include <cstdint>

// Suspends the calling thread for ms milliseconds (a signed 16-bit count; negative counts
// return at once). The sleep goes through a replaceable function so tests never sleep.
void SleepMs(std::int16_t ms);
using SleepFunction = void (*)(std::int16_t ms);
// Installs fn (null restores the real sleep) and returns the previous function.
SleepFunction SetSleepFunction(SleepFunction fn);

// Seconds since 1 January 1970.
std::int64_t CurrentTime();
