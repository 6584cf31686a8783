#pragma once
#include <cstdint>

// What a stand-in driver reaches: PCI configuration space, I/O ports and physical
// memory of one machine, real or simulated. Every operation answers 0 or an errno value.
struct PciAddress {
    uint16_t domain = 0;
    uint8_t bus = 0;
    uint8_t device = 0;
    uint8_t function = 0;
    auto operator<=>(const PciAddress&) const = default;
};

class HardwareAccess {
public:
    virtual ~HardwareAccess() = default;

    virtual uint32_t ConfigRead(const PciAddress& at, uint32_t offset, uint8_t* out, uint32_t length) = 0;
    virtual uint32_t ConfigWrite(const PciAddress& at, uint32_t offset, const uint8_t* in, uint32_t length) = 0;

    // width is 1, 2 or 4
    virtual uint32_t PortRead(uint32_t port, uint32_t width, uint32_t& value) = 0;
    virtual uint32_t PortWrite(uint32_t port, uint32_t width, uint32_t value) = 0;

    // Lengths 1, 2 and 4 are single accesses of that width.
    virtual uint32_t MemoryRead(uint64_t address, uint8_t* out, uint32_t length) = 0;
    virtual uint32_t MemoryWrite(uint64_t address, const uint8_t* in, uint32_t length) = 0;

    // Makes [address, address + length) visible in this process at `mapped`.
    virtual uint32_t MapMemory(uint64_t address, uint64_t length, uint64_t& mapped) = 0;
    virtual uint32_t UnmapMemory(uint64_t mapped, uint64_t length) = 0;
};
