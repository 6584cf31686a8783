/*
 * Reads the memory-protection record from the driver and exposes it as named 32-bit properties.
 * The constructor derives the layout from a list of names, and each update opens the device,
 * requests the record and decodes it into this object only after the request has succeeded.
 */
#include "common/health/objects/resilientmemory.h"

#include <array>

#include "common/foundation/debuglog.h"
#include "common/health/healthdriverfacadeimpl.h"
#include "common/health/healthgateway.h"
#include "common/health/model/metadataimpl.h"
#include "common/health/model/metadataregistry.h"
#include "common/health/objects/healthobjecttypes.h"
#include "common/health/objects/slotrefresh.h"

namespace {

// The 25 fields take up 100 of the 116 bytes; the last 16 are read but have no property.
constexpr std::uint32_t kConfigurationType = 1700, kConfigurationSize = 116;

// The position in this list fixes the offset, so inserting, removing or reordering a name shifts
// the fields after it.
const char* const kFields[] = {"Number of modules",
                               "Number of cartridges",
                               "Supports hotplug",
                               "Supports raid",
                               "Supports online spare",
                               "Supports single board mirrored",
                               "Configured for raid",
                               "Configured for online spare",
                               "Configured for single board mirrored",
                               "Supports hot add",
                               "Configured for hot add",
                               "Supports hot remove",
                               "Configured for hot remove",
                               "Supports verify",
                               "Configured for verify",
                               "Supports delay add",
                               "Configured for delay add",
                               "Supports RIV rate",
                               "Configured RIV rate",
                               "Supports alarm quiet",
                               "Configured for alarm quiet",
                               "Supports advanced ECC",
                               "Configured for advanced ecc",
                               "Supports dual board mirrored",
                               "Configured for dual board mirrored"};

std::unique_ptr<StructMetaDataImpl> ResilientMemoryType(MetaDataRegistry& r)
{
    std::vector<RecordField> fields;
    std::uint32_t offset = 0;
    for (const char* name : kFields) {
        // Each field is four bytes wide: "Supports raid", fourth in the list, is at offset 12, and
        // the last name is at 96.
        fields.push_back({name, r.doubleWordType, offset, 4});
        offset += 4;
    }
    return BuildRecordType(r, "ResilientMemory", fields);
}

}  // namespace

ResilientMemoryImpl::ResilientMemoryImpl(HealthObjectTypes& types) : description_(ResilientMemoryType(types.registry))
{
    // The base class is constructed before description_, so the type can be set only here.
    type_ = description_.get();
    fillDefaults(description_.get());
}

ResilientMemoryImpl::~ResilientMemoryImpl() = default;

void ResilientMemoryImpl::update()
{
    // Cleared first, so that both early returns report an incomplete refresh.
    complete_ = false;
    HealthDevice device(HealthFacadeImpl(), HealthDriverFacadeImpl::kDataDevice);
    if (!device) {
        LogMessage("unable to open driver\n");
        return;
    }
    std::array<std::uint8_t, kConfigurationSize> record{};
    HealthRequest request = DataTableRequest(kConfigurationType, 0, 0, kConfigurationSize, record.data());
    // Returning before the decode keeps the earlier values; a refused slot read in RefreshSlot
    // stores zeros instead.
    if (!device.Submit(request))
        return;
    DecodeRecord(record.data(), kConfigurationSize, *this);
    complete_ = true;
}
