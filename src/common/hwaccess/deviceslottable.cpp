#include "common/hwaccess/deviceslottable.h"

#include <vector>

#include "common/foundation/debuglog.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/translator.h"
#include "common/hwaccess/pciconfig.h"
#include "common/hwaccess/pirtable.h"

namespace {

constexpr std::size_t kMaxRecords = 256;

std::vector<DeviceSlotRecord>& Records()
{
    static std::vector<DeviceSlotRecord> records;
    return records;
}

bool Matches(uint16_t wanted, uint16_t held)
{
    return wanted == 0 || wanted == held;
}

// Every present function of the entry's device, with the entry's slot.
void AddEntryFunctions(const PirEntry& entry)
{
    uint8_t bus = entry.Get<PirEntry::Bus>(), device = PirDeviceNumber(entry.Get<PirEntry::DeviceFunction>());
    for (uint8_t function = 0; function < 8; ++function) {
        uint32_t ids = dvmGetPciConfigDWORD(bus, device, function, 0);
        if (ids == 0 || ids == 0xFFFFFFFF)
            continue;
        uint32_t subsystem = dvmGetPciConfigDWORD(bus, device, function, 11);
        AddDeviceSlot(static_cast<uint16_t>(ids >> 16), static_cast<uint16_t>(ids),
                      static_cast<uint16_t>(subsystem >> 16), static_cast<uint16_t>(subsystem),
                      entry.Get<PirEntry::Slot>());
    }
}

}  // namespace

void AddDeviceSlot(uint16_t deviceId, uint16_t vendorId, uint16_t subsystemId, uint16_t subsystemVendorId, uint8_t slot)
{
    if (Records().size() >= kMaxRecords)
        return;
    DeviceSlotRecord record;
    record.Set<DeviceSlotRecord::VendorId>(vendorId);
    record.Set<DeviceSlotRecord::DeviceId>(deviceId);
    record.Set<DeviceSlotRecord::SubsystemVendorId>(subsystemVendorId);
    record.Set<DeviceSlotRecord::SubsystemId>(subsystemId);
    record.Set<DeviceSlotRecord::Slot>(slot);
    Records().push_back(record);
}

bool GetDeviceSlotRecord(int index, DeviceSlotRecord& record)
{
    if (index < 0 || static_cast<std::size_t>(index) >= Records().size())
        return false;
    record = Records()[static_cast<std::size_t>(index)];
    return true;
}

bool FindDeviceSlot(uint16_t deviceId, uint16_t vendorId, uint16_t subsystemId, uint16_t subsystemVendorId,
                    uint8_t* slot)
{
    *slot = 0;
    for (const DeviceSlotRecord& r : Records()) {
        if (Matches(deviceId, r.Get<DeviceSlotRecord::DeviceId>()) &&
            Matches(vendorId, r.Get<DeviceSlotRecord::VendorId>()) &&
            Matches(subsystemId, r.Get<DeviceSlotRecord::SubsystemId>()) &&
            Matches(subsystemVendorId, r.Get<DeviceSlotRecord::SubsystemVendorId>())) {
            *slot = r.Get<DeviceSlotRecord::Slot>();
            return true;
        }
    }
    return false;
}

int GetDeviceSlotCount()
{
    if (Records().empty())
        CreateDeviceSlotList();
    return static_cast<int>(Records().size());
}

void CreateDeviceSlotList()
{
    if (!LocatePirTable()) {
        PmrWarning warning("IrtNotFound", Translate("IRT signature ($PIR) not found in ROM segment"));
        LogMessage("WARNING: %s", WriteError(warning).c_str());
    }
    PirEntry entry;
    for (int i = 0; GetPirEntry(i, entry); ++i)
        AddEntryFunctions(entry);
}
