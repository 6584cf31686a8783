#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The C library's atoi reading (leading blanks, a sign, the digits up to the first other
// character; 0 when there are none), saturated to the 32-bit range instead of
// overflowing.
std::int32_t AtoiSaturated(const std::string& text);

// A whole decimal integer with an optional sign and nothing else, within 32 bits.
std::optional<std::int32_t> ParseWholeInt32(const std::string& text);
