#pragma once
#include <cstdint>
#include <optional>
#include <vector>

class XmlObject;

// Fills the document root with the machine's table: from physical memory through the
// BIOS area image when a hardware driver is there, else (or when that way fails in any
// manner) from the firmware-table provider behind the WMI class.
void LoadSmbios(XmlObject& root);

// The physical-memory way; throws std::runtime_error when the image cannot be filled, has
// no entry point or the table cannot be read, before anything is appended to the root.
void LoadSmbiosFromMemory(XmlObject& root);

// The provider's way: the records, then a nameless element with the two version
// properties. Appends nothing when the provider gives no table.
void LoadSmbiosFromWmi(XmlObject& root);

struct WmiSmbiosTable {
    std::vector<uint8_t> bytes;
    uint8_t major = 0;
    uint8_t minor = 0;
};

// The raw table of "MSSmBios_RawSMBiosTables"; nothing when the query fails, yields no
// object or a property cannot be read. Never throws.
std::optional<WmiSmbiosTable> GetSmbiosTableBytesFromWmi();
