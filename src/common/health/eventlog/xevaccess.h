#pragma once
#include <cstdint>
#include <ctime>
#include <string>

#include "common/health/eventlog/xeventry.h"

class HealthDriverFacadeImpl;
class HealthDevice;
class XevRecordImpl;

// Raw event-log requests through a device opened for kind 0.
bool readXevEntry(HealthDriverFacadeImpl& facade, HealthDevice& device, XevEntry& block, std::uint32_t index);
// Rewrites the entry at `index` with the current local time as its last update.
void updateXevEntry(HealthDriverFacadeImpl& facade, HealthDevice& device, XevEntry& block, std::uint32_t index);
bool getXevLogSize(HealthDriverFacadeImpl& facade, HealthDevice& device, std::uint32_t& size);
// The entry id of the log's first entry; 0 when it cannot be read.
std::uint32_t firstXevEntryId(HealthDriverFacadeImpl& facade);
// The entry at or after `index` decoded by the catalogue, or null when the read fails.
XevRecordImpl* readXevRecord(HealthDriverFacadeImpl& facade, HealthDevice& device, std::uint32_t index);

// The clock of the entries' time stamps (seconds since 1970, shown in local time);
// null restores the system clock.
using XevClock = std::time_t (*)();
XevClock SetXevClock(XevClock clock);
// Six bytes of local time: century, year within it, month from 1, day, hour, minute.
void StoreXevTime(std::uint8_t* at);

void dvmXevClear();
void dvmXevAppendNote(std::string text);
// Severity Failed when `outcome` is 1, else Info.
void dvmXevAppendDiagsRecord(std::uint32_t code, std::string text, int outcome);
void dvmXevIncrementCount(int entryId);
void dvmXevChangeSeverity(int position, int severity);
void setXevFlag(bool flag);
bool getXevFlag();
