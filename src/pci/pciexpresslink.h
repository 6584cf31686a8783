#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The PCI Express capability of a function and the link registers it holds. Link
// Capabilities and Link Status share their layout: bits 3:0 the speed code (1 2.5 GT/s,
// 2 5.0 GT/s, 3 8.0 GT/s), bits 9:4 the width in lanes.

inline constexpr std::uint32_t kLinkSpeedMask = 0xF;
inline constexpr std::uint32_t kLinkWidthMask = 0x3F0;

enum class CapabilityLog {
    Quiet,
    Ids,             // every capability id read
    MissingPointer,  // a pointer below 0x40
};

// The configuration offset of the function's PCI Express capability; none without a
// capability list or when the list holds none. The walk ends on a list that loops back
// on itself or a function that reads all ones. Refused reads throw std::domain_error.
std::optional<std::uint8_t> FindPciExpressCapability(std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                                                     CapabilityLog log = CapabilityLog::Quiet);

struct PciExpressLink {
    bool found = false;              // the function carries the capability
    std::uint32_t capabilities = 0;  // Link Capabilities; 0 without the capability
    std::uint16_t status = 0;        // Link Status; 0 without the capability

    std::uint32_t MaxWidth() const { return capabilities & kLinkWidthMask; }
    std::uint32_t MaxSpeed() const { return capabilities & kLinkSpeedMask; }
    std::uint32_t Width() const { return status & kLinkWidthMask; }
    std::uint32_t Speed() const { return status & kLinkSpeedMask; }
};

// The two link registers of the function's capability (zero without one).
PciExpressLink ReadPciExpressLink(std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                                  CapabilityLog log = CapabilityLog::Quiet);
