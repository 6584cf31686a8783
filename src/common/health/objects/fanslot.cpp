/*
 * Presents a fan slot as one struct value made of two records, the common device information and
 * the fan readings. A refresh fills both through RefreshSlot, and the accessors then interpret the
 * stored values without going back to the driver.
 */
#include "common/health/objects/fanslot.h"

#include "common/foundation/debuglog.h"
#include "common/health/model/metadataimpl.h"
#include "common/health/objects/healthobjecttypes.h"
#include "common/health/objects/slotrefresh.h"

FanSlotImpl::FanSlotImpl(HealthObjectTypes& types) : common_(types.fanCommon.get()), basic_(types.fanBasic.get())
{
    // Gives both parts their default values, so the accessors have properties to read before the
    // first update.
    common_.fillDefaults(types.fanCommon.get());
    basic_.fillDefaults(types.fanBasic.get());
}

FanSlotImpl::~FanSlotImpl() = default;

void FanSlotImpl::update(std::uint32_t id)
{
    complete_ = RefreshSlot(SlotKind::Fan, id, basic_, common_);
}

Enumeration<PropertyData*> FanSlotImpl::getProperties() const
{
    const Enumeration<PropertyData*> parts[] = {common_.getProperties(), basic_.getProperties()};
    return makeNestedEnumeration(parts, 2);
}

PropertyData* FanSlotImpl::getProperty(std::string name) const
{
    // The common part wins if both parts have a property of this name.
    PropertyData* found = common_.getProperty(name);
    return found != nullptr ? found : basic_.getProperty(name);
}

std::int32_t FanSlotImpl::DeviceState() const
{
    return IntegerProperty(common_, "Device State");
}

int FanSlotImpl::stateBit2() const
{
    // For a device state of 6, bits 2 and 1 are set and bit 0 is clear.
    return (DeviceState() & 4) != 0 ? 1 : 0;
}
bool FanSlotImpl::stateBit1() const
{
    return (DeviceState() & 2) != 0;
}
bool FanSlotImpl::stateBit0() const
{
    return (DeviceState() & 1) != 0;
}

const char* FanSlotImpl::locationDesignatorText() const
{
    return nullptr;
}

int FanSlotImpl::locationDesignator() const
{
    std::int32_t value = IntegerProperty(common_, "Location Designator");
    LogMessage("LOCATIONDESIGNATOR=%x\n", static_cast<unsigned>(value));
    // A designator of 0x2A5 gives 5.
    return value & 0x1F;
}

int FanSlotImpl::speed() const
{
    return IntegerProperty(basic_, "Speed");
}
