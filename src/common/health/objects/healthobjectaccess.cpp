/*
 * Hands out the facade's health objects, creating them on demand and refreshing them on each
 * request. The slot and temperature getters share HandOut, which grows the list, picks the object
 * and updates it, while the single memory object is made on first use. The returned pointers stay
 * owned by the facade.
 */
#include "common/health/healthdriverfacadeimpl.h"

#include "common/foundation/debuglog.h"
#include "common/health/healthdataqueries.h"
#include "common/health/objects/fanslot.h"
#include "common/health/objects/healthobjecttypes.h"
#include "common/health/objects/powerslot.h"
#include "common/health/objects/resilientmemory.h"
#include "common/health/objects/temp.h"

namespace {

// Grows the list to `count` objects, then refreshes the one at `index` (the driver's
// ids are 1-based) unless the driver is still initialising.
template <typename Impl, typename Object>
Object* HandOut(std::vector<std::unique_ptr<Object>>& list, std::uint32_t count, std::uint32_t index,
                HealthObjectTypes& types, bool waitForDriver)
{
    // The list only grows: existing objects keep their addresses, and if the count later falls,
    // the surplus objects remain reachable by index.
    while (list.size() < count)
        list.push_back(std::make_unique<Impl>(types));
    // Throws std::out_of_range if the index is not below the size of the list.
    Object* object = list.at(index).get();
    auto& updatable = dynamic_cast<Updatable&>(*object);
    if (waitForDriver && !waitForHealthInit()) {
        LogMessage("Health Driver is not yet initialized..Retrying.. \n");
        // Marks the refresh as incomplete, so the caller can tell that the values are not fresh.
        updatable.skipUpdate();
        return object;
    }
    updatable.update(index + 1);
    return object;
}

}  // namespace

HealthObjectTypes& HealthDriverFacadeImpl::objectTypes()
{
    // Created once, because the objects handed out are built on these shared descriptions.
    if (!objectTypes_)
        objectTypes_ = std::make_unique<HealthObjectTypes>(*registry_);
    return *objectTypes_;
}

FanSlot* HealthDriverFacadeImpl::getFanSlot(std::uint32_t index)
{
    return HandOut<FanSlotImpl>(fanSlots_, fanSlotCount(), index, objectTypes(), true);
}

Temp* HealthDriverFacadeImpl::getTemp(std::uint32_t index)
{
    return HandOut<TempImpl>(temps_, tempCount(), index, objectTypes(), false);
}

PowerSlot* HealthDriverFacadeImpl::getPowerSlot(std::uint32_t index)
{
    return HandOut<PowerSlotImpl>(powerSlots_, powerSlotCount(), index, objectTypes(), true);
}

ResilientMemory* HealthDriverFacadeImpl::getResilientMemory()
{
    if (!resilientMemory_)
        resilientMemory_ = std::make_unique<ResilientMemoryImpl>(objectTypes());
    resilientMemory_->update();
    return resilientMemory_.get();
}
