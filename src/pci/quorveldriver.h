#pragma once
#include <cstdint>

// The factory test card's driver library "ZuqDrvrQuorvel.dll": loaded at the first call
// of any wrapper and kept for the process (a failed load is tried again at the next
// call), every entry point looked up by name at each call. Without the library or the
// entry point a wrapper calls nothing and answers 0.
void QuorvelDriverInitialize();
std::int32_t QuorvelDriverLoad();
std::int32_t QuorvelGetNumTotalCards();
std::int32_t QuorvelOpenDevice(std::uint32_t index);
// `block` holds the 152-byte configuration block.
std::int32_t QuorvelGetConfigStruct(std::uint32_t index, std::uint8_t* block);
std::int32_t QuorvelGetBus(std::uint32_t index);
std::int32_t QuorvelGetUISlotNumber(std::uint32_t index);
// `bars` holds five words.
std::int32_t QuorvelGetBARs(std::uint32_t index, std::uint32_t* bars);
// `descriptor` holds twenty words; both buffers hold `size` bytes.
std::int32_t QuorvelRunCycle(std::uint32_t index, std::uint32_t* descriptor, std::uint8_t* target,
                             std::uint8_t* pattern, std::uint32_t size);
void QuorvelCloseDevice(std::uint32_t index);
void QuorvelDriverUnload();
void QuorvelDriverCleanup();
