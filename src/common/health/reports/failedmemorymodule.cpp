/*
 * Rereads the health driver's event log and walks it by ascending position until a corrected
 * main-memory error of the right severity gives a usable place. CorrectedMemoryError filters by
 * class and code, IntegerField then fetches the numbers by property name, and the result goes
 * straight into the caller's location.
 */
#include "common/health/reports/failedmemorymodule.h"

#include "common/health/eventlog/xevmodel.h"
#include "common/health/healthdriverfacade.h"
#include "common/health/healthgateway.h"
#include "common/health/model/data.h"

namespace {

constexpr int kMainMemoryClass = 3, kCorrectedCode = 1;
constexpr std::int32_t kCaution = 9, kFailed = 15;

// Leaves `value` untouched when the property is missing or not an integer, so the caller's earlier
// value stands.
bool IntegerField(const StructData& data, const char* name, std::int32_t& value)
{
    PropertyData* property = data.getProperty(name);
    auto* integer = property != nullptr ? dynamic_cast<IntegerData*>(property->getData()) : nullptr;
    if (integer == nullptr)
        return false;
    value = integer->getValue();
    return true;
}

// The record's data when it is a corrected main-memory error, else null.
StructData* CorrectedMemoryError(XevRecord* record)
{
    if (record == nullptr)
        return nullptr;
    XevRecordType* type = record->getRecordType();
    XevClass* xevClass = type != nullptr ? type->getXevClass() : nullptr;
    StructData* data = record->getData();
    if (xevClass == nullptr || data == nullptr)
        return nullptr;
    // A non-null class was reached through `type`, so `type` needs no check of its own.
    return xevClass->getNumber() == kMainMemoryClass && type->getCode() == kCorrectedCode ? data : nullptr;
}

}  // namespace

bool findFailedMemoryModule(MemoryModuleLocation& location)
{
    location.logSearched = 0;
    if (!dvmIsHealthAvailable())
        return false;
    // Set before the facade is fetched, so a null facade also returns false with 1 here.
    location.logSearched = 1;
    HealthDriverFacade* facade = getHealthDriverFacade();
    if (facade == nullptr)
        return false;
    facade->readXevLog();
    const std::size_t count = facade->xevRecordCount();
    for (std::size_t position = 0; position < count; ++position) {
        StructData* data = CorrectedMemoryError(facade->getXevRecord(static_cast<int>(position)));
        std::int32_t severity = 0;
        if (data == nullptr || !IntegerField(*data, "Severity", severity))
            continue;
        if (severity != kFailed && severity != kCaution)
            continue;
        IntegerField(*data, "Module", location.module);
        IntegerField(*data, "Slot", location.slot);
        // Module 2 with slot 0 ends the search, as does -1 for both; module 0, or module -1 with
        // slot 3, moves on to the next record.
        const bool bothUnknown = location.module == -1 && location.slot == -1;
        if (bothUnknown || (location.module > 0 && location.slot >= 0))
            return true;
    }
    return false;
}
