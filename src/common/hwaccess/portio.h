#pragma once
#include <cstdint>

// I/O ports through the kernel driver, or through the health driver when the kernel
// driver is absent. The CMOS ports 0x70 and 0x71 are refused on the kernel path with
// PmrError. A failed read gives 0.
uint32_t IoportIn(uint32_t port, uint32_t width);
void IoportOut(uint32_t port, uint32_t width, uint32_t value);

uint32_t IoportInBYTE(uint32_t port);
uint32_t IoportInWORD(uint32_t port);
uint32_t IoportInDWORD(uint32_t port);
void IoportOutBYTE(uint32_t port, uint8_t value);
void IoportOutWORD(uint32_t port, uint16_t value);
void IoportOutDWORD(uint32_t port, uint32_t value);
