#pragma once
#include <cstdint>

// The system firmware's ROM environment variables: named byte strings (not necessarily
// text), read through the health driver or through IPMI and written through the health
// driver. `length` is in and out: the size of the caller's area, then the bytes it got.
// Nothing here throws.

// Reads through the health driver. The first `*length` bytes of the value reach
// `destination` (zeros past its end) and `*length` becomes the count copied;
// `fullLength`, when given, receives the variable's whole length, which exceeds that
// count when the value was cut. True when the driver answered.
bool readRomEv(const char* name, void* destination, std::uint32_t* length, std::uint32_t* fullLength = nullptr);
