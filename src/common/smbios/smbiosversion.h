#pragma once
#include <cstdint>

// The version of the table being decoded, process-wide; 0.0 until a build sets it.
struct SmbiosVersion {
    uint8_t major = 0;
    uint8_t minor = 0;
};

SmbiosVersion GetSmbiosVersion();
void SetSmbiosVersion(uint8_t major, uint8_t minor);

// True when the table's version is major.minor or later, compared as a pair.
bool SmbiosVersionAtLeast(uint8_t major, uint8_t minor);
