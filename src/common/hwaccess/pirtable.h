#pragma once
#include <cstdint>

#include "interfaces/packedblock.h"

// The PCI IRQ routing table ("$PIR") of the BIOS area: a 32-byte header and 16-byte
// slot entries. Located once per process; its entries never reach past the image (or
// the fallback buffer) whatever its size field says.
struct PirEntry : PackedBlock<16> {
    using Bus = PackedField<uint8_t, 0>;
    using DeviceFunction = PackedField<uint8_t, 1>;  // device in bits 3-7, function in 0-2
    using Slot = PackedField<uint8_t, 14>;
};

bool LocatePirTable();
// Asks the operating system for a routing table; 0 when the buffer now holds one.
// Linux has none to give: the buffer stays zero and yields no entries.
uint32_t GetPirTableFromSystem(uint8_t* buffer, uint32_t size);
int GetPirEntryCount();
bool GetPirEntry(int index, PirEntry& entry);
uint8_t PirDeviceNumber(uint8_t deviceFunction);
// The slot of the first entry for exactly this function; false (slot 0) when none.
bool GetPirSlotNumber(uint8_t bus, uint8_t device, uint8_t function, uint8_t* slot);
