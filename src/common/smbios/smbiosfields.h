#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Little-endian field readers over SMBIOS bytes. They check nothing: callers read only
// offsets inside what they hold (decoders go through SmbiosStruct, which checks).
uint16_t ReadU16(const uint8_t* bytes, std::size_t offset);
uint32_t ReadU32(const uint8_t* bytes, std::size_t offset);
uint64_t ReadU64(const uint8_t* bytes, std::size_t offset);

// Reverses n bytes in place.
void ReverseBytes(uint8_t* bytes, std::size_t n);

// True when the first character is an ASCII letter or digit (false for an empty text).
bool BeginsWithAlphanumeric(const std::string& text);
