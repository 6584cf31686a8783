/*
 * Stores and loads the record of a special PCI function and works out the mark that its ids give.
 */
#include "pci/pcidevice.h"

#include "common/foundation/classregistry.h"
#include "common/foundation/ptstream.h"
#include "common/foundation/streamfield.h"
#include "common/hwaccess/makerids.h"

PCITEST_REGISTER_CLASS(pcidevice)

void pcidevice::Serialize(ptstream& stream, bool storing, std::uint32_t /*version*/)
{
    // The list fixes the stream order: nine numbers, then the text. The version is ignored, so a
    // changed list no longer fits records already stored.
    for (std::int32_t* field :
         {&bus, &device, &function, &vendorId, &deviceId, &subVendorId, &subsystemId, &slot, &kind})
        StreamField(stream, storing, *field);
    StreamField(stream, storing, text);
}

void pcidevice::CopyFrom(const Persistent& other)
{
    CopyFromSameClass(*this, other);
}

int SpecialFunctionKind(std::int32_t vendorId, std::int32_t deviceId, std::int32_t subVendorId,
                        std::int32_t subsystemId)
{
    if (vendorId != kFormerBrandPciVendorId || subVendorId != kFormerBrandPciVendorId)
        return 0;
    // Device and subsystem must match as a pair: 0x0005 with subsystem 0x0041 gives 0.
    if (deviceId == 0x0005 && subsystemId == 0x0001)
        return 2;
    if (deviceId == 0x0041 && subsystemId == 0x0041)
        return 1;
    return 0;
}
