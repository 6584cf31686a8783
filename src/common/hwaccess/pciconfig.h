#pragma once
#include <cstdint>

// PCI configuration space of domain 0 through the kernel driver. Register arguments
// count in units of the access width; the byte offset is index × width kept to 8 bits.
// A refused read throws std::domain_error "PCI config space access via driver failed".
uint32_t dvmGetPciConfigDWORD(uint8_t bus, uint8_t device, uint8_t function, uint8_t dwordIndex);
uint16_t dvmGetPciConfigWORD(uint8_t bus, uint8_t device, uint8_t function, uint8_t wordIndex);
uint8_t dvmGetPciConfigBYTE(uint8_t bus, uint8_t device, uint8_t function, uint8_t byteOffset);

// Without the kernel driver these throw the integer -1; a refused write is logged.
void udvmSetPciConfigDWORD(uint8_t bus, uint8_t device, uint8_t function, uint8_t dwordIndex, uint32_t value);
void dvmSetPciConfigWORD(uint8_t bus, uint8_t device, uint8_t function, uint8_t wordIndex, uint16_t value);
void dvmSetPciConfigBYTE(uint8_t bus, uint8_t device, uint8_t function, uint8_t byteOffset, uint8_t value);

// length bytes (at most 256) from the first byte offset; the driver's status, 1 when the
// length is too big.
uint32_t DiagDriverGetPciSpace(void* destination, uint16_t length, uint8_t bus, uint8_t device, uint8_t function,
                               uint8_t offset);
uint32_t DiagDriverSetPciSpace(const void* source, uint16_t length, uint8_t bus, uint8_t device, uint8_t function,
                               uint8_t offset);
