#pragma once
#include <cstdint>
#include <vector>

// The standard hot-plug controllers of PCI configuration space and their register blocks
// in physical memory.

// Offsets in a controller's register block.
inline constexpr std::uint32_t kShpcSlotConfiguration = 0x0C;
inline constexpr std::uint32_t kShpcSecondaryBusConfiguration = 0x10;
inline constexpr std::uint32_t kShpcControllerCommand = 0x14;
inline constexpr std::uint32_t kShpcCommandStatus = 0x16;
inline constexpr std::uint32_t ShpcSlotRegister(std::uint32_t position)
{
    return 0x24 + 4 * position;
}
// Through the last of the 31 slot registers a controller can have.
inline constexpr std::uint32_t kShpcRegisterBlockSize = 0xA0;

// Controller identifiers (configuration dword 0).
inline constexpr std::uint32_t kPxhId = 0x03298086;
inline constexpr std::uint32_t kPxh2Id = 0x032A8086;

struct ShpcControllerFunction {
    std::uint8_t bus = 0;
    std::uint8_t device = 0;
    std::uint8_t function = 0;
    std::uint32_t id = 0;
    std::uint32_t bar = 0;      // BAR0, configuration dword 4
    std::uint32_t barHigh = 0;  // dword 5, the high half of a 64-bit BAR0; 0 otherwise
};

// Every PXH and PXH2 function of buses 0 to 31, in scan order (bus, device, function).
// A refused configuration read throws the driver layer's error.
std::vector<ShpcControllerFunction> ScanShpcControllers();

enum class ShpcBarUse {
    Accepted,
    NotMemory64,  // BAR0 bit 2 clear
    Above4G,      // the registers lie beyond what 32-bit physical addresses reach
};
ShpcBarUse ClassifyShpcBar(const ShpcControllerFunction& controller);
// BAR0 without its low eight bits.
std::uint32_t ShpcRegisterBase(const ShpcControllerFunction& controller);

// The register bases of the controllers accepted by the latest scan; replaced by each
// discovery, scanned at the first need otherwise.
void RememberShpcRegisterBases(std::vector<std::uint32_t> bases);
// Whether [address, address + width) lies inside the register block of an accepted
// controller present in configuration space.
bool InsideShpcRegisterBlock(std::uint64_t address, std::uint32_t width);
