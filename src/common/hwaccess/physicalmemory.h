#pragma once
#include <cstdint>

#include "interfaces/driverrequests.h"

// Physical memory, one to four bytes, through the kernel driver. Without the driver
// nothing is read or written and the answer is true; a refused access writes its text
// to the debugger and throws PmrError.
bool dvmGetPhysicalByte(uint64_t address, void* destination, uint32_t length);
bool dvmSetPhysicalByte(uint64_t address, const void* source, uint32_t length);

// Without the kernel driver these read all ones.
uint8_t dvmGetPhysicalBYTE(uint64_t address);
uint16_t dvmGetPhysicalWORD(uint64_t address);
uint32_t dvmGetPhysicalDWORD(uint64_t address);
bool dvmSetPhysicalBYTE(uint64_t address, uint8_t value);
bool dvmSetPhysicalWORD(uint64_t address, uint16_t value);
bool dvmSetPhysicalDWORD(uint64_t address, uint32_t value);

// One byte at base + offset (summed in 32 bits); 0 without the driver or on failure.
uint8_t IomemIn(uint32_t base, uint32_t offset);
void IomemOut(uint32_t base, uint32_t offset, uint8_t value);

uint32_t MapPhysicalMemory(uint64_t* mappedAddress, PhysicalMapBlock& block);
uint32_t UnMapPhysicalMemory(PhysicalMapBlock& block);

// Reads a block through the health driver when it opens, else through a kernel-driver
// mapping; the length read, 0 on failure.
uint64_t readPhysicalMemory(void* destination, uint64_t address, uint64_t length);
