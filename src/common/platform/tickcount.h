#pragma once
#include <cstdint>

// Milliseconds since the system started (CLOCK_MONOTONIC), in 32 bits: wraps after
// about 49.7 days. Read through the wait clock, so a test's clock stands in for it.
std::uint32_t dvmGetTickCount();
// The same clock in 64 bits.
std::uint64_t MonotonicMs();
