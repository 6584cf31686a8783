#pragma once
#include <cstdint>
#include <optional>
#include <span>

class XmlObject;

// The facts of an SMBIOS entry point, "_SM_" (32-bit, 2.x) or "_SM3_" (64-bit, 3.x).
struct SmbiosEntryPoint {
    bool is64 = false;
    uint8_t checksum = 0;
    uint8_t length = 0;
    uint8_t major = 0;
    uint8_t minor = 0;
    uint8_t revision = 0;
    uint16_t maxStructureSize = 0;  // 2.x only
    uint32_t tableLength = 0;       // 3.x: the table's maximum size
    uint64_t tableAddress = 0;
    uint16_t structCount = 0;  // 2.x only; a 3.x table is bounded by its length alone
};

// The entry point whose anchor stands at bytes[0]; nothing when the bytes hold no anchor
// or end before the entry point does.
std::optional<SmbiosEntryPoint> ParseSmbiosEntryPoint(std::span<const uint8_t> bytes);

// Appends the entry point's fields to the root as decimal properties and sets the table
// version from it. A 3.x entry point has no structure count and no maximum structure
// size, so those two are left out.
void PrintSmbiosEntryPoint(const SmbiosEntryPoint& entryPoint, XmlObject& root);
