/*
 * Presents a power-supply slot whose visible properties are its own readings, with the common
 * device information kept in a separate part. A refresh fills both, and the state methods test
 * bits of the common part.
 */
#include "common/health/objects/powerslot.h"

#include "common/foundation/debuglog.h"
#include "common/health/model/metadataimpl.h"
#include "common/health/model/metadataregistry.h"
#include "common/health/objects/healthobjecttypes.h"
#include "common/health/objects/slotrefresh.h"

PowerSlotImpl::PowerSlotImpl(HealthObjectTypes& types)
    : power_(BuildRecordType(
          types.registry, "Power",
          {{"Present", types.registry.yesNoType, 0, 1}, {"Severity", types.registry.severityType, 17, 1}})),
      common_(types.powerCommon.get())
{
    // Set here and not through the base class, because the base is constructed before power_
    // exists.
    type_ = power_.get();
    fillDefaults(power_.get());
    common_.fillDefaults(types.powerCommon.get());
}

PowerSlotImpl::~PowerSlotImpl() = default;

void PowerSlotImpl::update(std::uint32_t id)
{
    // This object is itself the target of the readings.
    complete_ = RefreshSlot(SlotKind::Power, id, *this, common_);
}

int PowerSlotImpl::stateBit0() const
{
    return IntegerProperty(common_, "Device State") & 1;
}

std::int32_t PowerSlotImpl::LoggedState() const
{
    std::int32_t state = IntegerProperty(common_, "Device State");
    LogMessage("power slot device state %x\n", static_cast<unsigned>(state));
    return state;
}

bool PowerSlotImpl::isStateBit1Clear() const
{
    // True for a state of 5, false for 7.
    return (LoggedState() & 2) == 0;
}

bool PowerSlotImpl::stateBit2() const
{
    return (LoggedState() & 4) != 0;
}
