#pragma once
#include <cstdint>

#include "interfaces/packedblock.h"

// Up to 256 records of which slot holds a board, built from the routing table's
// entries and the functions' identifiers. Filled once, never cleared.
struct DeviceSlotRecord : PackedBlock<9> {
    using VendorId = PackedField<uint16_t, 0>;
    using DeviceId = PackedField<uint16_t, 2>;
    using SubsystemVendorId = PackedField<uint16_t, 4>;
    using SubsystemId = PackedField<uint16_t, 6>;
    using Slot = PackedField<uint8_t, 8>;
};

void AddDeviceSlot(uint16_t deviceId, uint16_t vendorId, uint16_t subsystemId, uint16_t subsystemVendorId,
                   uint8_t slot);
bool GetDeviceSlotRecord(int index, DeviceSlotRecord& record);
// The slot of the first record matching every id that is not 0; false (slot 0) when none.
bool FindDeviceSlot(uint16_t deviceId, uint16_t vendorId, uint16_t subsystemId, uint16_t subsystemVendorId,
                    uint8_t* slot);
// The number of records, building the table first when it is empty.
int GetDeviceSlotCount();
void CreateDeviceSlotList();
