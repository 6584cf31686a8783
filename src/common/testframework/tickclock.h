#pragma once
#include <cstdint>

// Milliseconds of a 64-bit monotonic clock; elapsed times of test and diagnosis runs are
// measured with it, so they never wrap. The source is replaceable so tests never wait.
std::uint64_t TickCount64();
using TickSource = std::uint64_t (*)();
// Installs source (null restores the real clock) and returns the previous one.
TickSource SetTickSource(TickSource source);
