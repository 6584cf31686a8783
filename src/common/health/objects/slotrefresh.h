#pragma once
#include <cstdint>

class StructData;

// The refresh of a fan or power-supply slot: its own reading, then the common device
// information in up to four passes while the driver's IPMI initialisation runs, with
// pauses of 60 and 30 seconds between them. A read the driver refuses zeroes its struct.
// False when there was no device or a read was refused.
enum class SlotKind { Fan, Power };
bool RefreshSlot(SlotKind kind, std::uint32_t id, StructData& reading, StructData& common);

// Decodes a record into a struct value with one struct mapper at offset 0.
void DecodeRecord(const std::uint8_t* bytes, std::uint32_t size, StructData& into);
