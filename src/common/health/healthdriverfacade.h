#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/health/model/enumeration.h"

class FanSlot;
class MetaData;
class Mutex;
class PowerSlot;
class ResilientMemory;
class Temp;
class XevClass;
class XevRecord;

// The one door to the server's health driver: one object per process, kept in the data
// repository under "healthDriverFacade". Counts are 0 and statuses false whenever the
// driver cannot be asked.
class HealthDriverFacade {
public:
    HealthDriverFacade() = default;
    HealthDriverFacade(const HealthDriverFacade&) = delete;
    HealthDriverFacade& operator=(const HealthDriverFacade&) = delete;

    // Reads the whole event log into the record list, replacing the last reading.
    virtual void readXevLog() = 0;
    // Sets the severity of the record at `position` of the last reading (an entry whose
    // severity is Info keeps it).
    virtual void changeSeverity(int position, int severity) = 0;
    virtual std::size_t xevRecordCount() = 0;
    // The record at a position of the last reading, or null.
    virtual XevRecord* getXevRecord(int position) = 0;
    virtual std::size_t xevClassCount() = 0;
    virtual Enumeration<XevClass*> getXevClasses() = 0;
    // The class of that number, or null; a missing number is entered without a class.
    virtual XevClass* getXevClass(int number) = 0;
    virtual std::size_t metaDataCount() = 0;
    virtual Enumeration<MetaData*> getAllMetaData() = 0;

    virtual std::uint32_t fanSlotCount() = 0;
    // The long-lived object of a slot or sensor (index from 0), refreshed as it is
    // handed out; std::out_of_range for an index at or past the count.
    virtual FanSlot* getFanSlot(std::uint32_t index) = 0;
    virtual std::uint32_t tempCount() = 0;
    virtual Temp* getTemp(std::uint32_t index) = 0;
    // Bit 0 of the slot's status word; `id` is the driver's 1-based slot id.
    virtual bool powerSlotStatus(std::uint32_t id) = 0;
    virtual std::uint32_t powerSlotCount() = 0;
    virtual PowerSlot* getPowerSlot(std::uint32_t index) = 0;

    virtual void appendXevRecord(int classNumber, int code, std::string text, int severity) = 0;
    // Adds 1 to the count of the entry with that id.
    virtual void incrementXevRecordCount(int entryId) = 0;
    virtual ResilientMemory* getResilientMemory() = 0;
    // The facade's own mutex; nothing in the subsystem takes it.
    virtual Mutex& getMutex() = 0;
    virtual ~HealthDriverFacade() = default;
};
