#pragma once
#include <cstddef>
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

// Reads through IPMI, where an IPMI path exists: at most `*length` bytes, and `*length`
// becomes the count copied; `fullLength`, when given, receives the variable's whole length.
bool readRomEvIpmi(const char* name, void* destination, std::uint32_t* length, std::uint32_t* fullLength = nullptr);

// Writes the `*length` bytes of `value` through the health driver and reads them back
// through IPMI: true when the variable then holds exactly those bytes. False when
// nothing could be sent or the read-back fails (`*length` becomes 0) or differs
// (`*length` becomes the length read back).
bool writeRomEv(const char* name, const void* value, std::uint32_t* length);

// The ROM settings variable "ZWSBKT" through IPMI: its first 10 bytes into a zero-filled
// area of 16; false when it cannot be read.
inline constexpr std::size_t kRomSettingsArea = 16;
bool readRomSettings(std::uint8_t (&settings)[kRomSettingsArea]);

// Whether bit 7 of byte 7 of "ZWSBKT" is clear; also true when it cannot be read, false
// without the health driver.
bool isRomSettingsFlagClear();
